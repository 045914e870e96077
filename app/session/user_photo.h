#pragma once
// The address of the signed-in user's photo, which their avatars (the account button, the
// menu's header, the profile) show instead of the initials once it is set. It hangs off the
// user's Session, so every way of signing out (the menu, an expired session, "sign out
// everywhere", a deletion elsewhere) takes it along, and the next user never sees it.
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "util/notifier.h"

namespace kv {

class ApiClient;
class Session;

class UserPhoto {
public:
    // The session's own, made on first use.
    static UserPhoto& of(Session& session);

    Notifier<std::optional<QString>> url;

    // Asks the user's messenger avatar once per user (remembered before asking: a failed
    // request is not repeated); never for a demo user or in demo mode; never fails.
    QCoro::Task<void> load(ApiClient& api, Session& session);
    // A new photo (or none) chosen meanwhile: an answer asked before it is dropped.
    void set(std::optional<QString> address);

private:
    std::optional<qint64> m_userId;
    int m_generation = 0;
};

} // namespace kv
