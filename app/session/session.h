#pragma once
// Everything that belongs to the signed-in user hangs off one Session: the owner of the token,
// the demo flag, the synchronisation of the user's preferences, the links that wait for this
// user, the open dossier's counterparty logos, the usage log of screen views, the user's time
// zone, and whatever the upper layers attach (the kit's sheet dock). A Session is made when a
// token comes into use (a sign-in, a demo, a session restored from the keychain) and destroyed
// at sign-out or when the token's owner changes, so nothing of one user reaches the next.
//
// Headless: upper layers attach their own session objects through the typed slot below, so this
// layer never learns of them.
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

#include "models/company.h"
#include "security/screen_tracker.h"
#include "security/signin_links.h"
#include "session/party_logos.h"
#include "util/demo_mode.h"
#include "util/notifier.h"
#include "util/preferences_sync.h"
#include "util/user_time.h"

namespace kv {

class ApiClient;

// The links that wait for the signed-in user; they go with the session that received them.
struct SessionLinks {
    Notifier<std::optional<QxOpenTarget>> openPending;
    Notifier<std::optional<QxPanelTarget>> panelPending;
    // A dossier-list action asked for by a panel link ("new-dossier", "prospect").
    Notifier<std::optional<QString>> companiesAction;
};

class Session : public QObject {
    Q_OBJECT
public:
    // Installs its hubs on the client (the demo flag and the preference synchronisation are
    // what the client's calls write) and takes them back when it goes.
    explicit Session(ApiClient& api, std::optional<CurrentUser> user = std::nullopt, QObject* parent = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session the client works in now, none while signed out.
    static Session* current(const ApiClient& api);
    // The time zone dates are shown in: the session's, the default one without.
    static QString zoneOf(const Session* session);

    ApiClient& api() const { return m_api; }
    // The token's owner; none until a restored token's user is loaded.
    const std::optional<CurrentUser>& user() const { return m_user; }
    // The owner's id as the preferences and the dock key it; empty while unknown.
    QString userId() const { return m_user ? QString::number(m_user->id) : QString(); }
    // The owner of a restored token, once loaded; a different owner needs a new Session.
    void setUser(const CurrentUser& user);

    DemoMode& demo() { return m_demo; }
    PreferencesSync& preferencesSync() { return m_preferencesSync; }
    SessionLinks& links() { return m_links; }
    // The open dossier's counterparty logos, as this user's last dossier loaded them.
    PartyLogos& partyLogos() { return m_partyLogos; }
    // The usage log of this user's screen views.
    ScreenTracker& screenTracker() { return m_screenTracker; }
    // The user's time zone, in which their dates are shown.
    UserTime& userTime() { return m_userTime; }
    const UserTime& userTime() const { return m_userTime; }

    // ---- attachments: one object per type, destroyed with the session before its hubs ----
    template <typename T>
    T& attach(std::unique_ptr<T> value)
    {
        T& ref = *value;
        m_attachments.insert_or_assign(std::type_index(typeid(T)),
                                       Erased(value.release(), [](void* p) { delete static_cast<T*>(p); }));
        return ref;
    }
    template <typename T>
    T* attachment() const
    {
        const auto it = m_attachments.find(std::type_index(typeid(T)));
        return it == m_attachments.end() ? nullptr : static_cast<T*>(it->second.get());
    }

Q_SIGNALS:
    // The owner became known (a restored token's user was loaded).
    void userChanged();

private:
    using Erased = std::unique_ptr<void, void (*)(void*)>;

    ApiClient& m_api;
    // The client may go first (it is an older sibling in the window): then nothing is given back.
    QPointer<ApiClient> m_client;
    std::optional<CurrentUser> m_user;
    DemoMode m_demo;
    PreferencesSync m_preferencesSync;
    SessionLinks m_links;
    PartyLogos m_partyLogos;
    ScreenTracker m_screenTracker;
    UserTime m_userTime;
    // Last, so destroyed first: attachments may still reach the hubs while they go.
    std::map<std::type_index, Erased> m_attachments;
};

} // namespace kv
