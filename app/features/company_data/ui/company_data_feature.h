#pragma once
#include "shell/feature_registry.h"

namespace kv {

// The dossier's settings tab: identity and official sheet, fiscal years, VAT and
// automatic-entry settings, beside the cards other features keep there.
void registerCompanyDataFeature(FeatureRegistry& registry);

} // namespace kv
