#include "features/bank/ui/bank_feature.h"

namespace kv {

void registerBankFeature(FeatureRegistry& registry)
{
    // Each part of the bank tab adds its one line here.
    (void)registry;
}

} // namespace kv
