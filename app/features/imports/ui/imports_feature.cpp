#include "features/imports/ui/imports_feature.h"

namespace kv {

void registerImportsFeature(FeatureRegistry& registry)
{
    // Each part of the imports adds its own line here.
    (void)registry;
}

} // namespace kv
