/*
 * Turns D-Bus signals into the single lockWanted(): a screen saver becoming active, under either
 * of two interfaces, and logind announcing a sleep. The constructor makes the subscriptions and
 * records for each bus whether one was taken. From then on the two slots do the work, passing on
 * the start of a state and ignoring its end.
 */
#include "features/account_security/logic/session_lock_watch.h"

#include <QDBusConnection>

namespace kv {

using namespace Qt::StringLiterals;

SessionLockWatch::SessionLockWatch(QObject* parent) : QObject(parent)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // No service named: the screen saver's owner changes with the desktop, and the signal
        // is the same whoever sends it.
        const bool freedesktop =
            session.connect(QString(), u"/org/freedesktop/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s,
                            u"ActiveChanged"_s, this, SLOT(screenSaverChanged(bool)));
        const bool gnome = session.connect(QString(), u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s,
                                           u"ActiveChanged"_s, this, SLOT(screenSaverChanged(bool)));
        // Both calls are made before this test; written inside the ||, the second would be skipped
        // once the first succeeded.
        m_session = freedesktop || gnome;
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected())
        m_system = system.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                  u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this,
                                  SLOT(prepareForSleep(bool)));
}

void SessionLockWatch::screenSaverChanged(bool active)
{
    if (active)
        Q_EMIT lockWanted();
}

void SessionLockWatch::prepareForSleep(bool sleeping)
{
    // logind sends true before the sleep and false after waking.
    if (sleeping)
        Q_EMIT lockWanted();
}

} // namespace kv
