#include "features/documents/ui/documents_feature.h"

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_view.h"

namespace kv {

namespace {
constexpr int kDocumentsTab = 1;
}

void registerDocumentsFeature(FeatureRegistry& registry)
{
    registry.addTabView(kDocumentsTab, [](ApiClient& api, const TabViewInputs& inputs) -> QWidget* {
        // Without a chosen year the service applies its own period.
        return new DocumentsView(api, inputs.company, inputs.fiscalYear.value_or(FiscalYear()), inputs.selectTab);
    });
    // A followed documents link hands its search and its document to the next documents view;
    // any other dossier link leaves nothing behind for a later one.
    registry.addCompanyLinkListener([](const QxPanelTarget& target) {
        if (target.tab == kDocumentsTab)
            DocumentsState::setPendingLink(target.query, target.documentId);
        else
            DocumentsState::setPendingLink(std::nullopt, std::nullopt);
    });
}

} // namespace kv
