/*
 * Carries calls between the application and the host's panel over one method channel. attach()
 * supplies the channel and start() switches the bridge on; the handler is installed once both have
 * happened, in either order. Outgoing notices go through post() and questions through askBool(),
 * and both use invoke(), which turns a missing channel or a failed call into none.
 */
#include "security/panel_bridge.h"

#include <QPointer>

#include "l10n/app_locale.h"
#include "security/signin_link_hub.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

QxPanelBridge& QxPanelBridge::instance()
{
    static QxPanelBridge* bridge = new QxPanelBridge(); // kept for the life of the process
    return *bridge;
}

QxPanelBridge::QxPanelBridge(QObject* parent) : QObject(parent) {}

void QxPanelBridge::attach(ChannelMessenger* messenger)
{
    // Replaces an earlier channel. The new one has no handler yet, so a bridge that has already
    // started must install it again.
    m_channel.emplace(messenger, ChannelSide::Application, QString(channel_name::panel));
    if (m_started)
        installHandler();
}

void QxPanelBridge::installHandler()
{
    if (!m_channel)
        return;
    m_channel->setMethodCallHandler(MethodChannel::SyncHandler([](MethodCall call) {
                                        if (call.method != u"windowHidden"_s)
                                            return ChannelResult::notImplemented();
                                        SignInLinkHub& hub = SignInLinkHub::instance();
                                        // A counter and not a flag: hiding the window twice gives
                                        // two different values, such as 3 and then 4, where a flag
                                        // would already be true the second time.
                                        hub.windowHidden.set(hub.windowHidden.value() + 1);
                                        return ChannelResult::success();
                                    }),
                                    this);
}

void QxPanelBridge::start()
{
    if (m_started)
        return;
    m_started = true;
    installHandler();
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &QxPanelBridge::publishLanguage);
    publishLanguage();
}

void QxPanelBridge::publishLanguage()
{
    // Sends only the language; publishAppLock() uses the same method with only its own key.
    post(u"setContext"_s, QVariantMap{{u"language"_s, AppLocale::instance().code.value()}});
}

void QxPanelBridge::publishSession(bool authenticated)
{
    post(u"sessionChanged"_s, QVariantMap{{u"authenticated"_s, authenticated}});
}

void QxPanelBridge::publishAppLock(bool enabled) { post(u"setContext"_s, QVariantMap{{u"appLock"_s, enabled}}); }

void QxPanelBridge::post(const QString& method, const QVariantMap& arguments)
{
    if (!m_channel)
        return;
    // The channel delivers calls in the order they are made; the answers tell nothing.
    launch(invoke(method, arguments), u"quick panel"_s);
}

QCoro::Task<std::optional<QVariant>> QxPanelBridge::invoke(QString method, QVariant arguments)
{
    if (!m_channel)
        co_return std::nullopt;
    // A local copy, because attach() may replace m_channel during the wait. Nothing after the wait
    // touches a member, so no QPointer is needed here.
    const MethodChannel channel = *m_channel;
    const ChannelResult result = co_await channel.invokeMethod(std::move(method), std::move(arguments));
    if (!result.isSuccess())
        co_return std::nullopt;
    // A call that succeeds without a value still returns a filled optional, holding an invalid
    // QVariant, which askBool() then turns into none.
    co_return std::optional<QVariant>(result.value());
}

QCoro::Task<std::optional<bool>> QxPanelBridge::askBool(QString method, QVariant arguments)
{
    const std::optional<QVariant> answer = co_await invoke(std::move(method), std::move(arguments));
    // Tests the type because toBool() would convert: an integer 1 would read as true and an empty
    // answer as false, and callers could no longer tell "unknown" from "no".
    if (!answer || answer->metaType().id() != QMetaType::Bool)
        co_return std::nullopt;
    co_return std::optional<bool>(answer->toBool());
}

QCoro::Task<std::optional<bool>> QxPanelBridge::isEnabled() { co_return co_await askBool(u"getEnabled"_s); }

QCoro::Task<std::optional<bool>> QxPanelBridge::isSupported() { co_return co_await askBool(u"isSupported"_s); }

QCoro::Task<std::optional<bool>> QxPanelBridge::setEnabled(bool enabled)
{
    const QVariant arguments = QVariantMap{{u"enabled"_s, enabled}};
    co_return co_await askBool(u"setEnabled"_s, arguments);
}

} // namespace kv
