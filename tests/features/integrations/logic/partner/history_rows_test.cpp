/*
 * Checks how a JSON history entry becomes a row to show, and how a whole answer becomes rows or a
 * notice. rowOf covers single entries through historyRow; the last test goes through readHistory,
 * which first decides on the form and then keeps the entries it can read. Malformed input gives
 * empty fields or the empty form rather than a failure.
 */
#include <gtest/gtest.h>

#include "../integration_fixture.h"
#include "features/integrations/logic/partner/history_rows.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::partner;

namespace {

HistoryRow rowOf(const char* json) { return historyRow(Json::parse(json)); }

} // namespace

TEST(HistoryRows, ToneIconAndPills)
{
    struct Case {
        const char* json;
        HistoryTone tone;
        QString icon;
        bool reverted;
        bool revertEntry;
    };
    // A kind ending in "_reverted" is a revert entry without any flag. In the third case both
    // flags are true and the revert entry's warning wins over the muted tone of a reverted one.
    // The flags count only as booleans, so "true" and 1 leave a row in its accent tone, and an
    // entry without a kind gets the edit icon.
    const Case cases[] = {
        {R"({"kind":"payment_reverted"})", HistoryTone::warning, u"money_off"_s, false, true},
        {R"({"kind":"payment_added","reverted":true})", HistoryTone::muted, u"payments"_s, true, false},
        {R"({"kind":"payment_removed","reverted":true,"is_revert":true})", HistoryTone::warning, u"money_off"_s, true,
         true},
        {R"({"kind":"note_added"})", HistoryTone::accent, u"edit"_s, false, false},
        {R"({"kind":"bank_link_added","reverted":"true","is_revert":1})", HistoryTone::accent, u"link"_s, false, false},
        {R"({"kind":"bank_link_reverted"})", HistoryTone::warning, u"link_off"_s, false, true},
        {R"({"kind":"credit_note_unlinked"})", HistoryTone::accent, u"receipt"_s, false, false},
        {R"({"kind":"status_changed"})", HistoryTone::accent, u"flag"_s, false, false},
        {R"({"kind":"deleted"})", HistoryTone::accent, u"delete"_s, false, false},
        {R"({"kind":"restored"})", HistoryTone::accent, u"restore"_s, false, false},
        {"{}", HistoryTone::accent, u"edit"_s, false, false},
    };
    for (const Case& c : cases) {
        const HistoryRow row = rowOf(c.json);
        EXPECT_EQ(row.tone, c.tone) << c.json;
        EXPECT_EQ(row.icon, c.icon) << c.json;
        EXPECT_EQ(row.reverted, c.reverted) << c.json;
        EXPECT_EQ(row.revertEntry, c.revertEntry) << c.json;
    }
}

TEST(HistoryRows, LinesDetailsAndReason)
{
    // The words "by", "via" and "Reason" come from the interface language, so it is fixed before
    // the rows are made.
    const kvtest::InterfaceLanguage english(u"en"_s);
    const HistoryRow full =
        rowOf(R"({"title":"Paiement ajouté","at_local":"04/03/2025 10:12","user":"Anne","app":"Caisse",
        "details":[{"label":"Montant","before":"","after":"120,00"},{"label":"Statut","before":"Ouvert"},
                   {"label":"Total","before":12,"after":13.5},"texte",{"after":"x"}],
        "reason":"Erreur de caisse"})");
    EXPECT_EQ(full.when, u"04/03/2025 10:12 · by Anne · via Caisse"_s);
    // Five entries were given: the bare text is dropped, the one without a label is kept.
    ASSERT_EQ(full.details.size(), 4u);
    EXPECT_EQ(full.details[0].before, QString()) << "no old value, no arrow";
    EXPECT_EQ(full.details[0].after, u"120,00"_s);
    // A missing new value is written as a dash, whereas a missing old one stays empty.
    EXPECT_EQ(full.details[1].after, u"–"_s);
    EXPECT_EQ(full.details[2].before, u"12"_s) << "numbers are written out";
    EXPECT_EQ(full.details[2].after, u"13.5"_s);
    EXPECT_EQ(full.details[3].label, QString());
    EXPECT_EQ(full.reason, u"Reason: Erreur de caisse"_s);

    const HistoryRow bare = rowOf(R"({"details":"not a list"})");
    EXPECT_TRUE(bare.when.isEmpty());
    EXPECT_TRUE(bare.details.empty());
    EXPECT_TRUE(bare.reason.isEmpty());
    // Parts that are absent leave no separator behind.
    EXPECT_EQ(rowOf(R"({"user":"Anne"})").when, u"by Anne"_s);
}

TEST(HistoryRows, TheAnswersNotice)
{
    // The order of the checks shows here: "linked" false is looked at first, then "available"
    // false, and both win over an item that could be shown. Absent flags do not count as false, so
    // "{}" is merely empty, as is a list in which no item is an object.
    const std::pair<const char*, HistoryForm> cases[] = {
        {R"({"linked":false,"available":true,"items":[{"kind":"deleted"}]})", HistoryForm::notLinked},
        {R"({"linked":true,"available":false,"items":[{"kind":"deleted"}]})", HistoryForm::unavailable},
        {"{}", HistoryForm::empty},
        {"[]", HistoryForm::empty},
        {R"({"items":[1,"x",null]})", HistoryForm::empty},
        {R"({"linked":true,"items":[{"kind":"deleted"},2,{"kind":"restored"}]})", HistoryForm::rows},
    };
    for (const auto& [json, form] : cases)
        EXPECT_EQ(readHistory(Json::parse(json)).form, form) << json;
    // Index 5 is the last case, so a case added before it moves it. Of its three items the number
    // 2 is dropped.
    EXPECT_EQ(readHistory(Json::parse(cases[5].first)).rows.size(), 2u);
}
