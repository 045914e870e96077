#include "mobile/ui/mobile_frame.h"

#include "services/api_client.h"
#include "shell/feature_registry.h"
#include "util/async.h"

namespace kv {

MobileFrame::MobileFrame(Services services)
    : m_lockServices(std::move(services.lock)),
      m_monotonic(services.monotonic ? std::move(services.monotonic) : steadyClock())
{
    m_lockServices.scope = &m_scope;
    m_accounts = std::make_unique<AccountStore>(AccountStore::Services{.vault = services.vault,
                                                                       .prefs = services.prefs,
                                                                       .lock = AppLock(m_lockServices),
                                                                       .scope = &m_scope,
                                                                       .now = {}});
    m_security = std::make_unique<MobileSecurity>(AppLock(m_lockServices), std::move(services.privacy));
    m_autoLock = std::make_unique<AutoLockObserver>(*m_security, m_monotonic);
}

MobileFrame::~MobileFrame() = default;

AppLock MobileFrame::lock() const { return AppLock(m_lockServices); }

void MobileFrame::attach(ApiClient& api)
{
    if (m_client)
        return;
    m_api = &api;
    m_client = std::make_unique<ApiAccountClient>(api);
    connect(&api.loggedIn(), &NotifierBase::changed, this, [this] {
        if (!m_api || m_api->loggedIn().value())
            return;
        // The store's own operations end the session on purpose while they run.
        if (!m_accounts->busy() && m_accounts->activeId())
            launch(m_accounts->sessionLost(), QStringLiteral("lost session"));
    });
    m_autoLock->start(m_lifecycle);
    if (!m_accounts->loaded())
        launch(m_accounts->load(), QStringLiteral("saved accounts"));
    Q_EMIT attached();
}

MobileFrame* MobileFrame::of(const QObject* context)
{
    const auto* entry = FeatureRegistry::find<MobileFrameEntry>(context);
    return entry ? entry->frame.get() : nullptr;
}

} // namespace kv
