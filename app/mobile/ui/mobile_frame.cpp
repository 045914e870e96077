/*
 * Wires the phone window's long-lived services together and tracks the reading of the saved
 * accounts. The constructor builds the account store, the security side and the auto-lock over one
 * shared lock scope; attach then ties them to a client, watches its session and starts ready().
 * Concurrent callers of ready() share one load through m_loading, m_loadEnded and the accountsRead
 * signal.
 */
#include "mobile/ui/mobile_frame.h"

#include "kit/navigation/ui_trace.h"
#include "services/api_client.h"
#include "shell/feature_registry.h"
#include "util/async.h"

#include <qcoro/qcorosignal.h>

namespace kv {

MobileFrame::MobileFrame(Services services)
    : m_lockServices(std::move(services.lock)),
      m_monotonic(services.monotonic ? std::move(services.monotonic) : steadyClock())
{
    // Set before any AppLock is made: the store, the security side and lock() each get one built
    // from m_lockServices, and all must point at the same scope.
    m_lockServices.scope = &m_scope;
    m_accounts = std::make_unique<AccountStore>(AccountStore::Services{.vault = services.vault,
                                                                       .prefs = services.prefs,
                                                                       .lock = AppLock(m_lockServices),
                                                                       .scope = &m_scope,
                                                                       .now = {}});
    m_security = std::make_unique<MobileSecurity>(AppLock(m_lockServices), std::move(services.privacy));
    m_autoLock = std::make_unique<AutoLockObserver>(*m_security, m_monotonic);
    connect(m_autoLock.get(), &AutoLockObserver::judged, this, [](bool locked) {
        qCDebug(lcUi).noquote() << (locked ? "phone auto-lock locks" : "phone auto-lock stays open");
    });
}

MobileFrame::~MobileFrame() = default;

AppLock MobileFrame::lock() const { return AppLock(m_lockServices); }

void MobileFrame::attach(ApiClient& api)
{
    // m_client doubles as the mark of an earlier attach, so a second call neither connects the
    // session handler twice nor starts the auto-lock again.
    if (m_client)
        return;
    m_api = &api;
    m_client = std::make_unique<ApiAccountClient>(api);
    connect(&api.loggedIn(), &NotifierBase::changed, this, [this] {
        if (m_api->loggedIn().value())
            return;
        // The store's own operations end the session on purpose while they run.
        if (!m_accounts->busy() && m_accounts->activeId())
            launch(m_accounts->sessionLost(), QStringLiteral("lost session"));
    });
    m_autoLock->start(m_lifecycle);
    launch(ready(), QStringLiteral("saved accounts"));
    Q_EMIT attached();
}

QCoro::Task<void> MobileFrame::ready()
{
    if (m_loadEnded || m_accounts->loaded())
        co_return;
    if (m_loading) {
        // A second caller waits for the same load.
        while (!m_loadEnded)
            co_await qCoro(this, &MobileFrame::accountsRead);
        co_return;
    }
    m_loading = true;
    try {
        co_await m_accounts->load();
    } catch (const std::exception&) {
        // An unreadable keychain: no saved account, and nobody waits for one for ever.
    }
    m_loading = false;
    // Set before the signal: a waiter woken by accountsRead tests m_loadEnded again, and would
    // otherwise wait for a signal that is sent once.
    m_loadEnded = true;
    Q_EMIT accountsRead();
}

MobileFrame* MobileFrame::of(const QObject* context)
{
    const auto* entry = FeatureRegistry::find<MobileFrameEntry>(context);
    return entry ? entry->frame.get() : nullptr;
}

} // namespace kv
