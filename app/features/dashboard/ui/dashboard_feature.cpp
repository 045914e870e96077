/*
 * Registers four tabs with the shell: the dashboard, the fixed-asset register, the trial balance
 * and the annual accounts. Each entry joins descriptive data (id, label key, icon, help path,
 * order) to a factory that builds the view from the API client and the workspace context. Where a
 * view has something to tell the workspace, it gets a callback instead of the workspace itself:
 * the dashboard opens tabs through it, the other two publish events. Those callbacks hold the
 * workspace through a QPointer and do nothing once it is gone.
 */
#include "features/dashboard/ui/dashboard_feature.h"

#include <QPointer>

#include "features/dashboard/ui/annual_accounts_view.h"
#include "features/dashboard/ui/dashboard_view.h"
#include "features/dashboard/ui/fixed_assets_view.h"
#include "features/dashboard/ui/trial_balance_view.h"
#include "features/workspace/logic/workspace_events.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

void registerDashboardFeature(FeatureRegistry& registry)
{
    // Designated initialisers must follow the order in which the fields are declared, and a field
    // left out keeps its default. This tab, unlike the three below, leaves out
    // `reloadsOnLocalChange`.
    registry.addTab({.id = u"dashboard"_s,
                     .labelKey = u"nav.dashboard"_s,
                     .icon = u"space_dashboard"_s,
                     .paletteIcon = u"dashboard"_s,
                     .key = TabKey{.digit = 1},
                     .helpPath = u"getting-started/dashboard"_s,
                     .viewName = u"DashboardView"_s,
                     .order = 100,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         QPointer<WorkspaceContext> workspace(&context);
                         // Without an open fiscal year the view gets a default-constructed one, so
                         // it must cope with an empty code and unset dates.
                         return new DashboardView(api, context.company(), context.fiscalYear().value_or(FiscalYear()),
                                                  [workspace](const QString& tab) {
                                                      if (workspace)
                                                          workspace->open(tab);
                                                  });
                     }});
    registry.addTab({.id = u"fixed_assets"_s,
                     .labelKey = u"nav.fixed_assets"_s,
                     .icon = u"inventory_2"_s,
                     .key = TabKey{.digit = 9},
                     .helpPath = u"closing/fixed-assets"_s,
                     .viewName = u"FixedAssetsView"_s,
                     .order = 800,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // A booked entry makes the workspace put a fresh register in place.
                         QPointer<WorkspaceContext> workspace(&context);
                         // The callback carries no data: the event alone says that an entry was
                         // booked.
                         return new FixedAssetsView(api, context.company(), [workspace] {
                             if (workspace)
                                 workspace->publish(EntryBooked{});
                         });
                     }});
    registry.addTab({.id = u"balance"_s,
                     .labelKey = u"nav.balance"_s,
                     .icon = u"balance"_s,
                     .key = TabKey{.digit = 8},
                     .helpPath = u"closing/trial-balance"_s,
                     .viewName = u"TrialBalanceView"_s,
                     .order = 900,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         return new TrialBalanceView(api, context.company(),
                                                     context.fiscalYear().value_or(FiscalYear()));
                     }});
    registry.addTab({.id = u"annual_accounts"_s,
                     .labelKey = u"nav.annual_accounts"_s,
                     .icon = u"account_balance"_s,
                     .helpPath = u"closing/annual-accounts"_s,
                     .viewName = u"AnnualAccountsView"_s,
                     .order = 1000,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         QPointer<WorkspaceContext> workspace(&context);
                         // No export actions are handed over, so the view downloads and saves its
                         // files itself. The `nullptr` after them is the parent widget.
                         return new AnnualAccountsView(
                             api, context.company(), context.fiscalYear().value_or(FiscalYear()),
                             [workspace](const FiscalYear& next) {
                                 // `YearClosed` here is the workspace event; the callback type of
                                 // the same name is scoped to `AnnualAccountsView` and does not
                                 // clash.
                                 if (workspace)
                                     workspace->publish(YearClosed{next});
                             },
                             context.scope().offline, std::nullopt, nullptr,
                             Session::zoneOf(context.scope().session));
                     }});
}

} // namespace kv
