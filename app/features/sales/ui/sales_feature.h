#pragma once
namespace kv {

class FeatureRegistry;
// The sales editors the documents tab opens, the docked invoice's reopener, the drafts tab and
// the drafts mandate card.
void registerSalesFeature(FeatureRegistry& registry);

} // namespace kv
