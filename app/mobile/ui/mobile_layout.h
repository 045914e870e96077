#pragma once
// The phone layout's one registration: run only when the program is started in it. It frames
// the sign-in screen with the saved accounts, puts the phone's root in place of the dossier list,
// gives the lock gate the phone's lock screen, the open account's lock and the relock counter,
// and follows the phone window's states for the auto-lock and the privacy cover.
namespace kv {

class ChannelMessenger;
class FeatureRegistry;

// `messenger` carries the channels to the native side (none: no channel, every call unanswered).
void registerMobileLayout(FeatureRegistry& registry, ChannelMessenger* messenger);

} // namespace kv
