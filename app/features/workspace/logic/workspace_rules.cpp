/*
 * Answers the workspace screen's questions from plain values: the registered tabs, a dossier, a
 * window width, or a JSON answer of the service. The functions keep no state of their own between
 * calls. Most tab questions go through findTab, sidebarInputs feeds sidebarOrder, and selectedRow
 * then looks a tab up in that order. applyLoad joins the rules a finished load needs: the ticket
 * check, the choice of the fiscal year and the tab fallback. The JSON readers test the type at
 * each level before reading, so an answer of another shape gives no result instead of an
 * exception.
 */
#include "features/workspace/logic/workspace_rules.h"

#include <algorithm>

#include "util/user_time.h"

namespace kv::workspace {

namespace {

constexpr QStringView kOverview = u"getting-started/overview";

} // namespace

// The pointer leads into `tabs` itself, so it holds only while that vector lives and is not
// changed. With a duplicate id the tab registered first wins.
const TabSpec* findTab(const TabSpecs& tabs, QStringView id)
{
    for (const TabSpec& tab : tabs)
        if (tab.id == id)
            return &tab;
    return nullptr;
}

QString shownTab(const TabSpecs& tabs, const QString& id)
{
    return findTab(tabs, id) ? id : tab_id::settings.toString();
}

QString helpPathFor(const TabSpecs& tabs, const QString& id)
{
    const TabSpec* tab = findTab(tabs, id);
    return tab && !tab->helpPath.isEmpty() ? tab->helpPath : kOverview.toString();
}

std::optional<QString> tabForShortcut(const TabSpecs& tabs, const QString& shortcutId)
{
    // A tab without a key is passed over before the ids are compared, so a shortcut cannot select
    // it.
    for (const TabSpec& tab : tabs)
        if (tab.key && tab.shortcutId() == shortcutId)
            return tab.id;
    return std::nullopt;
}

QString sidebarRowKey(const QString& id) { return QStringLiteral("company.tab.") + id; }

QString homeTabOrDefault(const TabSpecs& tabs, const std::optional<QString>& stored)
{
    // Registration is the one test made here. Whether the row is offered also depends on the
    // dossier, which is not loaded yet when the screen's constructor asks for the home tab.
    if (stored && findTab(tabs, *stored))
        return *stored;
    return tab_id::dashboard.toString();
}

SidebarInputs sidebarInputs(const Company* company, bool draftsAllowed, bool demoMode)
{
    SidebarInputs in;
    in.companyLoaded = company != nullptr;
    in.draftsAllowed = draftsAllowed;
    in.demoMode = demoMode;
    // The null test comes first, so before the first load both dossier flags are false and nothing
    // is dereferenced.
    in.linkedToBrevalund = company && company->isLinkedToBrevalund();
    in.belgian = company && company->isBelgian();
    return in;
}

bool tabShown(TabShows shows, const SidebarInputs& in)
{
    switch (shows) {
    case TabShows::always:
        return true;
    case TabShows::withDraftsMandate:
        return in.draftsAllowed;
    case TabShows::withDossier:
        return in.companyLoaded;
    case TabShows::outsideDemo:
        return in.companyLoaded && !in.demoMode;
    case TabShows::withSiblingProduct:
        return in.companyLoaded && !in.demoMode && in.linkedToBrevalund;
    case TabShows::forBelgianDossier:
        return in.companyLoaded && in.belgian;
    }
    // Reached for a value outside the cases above; such a tab gets no row.
    return false;
}

std::vector<QString> sidebarOrder(const TabSpecs& tabs, const SidebarInputs& in)
{
    std::vector<const TabSpec*> shown;
    for (const TabSpec& tab : tabs)
        if (tabShown(tab.shows, in))
            shown.push_back(&tab);
    // Stable, so tabs of equal order keep their order of registration: A, B, C with orders 20, 10,
    // 20 come out as B, A, C.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TabSpec* a, const TabSpec* b) { return a->order < b->order; });
    std::vector<QString> order;
    order.reserve(shown.size());
    for (const TabSpec* tab : shown)
        order.push_back(tab->id);
    return order;
}

std::optional<int> selectedRow(const std::vector<QString>& order, const QString& tab)
{
    const auto at = std::find(order.begin(), order.end(), tab);
    if (at == order.end())
        return std::nullopt;
    return static_cast<int>(at - order.begin());
}

QString tabAfterLoad(const TabSpecs& tabs, const QString& tab, const Company& company, bool demoMode)
{
    // An unregistered id is not a sibling tab and passes through unchanged.
    const TabSpec* registered = findTab(tabs, tab);
    const bool siblingTab = registered && registered->shows == TabShows::withSiblingProduct;
    if (siblingTab && (!company.isLinkedToBrevalund() || demoMode))
        return tab_id::dashboard.toString();
    return tab;
}

QString tabAfterDraftsLost(const QString& tab) { return tab == tab_id::drafts ? tab_id::documents.toString() : tab; }

bool openUnderFormerAccess(const QString& tab) { return tab == tab_id::entries || tab == tab_id::documents; }

QString tabUnderFormerAccess(const QString& tab)
{
    return openUnderFormerAccess(tab) ? tab : tab_id::documents.toString();
}

bool localDataChangeReloads(const TabSpecs& tabs, const QString& tab)
{
    const TabSpec* registered = findTab(tabs, tab);
    return registered && registered->reloadsOnLocalChange;
}

QString viewIdentity(const QString& tab, int viewGeneration, std::optional<std::int64_t> fiscalYearId)
{
    // Tab "entries", generation 3 and year 17 give "entries-3-17"; without a year the last part is
    // empty, "entries-3-".
    return tab + u'-' + QString::number(viewGeneration) + u'-'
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
    // "Last" means the position in the list; no dates are compared. Take years 1 (closed), 2
    // (open), 3 (closed): kept id 3 gives 3 although it is closed, kept id 9 or none gives 2. Were
    // all three closed, none kept would give 3.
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
    // Unlike chooseFiscalYear, this does not look for an open year: with years 1, 2 (open), 3
    // (closed) and a vanished id the answer is 3, not 2.
    if (!years.empty())
        return years.back();
    return std::nullopt;
}

std::optional<LoadedWorkspace> applyLoad(const LoadGeneration& generation, LoadGeneration::Ticket ticket,
                                         const Company& fresh, std::optional<std::int64_t> keptFiscalYearId,
                                         const TabSpecs& tabs, const QString& tab, bool demoMode)
{
    // Tested before the fresh record is used, so a stale answer changes neither year nor tab.
    if (!generation.isCurrent(ticket))
        return std::nullopt;
    return LoadedWorkspace{fresh, chooseFiscalYear(fresh.fiscalYears, keptFiscalYearId),
                           tabAfterLoad(tabs, tab, fresh, demoMode)};
}

BarLayout barLayoutFor(int windowWidth)
{
    BarLayout layout;
    // At 1100 the number and the full selector show; at 1099 the selector is compact and the
    // number is gone; 900 still has separate actions and 899 has the menu.
    layout.showNumber = windowWidth >= 1100;
    layout.compactSelector = windowWidth < 1100;
    layout.useMenu = windowWidth < 900;
    return layout;
}

std::optional<BarNumber> barNumber(const Company& company)
{
    // An empty string counts as absent, so an empty VAT number falls through to the enterprise
    // number.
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
        // A missing age is written as 0.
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
    // Only a JSON boolean counts: the string "true" or the number 1 grants nothing.
    return view && view->is_boolean() && view->get<bool>();
}

std::optional<Json> formerAccessRow(const Json& answer, const DossierToken& token)
{
    if (!answer.is_object())
        return std::nullopt;
    const Json* items = json::at(answer, "items");
    if (!items || !items->is_array())
        return std::nullopt;
    for (const Json& row : *items) {
        // An odd row is skipped rather than ending the search, so a later row can still match. The
        // match is returned as a copy and may outlive the answer.
        if (!row.is_object())
            continue;
        const Json* company = json::at(row, "company_token");
        if (company && company->is_string() && json::fromUtf8(company->get_ref<const std::string&>()) == token.text())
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
    // The day is taken after the change to the user's zone, since the two can differ: 23:30 UTC on
    // 31 March is already 1 April in Brussels and gives "01/04/" and the year.
    const QDate day = UserTime::wallIn(zone, *instant).date();
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

} // namespace kv::workspace
