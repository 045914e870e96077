#include "session/session_keeper.h"

#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "session/screen_scope.h"
#include "session/sign_out_work.h"
#include "util/file_saver.h"

namespace kv {

SessionKeeper::SessionKeeper(ApiClient& api, SignInLinkHub* links, QObject* parent)
    : QObject(parent), m_api(api), m_links(links)
{
    connect(&m_api, &ApiClient::sessionOpening, this, [this] {
        if (!m_session)
            open();
    });
    connect(&m_api.loggedIn(), &NotifierBase::changed, this, &SessionKeeper::follow);
    connect(&m_api, &ApiClient::userChanged, this, &SessionKeeper::follow);
    if (m_links) {
        connect(&m_links->openPending, &NotifierBase::changed, this, &SessionKeeper::takeLinks);
        connect(&m_links->panelPending, &NotifierBase::changed, this, &SessionKeeper::takeLinks);
    }
    follow();
}

SessionKeeper::~SessionKeeper() { m_session.reset(); }

void SessionKeeper::follow()
{
    if (!m_api.loggedIn().value()) {
        drop();
        return;
    }
    if (!m_session) {
        open();
        return;
    }
    const std::optional<CurrentUser>& owner = m_api.user();
    const std::optional<CurrentUser>& known = m_session->user();
    if (owner && known && owner->id == known->id) {
        m_session->setUser(*owner);
        return;
    }
    if (owner && !known) {
        // A restored token's owner is loaded: still the same session.
        m_session->setUser(*owner);
        return;
    }
    if (!owner && !known)
        return;
    // Another owner, or the owner gone while a token is still in use (leaving the demo for the
    // user's own session): nothing of the previous owner carries over.
    drop();
    open();
}

void SessionKeeper::open()
{
    m_session = std::make_unique<Session>(m_api, m_api.user());
    // A preview copy another program opened is the user's document outside the encrypted store:
    // it goes when the sign-out or the program's end begins. Asked of the sign-out work only once
    // something was handed out, so a session without one has nothing to hand over.
    Session* session = m_session.get();
    connect(
        &FileSaver::instance(), &FileSaver::previewHandedOut, session,
        [session] {
            SignOutWork::of(*session).beforeSignOut(session, [] { FileSaver::instance().removeHandedOutPreviews(); });
        },
        Qt::SingleShotConnection);
    takeLinks();
    Q_EMIT sessionChanged(m_session.get());
}

void SessionKeeper::drop()
{
    if (!m_session)
        return;
    // Gone from the client before anyone hears of the change.
    std::unique_ptr<Session> gone = std::move(m_session);
    gone.reset();
    // A session that ends without its sign-out (an expired token, another user) takes its
    // handed-out previews along as well.
    FileSaver::instance().removeHandedOutPreviews();
    Q_EMIT sessionChanged(nullptr);
}

void SessionKeeper::takeLinks()
{
    // Links that arrived with nobody signed in wait in the hub until a session takes them.
    if (!m_session || !m_links)
        return;
    SessionLinks& mine = m_session->links();
    if (auto open = m_links->openPending.value()) {
        m_links->openPending.set(std::nullopt);
        mine.openPending.set(std::move(open));
    }
    if (auto panel = m_links->panelPending.value()) {
        m_links->panelPending.set(std::nullopt);
        mine.panelPending.set(std::move(panel));
    }
}

Session* ScreenScope::session() const { return sessions ? sessions->current() : nullptr; }

} // namespace kv
