#pragma once
// Tells when the desktop locks its screen or the computer is about to sleep, so that the app
// lock closes the window again: closing the window quits (there is no tray to hide in), so a
// locked screen or a sleep is how an unattended window ends up behind another user's back.
//
// Heard on the session bus: "ActiveChanged" of org.freedesktop.ScreenSaver (and of GNOME's own
// interface); on the system bus: logind's "PrepareForSleep". Either bus, or its service, may be
// missing: then the watch simply hears nothing. Any sender may raise these: the worst a forged
// signal does is lock the window.
#include <QObject>

namespace kv {

class SessionLockWatch : public QObject {
    Q_OBJECT
public:
    explicit SessionLockWatch(QObject* parent = nullptr);

    // Whether each bus took the subscriptions (false where the bus is absent).
    bool listensOnSessionBus() const { return m_session; }
    bool listensOnSystemBus() const { return m_system; }

Q_SIGNALS:
    // The screen locked, or the computer is going to sleep.
    void lockWanted();

private Q_SLOTS:
    void screenSaverChanged(bool active);
    void prepareForSleep(bool sleeping);

private:
    bool m_session = false;
    bool m_system = false;
};

} // namespace kv
