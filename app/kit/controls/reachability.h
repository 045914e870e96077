#pragma once
// Whether the service can be reached, as the controls that need it see it: the offline
// layer's word while it runs, reachable when it does not (its start failed, or a test runs
// without it). Everything in the kit that dims or re-routes itself for an unreachable service
// asks here, so a test can say "unreachable" without building an offline layer.
#include <QObject>
#include <QPointer>

#include <optional>

namespace kv {

class OfflineHub;

class Reachability : public QObject {
    Q_OBJECT
public:
    static Reachability& instance();

    // The test's word when it gave one; else the hub's; reachable without a hub.
    bool serviceReachable();
    // Whether an offline layer (or a test standing in for one) is there to ask.
    bool hasOfflineLayer();

    // Follows `hub` instead of the run's own hub (none: the run's again).
    void follow(OfflineHub* hub);
    // A test's fixed answer; none gives the word back to the hub. Announced like a real change.
    void setOverride(std::optional<bool> reachable);

Q_SIGNALS:
    void changed(bool reachable);

private:
    Reachability() = default;
    OfflineHub* currentHub();
    void attach(OfflineHub* hub);
    void announce();

    QPointer<OfflineHub> m_followed;
    bool m_followExplicit = false;
    QPointer<OfflineHub> m_attached;
    std::optional<bool> m_override;
    std::optional<bool> m_last;
};

// Reachability::instance().serviceReachable().
bool serviceReachable();

} // namespace kv
