#pragma once
// What the sync panel and the offline settings card hand to the shell: the "Offline" row of
// the account menu and the offline section of the dossier's settings tab.
namespace kv {

class FeatureRegistry;

void registerSyncPanel(FeatureRegistry& registry);

} // namespace kv
