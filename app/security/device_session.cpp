/*
 * Runs the device work of a signed-in session. start() connects three client signals and acts on
 * the current state; changed() then turns polling on or off, with m_timer doubling as the mark
 * that a session is active. A successful registration and each timer tick lead to poll(), which
 * hands unseen challenges to the notifier and to open(). A password sign-in takes a separate path
 * through offerSave(). The coroutines may outlive the object, so they hold a QPointer to it and
 * check it after a wait before they touch members again.
 */
#include "security/device_session.h"

#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/desktop_notifier.h"
#include "security/device_owner_check.h"
#include "services/api_client.h"
#include "services/endpoints/device.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

DeviceSession::DeviceSession(ApiClient& api, Hooks hooks, QObject* parent)
    : QObject(parent), m_api(api), m_hooks(std::move(hooks))
{
    // Four hooks get a default here. The notifier and the functions openApproval, canNavigate,
    // locked and askSave may stay empty, so their uses test for that first.
    if (!m_hooks.tickers)
        m_hooks.tickers = qtTickers();
    if (!m_hooks.sleep)
        m_hooks.sleep = qtSleep();
    if (!m_hooks.ownerCheck)
        m_hooks.ownerCheck = &DeviceOwnerCheck::instance();
    if (!m_hooks.vault)
        m_hooks.vault = &CredentialVault::instance();
}

DeviceSession::~DeviceSession() = default;

void DeviceSession::start()
{
    m_listeners << connect(&m_api.loggedIn(), &NotifierBase::changed, this, &DeviceSession::changed);
    m_listeners << connect(&m_api, &ApiClient::demoChanged, this, &DeviceSession::changed);
    m_listeners << connect(&m_api, &ApiClient::loginOffered, this, &DeviceSession::loginOffered);
    // The signals report only later changes. Without this call a user who is already signed in
    // would get no registration and no polls until the next change.
    changed();
}

void DeviceSession::stop()
{
    for (const auto& c : m_listeners)
        disconnect(c);
    m_listeners.clear();
    m_timer.reset();
}

void DeviceSession::changed()
{
    if (m_api.loggedIn().value() && !m_api.demoActive()) {
        // Two signals end here, so this can run again within a running session. The existing timer
        // prevents a second ticker and a second registration.
        if (m_timer)
            return;
        m_timer = m_hooks.tickers();
        connect(m_timer.get(), &Ticker::tick, this, [this] { launch(poll(), u"device session poll"_s); });
        m_timer->start(kPollInterval);
        launch(present(), u"device registration"_s);
        return;
    }
    // Signed out or in a demo. Clearing the seen tokens lets a challenge that is still pending be
    // announced again in the next session.
    m_timer.reset();
    m_seen.clear();
}

void DeviceSession::loginOffered(const QString& email, const QString& password)
{
    // Only into the user's own session: a demo keeps no login.
    if (m_api.loggedIn().value() && !m_api.demoActive())
        launch(offerSave(email, password), u"saved login offer"_s);
}

QCoro::Task<void> DeviceSession::present()
{
    QPointer<DeviceSession> self(this);
    // No push channel on this desktop: the device is registered without push fields.
    bool registeredNow = true;
    try {
        co_await m_api.device().registerDevice();
    } catch (const ApiException&) {
        registeredNow = false;
    }
    if (!self)
        co_return;
    // After a failed registration the next poll comes with the timer.
    if (!registeredNow)
        co_return;
    Q_EMIT registered();
    co_await poll();
}

QCoro::Task<void> DeviceSession::poll()
{
    if (m_polling || !m_api.loggedIn().value() || m_api.demoActive())
        co_return;
    // Set before the first suspension, so a tick that comes while a slow answer is awaited returns
    // at the guard above. Each way out below with the object still alive has to clear it, or no
    // later poll would run.
    m_polling = true;
    QPointer<DeviceSession> self(this);
    Json answer;
    try {
        answer = co_await m_api.device().pendingLoginChallenges();
    } catch (const ApiException&) {
        if (self) {
            m_polling = false;
            Q_EMIT pollFinished();
        }
        co_return;
    } catch (...) {
        if (self)
            m_polling = false;
        throw;
    }
    if (!self)
        co_return;
    const Json* canApprove = json::at(answer, "can_approve");
    // Until the service answers a boolean true, no token is recorded as seen. A challenge listed
    // while this device may not approve is therefore still announced once it may.
    if (canApprove && canApprove->is_boolean() && canApprove->get<bool>()) {
        const Json* data = json::at(answer, "data");
        if (data && data->is_array()) {
            for (const Json& element : *data) {
                if (!element.is_object())
                    continue;
                // A challenge without a text token can be neither remembered nor opened.
                const Json* tokenValue = json::at(element, "token");
                if (!tokenValue || !tokenValue->is_string())
                    continue;
                const QString token = QString::fromStdString(tokenValue->get<std::string>());
                if (token.isEmpty() || m_seen.contains(token))
                    continue;
                // Recorded whether or not the screen opens. If one answer brings A and B, open()
                // turns B down while A's screen is up; later polls skip B, and its notice is what
                // can still open it.
                m_seen.insert(token);
                const Json* label = json::at(element, "device_label");
                // A string is shown as it is, a missing or null label gives an empty name, and
                // another type is shown as its JSON text, so the number 42 becomes "42".
                const QString device = label && label->is_string()  ? QString::fromStdString(label->get<std::string>())
                                       : label && !label->is_null() ? QString::fromStdString(label->dump())
                                                                    : QString();
                // A copy, because element refers into answer, which ends with this coroutine,
                // while the notice's callback may run later.
                const Json challenge = element;
                if (m_hooks.notifier) {
                    QPointer<DeviceSession> target(this);
                    m_hooks.notifier->show(Strings::of(u"da.push.title"_s),
                                           Strings::of(u"da.push.body"_s, {{u"device"_s, device}}),
                                           [target, token, challenge] {
                                               if (target)
                                                   target->open(token, challenge);
                                           });
                }
                open(token, challenge);
            }
        }
    }
    m_polling = false;
    Q_EMIT pollFinished();
}

void DeviceSession::open(const QString& token, std::optional<Json> challenge)
{
    if ((m_hooks.canNavigate && !m_hooks.canNavigate()) || m_opening || (m_hooks.locked && m_hooks.locked())
        || !m_hooks.openApproval)
        return;
    // Set before the launch, so that a second challenge from the same poll is already refused. The
    // coroutine clears it whether the route returns or throws, since a flag left set would block
    // later approvals.
    m_opening = true;
    QPointer<DeviceSession> self(this);
    auto route = m_hooks.openApproval;
    launch(
        [self, route, token, challenge]() -> QCoro::Task<void> {
            try {
                co_await route(token, challenge);
            } catch (...) {
                if (self)
                    self->m_opening = false;
                throw;
            }
            if (self)
                self->m_opening = false;
        },
        u"approval screen"_s);
}

// Takes both strings by value, because the references loginOffered() received need not last across
// the waits below.
QCoro::Task<void> DeviceSession::offerSave(QString email, QString password)
{
    QPointer<DeviceSession> self(this);
    const bool wanted = co_await m_hooks.vault->shouldOffer(email);
    if (!self || !wanted)
        co_return;
    // A saved password is released only after the owner check: without one, never offer.
    const bool canRelease = co_await m_hooks.ownerCheck->available();
    if (!self || !canRelease)
        co_return;
    co_await m_hooks.sleep(kOfferDelay);
    // Asked only after the delay, since the navigator may have come or gone in those 1.2 s.
    if (!self || (m_hooks.canNavigate && !m_hooks.canNavigate()) || !m_hooks.askSave)
        co_return;
    const QString kind = m_hooks.vault->kind();
    const std::optional<bool> answer = co_await m_hooks.askSave(kind);
    if (!self)
        co_return;
    // Compares the optional with true instead of testing whether it holds a value, which false
    // would pass too. A dismissed question (none) is declined just like false.
    if (answer == true)
        co_await m_hooks.vault->save(email, password);
    else
        m_hooks.vault->decline(email);
}

} // namespace kv
