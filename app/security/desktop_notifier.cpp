/*
 * Sends notices to the desktop's notification server over the session bus and runs a stored
 * callback when one is clicked. show() subscribes to the server's signals first, then files the
 * callback under the id that arrives with the reply. The call is asynchronous, so show() returns
 * before that id is known; the two slots later use it to find and drop the entry.
 */
#include "security/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace kv {

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString appName, QObject* parent)
    : QObject(parent), m_appName(std::move(appName))
{}

QString FreedesktopNotifier::escapeBody(const QString& body)
{
    QString out;
    out.reserve(body.size());
    // The source is read once and the result built apart, so the ampersand that an escape brings
    // in is not escaped again.
    for (const QChar c : body) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

void FreedesktopNotifier::ensureConnected()
{
    if (m_connected)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_connected = true;
    bus.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
}

void FreedesktopNotifier::show(const QString& title, const QString& body, std::function<void()> onClick)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    ensureConnected();
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    const QStringList actions{u"default"_s, title};
    // The D-Bus signature follows the C++ types, hence the explicit uint and int. Zero replaces no
    // earlier notice, and -1 leaves the expiry time to the server.
    message << m_appName << uint(0) << QString() << title << escapeBody(body) << actions << QVariantMap() << int(-1);
    // As a child of the notifier, the watcher dies with it, so a late reply cannot reach a
    // destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onClick = std::move(onClick)](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                // No server, or a refusal: the notice is simply not shown.
                if (!reply.isError() && onClick)
                    m_actions.insert(reply.value(), onClick);
                w->deleteLater();
            });
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    // take() removes the entry before it runs, so a callback fires at most once. An id not filed
    // here yields an empty function, which the test below skips.
    const auto action = m_actions.take(id);
    if (action && actionKey == u"default"_s)
        action();
}

void FreedesktopNotifier::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Dropping the entry also frees whatever the callback captured.
    m_actions.remove(id);
}

} // namespace kv
