#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what this feature brings (the bank tab, index 2); called once by the
// application's entry point.
void registerBankFeature(FeatureRegistry& registry);

} // namespace kv
