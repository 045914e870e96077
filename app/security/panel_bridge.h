#pragma once
// The application's side of the quick panel's channel ("kestravon/panel"): it tells the host's
// menu-bar panel the interface language, whether someone is signed in and whether the app lock
// is on, asks and sets whether the panel is enabled, and hears when the host hid the main
// window (SignInLinkHub::windowHidden rises by one each time).
//
// Panel calls never fail towards the caller: a host that does not serve a method, or a call
// that fails, answers nothing, which callers read as "unknown". The calls that only inform the
// host leave in the order they are made and nobody waits for their answers.
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include <QCoro/QCoroTask>

#include "util/method_channel.h"

namespace kv {

class QxPanelBridge : public QObject {
    Q_OBJECT
public:
    static QxPanelBridge& instance();
    explicit QxPanelBridge(QObject* parent = nullptr);

    // The channel of this window's messenger; until one is attached every call answers nothing.
    void attach(ChannelMessenger* messenger);

    // Installs the handler of the host's calls and publishes the interface language now and on
    // every change of it. Later calls do nothing.
    void start();

    // "sessionChanged" {"authenticated"}; not awaited.
    void publishSession(bool authenticated);
    // "setContext" {"appLock"}; not awaited.
    void publishAppLock(bool enabled);

    // "getEnabled", "isSupported" and "setEnabled" {"enabled"}: the host's boolean, or none.
    QCoro::Task<std::optional<bool>> isEnabled();
    QCoro::Task<std::optional<bool>> isSupported();
    QCoro::Task<std::optional<bool>> setEnabled(bool enabled);

private:
    // The answer of a call, or none for an unserved method, an error or no channel.
    QCoro::Task<std::optional<QVariant>> invoke(QString method, QVariant arguments = {});
    QCoro::Task<std::optional<bool>> askBool(QString method, QVariant arguments = {});
    void post(const QString& method, const QVariantMap& arguments);
    void installHandler();
    void publishLanguage();

    std::optional<MethodChannel> m_channel;
    bool m_started = false;
};

} // namespace kv
