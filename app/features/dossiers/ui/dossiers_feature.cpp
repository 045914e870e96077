#include "features/dossiers/ui/dossiers_feature.h"

#include "features/dossiers/logic/dossiers_offline_contract.h"
#include "features/dossiers/ui/companies_screen.h"
#include "features/dossiers/ui/company_fields.h"

namespace kv {

void registerDossiersFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(dossiersOfflineContract());
    registry.addScreen(screen_names::companies, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        CompaniesScreen::Options options;
        options.sessions = arguments.sessions;
        options.offline = arguments.offline;
        return new CompaniesScreen(api, options);
    });
    // The lookup fields of the dossier forms, for the forms of other features.
    registry.provide(companyFieldsEntry());
}

} // namespace kv
