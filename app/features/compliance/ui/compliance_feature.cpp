/*
 * Hands the registry factories rather than widgets: each lambda builds its view, screen or bell
 * when called, from the ApiClient and the context passed to it. The tab and the card entry make
 * the same ComplianceView, while the dashboard gets its options from the screen's arguments.
 */
#include "features/compliance/ui/compliance_feature.h"

#include "features/compliance/logic/compliance_page_entry.h"
#include "features/compliance/ui/compliance_alerts_screen.h"
#include "features/compliance/ui/compliance_bell.h"
#include "features/compliance/ui/compliance_view.h"
#include "features/workspace/logic/workspace_screens.h"
#include "session/session_keeper.h"
#include "shell/compliance_door.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

void registerComplianceFeature(FeatureRegistry& registry)
{
    registry.addTab({.id = u"compliance"_s,
                     .labelKey = u"nav.compliance"_s,
                     .icon = u"verified_user"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"ComplianceView"_s,
                     .order = 130,
                     .shows = TabShows::withDossier,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The company and the session are read from the context at the moment the
                         // tab is built; withTitle is left to the constructor's default.
                         return new ComplianceView(api, context.company(), context.scope().session);
                     }});
    registry.addScreen(screen_names::complianceAlerts,
                       [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
                           ComplianceAlertsScreen::Options options;
                           options.firm = arguments.firm;
                           options.bell.sessions = arguments.sessions;
                           options.bell.offline = arguments.offline;
                           // Without a session keeper the screen gets a null session; with one,
                           // the session current when the screen is made.
                           options.bell.session = arguments.sessions ? arguments.sessions->current() : nullptr;
                           return new ComplianceAlertsScreen(api, std::move(options));
                       });
    // Unlike the tab, the caller of a card chooses whether the title shows.
    registry.provide(ComplianceCardEntry{
        .make = [](ApiClient& api, Company company, Session* session, bool withTitle) -> QWidget* {
            return new ComplianceView(api, std::move(company), session, withTitle);
        }});
    registry.provide(ComplianceEntry{.bell = [](ApiClient& api, ComplianceBellHost host, QWidget* parent) -> QWidget* {
        return new ComplianceBell(api, std::move(host), parent);
    }});
}

} // namespace kv
