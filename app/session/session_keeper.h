#pragma once
// Makes and drops the Session as the client's signed-in state changes: a Session exists while a
// token is in use, a fresh one replaces it whenever the token's owner changes (another account,
// entering or leaving the demo), and none exists while signed out.
#include <QObject>

#include <functional>
#include <memory>

#include "session/session.h"

namespace kv {

class ApiClient;
class SignInLinkHub;

class SessionKeeper : public QObject {
    Q_OBJECT
public:
    // `links`, when given, hands the session the links that arrived for a signed-in user.
    explicit SessionKeeper(ApiClient& api, SignInLinkHub* links = nullptr, QObject* parent = nullptr);
    ~SessionKeeper() override;

    Session* current() const { return m_session.get(); }

Q_SIGNALS:
    // A session was made or dropped; `session` is the new one, or none.
    void sessionChanged(kv::Session* session);

private:
    void follow();
    void open();
    void drop();
    void takeLinks();

    ApiClient& m_api;
    SignInLinkHub* m_links;
    std::unique_ptr<Session> m_session;
};

} // namespace kv
