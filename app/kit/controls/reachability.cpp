#include "kit/controls/reachability.h"

#include "offline/offline_hub.h"

namespace kv {

Reachability& Reachability::instance()
{
    static Reachability reachability;
    return reachability;
}

OfflineHub* Reachability::currentHub() { return m_followExplicit ? m_followed.data() : OfflineHub::instance(); }

void Reachability::attach(OfflineHub* hub)
{
    if (hub == m_attached)
        return;
    if (m_attached)
        m_attached->disconnect(this);
    m_attached = hub;
    if (!hub)
        return;
    // The hub announces every status change; only a change of reachability is passed on.
    connect(hub, &OfflineHub::statusChanged, this, [this] { announce(); });
    connect(hub, &QObject::destroyed, this, [this] { announce(); });
}

bool Reachability::serviceReachable()
{
    if (m_override)
        return *m_override;
    OfflineHub* hub = currentHub();
    // The run's hub appears once, at start-up, before any control asks; the first question
    // after that starts following it.
    attach(hub);
    const bool reachable = !hub || hub->isOnline();
    if (!m_last)
        m_last = reachable;
    return reachable;
}

bool Reachability::hasOfflineLayer() { return m_override.has_value() || currentHub() != nullptr; }

void Reachability::follow(OfflineHub* hub)
{
    m_followed = hub;
    m_followExplicit = hub != nullptr;
    announce();
}

void Reachability::setOverride(std::optional<bool> reachable)
{
    m_override = reachable;
    announce();
}

void Reachability::announce()
{
    const std::optional<bool> before = m_last;
    m_last.reset();
    const bool now = serviceReachable();
    m_last = now;
    if (before != now)
        Q_EMIT changed(now);
}

bool serviceReachable() { return Reachability::instance().serviceReachable(); }

} // namespace kv
