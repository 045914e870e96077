#include "features/workspace/ui/workspace_feature.h"

#include "features/workspace/logic/dossier_opener.h"
#include "features/workspace/logic/fiscal_year_entry.h"
#include "features/workspace/logic/workspace_offline_contract.h"
#include "features/workspace/logic/workspace_screens.h"
#include "features/workspace/ui/company_screen.h"
#include "features/workspace/ui/fiscal_year_dialog.h"
#include "features/workspace/ui/workspace_views.h"
#include "kit/navigation/navigator.h"
#include "offline/offline_hub.h"
#include "session/session_keeper.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

// The tabs whose views the workspace names before the features that show them exist: each
// shows the page that says so. A feature that comes takes its tab's line from here into its
// own registration.
void registerPlannedTabs(FeatureRegistry& registry)
{
    registry.addTab({.id = u"peppol"_s,
                     .labelKey = u"nav.peppol"_s,
                     .icon = u"hub"_s,
                     .helpPath = u"peppol/register"_s,
                     .viewName = u"PeppolView"_s,
                     .order = 1700,
                     .reloadsOnLocalChange = true});
}

// The one way a screen opens a dossier: the workspace as registered, handed the screen's scope.
QCoro::Task<void> openDossierWorkspace(QWidget* from, ApiClient& api, ScreenScope scope, DossierOpening opening)
{
    Navigator* nav = Navigator::of(from);
    if (!nav)
        co_return;
    ScreenArguments arguments;
    arguments.company = opening.dossier.text();
    arguments.tab = std::move(opening.tab);
    arguments.search = std::move(opening.search);
    arguments.sessions = scope.sessions;
    arguments.offline = scope.offline;
    QWidget* workspace = FeatureRegistry::screenOrPlaceholder(from, screen_names::company, api, arguments);
    (void)co_await nav->pushPage(workspace, u"company"_s);
}

} // namespace

void registerWorkspaceFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(workspaceOfflineContract());
    // A dossier's workspace, opened from the list or by a panel link (with a tab, and for the
    // cloud tab a search text).
    registry.addScreen(
        screen_names::company, [&registry](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
            return new CompanyScreen(api, registry, ScreenScope{arguments.sessions, arguments.offline},
                                     DossierOpening{.dossier = DossierToken{arguments.company.value_or(QString())},
                                                    .tab = arguments.tab,
                                                    .search = arguments.search});
        });
    registry.provide(DossierOpener{&openDossierWorkspace});
    registry.provide(FiscalYearEntry{&showFiscalYearDialog});

    // A panel link to a dossier opens its workspace on the link's tab (none: the user's home tab).
    // The search text goes to the workspace only for the cloud tab; the documents view takes its
    // own start values from the link's listeners.
    registry.addLinkRoute({.pattern = u"company/*"_s, .handle = [](const LinkScope& scope, const QxPanelTarget& link) {
                               scope.features.notifyCompanyLink(scope.session, link);
                               ScreenArguments arguments;
                               arguments.company = link.company;
                               arguments.tab = link.tab;
                               arguments.search = link.tab && *link.tab == u"cloud"_s ? link.query : std::nullopt;
                               scope.handDown(arguments);
                               scope.openPage(
                                   scope.features.screenOrPlaceholder(screen_names::company, scope.api, arguments),
                                   u"company"_s);
                           }});

    registerPlannedTabs(registry);

    // The dossier's settings: the sections features keep there, one under the other, until the
    // settings view exists as a whole.
    registry.addTab({.id = u"settings"_s,
                     .labelKey = u"nav.settings"_s,
                     .icon = u"settings"_s,
                     .key = TabKey{.key = Qt::Key_Comma, .shift = true, .shiftOptional = true},
                     .helpPath = u"settings/company"_s,
                     .viewName = u"CompanySettingsView"_s,
                     .order = 1800,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         const FeatureRegistry* features = context.features();
                         if (!features || !features->hasSettingsSections())
                             return nullptr;
                         const std::vector<QWidget*> sections = features->makeSettingsSections(api, context);
                         return sections.empty() ? nullptr : settingsSectionsView(sections);
                     }});
}

} // namespace kv
