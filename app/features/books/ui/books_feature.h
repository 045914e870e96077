#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what this feature brings; called once by the application's entry point.
void registerBooksFeature(FeatureRegistry& registry);

} // namespace kv
