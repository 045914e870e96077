#pragma once
// What closes the panel lock on this desktop, heard over D-Bus: the screen saver turning on
// (org.freedesktop.ScreenSaver and org.gnome.ScreenSaver ActiveChanged(true)), logind's
// PrepareForSleep(true), and this login session's Lock signal or its Active property turning
// false (a switch of user). A bus or a service that is not there is simply not heard.
#include <QDBusConnection>
#include <QObject>

#include <functional>

class QDBusMessage;

namespace kv::panel {

class RelockWatcher : public QObject {
    Q_OBJECT
public:
    // `session` carries the screen savers, `system` logind.
    RelockWatcher(QDBusConnection session, QDBusConnection system, std::function<void()> relock,
                  QObject* parent = nullptr);

    // Connects to every source, once.
    void start();

private Q_SLOTS:
    void screenSaverChanged(bool active);
    void prepareForSleep(bool start);
    void sessionLocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watchSession(const QString& path);

    QDBusConnection m_session;
    QDBusConnection m_system;
    std::function<void()> m_relock;
    bool m_started = false;
};

} // namespace kv::panel
