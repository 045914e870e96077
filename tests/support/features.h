#pragma once
// The features as the application registers them, for tests that show real screens: those the
// program links (the build names them, cmake/KvLayers.cmake: kv_feature_registrations), in
// the application's order (app/feature_registrations.h).
#include "shell/feature_registry.h"
#include "support/test_registry.h"

namespace kvtest {

// The registration of every feature this program links, as the application makes them.
void registerLinkedFeatures(kv::FeatureRegistry& registry);

// Clears the registry, then registers the linked features.
inline void registerFeatures()
{
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    registry.clear();
    kvtest::registerLinkedFeatures(registry);
}

// Clears the registry, then registers the linked features' workspace tabs (and commands)
// without their views: the workspace shows each tab's placeholder page, so a test of the
// workspace judges the workspace and not the features' views (and asks the service nothing for
// them).
inline void registerTabsOnly()
{
    kv::FeatureRegistry everything;
    kvtest::registerLinkedFeatures(everything);
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    registry.clear();
    for (kv::TabSpec tab : everything.tabs()) {
        tab.view = nullptr;
        registry.addTab(std::move(tab));
    }
    // The features' commands, so that the keys, menus and palette are the application's.
    for (const kv::CommandSpec& command : everything.commands())
        registry.addCommand(command);
}

} // namespace kvtest
