// The cloud archive's highlighting, dates and paging, and the mirroring form's numbers and body.
#include <gtest/gtest.h>

#include "features/sync/logic/cloud_rules.h"

using namespace Qt::StringLiterals;
namespace cloud = kv::cloud;
using kv::Json;

namespace {

// The text with its marked stretches in brackets.
QString cloudMarked(const QString& text, const QStringList& tokens)
{
    // Spans are joined in the order they come back, unmarked ones too, so the result matches only
    // if they cover the whole text once. A gap or an overlap shows up as missing or doubled
    // letters.
    QString out;
    for (const auto& s : cloud::highlightSpans(text, tokens)) {
        const QString part = text.mid(s.start, s.length);
        out += s.marked ? u'[' + part + u']' : part;
    }
    return out;
}

TEST(CloudRules, Highlighting)
{
    const struct {
        QString text;
        QStringList tokens;
        QString expected;
    } cases[] = {
        {u"fac x facture"_s, {u"fac"_s, u"x"_s}, u"[fac] x [fac]ture"_s}, // one letter is no needle
        {u"Façade"_s, {u"fac"_s}, u"[Faç]ade"_s},                         // ç folds to c
        {u"FACADE"_s, {u"façade"_s}, u"[FACADE]"_s},
        {u"abcdef"_s, {u"abc"_s, u"ab"_s}, u"[abc]def"_s}, // equal starts: the first listed wins
        {u"abcdef"_s, {u"ab"_s, u"abc"_s}, u"[ab]cdef"_s},
        {u"plain"_s, {}, u"plain"_s},
        {u"plain"_s, {u"zz"_s}, u"plain"_s},
        {u"İstanbul"_s, {u"st"_s}, u"İstanbul"_s}, // folding changes the length: nothing marked
        {u""_s, {u"ab"_s}, u""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloudMarked(c.text, c.tokens), c.expected) << c.text.toStdString();
}

TEST(CloudRules, DatesPagesAndCategories)
{
    // Exactly three parts split by dashes are reordered to day/month/year. With two or four parts
    // the text comes back unchanged.
    EXPECT_EQ(cloud::dateOnly(u"2024-03-05"_s), u"05/03/2024"_s);
    EXPECT_EQ(cloud::dateOnly(u"2024-03"_s), u"2024-03"_s);
    EXPECT_EQ(cloud::dateOnly(u"2024-03-05-1"_s), u"2024-03-05-1"_s);
    // A page holds 50 entries, so the 51st is the first to need a second page and with it the
    // pager.
    EXPECT_FALSE(cloud::showsPager(50));
    EXPECT_TRUE(cloud::showsPager(51));
    EXPECT_EQ(cloud::pageCount(51), 2);
    EXPECT_EQ(cloud::pageCount(50), 1);
    EXPECT_EQ(cloud::categories().size(), 14u);
    EXPECT_EQ(cloud::categoryIcon(u"bank"_s), u"account_balance"_s);
    EXPECT_EQ(cloud::categoryIcon(u"unknown"_s), u"folder"_s);
}

TEST(CloudRules, MirrorFormNumbers)
{
    // The limit is read in whole GiB: 3221225472 / 1073741824 = 3. Zero is raised to 1, 3 TiB
    // (3072 GiB) is cut to 2048, and a missing value gives 5.
    const struct {
        Json maxBytes;
        int limit;
        int shown;
    } sizes[] = {
        {3221225472LL, 3, 5}, // 3 GiB: shown as 5, kept as 3
        {1, 1, 1},
        {0, 1, 1},
        {3298534883328LL, 2048, 5}, // 3 TiB
        {Json(), 5, 5},
    };
    for (const auto& c : sizes) {
        Json effective = Json::object();
        // The null row leaves the member out altogether, so it checks the default for an absent
        // limit and not the reading of a null.
        if (!c.maxBytes.is_null())
            effective["max_bytes"] = c.maxBytes;
        const auto form = cloud::MirrorForm::fromAnswer(Json{{"effective", effective}});
        EXPECT_EQ(form.sizeLimitGiB, c.limit) << c.maxBytes.dump();
        EXPECT_EQ(cloud::shownSizeChoice(form.sizeLimitGiB), c.shown);
        // The body carries the kept limit, not the shown choice: 3 GiB is displayed as 5 but goes
        // back as 3221225472. The cast comes before the multiplication because 2048 GiB does not
        // fit in 32 bits.
        EXPECT_EQ(form.body(u"user"_s)["max_bytes"], static_cast<std::int64_t>(c.limit) * 1073741824LL);
    }
    // 45 days is not an offered choice, so the form shows 0, yet the body still sends 45.
    const auto kept = cloud::MirrorForm::fromAnswer(Json{{"effective", Json{{"keep_days", 45}}}});
    EXPECT_EQ(cloud::shownKeepChoice(kept.keepDays), 0);
    EXPECT_EQ(kept.body(u"user"_s)["keep_days"], 45);
    EXPECT_EQ(cloud::usedText(0), u"0.0 Mo"_s);
    EXPECT_EQ(cloud::usedText(1572864), u"1.5 Mo"_s);
    // An empty "effective" object gives defaults, but an array in its place or no such member at
    // all throws.
    EXPECT_THROW(cloud::MirrorForm::fromAnswer(Json{{"effective", Json::array()}}), kv::RecordReadError);
    EXPECT_THROW(cloud::MirrorForm::fromAnswer(Json::object()), kv::RecordReadError);
}

TEST(CloudRules, MirrorFormReadsStrictlyAndSendsEveryMember)
{
    const auto form = cloud::MirrorForm::fromAnswer(Json::parse(
        R"({"effective": {"accounting_files": 1, "messenger_files": true, "all_companies": null,
            "companies": ["a", 2]}, "can_edit_firm": "true"})"));
    EXPECT_FALSE(form.accountingFiles); // only exactly true
    EXPECT_TRUE(form.messengerFiles);
    EXPECT_TRUE(form.allCompanies); // on unless exactly false
    // The number 2 in the list is turned into text, not dropped.
    EXPECT_EQ(form.companies, (QStringList{u"a"_s, u"2"_s}));
    EXPECT_FALSE(form.canEditFirm);
    const Json body = form.body(u"firm"_s);
    // Comparing a vector checks the order as well as the names. The expected order is not
    // alphabetical, so the Json type has to keep insertion order.
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"scope", "accounting_files", "messenger_files", "all_companies",
                                              "companies", "max_bytes", "keep_days"}));
}

TEST(CloudRules, ThisDossierSwitch)
{
    cloud::MirrorForm form; // every dossier
    EXPECT_TRUE(form.mirrors(u"T"_s));
    form.setMirrors(u"T"_s, true); // nothing to change while every dossier is on
    EXPECT_TRUE(form.companies.isEmpty());
    // Switching one dossier off also ends the "every dossier" mode, which the body then reports as
    // false.
    form.setMirrors(u"T"_s, false);
    EXPECT_FALSE(form.allCompanies);
    EXPECT_FALSE(form.mirrors(u"T"_s));
    EXPECT_EQ(form.body(u"user"_s)["all_companies"], false);
    form.setMirrors(u"T"_s, true);
    form.setMirrors(u"T"_s, true);
    EXPECT_EQ(form.companies, QStringList{u"T"_s}); // once, and every dossier stays off
    EXPECT_FALSE(form.allCompanies);
}

} // namespace
