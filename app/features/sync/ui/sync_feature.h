#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what the offline views bring (the sync panel, the offline settings card,
// the cloud tab and the status marks around them); called once by the application's entry
// point.
void registerSyncFeature(FeatureRegistry& registry);

} // namespace kv
