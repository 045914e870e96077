#pragma once
// The integrations catalogue's registration: its workspace tab and its offline contract.
namespace kv {

class FeatureRegistry;
void registerIntegrationsFeature(FeatureRegistry& registry);

} // namespace kv
