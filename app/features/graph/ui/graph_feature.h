#pragma once
// The relationship graph's registration: the workspace's graph tab and the page focused on one
// node that the documents and a party's sheet open.
namespace kv {

class FeatureRegistry;
void registerGraphFeature(FeatureRegistry& registry);

} // namespace kv
