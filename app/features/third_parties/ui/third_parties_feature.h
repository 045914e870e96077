#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what this feature brings; called once by the application's entry point.
// The third parties have no list of their own yet: their offline contract and the entry zoom.
void registerThirdPartiesFeature(FeatureRegistry& registry);

} // namespace kv
