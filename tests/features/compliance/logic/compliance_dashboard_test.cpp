// The firm dashboard's filters, chips, search, sort, selection and batch refresh targets.
#include <gtest/gtest.h>

#include "features/compliance/logic/compliance_dashboard.h"

using namespace Qt::StringLiterals;
using kv::ComplianceDashboard;
using kv::Json;

namespace {

// Builds report rows as JSON, drives a ComplianceDashboard with them and checks the outcome as
// lists of company tokens. The helpers form a chain: row makes one company's entry, loaded puts
// entries and a summary into a fresh dashboard, and tokens turns the indexes from visible() back
// into tokens in display order. The rows in kRows serve several tests, so changing a severity,
// code, name or date there moves expected orders in more than one of them. The summary passed
// beside the rows matters too, because its with_alerts count decides the filter a dashboard starts
// on.
Json row(const char* token, const char* name, std::vector<const char*> codes, int severity = 0,
         const char* checked = nullptr, const char* vat = nullptr)
{
    // Starts as an explicit array so that a company without codes carries an empty list rather
    // than null.
    Json alerts = Json::array();
    for (const char* code : codes)
        alerts.push_back({{"code", code}, {"level", "warning"}});
    Json company = {{"token", token}, {"name", name}};
    // Left out altogether when not given, as checked_at is below, so rows also cover the absent
    // key and not just a null value.
    if (vat)
        company["vat_number"] = vat;
    Json r = {{"company", company}, {"alerts", alerts}, {"severity", severity}};
    if (checked)
        r["checked_at"] = checked;
    return r;
}

ComplianceDashboard loaded(Json rows, Json summary)
{
    ComplianceDashboard d;
    d.load(Json{{"data", std::move(rows)}, {"summary", std::move(summary)}});
    return d;
}

QStringList tokens(const ComplianceDashboard& d)
{
    QStringList out;
    for (const int i : d.visible())
        out << d.rows()[std::size_t(i)].token;
    return out;
}

// Charlie and bravo tie at severity 3 and Charlie's second alert breaks the tie, which gives c, b,
// e, a, d by default. The lower-case "bravo" would sort after Echo if case counted, and Charlie
// has no checked_at to try a company never checked.
const Json kRows = Json::array({
    row("a", "Alpha", {"retainment_unchecked", "no_identifier"}, 1, "2025-02-01T00:00:00Z"),
    row("b", "bravo", {"vat_invalid"}, 3, "2025-01-01T00:00:00Z", "BE0999AB"),
    row("c", "Charlie", {"ceased", "vat_not_in_vies"}, 3),
    row("d", "Delta", {}, 0, "2024-12-01T00:00:00Z"),
    row("e", "Echo", {"vat_not_in_vies"}, 2, "2025-03-01T00:00:00Z"),
});

TEST(ComplianceDashboardTest, FiltersKeepTheirRows)
{
    ComplianceDashboard d = loaded(kRows, {{"with_alerts", 3}, {"total", 5}});
    // Alpha has two codes yet is absent from "any": those two codes do not count there, though
    // each has its own filter. Its severity of 1 is not the reason, as the "ceased" rows of
    // severity 1 in BatchTargets do show under "any".
    const std::pair<QString, QStringList> cases[] = {
        {u"any"_s, {u"c"_s, u"b"_s, u"e"_s}},     {u"all"_s, {u"c"_s, u"b"_s, u"e"_s, u"a"_s, u"d"_s}},
        {u"retainment_unchecked"_s, {u"a"_s}},    {u"no_identifier"_s, {u"a"_s}},
        {u"vat_not_in_vies"_s, {u"c"_s, u"e"_s}}, {u"peppol_unregistered"_s, {}},
    };
    for (const auto& [filter, expected] : cases) {
        d.setFilter(filter);
        EXPECT_EQ(tokens(d), expected) << filter.toStdString();
    }
}

TEST(ComplianceDashboardTest, NobodyAlertedSwitchesAnyToAllOnce)
{
    ComplianceDashboard d = loaded(kRows, {{"with_alerts", 0}});
    EXPECT_EQ(d.filter(), u"all"_s);
    // The second load reports 3 alerted companies, but the filter stays on "all": the switch works
    // one way and does not undo itself.
    d.load(Json{{"data", kRows}, {"summary", {{"with_alerts", 3}}}});
    EXPECT_EQ(d.filter(), u"all"_s);

    ComplianceDashboard alerted = loaded(kRows, {{"with_alerts", 2}});
    EXPECT_EQ(alerted.filter(), u"any"_s);
    // A missing summary counts nobody alerted.
    EXPECT_EQ(loaded(kRows, nullptr).filter(), u"all"_s);
}

TEST(ComplianceDashboardTest, ChipsShowCountsAndHideEmptyCodes)
{
    ComplianceDashboard d =
        loaded(kRows, {{"with_alerts", 3}, {"by_alert", {{"ceased", 1}, {"vat_invalid", 0}, {"no_identifier", 1}}}});
    // Reads d by reference, so the second call sees the filter set in between. A star marks the
    // selected chip.
    const auto filters = [&d] {
        QStringList out;
        for (const auto& chip : d.chips())
            out << chip.filter + (chip.selected ? u"*"_s : QString());
        return out;
    };
    EXPECT_EQ(filters(), (QStringList{u"any*"_s, u"all"_s, u"ceased"_s, u"no_identifier"_s}));
    // No total: the number of rows.
    EXPECT_TRUE(d.chips()[1].label.endsWith(u"  5"_s));
    // The selected filter keeps its chip even at a count of 0; otherwise no chip would show what
    // the list is filtered by.
    d.setFilter(u"vat_invalid"_s);
    EXPECT_EQ(filters(), (QStringList{u"any"_s, u"all"_s, u"ceased"_s, u"vat_invalid*"_s, u"no_identifier"_s}));
}

TEST(ComplianceDashboardTest, SearchAndSort)
{
    ComplianceDashboard d = loaded(kRows, {{"with_alerts", 3}});
    d.setFilter(u"all"_s);
    // The query is trimmed and compared without case, and it reaches the VAT number: "be0999ab"
    // appears in no name.
    d.setQuery(u"  be0999ab "_s);
    EXPECT_EQ(tokens(d), QStringList{u"b"_s});
    d.setQuery(u"CHAR"_s);
    EXPECT_EQ(tokens(d), QStringList{u"c"_s});
    d.setQuery({});
    // Severity 3 twice: more alerts first; then by name.
    EXPECT_EQ(tokens(d), (QStringList{u"c"_s, u"b"_s, u"e"_s, u"a"_s, u"d"_s}));
    d.setSort(u"name"_s);
    EXPECT_EQ(tokens(d), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    // A company without a check date comes first, then the oldest check to the newest: c, then
    // December, January, February and March.
    d.setSort(u"checked"_s);
    EXPECT_EQ(tokens(d), (QStringList{u"c"_s, u"d"_s, u"b"_s, u"a"_s, u"e"_s}));
}

TEST(ComplianceDashboardTest, BatchTargets)
{
    ComplianceDashboard d = loaded(kRows, {{"with_alerts", 3}});
    // Outside selection mode the targets are the visible rows in display order, here those of the
    // "any" filter.
    EXPECT_EQ(d.batchTargets(), (QStringList{u"c"_s, u"b"_s, u"e"_s}));
    d.setSelecting(true);
    EXPECT_EQ(d.batchTargets(), (QStringList{u"c"_s, u"b"_s, u"e"_s})); // nothing chosen yet
    // Once something is chosen, the targets follow the order of choosing, not that of the display.
    // Alpha is hidden by the "any" filter and is still sent.
    for (const char* t : {"e", "a", "c"})
        d.toggle(QString::fromLatin1(t));
    EXPECT_EQ(d.batchTargets(), (QStringList{u"e"_s, u"a"_s, u"c"_s}));
    // A second toggle takes Alpha out. Selecting all visible rows then keeps e and c where they
    // were and appends just the missing b, so nothing is listed twice.
    d.toggle(u"a"_s);
    d.selectAllVisible();
    EXPECT_EQ(d.selected(), (QStringList{u"e"_s, u"c"_s, u"b"_s}));
    d.setSelecting(false);
    EXPECT_TRUE(d.selected().isEmpty());

    // 250 visible rows: every one is sent, 200 then 50.
    Json many = Json::array();
    // Same name, severity and alerts for all, so no sort key tells the rows apart. Tokens are
    // padded to three digits so that text order equals number order, t000 to t249. The pointer
    // from constData lives until the full expression ends, long enough for row to copy the text.
    for (int i = 0; i < 250; ++i)
        many.push_back(
            row(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(), "Same", {"ceased"}, 1));
    ComplianceDashboard big = loaded(many, {{"with_alerts", 250}});
    const auto batches = ComplianceDashboard::batches(big.batchTargets());
    // Must stop the test on failure, since the lines below index both batches.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 200);
    EXPECT_EQ(batches[1].size(), 50);
    EXPECT_EQ(batches[0].front(), u"t000"_s);
    EXPECT_EQ(batches[1].back(), u"t249"_s);
    EXPECT_TRUE(ComplianceDashboard::batches({}).empty());
    // Exactly 200 still fits one batch, with no empty second one.
    EXPECT_EQ(ComplianceDashboard::batches(QStringList(200, u"x"_s)).size(), 1u);
}

TEST(ComplianceDashboardTest, RefreshedRowsReplaceTheirsInPlace)
{
    ComplianceDashboard d = loaded(kRows, {{"with_alerts", 3}});
    // Rows are matched by token: b is replaced, the bare 3 is skipped, and the unknown "zz" is not
    // added, so the count stays at 5.
    d.replaceRefreshed(Json::array({row("b", "Bravo renamed", {}, 0), 3, row("zz", "Stranger", {}, 0)}));
    ASSERT_EQ(d.rows().size(), 5u);
    EXPECT_EQ(d.rows()[1].name, u"Bravo renamed"_s);
    EXPECT_TRUE(d.rows()[1].codes.isEmpty());
}

} // namespace

// The order is kept between keystrokes: a refreshed row, a new load and a change of sort each
// put the rows in order again, and a search keeps the sort's order.
TEST(ComplianceDashboardTest, OrderFollowsRefreshedRowsLoadsAndSorts)
{
    ComplianceDashboard d = loaded(kRows, {{"with_alerts", 3}});
    d.setFilter(u"all"_s);
    // Echo's severity rises above everyone's; Charlie's drops to nothing.
    d.replaceRefreshed(Json::array({row("e", "Echo", {"vat_not_in_vies"}, 5), row("c", "Charlie", {}, 0)}));
    // Charlie and Delta now tie on severity 0 with no alerts, so the name puts c before d.
    EXPECT_EQ(tokens(d), (QStringList{u"e"_s, u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
    d.setQuery(u"a"_s); // Alpha, bravo, Charlie, Delta
    EXPECT_EQ(tokens(d), (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
    d.setSort(u"name"_s);
    EXPECT_EQ(tokens(d), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    d.setSort(u"severity"_s);
    EXPECT_EQ(tokens(d), (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
    // Loaded while the query "a" is still set. Clearing the query afterwards must show the new
    // rows in severity order, not indexes kept from the five old ones.
    d.load(Json{{"data", Json::array({row("z", "Zulu", {}, 0), row("y", "Yankee", {"ceased"}, 1)})}});
    d.setQuery({});
    EXPECT_EQ(tokens(d), (QStringList{u"y"_s, u"z"_s}));
}

// The search passes over rows lacking one of its characters before searching the others: rows
// holding every character in another order, accents, digits and signs are still told apart.
TEST(ComplianceDashboardTest, SearchMatchesWholeTextsOnly)
{
    // No row has an alert, so with_alerts 0 is needed to open on "all"; under "any" the searches
    // would find nothing.
    ComplianceDashboard d = loaded(Json::array({row("s", "Société Générale", {}, 0, nullptr, "BE0123.456"),
                                                row("h", "Hplà", {}, 0), row("p", "Plah", {}, 0)}),
                                   {{"with_alerts", 0}});
    // "345" misses "BE0123.456" because the dot counts as a character, while "3.45" finds it.
    // "alp" has its three letters in "Plah" but not in sequence, so it matches nothing.
    const std::pair<QString, QStringList> cases[] = {
        {u"ÉTÉ"_s, {u"s"_s}}, {u"été g"_s, {u"s"_s}}, {u"3.45"_s, {u"s"_s}},     {u"345"_s, {}},
        {u"plà"_s, {u"h"_s}}, {u"pla"_s, {u"p"_s}},   {u"alp"_s, {}},           {u"x"_s, {}},
        {u"l"_s, {u"h"_s, u"p"_s, u"s"_s}},
    };
    for (const auto& [query, expected] : cases) {
        d.setQuery(query);
        EXPECT_EQ(tokens(d), expected) << query.toStdString();
    }
}
