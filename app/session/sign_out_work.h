#pragma once
// Work of the signed-in user that should reach the service before their token goes: a sign-out
// or the program's end waits for it, for a bounded time. Upper layers hand it the requests they
// must not lose (a lock given back, a last state sent); this layer knows none of them. It hangs
// off the session, so it goes with it.
//
//     SignOutWork::of(session).track(release(), u"lock release"_s);
//     co_await signOut(api, session); // the work first, at most kBound, then the client's sign-out
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "util/clock.h"

namespace kv {

class ApiClient;
class Session;

class SignOutWork {
public:
    // How long a sign-out or the program's end waits for the work still running.
    static constexpr std::chrono::milliseconds kBound{2000};

    // `sleep` measures the bound (the real wait when empty).
    explicit SignOutWork(SleepFor sleep = {});
    ~SignOutWork();
    SignOutWork(const SignOutWork&) = delete;
    SignOutWork& operator=(const SignOutWork&) = delete;

    // Starts `work` now; it runs to its end on its own, even when this object goes first.
    // A failure of it is the caller's to catch: here it only ends the wait.
    void track(QCoro::Task<void> work, QString what);
    // What a window still holds when the sign-out or the program's end begins (an open form's
    // lock): `handOver` is called then, while `owner` lives, once, to give it back (tracking the
    // request it sends), before the wait for the tracked work.
    void beforeSignOut(QObject* owner, std::function<void()> handOver);
    // How many tracked works have not ended.
    int pending() const;
    // Nothing to wait for: no tracked work running, no living owner holding anything.
    bool idle() const;
    // Hands over what the living owners hold, then waits until every tracked work ended or
    // `bound` passed; answers whether they all ended.
    // Touches nothing of this object once it waits, so the session may go meanwhile.
    QCoro::Task<bool> finish(std::chrono::milliseconds bound = kBound);

    void setSleep(SleepFor sleep);

    // The session's own, made on its first use.
    static SignOutWork& of(Session& session);
    // The session's when it has one, else none (nothing was ever tracked).
    static SignOutWork* find(const Session* session);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The user's sign-out: the session's sign-out work first, at most its bound, while the token
// still holds; then the client's own sign-out, whatever that work came to.
QCoro::Task<void> signOut(ApiClient& api, QPointer<Session> session);

} // namespace kv
