#include "features/documents/ui/documents_feature.h"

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
}

} // namespace kv
