#pragma once
// System notices of the desktop: one title, one body and what a click does.
//
// The freedesktop implementation speaks org.freedesktop.Notifications on the session bus
// with a "default" action, so a click on the notice runs its action. The body is escaped
// for the server's markup (service texts such as device labels can hold "<" or "&"). A
// missing notification server, or any failure of the call, is swallowed: the caller has
// already done what matters without the notice.
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace kv {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void show(const QString& title, const QString& body, std::function<void()> onClick) = 0;
};

class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QString appName, QObject* parent = nullptr);

    void show(const QString& title, const QString& body, std::function<void()> onClick) override;

    // The body as the notification server's markup expects it: "&", "<" and ">" escaped.
    static QString escapeBody(const QString& body);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

private:
    void ensureConnected();

    QString m_appName;
    bool m_connected = false;
    QHash<uint, std::function<void()>> m_actions;
};

} // namespace kv
