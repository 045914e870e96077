#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what this feature brings (the documents tab, index 1); called once by the
// application's entry point.
void registerDocumentsFeature(FeatureRegistry& registry);

} // namespace kv
