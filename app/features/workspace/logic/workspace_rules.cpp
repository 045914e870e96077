#include "features/workspace/logic/workspace_rules.h"

#include <algorithm>

#include "util/user_time.h"

namespace kv::workspace {

namespace {

constexpr const char* kOverview = "getting-started/overview";

constexpr std::array<TabEntry, kTabCount> kTabs{{
    {0, "nav.entries", "list_alt", true, "go_entries", "entries/journal-entries", nullptr, "EntriesView"},
    {1, "nav.documents", "description", true, "go_documents", "documents/importer", nullptr, "DocumentsView"},
    {2, "nav.bank", "account_balance", true, "go_bank", "bank/reconciliation", nullptr, "BankView"},
    {3, "nav.invoice", "receipt", true, "go_invoice", "entries/invoices", nullptr, "InvoiceEntryView"},
    {4, "nav.misc", "swap_horiz", false, "go_misc", "entries/misc-operations", nullptr, "MiscEntryView"},
    {5, "nav.journals", "menu_book", true, "go_journals", "entries/journals", nullptr, "JournalsView"},
    {6, "nav.fixed_assets", "inventory_2", true, "go_fixed_assets", "closing/fixed-assets", nullptr, "FixedAssetsView"},
    {7, "nav.balance", "balance", true, "go_balance", "closing/trial-balance", nullptr, "TrialBalanceView"},
    {8, "nav.annual_accounts", "account_balance", true, nullptr, "closing/annual-accounts", nullptr,
     "AnnualAccountsView"},
    {9, "nav.vat", "percent", false, "go_vat", "vat/declaration", nullptr, "VatView"},
    {10, "nav.exports", "download", true, "go_exports", "exports/books", nullptr, "ExportsView"},
    {11, "nav.third_parties", "people_outline", false, "go_third_parties", "third-parties/overview", nullptr,
     "ThirdPartiesView"},
    {12, "nav.quality", "verified", true, nullptr, "closing/quality", nullptr, "QualityView"},
    {13, "nav.history", "history", false, nullptr, "history/overview", nullptr, "HistoryView"},
    {14, "nav.integrations", "extension", true, nullptr, "integrations/overview", nullptr, "IntegrationsView"},
    {15, "nav.peppol", "hub", true, nullptr, "peppol/register", "assets/peppol/peppol_icon.svg", "PeppolView"},
    {16, "nav.settings", "settings", true, "go_settings", "settings/company", nullptr, "CompanySettingsView"},
    {17, "nav.dashboard", "space_dashboard", true, "go_dashboard", "getting-started/dashboard", nullptr,
     "DashboardView"},
    {18, "nav.drafts", "edit_note", true, nullptr, kOverview, nullptr, "DraftsView"},
    {19, "nav.messenger", "forum", true, nullptr, kOverview, nullptr, "MessengerDossierPane"},
    {20, "nav.cloud", "cloud", true, nullptr, kOverview, nullptr, "CloudView"},
    {21, "nav.audit", "policy", true, nullptr, kOverview, nullptr, "AuditView"},
    {22, "nav.rq_inventory", "warehouse", true, nullptr, kOverview, nullptr, "BrevalundInventoryView"},
    {23, "nav.rq_payroll", "payments", true, nullptr, kOverview, nullptr, "BrevalundPayrollView"},
    {24, "nav.compliance", "verified_user", true, nullptr, kOverview, nullptr, "ComplianceView"},
    {25, "nav.fd_obligations", "event_note", true, nullptr, kOverview, nullptr, "ObligationsView"},
    {26, "nav.fd_cabinet", "work_outline", false, nullptr, kOverview, nullptr, "CabinetView"},
    {27, "nav.fd_data", "shield", true, nullptr, kOverview, nullptr, "DataSecurityView"},
    {28, "nav.graph", "hub", true, nullptr, kOverview, nullptr, "GraphView"},
}};

// The navigation shortcuts in the order in which a tab's first one is looked up.
struct NavShortcut {
    const char* id;
    int tab;
};
constexpr std::array<NavShortcut, 13> kNavShortcuts{{
    {"go_dashboard", 17},
    {"go_entries", 0},
    {"go_documents", 1},
    {"go_bank", 2},
    {"go_invoice", 3},
    {"go_misc", 4},
    {"go_journals", 5},
    {"go_fixed_assets", 6},
    {"go_balance", 7},
    {"go_vat", 9},
    {"go_exports", 10},
    {"go_third_parties", 11},
    {"go_settings", 16},
}};

bool inMap(int tab) { return tab >= 0 && tab < kTabCount; }

void insertAfter(std::vector<int>& order, int anchor, std::initializer_list<int> tabs)
{
    const auto at = std::find(order.begin(), order.end(), anchor);
    if (at == order.end())
        return;
    order.insert(at + 1, tabs);
}

} // namespace

const std::array<TabEntry, kTabCount>& tabTable() { return kTabs; }

int shownTab(int tab) { return inMap(tab) ? tab : SettingsTab; }

const TabEntry& tabEntry(int tab) { return kTabs[static_cast<std::size_t>(shownTab(tab))]; }

QString helpPathFor(int tab)
{
    if (tab < 0 || tab > DashboardTab)
        return QString::fromLatin1(kOverview);
    return QString::fromLatin1(kTabs[static_cast<std::size_t>(tab)].helpPath);
}

std::optional<int> tabForShortcut(const QString& shortcutId)
{
    for (const NavShortcut& s : kNavShortcuts)
        if (shortcutId == QLatin1StringView(s.id))
            return s.tab;
    return std::nullopt;
}

std::optional<QString> shortcutForTab(int tab)
{
    for (const NavShortcut& s : kNavShortcuts)
        if (s.tab == tab)
            return QString::fromLatin1(s.id);
    return std::nullopt;
}

QString sidebarRowKey(int tab) { return QStringLiteral("company.tab.") + QString::number(tab); }

int homeTabOrDefault(std::optional<int> stored)
{
    static constexpr std::array<int, 6> accepted{17, 0, 1, 2, 9, 11};
    if (stored && std::find(accepted.begin(), accepted.end(), *stored) != accepted.end())
        return *stored;
    return DashboardTab;
}

SidebarInputs sidebarInputs(const Company* company, bool draftsAllowed, bool demoMode)
{
    SidebarInputs in;
    in.companyLoaded = company != nullptr;
    in.draftsAllowed = draftsAllowed;
    in.demoMode = demoMode;
    in.linkedToBrevalund = company && company->isLinkedToBrevalund();
    in.belgian = company && company->isBelgian();
    return in;
}

std::vector<int> sidebarOrder(const SidebarInputs& in)
{
    std::vector<int> order{DashboardTab, EntriesTab, DocumentsTab};
    if (in.draftsAllowed)
        order.push_back(DraftsTab);
    for (int tab = BankTab; tab <= SettingsTab; ++tab)
        order.push_back(tab);

    if (in.companyLoaded) {
        order.insert(order.begin() + 1, ComplianceTab);
        if (!in.demoMode) {
            order.push_back(AuditTab);
            if (in.linkedToBrevalund) {
                order.insert(order.begin() + 1, {MessengerTab, CloudTab});
                insertAfter(order, FixedAssetsTab, {InventoryTab});
                insertAfter(order, InventoryTab, {PayrollTab});
            }
        }
    }

    if (std::find(order.begin(), order.end(), ThirdPartiesTab) != order.end())
        insertAfter(order, ThirdPartiesTab, {GraphTab});
    else
        order.push_back(GraphTab);

    if (in.companyLoaded && in.belgian) {
        if (std::find(order.begin(), order.end(), VatTab) != order.end())
            insertAfter(order, VatTab, {ObligationsTab, CabinetTab, DataSecurityTab});
        else
            order.insert(order.begin(), {ObligationsTab, CabinetTab, DataSecurityTab});
    }
    return order;
}

std::optional<int> selectedRow(const std::vector<int>& order, int tab)
{
    const auto at = std::find(order.begin(), order.end(), tab);
    if (at == order.end())
        return std::nullopt;
    return static_cast<int>(at - order.begin());
}

int tabAfterLoad(int tab, const Company& company, bool demoMode)
{
    const bool siblingTab = tab == MessengerTab || tab == CloudTab || tab == InventoryTab || tab == PayrollTab;
    if (siblingTab && (!company.isLinkedToBrevalund() || demoMode))
        return DashboardTab;
    return tab;
}

int tabAfterDraftsLost(int tab) { return tab == DraftsTab ? DocumentsTab : tab; }

int tabUnderFormerAccess(int tab) { return tab == EntriesTab || tab == DocumentsTab ? tab : DocumentsTab; }

bool localDataChangeReloads(int tab) { return tab < SettingsTab && tab != InvoiceEntryTab && tab != MiscEntryTab; }

QString viewIdentity(int tab, int viewGeneration, std::optional<std::int64_t> fiscalYearId)
{
    return QString::number(tab) + u'-' + QString::number(viewGeneration) + u'-'
           + (fiscalYearId ? QString::number(*fiscalYearId) : QString());
}

std::optional<FiscalYear> fiscalYearById(const std::vector<FiscalYear>& years, std::int64_t id)
{
    for (const FiscalYear& y : years)
        if (y.id == id)
            return y;
    return std::nullopt;
}

std::optional<FiscalYear> chooseFiscalYear(const std::vector<FiscalYear>& years, std::optional<std::int64_t> keptId)
{
    if (keptId)
        if (auto fresh = fiscalYearById(years, *keptId))
            return fresh;
    for (auto it = years.rbegin(); it != years.rend(); ++it)
        if (!it->isClosed)
            return *it;
    if (!years.empty())
        return years.back();
    return std::nullopt;
}

std::optional<FiscalYear> fiscalYearAfterPeriodsChange(const std::vector<FiscalYear>& years, std::int64_t id)
{
    if (auto fresh = fiscalYearById(years, id))
        return fresh;
    if (!years.empty())
        return years.back();
    return std::nullopt;
}

std::optional<LoadedWorkspace> applyLoad(const LoadGeneration& generation, LoadGeneration::Ticket ticket,
                                         const Company& fresh, std::optional<std::int64_t> keptFiscalYearId, int tab,
                                         bool demoMode)
{
    if (!generation.isCurrent(ticket))
        return std::nullopt;
    return LoadedWorkspace{fresh, chooseFiscalYear(fresh.fiscalYears, keptFiscalYearId),
                           tabAfterLoad(tab, fresh, demoMode)};
}

BarLayout barLayoutFor(int windowWidth)
{
    BarLayout layout;
    layout.showNumber = windowWidth >= 1100;
    layout.compactSelector = windowWidth < 1100;
    layout.useMenu = windowWidth < 900;
    return layout;
}

std::optional<BarNumber> barNumber(const Company& company)
{
    if (company.vatNumber && !company.vatNumber->isEmpty())
        return BarNumber{*company.vatNumber, QStringLiteral("dbar.vat_number")};
    if (company.enterpriseNumber && !company.enterpriseNumber->isEmpty())
        return BarNumber{*company.enterpriseNumber, QStringLiteral("dbar.company_number")};
    return std::nullopt;
}

SyncNotice syncNotice(const SyncResult& result)
{
    SyncNotice notice;
    if (result.coalesced == QStringLiteral("recent")) {
        notice.key = QStringLiteral("sync.up_to_date");
        notice.args = {{QStringLiteral("s"), QString::number(result.coalescedAge.value_or(0))}};
    } else if (result.coalesced == QStringLiteral("in_progress")) {
        notice.key = QStringLiteral("sync.in_progress");
    } else {
        notice.key = QStringLiteral("sync.done");
        notice.args = {{QStringLiteral("docs"), QString::number(result.documents)},
                       {QStringLiteral("bank"), QString::number(result.bankTransactions)},
                       {QStringLiteral("assets"), QString::number(result.fixedAssets)}};
    }
    // Any coalescing word, known or not, means the service ran nothing new.
    notice.reloadsView = !result.coalesced.has_value();
    return notice;
}

bool mandateGrantsView(const Json& answer)
{
    if (!answer.is_object())
        return false;
    const Json* mandate = json::at(answer, "mandate");
    if (!mandate || !mandate->is_object())
        return false;
    const Json* levels = json::at(*mandate, "levels");
    if (!levels || !levels->is_object())
        return false;
    const Json* view = json::at(*levels, "view");
    return view && view->is_boolean() && view->get<bool>();
}

std::optional<Json> formerAccessRow(const Json& answer, const QString& token)
{
    if (!answer.is_object())
        return std::nullopt;
    const Json* items = json::at(answer, "items");
    if (!items || !items->is_array())
        return std::nullopt;
    for (const Json& row : *items) {
        if (!row.is_object())
            continue;
        const Json* company = json::at(row, "company_token");
        if (company && company->is_string() && json::fromUtf8(company->get_ref<const std::string&>()) == token)
            return row;
    }
    return std::nullopt;
}

QString formerAccessDate(const Json& row, std::string_view key, const QString& zone)
{
    const Json* value = row.is_object() ? json::at(row, key) : nullptr;
    if (!value || !value->is_string())
        return {};
    const std::optional<QDateTime> instant = json::parseIsoDate(json::fromUtf8(value->get_ref<const std::string&>()));
    if (!instant || !instant->isValid())
        return {};
    const QDate day = UserTime::wallIn(zone, *instant).date();
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

} // namespace kv::workspace
