#pragma once
// The phone layout's one registration: run only when the program is started in it. It frames
// the sign-in screen with the saved accounts, puts the phone's root in place of the dossier list,
// gives the lock gate the phone's lock screen, the open account's lock and the relock counter,
// and follows the phone window's states for the auto-lock and the privacy cover.
#include <memory>

namespace kv {

class ChannelMessenger;
class FeatureRegistry;
class MobileFrame;

// `messenger` carries the channels to the native side (none: no channel, every call unanswered).
void registerMobileLayout(FeatureRegistry& registry, ChannelMessenger* messenger);

// The lock gate guards the open account with that account's lock and its phone screen, locks
// again at each rise of the relock counter and leaves the timing of a hidden window to the
// auto-lock. Does nothing when the gate has no lock (no keychain).
void installPhoneLock(const std::shared_ptr<MobileFrame>& frame);

} // namespace kv
