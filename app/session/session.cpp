/*
 * Hands the client pointers to the session's own members when it is built and takes them back when
 * it goes. Through them the client works with this user's demo flag, preferences, screen log and
 * time zone, and current() finds the session again from the client.
 */
#include "session/session.h"

#include "services/api_client.h"

namespace kv {

Session::Session(ApiClient& api, std::optional<CurrentUser> user, QObject* parent)
    : QObject(parent), m_api(api), m_client(&api), m_user(std::move(user))
{
    m_api.setSession(this);
    m_api.setDemoMode(&m_demo);
    m_api.setPreferencesSync(&m_preferencesSync);
    m_screenTracker.setSender(m_api.screenViewSender());
    m_api.setScreenTracker(&m_screenTracker);
    m_userTime.setPreferences(&m_api.preferences());
    m_api.setUserTime(&m_userTime);
    // The client counts the actions the demo refused; the banner of this session shows them.
    connect(&m_api, &ApiClient::demoActionRefused, this, [this] { m_demo.noteBlocked(); });
}

Session::~Session()
{
    m_attachments.clear();
    m_preferencesSync.disconnect();
    if (!m_client)
        return;
    // Each pointer is taken back only while it is still this session's own, so what another
    // session has installed since stays in place.
    if (m_api.session() == this)
        m_api.setSession(nullptr);
    if (m_api.demoMode() == &m_demo)
        m_api.setDemoMode(nullptr);
    if (m_api.preferencesSync() == &m_preferencesSync)
        m_api.setPreferencesSync(nullptr);
    if (m_api.screenTracker() == &m_screenTracker)
        m_api.setScreenTracker(nullptr);
    if (m_api.userTime() == &m_userTime)
        m_api.setUserTime(nullptr);
}

Session* Session::current(const ApiClient& api) { return qobject_cast<Session*>(api.session()); }

QString Session::zoneOf(const Session* session)
{
    return session ? session->userTime().zone.value() : UserTime::defaultZone();
}

void Session::setUser(const CurrentUser& user)
{
    if (m_user && m_user->id == user.id) {
        // Same id: the details are replaced without userChanged, which is kept for an owner not
        // known before.
        m_user = user;
        return;
    }
    m_user = user;
    Q_EMIT userChanged();
}

} // namespace kv
