#pragma once
// The rules of the company workspace that need no window: what the registered tabs
// answer for an id, the order of the sidebar's rows, the tab resets that follow a load, the
// generation that lets only the latest load apply, and the choice of the fiscal year.
// The workspace screen draws what these answer.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/integration.h"
#include "models/json_read.h"
#include "util/workspace_tab.h"

namespace kv::workspace {

// The tabs the workspace's own rules name.
namespace tab_id {
inline constexpr QStringView dashboard = u"dashboard";
inline constexpr QStringView entries = u"entries";
inline constexpr QStringView documents = u"documents";
inline constexpr QStringView drafts = u"drafts";
inline constexpr QStringView settings = u"settings";
inline constexpr QStringView cloud = u"cloud";
inline constexpr QStringView obligations = u"obligations";
} // namespace tab_id

using TabSpecs = std::vector<TabSpec>;

// The registered tab with this id, or none.
const TabSpec* findTab(const TabSpecs& tabs, QStringView id);
// The tab whose view is shown for an id: an id nobody registered shows settings.
QString shownTab(const TabSpecs& tabs, const QString& id);
// The help page of a tab; the overview page for a tab nobody registered.
QString helpPathFor(const TabSpecs& tabs, const QString& id);
// The tab a navigation shortcut selects; none for any other id.
std::optional<QString> tabForShortcut(const TabSpecs& tabs, const QString& shortcutId);
// The key of a sidebar row (also the tour anchor of that row).
QString sidebarRowKey(const QString& id);
// The tab opened without an explicit one: the stored home tab when a feature shows it, else
// the dashboard.
QString homeTabOrDefault(const TabSpecs& tabs, const std::optional<QString>& stored);

// What the sidebar order depends on.
struct SidebarInputs {
    bool companyLoaded = false;
    bool draftsAllowed = false;
    bool demoMode = false;
    bool linkedToBrevalund = false;
    bool belgian = false;
};
SidebarInputs sidebarInputs(const Company* company, bool draftsAllowed, bool demoMode);
// Whether a tab's row is offered for these inputs.
bool tabShown(TabShows shows, const SidebarInputs& in);
// The tabs of the sidebar, top to bottom: the registered tabs offered now, by their order.
std::vector<QString> sidebarOrder(const TabSpecs& tabs, const SidebarInputs& in);
// The row that shows the tab as selected; none when the order does not hold it.
std::optional<int> selectedRow(const std::vector<QString>& order, const QString& tab);

// Tab after a load: the sibling-product tabs fall back to the dashboard when the
// dossier is not linked or a demo runs.
QString tabAfterLoad(const TabSpecs& tabs, const QString& tab, const Company& company, bool demoMode);
// Tab after the drafts mandate is lost: drafts falls back to documents.
QString tabAfterDraftsLost(const QString& tab);
// Whether a tab stays open once a former-firm access is found: only entries and documents do.
bool openUnderFormerAccess(const QString& tab);
// Tab once a former-firm access is found: only entries and documents stay.
QString tabUnderFormerAccess(const QString& tab);
// Whether a change of the offline data reloads the view of this tab (its registration says).
bool localDataChangeReloads(const TabSpecs& tabs, const QString& tab);
// The identity of the shown view: a new tab, generation or fiscal year gives a new view.
QString viewIdentity(const QString& tab, int viewGeneration, std::optional<std::int64_t> fiscalYearId);

// Only the latest load may apply its answer. Each load takes a ticket when it starts and
// checks it when its answer arrives; a newer load (or the workspace closing) makes every
// older ticket stale, so an overtaken answer is dropped instead of overwriting fresher
// state with older data.
class LoadGeneration {
public:
    using Ticket = std::uint64_t;
    Ticket begin() { return ++current_; }
    bool isCurrent(Ticket ticket) const { return ticket == current_; }
    // Every outstanding ticket becomes stale (the workspace closes).
    void invalidate() { ++current_; }

private:
    Ticket current_ = 0;
};

// The fiscal year the workspace works in after the dossier was (re)loaded. The choice is
// kept by id: when the kept id is still in the fresh list, the fresh record with that id
// is used (its closed flag and periods may have changed); otherwise the last year that is
// not closed, else the last year, else none.
std::optional<FiscalYear> chooseFiscalYear(const std::vector<FiscalYear>& years, std::optional<std::int64_t> keptId);
// The fiscal year after the periods dialog reported a change: the fresh record with the
// same id, else the dossier's last fiscal year.
std::optional<FiscalYear> fiscalYearAfterPeriodsChange(const std::vector<FiscalYear>& years, std::int64_t id);
// The fresh record with this id, if any.
std::optional<FiscalYear> fiscalYearById(const std::vector<FiscalYear>& years, std::int64_t id);

// What a successful load gives the workspace.
struct LoadedWorkspace {
    Company company;
    std::optional<FiscalYear> fiscalYear;
    QString tab;
};
// The state a load's answer leads to, or none when a newer load overtook it (the answer
// is then dropped). The fiscal year is chosen again from the fresh record, keeping the
// id chosen before; the sibling-product tabs fall back when they are not offered.
std::optional<LoadedWorkspace> applyLoad(const LoadGeneration& generation, LoadGeneration::Ticket ticket,
                                         const Company& fresh, std::optional<std::int64_t> keptFiscalYearId,
                                         const TabSpecs& tabs, const QString& tab, bool demoMode);

// ---- the workspace bar and its answers ----------------------------------------------------

// What the window's width decides in the desktop bar: the dossier's number from 1100 logical
// pixels on, the short fiscal-year selector below 1100, the secondary actions as one menu
// below 900.
struct BarLayout {
    bool showNumber = true;
    bool compactSelector = false;
    bool useMenu = false;
};
BarLayout barLayoutFor(int windowWidth);

// The number the bar shows beside the dossier's name: the VAT number, else the enterprise
// number, each with the key of its tooltip; none when the dossier has neither.
struct BarNumber {
    QString text;
    QString tooltipKey; // "dbar.vat_number" or "dbar.company_number"
};
std::optional<BarNumber> barNumber(const Company& company);

// The message after a synchronisation with the sibling product, and whether the current view
// reloads (only when the service ran a new synchronisation).
struct SyncNotice {
    QString key;
    QList<std::pair<QString, QString>> args;
    bool reloadsView = false;
};
SyncNotice syncNotice(const SyncResult& result);

// Whether a drafts-mandate answer grants viewing: its "mandate" is an object whose "levels"
// is an object whose "view" is true. Anything else is no.
bool mandateGrantsView(const Json& answer);

// The first former-firm access row of this dossier: the answer's "items" when that is a list,
// keeping objects whose "company_token" is the token. None when no row matches.
std::optional<Json> formerAccessRow(const Json& answer, const DossierToken& token);

// A date of a former-firm access row as the banner writes it: day/month/year in the user's
// wall-clock time (`zone`, the user's), two-digit day and month; empty when absent or not a date.
QString formerAccessDate(const Json& row, std::string_view key, const QString& zone);

} // namespace kv::workspace
