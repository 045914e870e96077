#pragma once
// Where the application stands towards the user, as a phone reports it: in front (resumed),
// covered by something of the system (inactive), out of sight (hidden, paused) or going away
// (detached). On this desktop the phone window's states stand in for these (see
// ui/window_lifecycle.h); whoever follows them takes this source, so tests drive it by hand.
#include <QObject>

namespace kv {

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class LifecycleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    AppLifecycle state() const { return m_state; }
    // Tells the listeners of a new state (a repeat is told again: a phone may report one twice).
    void report(AppLifecycle state)
    {
        m_state = state;
        Q_EMIT changed(state);
    }

Q_SIGNALS:
    void changed(kv::AppLifecycle state);

private:
    AppLifecycle m_state = AppLifecycle::resumed;
};

} // namespace kv
