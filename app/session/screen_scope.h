#pragma once
// What a screen above a dossier works in (the dossier list, the agenda, the firm's compliance
// dashboard): the keeper of the signed-in user's session, which it follows, and the offline
// layer of this run. A dossier opened from such a screen gets its session, dock and offline
// copy from here; none of either in a screen shown alone (signed out, online only).
namespace kv {

class OfflineHub;
class Session;
class SessionKeeper;

struct ScreenScope {
    SessionKeeper* sessions = nullptr;
    OfflineHub* offline = nullptr;

    // The session the keeper holds now, none while signed out.
    Session* session() const;
};

} // namespace kv
