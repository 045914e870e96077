#include "features/integrations/ui/integrations_feature.h"

#include <QPointer>

#include "features/integrations/logic/integrations_offline_contract.h"
#include "features/integrations/ui/integrations_view.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

void registerIntegrationsFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(integrationsOfflineContract());
    registry.addTab({.id = u"integrations"_s,
                     .labelKey = u"nav.integrations"_s,
                     .icon = u"extension"_s,
                     .helpPath = u"integrations/overview"_s,
                     .viewName = u"IntegrationsView"_s,
                     .order = 1600,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         QPointer<WorkspaceContext> workspace(&context);
                         return new IntegrationsView(api, context.scope(), [workspace](const QString& tab) {
                             if (workspace)
                                 workspace->open(tab);
                         });
                     }});
}

} // namespace kv
