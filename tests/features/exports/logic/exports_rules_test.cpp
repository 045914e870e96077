// The exports screen's rules: the device's catalogue, what a parameter field shows and sends,
// the kinds of field, and the bodies of the jobs.
#include <gtest/gtest.h>

#include "features/exports/logic/exports_rules.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::exports_rules;

namespace {

// Sets just the code, type, options and default, and leaves every other field as ExportParam
// initialises it. The code and type are read as Latin-1, so pass plain ASCII literals. A missing
// default (nullopt) is not the same as an empty or blank one, and the tests below rely on that
// difference.
ExportParam param(const char* code, QStringList options = {}, std::optional<QString> defaultValue = std::nullopt,
                  const char* type = "text")
{
    ExportParam p;
    p.code = QString::fromLatin1(code);
    p.type = QString::fromLatin1(type);
    p.options = std::move(options);
    p.defaultValue = std::move(defaultValue);
    return p;
}

TEST(ExportsRules, TheDeviceCatalogueReadsLikeTheServices)
{
    const ExportCatalog catalog = deviceCatalog(u"fr"_s);
    ASSERT_EQ(catalog.definitions.size(), 25u);
    EXPECT_FALSE(catalog.legacy);
    for (const ExportDefinition& d : catalog.definitions) {
        // The list comparison also checks the order, so pdf has to come first, then xlsx, then
        // csv.
        EXPECT_EQ(d.formats, (QStringList{u"pdf"_s, u"xlsx"_s, u"csv"_s})) << d.code.toStdString();
        EXPECT_TRUE(d.hasPdf());
        for (const ExportParam& p : d.params)
            EXPECT_FALSE(p.required) << d.code.toStdString() << " " << p.code.toStdString();
    }
    const auto annual = catalog.byCode(u"annual-accounts"_s);
    // Stops the test here if the code is not found, since the next lines dereference the optional
    // and take the front of its parameters.
    ASSERT_TRUE(annual);
    ASSERT_FALSE(annual->params.empty());
    const ExportParam& scheme = annual->params.front();
    EXPECT_EQ(scheme.code, u"scheme"_s);
    EXPECT_EQ(scheme.options, (QStringList{u"abbreviated"_s, u"micro"_s}));
    EXPECT_EQ(scheme.defaultValue, std::optional(u"abbreviated"_s));
    // The declared options come back in their declared order; the fallback checked below has the
    // same two words the other way round.
    EXPECT_EQ(schemesOf(*annual), (QStringList{u"abbreviated"_s, u"micro"_s}));
    EXPECT_FALSE(annual->label.isEmpty());
    // A definition without a scheme offers the two usual ones.
    EXPECT_EQ(schemesOf(ExportDefinition{}), (QStringList{u"micro"_s, u"abbreviated"_s}));
}

TEST(ExportsRules, WhatAFieldShowsAndWhatARowSends)
{
    ExportDefinition d;
    d.code = u"general-ledger"_s;
    // One parameter for each source of a value: a default, nothing at all, a list of options, and
    // a default made only of spaces.
    d.params = {param("account_from", {}, u"600000"_s), param("account_to"), param("level", {u"1"_s, u"2"_s}),
                param("note", {}, u"  "_s)};
    ParamValues values;
    // The default until the user edits; a select's first option; nothing for a bare text.
    EXPECT_EQ(paramValue(values, d.code, d.params[0]), std::optional(u"600000"_s));
    // nullopt means neither an edit nor anything to fall back on; an edit that empties the field
    // gives an empty string instead, as checked further down.
    EXPECT_EQ(paramValue(values, d.code, d.params[1]), std::nullopt);
    EXPECT_EQ(paramValue(values, d.code, d.params[2]), std::optional(u"1"_s));
    // Two of the four parameters go out, in the definition's order: account_to has no value and
    // the two spaces of note count as blank.
    EXPECT_EQ(requestParams(values, d),
              (QList<std::pair<QString, QString>>{{u"account_from"_s, u"600000"_s}, {u"level"_s, u"1"_s}}));
    // A cleared field sends nothing, not its default; a value given to another export is its own.
    values[d.code][u"account_from"_s] = QString();
    // Values are keyed by export code first, then by parameter code, so this account_to must not
    // show up in the general ledger's request although that export has a parameter of the same
    // code.
    values[u"journals"_s][u"account_to"_s] = u"700000"_s;
    EXPECT_EQ(paramValue(values, d.code, d.params[0]), std::optional(QString()));
    EXPECT_EQ(requestParams(values, d), (QList<std::pair<QString, QString>>{{u"level"_s, u"1"_s}}));
}

// A whole number typed as something else would go out unread: the declaration asked by number
// would silently be the latest one.
TEST(ExportsRules, AWholeNumberParameterReadsOnlyAsDigits)
{
    // Spaces around the number and a leading minus are accepted, and an empty or blank text reads
    // because it sends nothing. Eighteen digits pass and nineteen do not, although this
    // nineteen-digit value would still fit a signed 64-bit integer. Full-width digits are refused
    // even though Unicode classes them as digits. Types other than the integer ones take any text.
    const struct {
        const char* type;
        const char16_t* typed;
        bool readable;
    } cases[] = {
        {"integer", u"812", true},
        {"integer", u" 812 ", true},
        {"integer", u"-3", true},
        {"integer", u"", true},
        {"integer", u"   ", true},
        {"integer", u"T1 2024", false},
        {"integer", u"12a", false},
        {"integer", u"1.5", false},
        {"integer", u"-", false},
        {"int", u"1,5", false},
        {"integer", u"１２", false},
        {"integer", u"123456789012345678", true},
        {"integer", u"1234567890123456789", false},
        {"text", u"T1 2024", true},
        {"enum", u"abbreviated", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paramReadable(param("declaration_id", {}, {}, c.type), QString::fromUtf16(c.typed)), c.readable)
            << c.type << " " << QString::fromUtf16(c.typed).toStdString();

    // The first unreadable one is named, a default counts as typed, a cleared field reads.
    ExportDefinition d;
    d.code = u"intracom-listing"_s;
    // With no edits yet, year reads through its default 2024 and period has no value, so nothing
    // is reported.
    d.params = {param("year", {}, u"2024"_s, "integer"), param("period", {}, {}, "integer")};
    ParamValues values;
    EXPECT_EQ(unreadableParam(values, d), std::nullopt);
    values[d.code][u"period"_s] = u"Q1"_s;
    ASSERT_TRUE(unreadableParam(values, d));
    EXPECT_EQ(unreadableParam(values, d)->code, u"period"_s);
    // Both fields are now unreadable. The answer is year because it stands first in the
    // definition, although period was edited earlier and sorts first by name.
    values[d.code][u"year"_s] = u"vingt"_s;
    EXPECT_EQ(unreadableParam(values, d)->code, u"year"_s);
    // The empty edit hides the default 2024 and still reads, so only period is left to check, and
    // 3 is a whole number.
    values[d.code][u"year"_s] = QString();
    values[d.code][u"period"_s] = u"3"_s;
    EXPECT_EQ(unreadableParam(values, d), std::nullopt);
}

TEST(ExportsRules, KindsAndLabelsOfParameters)
{
    struct Case {
        ExportParam param;
        ParamKind kind;
        bool searchable;
    };
    const QStringList three{u"a"_s, u"b"_s, u"c"_s};
    const QStringList four{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    const QStringList six{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    // Up to three options are laid out as segments and four become a select; the select of four
    // has no search while the one of six does. A date field is recognised by its type, as with
    // as_of, or by its code alone, as with general_meeting_date, whose type is text.
    const Case cases[] = {
        {param("party", three), ParamKind::segments, false},
        {param("party", four), ParamKind::select, false},
        {param("party", six), ParamKind::select, true},
        {param("as_of", {}, {}, "date"), ParamKind::date, false},
        {param("general_meeting_date"), ParamKind::date, false},
        {param("account_from"), ParamKind::text, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paramKind(c.param), c.kind) << c.param.code.toStdString() << c.param.options.size();
        EXPECT_EQ(paramSearchable(c.param), c.searchable) << c.param.options.size();
    }
    const auto none = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    // Knows a single key, so finding the label proves that the key is "exports.param." followed by
    // the parameter's code.
    const auto french = [](const QString& key) -> std::optional<QString> {
        return key == u"exports.param.account_to" ? std::optional(u"Au compte"_s) : std::nullopt;
    };
    ExportParam own = param("level");
    own.label = u"Niveau"_s;
    EXPECT_EQ(paramLabel(own, none), u"Niveau"_s);
    EXPECT_EQ(paramLabel(param("account_to"), french), u"Au compte"_s);
    // With no label of its own and no catalogue word, the code itself is made readable:
    // account_from becomes "Account from".
    EXPECT_EQ(paramLabel(param("account_from"), none), u"Account from"_s);
}

// The service offers a journal by its id: the picker names the dossier's journal, and an id the
// dossier does not hold stays as sent; other options take the catalogue's word.
TEST(ExportsRules, OptionsReadAsPeopleKnowThem)
{
    const auto journal = [](std::int64_t id, const char* code, const char* label) {
        Journal j;
        j.id = id;
        j.code = QString::fromUtf8(code);
        j.label = QString::fromUtf8(label);
        return j;
    };
    // The last two journals lack a code or a label, which shows that the separator appears only
    // when both are present.
    const std::vector<Journal> journals{journal(1, "VEN", "Ventes"), journal(2, "ACH", "Achats"),
                                        journal(3, "", "Banque BNP"), journal(4, "OD", "")};
    const auto catalogue = [](const QString& key) -> std::optional<QString> {
        return key == u"exports.option.party_type.customer" ? std::optional(u"Clients"_s) : std::nullopt;
    };
    // The parameter's code decides how an option is read: "1" names a journal under journal_id but
    // stays "1" under level. An id that is not a number, such as "x", is also left as it is.
    const struct {
        const char* param;
        const char* option;
        QString label;
    } cases[] = {
        {"journal_id", "1", u"VEN · Ventes"_s}, {"journal_id", "2", u"ACH · Achats"_s},
        {"journal_id", "3", u"Banque BNP"_s},   {"journal_id", "4", u"OD"_s},
        {"journal_id", "9", u"9"_s},            {"journal_id", "x", u"x"_s},
        {"party_type", "customer", u"Clients"_s}, {"party_type", "other", u"other"_s},
        {"level", "1", u"1"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionLabel(param(c.param), QString::fromUtf8(c.option), journals, catalogue), c.label)
            << c.param << " " << c.option;
}

TEST(ExportsRules, JobBodies)
{
    ExportDefinition dated;
    dated.code = u"general-ledger"_s;
    dated.dated = true;
    ExportDefinition yearly = dated;
    yearly.dated = false;
    const exports_rules::Period period{QDate(2025, 1, 1), QDate(2025, 3, 31)};
    // One ordinary value, one that collides with the period's own "from", and one blank that must
    // be dropped.
    const QList<std::pair<QString, QString>> params{
        {u"account_from"_s, u"6"_s}, {u"from"_s, u"x"_s}, {u"blank"_s, u" "_s}};
    const Json withPeriod = exportJobBody(dated, u"Grand livre"_s, u"xlsx"_s, 12, period, params);
    // "from" keeps the parameter's "x" instead of 2025-01-01, while "to" is filled from the period
    // as an ISO date. The fiscal year is a number; the parameters stay strings.
    const Json expected = Json::parse(R"({"kind": "export", "type": "general-ledger", "format": "xlsx",
        "label": "Grand livre", "params": {"fiscal_year_id": 12, "from": "x", "to": "2025-03-31",
        "account_from": "6"}})");
    EXPECT_EQ(withPeriod, expected);
    // The period only for a dated export; a parameter of the same name wins.
    const Json without = exportJobBody(yearly, u"Grand livre"_s, u"pdf"_s, 12, period, {});
    EXPECT_EQ(without.at("params"), Json::parse(R"({"fiscal_year_id": 12})"));
    // The raw string needs its own delimiter because the label ends in a parenthesis followed by a
    // quote, which would close a plain one early.
    const Json dossier = Json::parse(R"j({"kind": "full-dossier", "label": "Dossier complet (ZIP)",
        "params": {"fiscal_year_id": 12}})j");
    EXPECT_EQ(dossierJobBody(u"Dossier complet (ZIP)"_s, 12), dossier);
}

} // namespace
