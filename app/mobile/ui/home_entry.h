#pragma once
// Where the phone frame meets the phone home screen: the frame makes the home for the open
// account through this factory, handing it what it needs of the frame. The home screen owns
// what is its own (its data, its tab request) and gives it up when it goes; a new account gets
// a new home.
#include <QTimeZone>
#include <QWidget>

#include <functional>

namespace kv {

class AccountStore;
class ApiClient;
class FeatureRegistry;
class LifecycleSource;
class MobileHaptics;
class MobileSecurity;
class Session;
class SessionKeeper;
class OfflineHub;

struct MobileHomeEnv {
    ApiClient& api;
    AccountStore& accounts;
    MobileSecurity& security;
    // Resumed, inactive, hidden: the inbox polls only in the foreground.
    LifecycleSource& lifecycle;
    MobileHaptics& haptics;
    // The signed-in user's session and what keeps it, and the offline layer (none: online only).
    SessionKeeper* sessions = nullptr;
    Session* session = nullptr;
    OfflineHub* offline = nullptr;
    // The zone times are shown in: the session's.
    QTimeZone zone;
    // Opens the account panel over the home (the tab headers' account button does it too).
    std::function<void(QWidget* from)> openAccountPanel;
};

// The phone home screen of the open account.
QWidget* makeMobileHome(const MobileHomeEnv& env, QWidget* parent);

} // namespace kv
