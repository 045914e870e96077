#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell the VAT returns tab and the corporate-tax preparation page; called once by the application's entry point.
void registerVatFeature(FeatureRegistry& registry);

} // namespace kv
