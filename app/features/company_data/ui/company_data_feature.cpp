/*
 * Registers a factory under "settings"; a view is made when the factory runs, from the client and
 * context it is given.
 */
#include "features/company_data/ui/company_data_feature.h"

#include <QPointer>

#include "features/company_data/ui/company_settings_view.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

void registerCompanyDataFeature(FeatureRegistry& registry)
{
    registry.addTabView(u"settings"_s, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new CompanySettingsView(api, context);
    });
}

} // namespace kv
