#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell what the agenda brings: its screen and its editor, which the dossier list
// opens through AgendaEntry; called once by the application's entry point.
void registerAgendaFeature(FeatureRegistry& registry);

} // namespace kv
