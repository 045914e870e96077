/*
 * Answers whether the service is reachable and emits changed() when that answer differs from the
 * remembered one. An override is asked first, then the followed source's function, and with
 * neither the answer is true. Following, unfollowing and overriding all end in announce(), which
 * compares a fresh answer with m_last.
 */
#include "kit/controls/reachability.h"

namespace kv {

Reachability& Reachability::instance()
{
    static Reachability reachability;
    return reachability;
}

void Reachability::followSource(QObject* source, std::function<bool()> online)
{
    // Cuts every connection from the old source, both its status signal and its destroyed().
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    m_online = source ? std::move(online) : nullptr;
    // QPointers are already cleared when destroyed() is emitted, so announce() finds m_source null
    // and no longer calls m_online.
    if (source)
        connect(source, &QObject::destroyed, this, [this] { announce(); });
}

void Reachability::stopFollowing()
{
    followSource(nullptr, nullptr);
    announce();
}

bool Reachability::serviceReachable()
{
    if (m_override)
        return *m_override;
    const bool reachable = !m_source || !m_online || m_online();
    // The first answer handed out becomes the baseline against which a later announce() detects a
    // change.
    if (!m_last)
        m_last = reachable;
    return reachable;
}

bool Reachability::hasOfflineLayer() { return m_override.has_value() || m_source != nullptr; }

void Reachability::setOverride(std::optional<bool> reachable)
{
    m_override = reachable;
    announce();
}

void Reachability::announce()
{
    // If nothing was answered before, `before` is empty and differs from true as well as false, so
    // the first announcement emits either way.
    const std::optional<bool> before = m_last;
    m_last.reset();
    const bool now = serviceReachable();
    m_last = now;
    if (before != now)
        Q_EMIT changed(now);
}

bool serviceReachable() { return Reachability::instance().serviceReachable(); }

} // namespace kv
