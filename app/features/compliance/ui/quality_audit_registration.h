#pragma once
// The dossier's data-quality tab with its duplicate pairs, its audit trail, and the page that
// holds the time-zone tile until the appearance settings have a place for it.
#include "shell/feature_registry.h"

namespace kv {

void registerQualityAndAudit(FeatureRegistry& registry);

} // namespace kv
