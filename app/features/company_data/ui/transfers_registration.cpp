/*
 * Hands the registry two entries made of lambdas, so that code holding the registry can open the
 * transfers and the import without including their widgets. No widget is built at registration,
 * but when an entry's function is called, with the client given then.
 */
#include "features/company_data/ui/transfers_registration.h"

#include "features/company_data/ui/dossier_import_dialog.h"
#include "features/company_data/ui/transfers_button.h"
#include "features/company_data/ui/transfers_dialog.h"
#include "features/dossiers/logic/dossier_transfers_entry.h"
#include "features/company_data/logic/dossier_import_entry.h"
#include "shell/feature_registry.h"

namespace kv {

void registerDossierTransfersAndImport(FeatureRegistry& registry)
{
    registry.provide(DossierTransfersEntry{
        .makeButton = [](ApiClient& api, QString firm, DossierTransfersEntry::Zone zone,
                         std::function<void()> afterClose) -> QToolButton* {
            // Made with no parent passed: whoever calls this has to give it one or delete it.
            return new TransfersButton(api, std::move(firm), std::move(zone), std::move(afterClose));
        },
        .open = [](QWidget* context, ApiClient& api, QString firm, DossierTransfersEntry::Zone zone)
            -> QCoro::Task<void> { return showTransfersDialog(context, api, std::move(firm), std::move(zone)); },
    });
    registry.provide(DossierImportEntry{.show = [](QWidget* parent, ApiClient& api, Company company) -> QCoro::Task<void> {
        return showDossierImportDialog(parent, api, std::move(company));
    }});
}

} // namespace kv
