/*
 * Stores the lock delay and the app switcher choice as text settings of the account's lock, and
 * passes privacy and badge changes to the phone's native side. Native calls go through call(),
 * which swallows standard exceptions, so callers need no handling for them. Reading is tolerant:
 * missing or unknown values fall back to defaults.
 */
#include "mobile/logic/mobile_security.h"

#include <algorithm>

namespace kv {

using namespace Qt::StringLiterals;

const QString MobileSecurity::kDelaySetting = u"delay"_s;
const QString MobileSecurity::kHideSwitcherSetting = u"hide_switcher"_s;

MobileSecurity::MobileSecurity(AppLock lock, PrivacyCall privacy, QObject* parent)
    : QObject(parent), m_lock(std::move(lock)), m_privacy(std::move(privacy))
{}

QCoro::Task<void> MobileSecurity::call(QString method, QVariantMap arguments)
{
    if (!m_privacy)
        co_return;
    try {
        co_await m_privacy(std::move(method), std::move(arguments));
    } catch (const std::exception&) {
        // The native side is optional: its absence or its failure changes nothing here.
    }
}

QCoro::Task<void> MobileSecurity::setBadge(int count)
{
    QVariantMap arguments;
    // A negative count is sent as 0.
    arguments.insert(u"count"_s, std::max(0, count));
    co_await call(u"setBadge"_s, std::move(arguments));
}

int MobileSecurity::delayFrom(const std::optional<QString>& stored)
{
    if (!stored)
        return kDefaultDelay;
    bool ok = false;
    const int seconds = stored->trimmed().toInt(&ok);
    // Being a number is not enough: "45" is not offered and reads as 60, while "-1" is in the list
    // and is kept.
    if (!ok || std::find(kDelays.cbegin(), kDelays.cend(), seconds) == kDelays.cend())
        return kDefaultDelay;
    return seconds;
}

QString MobileSecurity::delayLabelKey(int seconds)
{
    switch (seconds) {
    case 0:
        return u"mob.lock_delay_now"_s;
    case 30:
        return u"mob.lock_delay_30s"_s;
    case 60:
        return u"mob.lock_delay_1m"_s;
    case 300:
        return u"mob.lock_delay_5m"_s;
    case 900:
        return u"mob.lock_delay_15m"_s;
    case 3600:
        return u"mob.lock_delay_1h"_s;
    // Takes kOnlyAtStart, and with it any value that is not offered.
    default:
        return u"mob.lock_delay_launch"_s;
    }
}

QCoro::Task<int> MobileSecurity::lockDelay()
{
    const std::optional<QString> stored = co_await m_lock.readSetting(kDelaySetting);
    co_return delayFrom(stored);
}

QCoro::Task<void> MobileSecurity::setLockDelay(int seconds)
{
    (void)co_await m_lock.writeSetting(kDelaySetting, QString::number(seconds));
}

QCoro::Task<bool> MobileSecurity::hideInSwitcher()
{
    const std::optional<QString> stored = co_await m_lock.readSetting(kHideSwitcherSetting);
    // Hiding is the default, so only an explicit "0" turns it off.
    co_return !(stored && *stored == u"0"_s);
}

QCoro::Task<void> MobileSecurity::setHideInSwitcher(bool on)
{
    (void)co_await m_lock.writeSetting(kHideSwitcherSetting, on ? u"1"_s : u"0"_s);
    // Reads the setting back instead of using `on`, so m_hideChoice and the native side follow
    // what the store returns even if the write failed.
    co_await applyPrivacy();
}

QCoro::Task<void> MobileSecurity::applyPrivacy()
{
    const bool hide = co_await hideInSwitcher();
    // Kept before the native call, so the choice is already current while that call is pending or
    // if it fails.
    m_hideChoice = hide;
    QVariantMap arguments;
    arguments.insert(u"enabled"_s, hide);
    co_await call(u"setEnabled"_s, std::move(arguments));
}

} // namespace kv
