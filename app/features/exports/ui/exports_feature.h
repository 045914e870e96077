#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell the exports tab and the dock of the user's export jobs; called once by the
// application's entry point.
void registerExportsFeature(FeatureRegistry& registry);

} // namespace kv
