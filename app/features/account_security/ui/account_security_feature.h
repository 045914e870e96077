#pragma once
#include "features/account_security/logic/app_lock.h"
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell the app lock (before the root view exists: the gate asks it at start), the
// account menu's "Security" row and what the security screens bring; called once by the
// application's entry point.
void registerAccountSecurityFeature(FeatureRegistry& registry);

// Makes `services` the lock the app-lock gate asks, shows and relocks with.
void installAppLock(AppLock::Services services);

} // namespace kv
