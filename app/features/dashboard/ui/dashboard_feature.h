#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell the dashboard, fixed-asset register and trial balance tabs; called once by the application's
// entry point.
void registerDashboardFeature(FeatureRegistry& registry);

} // namespace kv
