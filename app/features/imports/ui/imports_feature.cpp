#include "features/imports/ui/imports_feature.h"

#include "features/imports/ui/import_review.h"
#include "features/imports/ui/import_uploads.h"

namespace kv {

void registerImportsFeature(FeatureRegistry& registry)
{
    // Each part of the imports adds its own line here.
    (void)registry;
    registerImportReview();
    setImportUploadsFactory([](ApiClient& api, const Company& company, QWidget* view, QWidget* panelSlot) {
        return new DocumentImportUploads(api, company, view, panelSlot);
    });
}

} // namespace kv
