/*
 * Registers the offline contract, the review, the uploads entry and the inbox settings section
 * with the shell's registry; the widgets themselves are built later, when the registered factories
 * are called.
 */
#include "features/imports/ui/imports_feature.h"

#include "features/imports/logic/imports_offline_contract.h"
#include "features/imports/ui/import_review.h"
#include "features/imports/ui/import_uploads.h"
#include "features/imports/ui/invoice_inbox_card.h"

namespace kv {

void registerImportsFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(importsOfflineContract());
    // Each part of the imports adds its own line here.
    registerImportReview(registry);
    registry.provide(ImportUploadsEntry{
        [](ApiClient& api, const Company& company, QWidget* view, QWidget* panelSlot) -> ImportUploads* {
            return new DocumentImportUploads(api, company, view, panelSlot);
        }});
    // The card is returned without a parent, so the caller has to place it in a widget tree.
    registry.addSettingsSection(500, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new InvoiceInboxCard(api, context.company());
    });
}

} // namespace kv
