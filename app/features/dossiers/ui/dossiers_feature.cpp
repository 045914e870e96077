#include "features/dossiers/ui/dossiers_feature.h"

#include "features/dossiers/logic/dossiers_offline_contract.h"
#include "features/dossiers/ui/companies_screen.h"
#include "features/dossiers/ui/company_fields.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

void registerDossiersFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(dossiersOfflineContract());
    registry.addScreen(screen_names::companies, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        CompaniesScreen::Options options;
        options.sessions = arguments.sessions;
        options.offline = arguments.offline;
        return new CompaniesScreen(api, options);
    });
    // The panel's links to a new dossier or prospect: the dossier list, back on top, opens its form.
    for (const QString& action : {u"new-dossier"_s, u"prospect"_s})
        registry.addLinkRoute({.pattern = action, .handle = [](const LinkScope& scope, const QxPanelTarget& link) {
                                   scope.session.links().companiesAction.set(link.action);
                               }});
    // The lookup fields of the dossier forms, for the forms of other features.
    registry.provide(companyFieldsEntry());
}

} // namespace kv
