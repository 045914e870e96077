/*
 * Carries out what the application asks of the panel and answers over the panel channel. Calls
 * enter through handle, which picks the handler by exact method name and hands it the arguments as
 * a map; the handlers write settings, install or remove the tray through the host, or tell the
 * panel model about the session. The bridge keeps no on/off state of its own, as panelOn reads
 * tray and setting afresh. Until attach has run there is no channel, and windowHidden sends
 * nothing.
 */
#include "panel/services/panel_host_bridge.h"

#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {
const QString kEnabledKey = u"qx.panel.enabled"_s;
} // namespace

PanelHostBridge::PanelHostBridge(QxPanelSettings& settings, PanelHost& host, std::function<void()> purgeIndex,
                                 QObject* parent)
    : QObject(parent), m_settings(settings), m_host(host), m_purgeIndex(std::move(purgeIndex))
{}

bool PanelHostBridge::panelOn() const { return m_host.trayAvailable() && m_settings.flag(kEnabledKey, true); }

void PanelHostBridge::attach(ChannelMessenger* messenger)
{
    m_channel.emplace(messenger, ChannelSide::Host, QString(channel_name::panel));
    m_channel->setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) { return handle(call); }), this);
    if (panelOn())
        m_host.installTray();
}

ChannelResult PanelHostBridge::handle(const MethodCall& call)
{
    // A bare false in place of a map becomes an empty map here, so setEnabled finds no "enabled"
    // and switches the panel on.
    const QVariantMap arguments =
        call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    if (call.method == u"getEnabled"_s)
        return ChannelResult::success(panelOn());
    if (call.method == u"isSupported"_s)
        return ChannelResult::success(m_host.trayAvailable());
    if (call.method == u"setEnabled"_s)
        return setEnabled(arguments);
    if (call.method == u"setContext"_s) {
        setContext(arguments);
        return ChannelResult::success();
    }
    if (call.method == u"sessionChanged"_s) {
        sessionChanged(arguments);
        return ChannelResult::success();
    }
    return ChannelResult::notImplemented();
}

ChannelResult PanelHostBridge::setEnabled(const QVariantMap& arguments)
{
    // Without a tray the stored choice stays as it was, and the caller gets false as a normal
    // answer, not an error.
    if (!m_host.trayAvailable())
        return ChannelResult::success(false);
    const QVariant given = arguments.value(u"enabled"_s);
    const bool enabled = given.typeId() == QMetaType::Bool ? given.toBool() : true;
    // Stored before the tray is touched, so panelOn already reads the new choice while the host
    // installs or removes it.
    m_settings.setFlag(kEnabledKey, enabled);
    if (enabled) {
        m_host.installTray();
    } else {
        m_host.uninstallTray();
        m_host.showMainWindow();
    }
    return ChannelResult::success(enabled);
}

void PanelHostBridge::setContext(const QVariantMap& arguments)
{
    const QVariant language = arguments.value(u"language"_s);
    if (language.typeId() == QMetaType::QString)
        m_settings.setText(u"qx.panel.language"_s, language.toString());
    const QVariant appLock = arguments.value(u"appLock"_s);
    if (appLock.typeId() == QMetaType::Bool)
        m_settings.setFlag(u"qx.panel.appLock"_s, appLock.toBool());
}

void PanelHostBridge::sessionChanged(const QVariantMap& arguments)
{
    const QVariant given = arguments.value(u"authenticated"_s);
    const bool authenticated = given.typeId() == QMetaType::Bool && given.toBool();
    // Null when the panel is off or has no model; that skips the model only, since the purge below
    // does not depend on it.
    QxPanelModelPort* model = panelOn() ? m_host.panelModel() : nullptr;
    if (authenticated) {
        if (model)
            model->sessionStarted();
        return;
    }
    if (model)
        model->sessionEnded();
    if (m_purgeIndex)
        m_purgeIndex();
}

void PanelHostBridge::windowHidden()
{
    if (m_channel)
        launch(m_channel->invokeMethod(u"windowHidden"_s), u"panel window hidden"_s);
}

} // namespace kv::panel
