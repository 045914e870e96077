#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell the dossier's official-status tab, the firm's compliance dashboard and the
// bell of the title bars; called once by the application's entry point.
void registerComplianceFeature(FeatureRegistry& registry);

} // namespace kv
