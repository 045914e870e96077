#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what the imports bring (the uploads of the documents tab, the review of an
// import and the invoice inbox card); called once by the application's entry point.
void registerImportsFeature(FeatureRegistry& registry);

} // namespace kv
