#include "features/workspace/ui/workspace_feature.h"

#include "features/workspace/ui/company_screen.h"

namespace kv {

void registerWorkspaceFeature(FeatureRegistry& registry)
{
    // A dossier's workspace, opened from the list or by a panel link (with a tab, and for the
    // cloud tab a search text).
    registry.addScreen(screen_names::company, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        return new CompanyScreen(api, arguments.company.value_or(QString()), arguments.tab, arguments.search);
    });
}

} // namespace kv
