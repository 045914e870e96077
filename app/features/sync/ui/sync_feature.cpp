/*
 * Gives the shell's registry the exports' offline contract, the sync panel and a cloud tab. No
 * view is made while registering: the tab carries a callback that builds a new CloudView each time
 * it is called.
 */
#include "features/sync/ui/sync_feature.h"

#include "features/sync/logic/exports_offline_contract.h"
#include "features/sync/ui/cloud_view.h"
#include "features/sync/ui/sync_panel_registration.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

void registerSyncFeature(FeatureRegistry& registry)
{
    // The exports', kept here until features/exports exists.
    registry.addOfflineContract(exportsOfflineContract());
    // One line per view this feature hands to the shell.
    registerSyncPanel(registry);
    registry.addTab({.id = u"cloud"_s,
                     .labelKey = u"nav.cloud"_s,
                     .icon = u"cloud"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"CloudView"_s,
                     .order = 120,
                     .shows = TabShows::withSiblingProduct,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The session comes from the context passed to the callback, so each view
                         // gets that of its own workspace and nothing is held from registration
                         // time.
                         CloudView::Options options;
                         options.session = context.scope().session;
                         return new CloudView(api, context.company(), context.cloudQuery(), options);
                     }});
}

} // namespace kv
