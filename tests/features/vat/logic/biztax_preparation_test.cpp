// The corporate-tax preparation: the answer read leniently, the field keys, the filters and
// the progress, the clipboard form of an amount and the value cells.
#include <gtest/gtest.h>

#include "features/vat/logic/biztax_preparation.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The code is a Json so that a test can pass text, a number or null. Entries of extra are merged
// last and win over the defaults, so an "amount" given there replaces the 10.
Json field(Json code, const char* label, const char* source, Json extra = Json::object())
{
    Json j = {{"code", std::move(code)}, {"label", label}, {"source", source}, {"type", "amount"}, {"amount", 10}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// Two sections: coded fields of each source, one without a code, one of them ticked below.
Json answer()
{
    // The odd parts are deliberate input for the lenient reading: a number as code, a text among
    // the fields, a count written as text, no "zero" count, and warnings that are not a list. Four
    // real fields remain, three of them with a code.
    return Json{
        {"sections", Json::array({Json{{"key", "res"},
                                       {"title", "Réserves"},
                                       {"columns", "start_end"},
                                       {"fields", Json::array({field("1001", "Capital", "computed"),
                                                               field(1004, "Légale", "zero"), "not an object"})}},
                                  Json{{"key", "dna"},
                                       {"title", "Dépenses non admises"},
                                       {"fields", Json::array({field(nullptr, "Résultat", "computed"),
                                                               field("1035", "Vêtements", "manual")})}}})},
        {"counts", Json{{"computed", "3"}, {"manual", 1}}},
        {"warnings", "not a list"},
        {"company", Json{{"name", "Brasserie Lambiek SRL"}}}};
}

TEST(BiztaxPreparation, ReadsLenientlyAndKeysFieldsByCodeElseLabel)
{
    const BiztaxPreparation p = BiztaxPreparation::fromJson(answer());
    ASSERT_EQ(p.sections.size(), 2u);
    EXPECT_TRUE(p.sections[0].startEnd);
    EXPECT_FALSE(p.sections[1].startEnd);
    ASSERT_EQ(p.sections[0].fields.size(), 2u); // the text item is dropped
    // The counts come from the answer and are not recounted: it says "3" computed while its
    // sections hold two such fields. A missing count reads as 0.
    EXPECT_EQ(p.computedCount, 3);
    EXPECT_EQ(p.manualCount, 1);
    EXPECT_EQ(p.zeroCount, 0);
    EXPECT_TRUE(p.warnings.isEmpty());
    EXPECT_EQ(p.companyName, u"Brasserie Lambiek SRL"_s);
    EXPECT_EQ(p.enterpriseNumber, QString());
    // A key is the section key, a colon and the code, or the label when the code is null.
    EXPECT_EQ(biztaxFieldKey(p.sections[0], p.sections[0].fields[1]), u"res:1004"_s); // a number code as text
    EXPECT_EQ(biztaxFieldKey(p.sections[1], p.sections[1].fields[0]), u"dna:Résultat"_s);

    // Anything but an object is an empty preparation.
    for (const Json& odd : {Json::array({1}), Json("text"), Json(nullptr)}) {
        const BiztaxPreparation empty = BiztaxPreparation::fromJson(odd);
        EXPECT_TRUE(empty.sections.empty());
        // The predicate calls everything done, yet the total stays 0 because there are no fields
        // to count.
        EXPECT_EQ(biztaxProgress(empty, [](const QString&) { return true; }).total, 0);
    }
}

TEST(BiztaxPreparation, FiltersAndProgress)
{
    const BiztaxPreparation p = BiztaxPreparation::fromJson(answer());
    QStringList done{u"res:1001"_s, u"gone:9999"_s};
    // The list is captured by reference, so assigning new keys to done further down changes what
    // this predicate answers.
    const BiztaxIsDone isDone = [&done](const QString& key) { return done.contains(key); };

    // Flattens the visible sections into one list of keys, so the comparison checks the order as
    // well as the selection.
    const auto listed = [&](BiztaxFilter filter, bool hideZero) {
        QStringList keys;
        for (const BiztaxSection& s : biztaxVisibleSections(p, filter, hideZero, isDone))
            for (const BiztaxField& f : s.fields)
                keys.append(biztaxFieldKey(s, f));
        return keys;
    };
    struct Case {
        BiztaxFilter filter;
        bool hideZero;
        QStringList keys;
    };
    // Hiding zeros goes by the source and not by the amount: "res:1004" has the source "zero" and
    // disappears, although its amount is 10.
    const std::vector<Case> cases{
        {BiztaxFilter::all, false, {u"res:1001"_s, u"res:1004"_s, u"dna:Résultat"_s, u"dna:1035"_s}},
        {BiztaxFilter::all, true, {u"res:1001"_s, u"dna:Résultat"_s, u"dna:1035"_s}},
        // A field without a code can never be ticked: it stays to do.
        {BiztaxFilter::todo, false, {u"res:1004"_s, u"dna:Résultat"_s, u"dna:1035"_s}},
        {BiztaxFilter::computed, false, {u"res:1001"_s, u"dna:Résultat"_s}},
        {BiztaxFilter::manual, true, {u"dna:1035"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.filter, c.hideZero), c.keys) << biztaxFilterName(c.filter).toStdString() << c.hideZero;

    // Only coded fields count; a stored key that no longer occurs counts for nothing.
    BiztaxProgress progress = biztaxProgress(p, isDone);
    // Of the four fields "Résultat" has no code, which leaves three; "res:1001" is the one ticked,
    // so progress is 1 of 3.
    EXPECT_EQ(progress.done, 1);
    EXPECT_EQ(progress.total, 3);

    // Every coded field ticked: the to-do list keeps the uncoded one, a section without any
    // visible field is left out whole.
    done = {u"res:1001"_s, u"res:1004"_s, u"dna:1035"_s};
    const std::vector<BiztaxSection> todo = biztaxVisibleSections(p, BiztaxFilter::todo, false, isDone);
    ASSERT_EQ(todo.size(), 1u);
    EXPECT_EQ(todo[0].key, u"dna"_s);
    progress = biztaxProgress(p, isDone);
    // 3 of 3 gives 1.0 even though the uncoded field is still on the to-do list. An empty progress
    // gives 0 rather than dividing by its total of 0.
    EXPECT_DOUBLE_EQ(progress.ratio(), 1.0);
    EXPECT_DOUBLE_EQ(BiztaxProgress{}.ratio(), 0.0);
}

TEST(BiztaxCopyText, TwoDecimalsWithACommaNoGrouping)
{
    // Numbers and numeric texts are both accepted. Halves round away from zero: "0.005" gives 0,01
    // and "-0.125" gives -0,13. Spaces around a number are ignored, but a space or comma inside it
    // makes the text unreadable. "1e400" is too large for a double and, like a boolean or null,
    // gives an empty text.
    const std::vector<std::pair<Json, QString>> cases{
        {1234.5, u"1234,50"_s},  {-12, u"-12,00"_s},     {"1234567.891", u"1234567,89"_s},
        {"0.005", u"0,01"_s},    {"-0.125", u"-0,13"_s}, {" 42 ", u"42,00"_s},
        {"1 234,50", QString()}, {"abc", QString()},     {nullptr, QString()},
        {true, QString()},       {"1e3", u"1000,00"_s},  {"1e400", QString()},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(biztaxCopyText(value), text) << value.dump();
}

TEST(BiztaxCell, ShownAndCopiedTextsByType)
{
    // An amount field carries its number in amount and the other types theirs in value, so each
    // case fills the member that its type reads.
    const auto make = [](const char* type, Json value, Json amount = nullptr) {
        BiztaxField f;
        f.type = QString::fromUtf8(type);
        f.value = std::move(value);
        f.amount = std::move(amount);
        return f;
    };
    struct Case {
        BiztaxField field;
        std::optional<QString> shown;
        QString copy;
    };
    const std::vector<Case> cases{
        {make("amount", nullptr, 1234.5), u"1234.50"_s, u"1234,50"_s},
        {make("amount", nullptr, nullptr), std::nullopt, {}},
        {make("flag", true), u"Yes"_s, u"Yes"_s},
        {make("flag", "yes"), std::nullopt, {}}, // not a boolean: to be decided
        {make("text", "Jean Dupont"), u"Jean Dupont"_s, u"Jean Dupont"_s},
        {make("text", ""), std::nullopt, {}},
        {make("text", nullptr), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const std::optional<BiztaxCellText> cell =
            biztaxCell(c.field, biztaxMainValue(c.field), u"en"_s, NumberFormatStyle::anglo);
        // No cell means there is nothing to show or copy. Presence is settled first, so that the
        // texts are compared when there are some.
        ASSERT_EQ(cell.has_value(), c.shown.has_value()) << c.field.type.toStdString();
        if (cell) {
            // Grouping commas are taken out before comparing, so "1,234.50" and "1234.50" both
            // pass. The copied text is compared untouched, since its comma is the decimal sign.
            EXPECT_EQ(QString(cell->shown).remove(u','), *c.shown);
            EXPECT_EQ(cell->copy, c.copy);
        }
    }
}

TEST(BiztaxStatus, KeyAndToneBySourceAndEstimate)
{
    struct Case {
        const char* source;
        bool estimate;
        QString key;
        BiztaxStatusTone tone;
    };
    // The estimate flag changes both key and tone of a computed field, but a manual field stays a
    // warning with it set. For an unknown source the key is fixed and the flag just picks the
    // tone: accent when estimated, success when not.
    const std::vector<Case> cases{
        {"computed", false, u"bz.status.computed"_s, BiztaxStatusTone::success},
        {"computed", true, u"bz.status.estimate"_s, BiztaxStatusTone::accent},
        {"manual", true, u"bz.status.manual"_s, BiztaxStatusTone::warning},
        {"zero", false, u"bz.status.zero"_s, BiztaxStatusTone::muted},
        // A source the catalogue has no word for reads as "other", never as its key.
        {"imported", true, u"bz.status.other"_s, BiztaxStatusTone::accent},
        {"imported", false, u"bz.status.other"_s, BiztaxStatusTone::success},
        {"", false, u"bz.status.other"_s, BiztaxStatusTone::success},
    };
    for (const Case& c : cases) {
        BiztaxField f;
        f.source = QString::fromUtf8(c.source);
        f.estimate = c.estimate;
        EXPECT_EQ(biztaxStatusKey(f), c.key);
        EXPECT_EQ(biztaxStatusTone(f), c.tone) << c.source;
    }
}

} // namespace
