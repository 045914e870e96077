/*
 * Turns several D-Bus signals into calls of one callback, m_relock. start subscribes to the screen
 * savers on the session bus and to logind on the system bus, then asks logind which session this
 * process belongs to; only the answer lets watchSession subscribe to that session's own signals.
 * The slots filter out the signals' opposite halves, such as waking up. One event can arrive by
 * more than one route, so the callback has to bear being called repeatedly.
 */
#include "panel/services/relock_watcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {
const QString kLogind = u"org.freedesktop.login1"_s;
} // namespace

RelockWatcher::RelockWatcher(QDBusConnection session, QDBusConnection system, std::function<void()> relock,
                             QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_system(std::move(system)), m_relock(std::move(relock))
{}

void RelockWatcher::start()
{
    // A second run would ask logind again and subscribe to the session once more.
    if (m_started)
        return;
    m_started = true;
    // The slots are named as text and matched at run time: renaming one, or changing its
    // parameters, still compiles but leaves its signal unheard.
    if (m_session.isConnected()) {
        // Any sender: the screen saver's well-known name belongs to whichever desktop runs it.
        m_session.connect(QString(), u"/org/freedesktop/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s,
                          u"ActiveChanged"_s, this, SLOT(screenSaverChanged(bool)));
        m_session.connect(QString(), u"/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, this,
                          SLOT(screenSaverChanged(bool)));
        m_session.connect(QString(), u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s, u"ActiveChanged"_s, this,
                          SLOT(screenSaverChanged(bool)));
    }
    // Without a system bus the screen savers subscribed above still work.
    if (!m_system.isConnected())
        return;
    m_system.connect(kLogind, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s,
                     this, SLOT(prepareForSleep(bool)));
    // This program's own session, found by its process; a process outside any session has none.
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, u"/org/freedesktop/login1"_s,
                                                      u"org.freedesktop.login1.Manager"_s, u"GetSessionByPID"_s);
    // logind takes the process id as an unsigned 32-bit value, and D-Bus matches argument types
    // exactly.
    ask << quint32(::getpid());
    // Asked without blocking, for at most 5 s; as a child of this object the watcher goes with it.
    auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(ask, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // On an error the session stays unwatched, while the screen saver and sleep signals
        // remain.
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (!reply.isError())
            watchSession(reply.value().path());
    });
}

void RelockWatcher::watchSession(const QString& path)
{
    m_system.connect(kLogind, path, u"org.freedesktop.login1.Session"_s, u"Lock"_s, this, SLOT(sessionLocked()));
    m_system.connect(kLogind, path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                     SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void RelockWatcher::screenSaverChanged(bool active)
{
    if (active)
        m_relock();
}

void RelockWatcher::prepareForSleep(bool start)
{
    if (start)
        m_relock();
}

void RelockWatcher::sessionLocked() { m_relock(); }

void RelockWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // PropertiesChanged is shared by all interfaces of the object, so its first argument tells
    // whose properties these are.
    if (interface != u"org.freedesktop.login1.Session"_s)
        return;
    const auto active = changed.constFind(u"Active"_s);
    // The map holds only what changed: without Active in it nothing is known to have switched, and
    // Active turning true is the user coming back.
    if (active != changed.constEnd() && !active->toBool())
        m_relock();
}

} // namespace kv::panel
