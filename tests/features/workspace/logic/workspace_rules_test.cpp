#include <gtest/gtest.h>

#include <set>

#include "features/workspace/logic/workspace_rules.h"

using namespace kv;
using namespace kv::workspace;

namespace {

Company dossier(bool belgian, bool linked)
{
    Company c;
    c.publicToken = QStringLiteral("tok");
    c.countryPack = belgian ? QStringLiteral("be") : QStringLiteral("FR");
    c.source = linked ? QStringLiteral("brevalund") : QStringLiteral("manual");
    return c;
}

FiscalYear year(std::int64_t id, const char* code, bool closed)
{
    FiscalYear y;
    y.id = id;
    y.code = QString::fromLatin1(code);
    y.isClosed = closed;
    return y;
}

// ---- Tab map ------------------------------------------------------------------------

TEST(WorkspaceTabs, TableIsInIndexOrderWithUniqueLabels)
{
    std::set<std::string> labels;
    for (int i = 0; i < kTabCount; ++i) {
        EXPECT_EQ(tabTable()[static_cast<std::size_t>(i)].index, i);
        labels.insert(tabTable()[static_cast<std::size_t>(i)].labelKey);
    }
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(kTabCount));
    EXPECT_STREQ(tabEntry(0).viewName, "EntriesView");
    EXPECT_STREQ(tabEntry(17).labelKey, "nav.dashboard");
    EXPECT_STREQ(tabEntry(15).vectorAsset, "assets/peppol/peppol_icon.svg");
    EXPECT_EQ(tabEntry(14).vectorAsset, nullptr);
    EXPECT_STREQ(tabEntry(28).viewName, "GraphView");
}

TEST(WorkspaceTabs, IndexOutsideTheMapShowsSettings)
{
    for (int tab : {-1, 29, 100}) {
        EXPECT_EQ(shownTab(tab), 16) << tab;
        EXPECT_STREQ(tabEntry(tab).viewName, "CompanySettingsView") << tab;
    }
    EXPECT_EQ(shownTab(25), 25);
}

TEST(WorkspaceTabs, HelpPages)
{
    const struct {
        int tab;
        const char* path;
    } cases[] = {
        {0, "entries/journal-entries"},    {9, "vat/declaration"},           {16, "settings/company"},
        {17, "getting-started/dashboard"}, {18, "getting-started/overview"}, {28, "getting-started/overview"},
        {-1, "getting-started/overview"},  {40, "getting-started/overview"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helpPathFor(c.tab), QString::fromLatin1(c.path)) << c.tab;
}

TEST(WorkspaceTabs, NavigationShortcutsBothWays)
{
    EXPECT_EQ(tabForShortcut(QStringLiteral("go_dashboard")), 17);
    EXPECT_EQ(tabForShortcut(QStringLiteral("go_vat")), 9);
    EXPECT_EQ(tabForShortcut(QStringLiteral("go_settings")), 16);
    EXPECT_EQ(tabForShortcut(QStringLiteral("refresh")), std::nullopt);
    EXPECT_EQ(shortcutForTab(11), QStringLiteral("go_third_parties"));
    EXPECT_EQ(shortcutForTab(8), std::nullopt); // annual accounts has no shortcut
    EXPECT_EQ(shortcutForTab(28), std::nullopt);
    // every shortcut in the table agrees with the lookup
    for (const TabEntry& t : tabTable()) {
        if (t.shortcutId) {
            EXPECT_EQ(tabForShortcut(QString::fromLatin1(t.shortcutId)), t.index);
        }
    }
    EXPECT_EQ(sidebarRowKey(24), QStringLiteral("company.tab.24"));
}

TEST(WorkspaceTabs, HomeTabAcceptsOnlyItsChoices)
{
    EXPECT_EQ(homeTabOrDefault(std::nullopt), 17);
    for (int ok : {17, 0, 1, 2, 9, 11})
        EXPECT_EQ(homeTabOrDefault(ok), ok);
    for (int bad : {3, 16, 18, 25, -1})
        EXPECT_EQ(homeTabOrDefault(bad), 17) << bad;
}

// ---- Sidebar order ------------------------------------------------------------------

struct OrderCase {
    const char* name;
    SidebarInputs in;
    std::vector<int> order;
};

TEST(WorkspaceSidebar, OrderTable)
{
    const OrderCase cases[] = {
        {"plain dossier", {true, false, false, false, false}, {17, 24, 0,  1,  2,  3,  4,  5,  6,  7, 8,
                                                               9,  10, 11, 28, 12, 13, 14, 15, 16, 21}},
        {"belgian linked with drafts",
         {true, true, false, true, true},
         {17, 19, 20, 24, 0, 1, 18, 2, 3, 4, 5, 6, 22, 23, 7, 8, 9, 25, 26, 27, 10, 11, 28, 12, 13, 14, 15, 16, 21}},
        {"belgian in demo", {true, false, true, false, true}, {17, 24, 0,  1,  2,  3,  4,  5,  6,  7,  8, 9,
                                                               25, 26, 27, 10, 11, 28, 12, 13, 14, 15, 16}},
        {"linked in demo: no audit nor sibling rows",
         {true, false, true, true, false},
         {17, 24, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 28, 12, 13, 14, 15, 16}},
        {"linked with drafts in demo", {true, true, true, true, false}, {17, 24, 0,  1,  18, 2,  3,  4,  5,  6, 7,
                                                                         8,  9,  10, 11, 28, 12, 13, 14, 15, 16}},
        {"nothing loaded",
         {false, false, false, false, false},
         {17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 28, 12, 13, 14, 15, 16}},
        {"nothing loaded, drafts offered (opened on the drafts tab)",
         {false, true, false, true, true},
         {17, 0, 1, 18, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 28, 12, 13, 14, 15, 16}},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(sidebarOrder(c.in), c.order) << c.name;
}

TEST(WorkspaceSidebar, InputsComeFromTheRecord)
{
    const Company be = dossier(true, true);
    const SidebarInputs in = sidebarInputs(&be, true, false);
    EXPECT_TRUE(in.companyLoaded);
    EXPECT_TRUE(in.belgian); // country pack compared upper-cased
    EXPECT_TRUE(in.linkedToBrevalund);
    const SidebarInputs none = sidebarInputs(nullptr, false, true);
    EXPECT_FALSE(none.companyLoaded);
    EXPECT_FALSE(none.belgian);
    EXPECT_FALSE(none.linkedToBrevalund);
}

TEST(WorkspaceSidebar, GraphAlwaysFollowsThirdParties)
{
    for (int mask = 0; mask < 32; ++mask) {
        const SidebarInputs in{bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8), bool(mask & 16)};
        const auto order = sidebarOrder(in);
        const auto row11 = selectedRow(order, 11);
        ASSERT_TRUE(row11) << mask;
        EXPECT_EQ(order[static_cast<std::size_t>(*row11 + 1)], 28) << mask;
        EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), order.size()) << mask; // no row twice
    }
}

TEST(WorkspaceSidebar, SelectedRowIsNoneForATabNotListed)
{
    const auto plain = sidebarOrder({true, false, false, false, false});
    EXPECT_EQ(selectedRow(plain, 25), std::nullopt); // obligations on a non-Belgian dossier
    const auto demo = sidebarOrder({true, false, true, false, true});
    EXPECT_EQ(selectedRow(demo, 21), std::nullopt); // audit in demo mode
    EXPECT_EQ(selectedRow(plain, 17), 0);
    EXPECT_EQ(selectedRow(plain, 0), 2);
}

// ---- Tab resets ---------------------------------------------------------------------

TEST(WorkspaceTabs, SiblingTabsFallBackAfterLoad)
{
    const Company linked = dossier(false, true);
    const Company manual = dossier(false, false);
    for (int tab : {19, 20, 22, 23}) {
        EXPECT_EQ(tabAfterLoad(tab, linked, false), tab) << tab;
        EXPECT_EQ(tabAfterLoad(tab, linked, true), 17) << tab;
        EXPECT_EQ(tabAfterLoad(tab, manual, false), 17) << tab;
    }
    EXPECT_EQ(tabAfterLoad(21, manual, true), 21); // only the sibling tabs are reset
    EXPECT_EQ(tabAfterLoad(25, manual, false), 25);
}

TEST(WorkspaceTabs, OtherResets)
{
    EXPECT_EQ(tabAfterDraftsLost(18), 1);
    EXPECT_EQ(tabAfterDraftsLost(2), 2);
    EXPECT_EQ(tabUnderFormerAccess(9), 1);
    EXPECT_EQ(tabUnderFormerAccess(0), 0);
    EXPECT_EQ(tabUnderFormerAccess(1), 1);
    const struct {
        int tab;
        bool reloads;
    } cases[] = {{0, true}, {2, true}, {3, false}, {4, false}, {15, true}, {16, false}, {17, false}, {28, false}};
    for (const auto& c : cases)
        EXPECT_EQ(localDataChangeReloads(c.tab), c.reloads) << c.tab;
    EXPECT_EQ(viewIdentity(2, 3, 41), QStringLiteral("2-3-41"));
    EXPECT_NE(viewIdentity(2, 3, 41), viewIdentity(2, 4, 41));
    EXPECT_NE(viewIdentity(2, 3, 41), viewIdentity(2, 3, 42));
}

// ---- Load generation ----------------------------------------------------------------

TEST(WorkspaceLoadGeneration, OnlyTheLatestLoadApplies)
{
    LoadGeneration gen;
    const auto first = gen.begin();
    EXPECT_TRUE(gen.isCurrent(first));
    const auto retry = gen.begin(); // a retry overtakes the first load
    EXPECT_FALSE(gen.isCurrent(first));
    EXPECT_TRUE(gen.isCurrent(retry));
    gen.invalidate(); // the workspace closes
    EXPECT_FALSE(gen.isCurrent(retry));
}

TEST(WorkspaceLoadGeneration, OvertakenAnswerIsDroppedAndTheLatestKeepsTheChosenYear)
{
    LoadGeneration gen;
    Company stale = dossier(true, false);
    stale.fiscalYears = {year(1, "2024", false)};
    Company fresh = dossier(true, true);
    fresh.fiscalYears = {year(1, "2024", true), year(2, "2025", false)};

    const auto first = gen.begin();
    const auto second = gen.begin();
    // the second answer arrives first and applies, keeping the year chosen before (id 1)
    const auto applied = applyLoad(gen, second, fresh, 1, 20, false);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->fiscalYear->id, 1);
    EXPECT_TRUE(applied->fiscalYear->isClosed); // the fresh record, not the one held before
    EXPECT_EQ(applied->tab, 20);                // linked dossier: the cloud tab stays
    // the overtaken first answer comes late: dropped
    EXPECT_EQ(applyLoad(gen, first, stale, 1, 20, false), std::nullopt);
    // first load, nothing chosen yet: the rule chooses; cloud falls back in demo mode
    LoadGeneration other;
    const auto only = other.begin();
    const auto firstLoad = applyLoad(other, only, fresh, std::nullopt, 20, true);
    ASSERT_TRUE(firstLoad);
    EXPECT_EQ(firstLoad->fiscalYear->id, 2);
    EXPECT_EQ(firstLoad->tab, 17);
}

// ---- Fiscal year --------------------------------------------------------------------

TEST(WorkspaceFiscalYear, ChoiceTable)
{
    const std::vector<FiscalYear> mixed{year(1, "2023", true), year(2, "2024", false), year(3, "2025", false),
                                        year(4, "2026", true)};
    const std::vector<FiscalYear> allClosed{year(1, "2023", true), year(2, "2024", true)};
    const struct {
        const char* name;
        std::vector<FiscalYear> years;
        std::optional<std::int64_t> kept;
        std::optional<std::int64_t> chosen;
    } cases[] = {
        {"last not closed", mixed, std::nullopt, 3}, {"all closed: the last", allClosed, std::nullopt, 2},
        {"no year", {}, std::nullopt, std::nullopt}, {"kept id wins over the rule", mixed, 1, 1},
        {"kept id gone: the rule", mixed, 99, 3},    {"kept id gone, no year left", {}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = chooseFiscalYear(c.years, c.kept);
        EXPECT_EQ(got ? std::optional<std::int64_t>(got->id) : std::nullopt, c.chosen) << c.name;
    }
}

TEST(WorkspaceFiscalYear, KeptYearIsTheFreshRecord)
{
    // the year was chosen while open; the reload says it is closed now, with a new period
    FiscalYear fresh = year(2, "2024", true);
    fresh.periods.push_back(Period{7, 1, QStringLiteral("Jan"), {}, {}, true});
    const auto got = chooseFiscalYear({year(1, "2023", false), fresh}, 2);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isClosed);
    ASSERT_EQ(got->periods.size(), 1u);
    EXPECT_EQ(got->periods[0].id, 7);
}

TEST(WorkspaceFiscalYear, AfterPeriodsChangeSameIdElseLast)
{
    const std::vector<FiscalYear> years{year(1, "2023", false), year(2, "2024", true)};
    EXPECT_EQ(fiscalYearAfterPeriodsChange(years, 1)->id, 1);
    EXPECT_EQ(fiscalYearAfterPeriodsChange(years, 9)->id, 2); // the last, closed or not
    EXPECT_EQ(fiscalYearAfterPeriodsChange({}, 9), std::nullopt);
    EXPECT_EQ(fiscalYearById(years, 9), std::nullopt);
}

} // namespace
