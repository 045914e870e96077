/*
 * Checks the workspace rules as plain functions on values, with no window and no service. Two
 * small builders make dossiers and fiscal years, and one table of tabs feeds the sidebar order,
 * the lookups and the tab resets, so a change to that table moves the expected lists of several
 * tests. The load tests join the groups: a ticket from LoadGeneration decides whether an answer
 * still applies, and only then do the year and tab rules shape the result. The fiscal year tests
 * compare ids and the closed flag, because a reload may bring another record under the same id.
 */
#include <gtest/gtest.h>

#include "features/workspace/logic/workspace_rules.h"

using namespace kv;
using namespace kv::workspace;
using namespace Qt::StringLiterals;

namespace {

// The Belgian pack is written in lower case and the French one in upper case, so a rule comparing
// the text as it stands would not see the Belgian dossier.
Company dossier(bool belgian, bool linked)
{
    Company c;
    c.publicToken = QStringLiteral("tok");
    c.countryPack = belgian ? QStringLiteral("be") : QStringLiteral("FR");
    c.source = linked ? QStringLiteral("brevalund") : QStringLiteral("manual");
    return c;
}

// Dates and periods stay at their defaults; the tests tell years apart by id and by the closed
// flag alone.
FiscalYear year(std::int64_t id, const char* code, bool closed)
{
    FiscalYear y;
    y.id = id;
    y.code = QString::fromLatin1(code);
    y.isClosed = closed;
    return y;
}

// ---- Tabs --------------------------------------------------------------------------

// A few tabs as features register them, out of order on purpose: the rules sort by `order`.
TabSpecs fixtureTabs()
{
    TabSpecs tabs;
    // The help path comes from the id, so "bank" gets "help/bank". A tab added without a key keeps
    // an empty optional, which the shortcut lookup must answer with nothing.
    const auto add = [&](const char* id, int order, TabShows shows, std::optional<TabKey> key = std::nullopt,
                         bool reloads = false) {
        TabSpec t;
        t.id = QString::fromLatin1(id);
        t.order = order;
        t.shows = shows;
        t.key = key;
        t.reloadsOnLocalChange = reloads;
        t.helpPath = QStringLiteral("help/") + t.id;
        tabs.push_back(t);
    };
    add("settings", 1800, TabShows::always, TabKey{.key = Qt::Key_Comma, .shift = true});
    // The only tab here that reloads on local changes, which gives the reload rule one positive
    // case to set against invoice and an unknown id.
    add("bank", 400, TabShows::always, TabKey{.digit = 4}, true);
    add("dashboard", 100, TabShows::always, TabKey{.digit = 1});
    add("cloud", 120, TabShows::withSiblingProduct);
    add("compliance", 130, TabShows::withDossier);
    add("drafts", 310, TabShows::withDraftsMandate);
    add("obligations", 1110, TabShows::forBelgianDossier);
    add("audit", 1900, TabShows::outsideDemo);
    add("invoice", 500, TabShows::always, TabKey{.key = Qt::Key_I, .shift = true});
    return tabs;
}

TEST(WorkspaceTabs, WhenEachRowIsOffered)
{
    // Inputs: loaded, drafts, demo, linked, belgian.
    struct Case {
        const char* name;
        // The cases fill this struct by position with plain booleans, so reordering its fields
        // would still compile and silently change what every case means.
        SidebarInputs in;
        std::vector<std::string> order;
    };
    // Before the load the linked and Belgian flags have no effect: the second case sets both, yet
    // neither cloud nor obligations appears, while drafts needs only its own flag.
    const Case cases[] = {
        {"nothing loaded", {false, false, false, false, false}, {"dashboard", "bank", "invoice", "settings"}},
        {"drafts offered before the load",
         {false, true, false, true, true},
         {"dashboard", "drafts", "bank", "invoice", "settings"}},
        {"plain dossier",
         {true, false, false, false, false},
         {"dashboard", "compliance", "bank", "invoice", "settings", "audit"}},
        {"belgian, linked, with drafts",
         {true, true, false, true, true},
         {"dashboard", "cloud", "compliance", "drafts", "bank", "invoice", "obligations", "settings", "audit"}},
        {"belgian linked demo: neither audit nor the sibling rows",
         {true, false, true, true, true},
         {"dashboard", "compliance", "bank", "invoice", "obligations", "settings"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> order;
        for (const QString& id : sidebarOrder(fixtureTabs(), c.in))
            order.push_back(id.toStdString());
        // The whole list is compared, so a row in the wrong place fails as surely as one too many
        // or too few.
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// Unknown ids get a usable answer from most lookups: settings as the tab shown, a general help
// page, the dashboard as home. The shortcut lookup differs and returns nothing, both for a name
// without a tab and for a tab without a key.
TEST(WorkspaceTabs, LookupsByIdAndShortcut)
{
    const TabSpecs tabs = fixtureTabs();
    EXPECT_EQ(shownTab(tabs, QStringLiteral("bank")), QStringLiteral("bank"));
    EXPECT_EQ(shownTab(tabs, QStringLiteral("no_such_tab")), QStringLiteral("settings"));
    EXPECT_EQ(helpPathFor(tabs, QStringLiteral("bank")), QStringLiteral("help/bank"));
    EXPECT_EQ(helpPathFor(tabs, QStringLiteral("no_such_tab")), QStringLiteral("getting-started/overview"));
    EXPECT_EQ(tabForShortcut(tabs, QStringLiteral("go_bank")), QStringLiteral("bank"));
    EXPECT_EQ(tabForShortcut(tabs, QStringLiteral("go_invoice")), QStringLiteral("invoice"));
    EXPECT_EQ(tabForShortcut(tabs, QStringLiteral("go_cloud")), std::nullopt) << "cloud has no key";
    EXPECT_EQ(tabForShortcut(tabs, QStringLiteral("refresh")), std::nullopt);
    EXPECT_EQ(sidebarRowKey(QStringLiteral("compliance")), QStringLiteral("company.tab.compliance"));
    EXPECT_EQ(homeTabOrDefault(tabs, std::nullopt), QStringLiteral("dashboard"));
    EXPECT_EQ(homeTabOrDefault(tabs, QStringLiteral("bank")), QStringLiteral("bank"));
    EXPECT_EQ(homeTabOrDefault(tabs, QStringLiteral("vat")), QStringLiteral("dashboard")) << "nobody shows it";
}

TEST(WorkspaceSidebar, InputsComeFromTheRecord)
{
    const Company be = dossier(true, true);
    const SidebarInputs in = sidebarInputs(&be, true, false);
    EXPECT_TRUE(in.companyLoaded);
    EXPECT_TRUE(in.belgian); // country pack compared upper-cased
    EXPECT_TRUE(in.linkedToBrevalund);
    // A null record is valid input and stands for the time before the load; the flags read from
    // the record then come back false.
    const SidebarInputs none = sidebarInputs(nullptr, false, true);
    EXPECT_FALSE(none.companyLoaded);
    EXPECT_FALSE(none.belgian);
    EXPECT_FALSE(none.linkedToBrevalund);
}

TEST(WorkspaceSidebar, SelectedRowIsNoneForATabNotListed)
{
    // The plain order is dashboard, compliance, bank, invoice, settings, audit, so bank is row 2.
    // An unlisted tab must give no row at all, since 0 would mark the dashboard.
    const auto plain = sidebarOrder(fixtureTabs(), {true, false, false, false, false});
    EXPECT_EQ(selectedRow(plain, QStringLiteral("obligations")), std::nullopt); // not a Belgian dossier
    EXPECT_EQ(selectedRow(plain, QStringLiteral("dashboard")), 0);
    EXPECT_EQ(selectedRow(plain, QStringLiteral("bank")), 2);
}

// ---- Tab resets ---------------------------------------------------------------------

TEST(WorkspaceTabs, SiblingTabsFallBackAfterLoad)
{
    // Cloud survives a load only when the dossier is linked and demo mode is off; either condition
    // failing alone sends the user to the dashboard.
    const TabSpecs tabs = fixtureTabs();
    const Company linked = dossier(false, true);
    const Company manual = dossier(false, false);
    const QString cloud = QStringLiteral("cloud");
    const QString dashboard = QStringLiteral("dashboard");
    EXPECT_EQ(tabAfterLoad(tabs, cloud, linked, false), cloud);
    EXPECT_EQ(tabAfterLoad(tabs, cloud, linked, true), dashboard);
    EXPECT_EQ(tabAfterLoad(tabs, cloud, manual, false), dashboard);
    // Only the sibling tabs are reset.
    EXPECT_EQ(tabAfterLoad(tabs, QStringLiteral("audit"), manual, true), QStringLiteral("audit"));
    // Obligations has no row for this French dossier, and audit has none in a demo, yet both stay:
    // an absent row alone does not move the user.
    EXPECT_EQ(tabAfterLoad(tabs, QStringLiteral("obligations"), manual, false), QStringLiteral("obligations"));
}

TEST(WorkspaceTabs, OtherResets)
{
    const TabSpecs tabs = fixtureTabs();
    EXPECT_EQ(tabAfterDraftsLost(QStringLiteral("drafts")), QStringLiteral("documents"));
    EXPECT_EQ(tabAfterDraftsLost(QStringLiteral("bank")), QStringLiteral("bank"));
    EXPECT_EQ(tabUnderFormerAccess(QStringLiteral("vat")), QStringLiteral("documents"));
    EXPECT_EQ(tabUnderFormerAccess(QStringLiteral("entries")), QStringLiteral("entries"));
    EXPECT_EQ(tabUnderFormerAccess(QStringLiteral("documents")), QStringLiteral("documents"));
    EXPECT_TRUE(localDataChangeReloads(tabs, QStringLiteral("bank")));
    EXPECT_FALSE(localDataChangeReloads(tabs, QStringLiteral("invoice")));
    EXPECT_FALSE(localDataChangeReloads(tabs, QStringLiteral("no_such_tab")));
    const QString bank = QStringLiteral("bank");
    // The identity joins tab, generation and fiscal year id. A change in any one of the three must
    // give another text, since that is how a view is told from the one before it.
    EXPECT_EQ(viewIdentity(bank, 3, 41), QStringLiteral("bank-3-41"));
    EXPECT_NE(viewIdentity(bank, 3, 41), viewIdentity(bank, 4, 41));
    EXPECT_NE(viewIdentity(bank, 3, 41), viewIdentity(bank, 3, 42));
    EXPECT_NE(viewIdentity(bank, 3, 41), viewIdentity(QStringLiteral("vat"), 3, 41));
}

// ---- Load generation ----------------------------------------------------------------

TEST(WorkspaceLoadGeneration, OnlyTheLatestLoadApplies)
{
    // Each begin() hands out a ticket and makes the earlier ones stale; invalidate() makes the
    // current one stale without handing out another.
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
    // Year 1 is open in the stale record and closed here, so the closed flag of the applied year
    // shows which answer it came from.
    fresh.fiscalYears = {year(1, "2024", true), year(2, "2025", false)};

    // Both tickets are taken before any answer is applied, so the first is already stale when the
    // second answer arrives.
    const auto first = gen.begin();
    const auto second = gen.begin();
    // the second answer arrives first and applies, keeping the year chosen before (id 1)
    const TabSpecs tabs = fixtureTabs();
    const QString cloud = QStringLiteral("cloud");
    const auto applied = applyLoad(gen, second, fresh, 1, tabs, cloud, false);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->fiscalYear->id, 1);
    EXPECT_TRUE(applied->fiscalYear->isClosed); // the fresh record, not the one held before
    EXPECT_EQ(applied->tab, cloud);             // linked dossier: the cloud tab stays
    // the overtaken first answer comes late: dropped
    EXPECT_EQ(applyLoad(gen, first, stale, 1, tabs, cloud, false), std::nullopt);
    // first load, nothing chosen yet: the rule chooses; cloud falls back in demo mode
    LoadGeneration other;
    // A counter of its own, so this load is current whatever happened to the tickets above.
    const auto only = other.begin();
    const auto firstLoad = applyLoad(other, only, fresh, std::nullopt, tabs, cloud, true);
    ASSERT_TRUE(firstLoad);
    EXPECT_EQ(firstLoad->fiscalYear->id, 2);
    EXPECT_EQ(firstLoad->tab, QStringLiteral("dashboard"));
}

// ---- Fiscal year --------------------------------------------------------------------

TEST(WorkspaceFiscalYear, ChoiceTable)
{
    // The last year of this list is closed, which separates "the last" (4) from "the last not
    // closed" (3).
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
    // Year 1 is open and would win by the rule; the kept id 2 is taken although its record is
    // closed.
    const auto got = chooseFiscalYear({year(1, "2023", false), fresh}, 2);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isClosed);
    ASSERT_EQ(got->periods.size(), 1u);
    EXPECT_EQ(got->periods[0].id, 7);
}

TEST(WorkspaceFiscalYear, AfterPeriodsChangeSameIdElseLast)
{
    // The open year comes first, so an unknown id shows the difference from the choice at load:
    // that rule would take 1, this one takes 2.
    const std::vector<FiscalYear> years{year(1, "2023", false), year(2, "2024", true)};
    EXPECT_EQ(fiscalYearAfterPeriodsChange(years, 1)->id, 1);
    EXPECT_EQ(fiscalYearAfterPeriodsChange(years, 9)->id, 2); // the last, closed or not
    EXPECT_EQ(fiscalYearAfterPeriodsChange({}, 9), std::nullopt);
    // The plain lookup by id has no fallback.
    EXPECT_EQ(fiscalYearById(years, 9), std::nullopt);
}

} // namespace
