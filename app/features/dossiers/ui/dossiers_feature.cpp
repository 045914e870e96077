#include "features/dossiers/ui/dossiers_feature.h"

#include "features/dossiers/ui/companies_screen.h"

namespace kv {

void registerDossiersFeature(FeatureRegistry& registry)
{
    registry.addScreen(screen_names::companies,
                       [](ApiClient& api, const ScreenArguments&) -> QWidget* { return new CompaniesScreen(api); });
}

} // namespace kv
