#pragma once
// The registry a test's screens are made from, standing in for the one the application makes
// at start; a test clears it, registers what it shows and attaches it to its window.
#include "shell/feature_registry.h"

namespace kvtest {

inline kv::FeatureRegistry& testRegistry()
{
    static kv::FeatureRegistry registry;
    return registry;
}

} // namespace kvtest
