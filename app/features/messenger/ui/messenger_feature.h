#pragma once
// The messenger's registration: its workspace tab (the dossier's conversations) and the firm
// inbox screen that links open.
namespace kv {

class FeatureRegistry;

void registerMessengerFeature(FeatureRegistry& registry);

} // namespace kv
