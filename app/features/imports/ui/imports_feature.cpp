#include "features/imports/ui/imports_feature.h"

#include "features/imports/ui/import_review.h"

namespace kv {

void registerImportsFeature(FeatureRegistry& registry)
{
    // Each part of the imports adds its own line here.
    (void)registry;
    registerImportReview();
}

} // namespace kv
