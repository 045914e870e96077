#include "panel/services/panel_lock_service.h"

#include <QPointer>

#include "security/device_owner_check.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

OwnerAuthenticator ownerAuthenticator(DeviceOwnerCheck& check)
{
    return [&check](const QString& reason, std::function<void(OwnerAnswer)> done) {
        launch(
            [&check, reason, done = std::move(done)]() -> QCoro::Task<void> {
                OwnerAnswer answer = OwnerAnswer::unavailable;
                // The check never throws by its contract; whatever still does ends as a refusal, so
                // that the lock always hears an answer and leaves its prompting state.
                try {
                    const bool available = co_await check.available();
                    if (available) {
                        const bool passed = co_await check.authenticate(reason);
                        answer = passed ? OwnerAnswer::passed : OwnerAnswer::refused;
                    }
                } catch (...) {
                    answer = OwnerAnswer::refused;
                }
                done(answer);
            },
            u"panel owner check"_s);
    };
}

PanelLockService::PanelLockService(QxPanelSettings& settings, std::function<double()> uptime,
                                   OwnerAuthenticator authenticator, QObject* parent)
    : QObject(parent), m_settings(settings), m_uptime(std::move(uptime)), m_authenticator(std::move(authenticator))
{}

bool PanelLockService::protectedNow() const
{
    return m_settings.protection().value_or(m_settings.flag(u"qx.panel.appLock"_s, false));
}

bool PanelLockService::isLocked() const
{
    if (!protectedNow())
        return false;
    if (!m_unlocked)
        return true;
    return m_uptime() - m_lastActivity > kIdleLimit;
}

void PanelLockService::touch()
{
    if (m_unlocked)
        m_lastActivity = m_uptime();
}

void PanelLockService::changed()
{
    if (m_onChange)
        m_onChange();
}

void PanelLockService::relock()
{
    if (!m_unlocked)
        return;
    m_unlocked = false;
    changed();
}

void PanelLockService::openNow()
{
    m_unlocked = true;
    m_lastActivity = m_uptime();
    changed();
}

void PanelLockService::ask(const QString& reason, std::function<void(bool passed)> then)
{
    // One prompt at a time: a second request while one shows is dropped, its completion too.
    if (m_prompting)
        return;
    m_prompting = true;
    QPointer<PanelLockService> self(this);
    m_authenticator(reason, [self, then = std::move(then)](OwnerAnswer answer) {
        if (!self)
            return;
        self->m_prompting = false;
        then(answer == OwnerAnswer::passed);
    });
}

void PanelLockService::unlock(const QString& reason, std::function<void(bool)> done)
{
    ask(reason, [this, done = std::move(done)](bool passed) {
        if (passed)
            openNow();
        if (done)
            done(passed);
    });
}

void PanelLockService::setEnabled(bool on, const QString& reason, std::function<void()> done)
{
    if (on) {
        // Switching on asks nobody: whoever switches it on may go on using the panel.
        m_settings.setFlag(u"qx.panel.protect"_s, true);
        openNow();
        if (done)
            done();
        return;
    }
    ask(reason, [this, done = std::move(done)](bool passed) {
        if (passed) {
            // Written false, not removed: from now on the application's app lock no longer decides.
            m_settings.setFlag(u"qx.panel.protect"_s, false);
            changed();
        }
        if (done)
            done();
    });
}

} // namespace kv::panel
