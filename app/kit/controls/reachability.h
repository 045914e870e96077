#pragma once
// Whether the service can be reached, as the controls that need it see it: the offline
// layer's word while it runs (the start-up makes this follow it), reachable when it does not
// (its start failed, or a test runs without it). Everything in the kit that dims or re-routes itself for an unreachable service
// asks here, so a test can say "unreachable" without building an offline layer.
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace kv {

class Reachability : public QObject {
    Q_OBJECT
public:
    static Reachability& instance();

    // The test's word when it gave one; else the followed source's; reachable without one.
    bool serviceReachable();
    // Whether an offline layer (or a test standing in for one) is there to ask.
    bool hasOfflineLayer();

    // Follows `source` (the offline layer) from now on: `online` gives its word and `changed` is
    // its signal of any change of status (only a change of reachability is passed on). A source
    // that goes away leaves the service reachable.
    template <typename Source, typename Signal>
    void follow(Source* source, Signal changed, std::function<bool()> online)
    {
        followSource(source, std::move(online));
        if (source)
            connect(source, changed, this, [this] { announce(); });
        announce();
    }
    // Follows nothing: no offline layer, the service reachable.
    void stopFollowing();
    // A test's fixed answer; none gives the word back to the source. Announced like a real change.
    void setOverride(std::optional<bool> reachable);

Q_SIGNALS:
    void changed(bool reachable);

private:
    Reachability() = default;
    void followSource(QObject* source, std::function<bool()> online);
    void announce();

    QPointer<QObject> m_source;
    std::function<bool()> m_online;
    std::optional<bool> m_override;
    std::optional<bool> m_last;
};

// Reachability::instance().serviceReachable().
bool serviceReachable();

} // namespace kv
