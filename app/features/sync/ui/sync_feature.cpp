#include "features/sync/ui/sync_feature.h"

#include "features/sync/ui/cloud_view.h"
#include "features/sync/ui/sync_panel_registration.h"

namespace kv {

void registerSyncFeature(FeatureRegistry& registry)
{
    // One line per view this feature hands to the shell.
    (void)registry;
    registerSyncPanel(registry);
    registry.addTabView(20, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new CloudView(api, context.company(), context.cloudQuery());
    });
}

} // namespace kv
