#include "features/sync/ui/sync_feature.h"

namespace kv {

void registerSyncFeature(FeatureRegistry& registry)
{
    // One line per view this feature hands to the shell.
    (void)registry;
}

} // namespace kv
