#pragma once
// The host's end of the panel channel ("kestravon/panel"). The panel is on when the desktop has
// a system tray and "qx.panel.enabled" reads true (never written: true), judged at each use.
// Arguments that are not a map, and values of the wrong kind, never fail a call: "enabled"
// defaults to true, "language" and "appLock" of another kind are ignored, and "authenticated"
// that is not true counts as signed out.
//
// A sign-out purges the offline index and its key whatever the panel's state: the index may
// hold the user's documents from a time the panel was on.
#include <QObject>

#include <functional>
#include <optional>

#include "panel/model/panel_ports.h"
#include "util/method_channel.h"

namespace kv::panel {

// What the bridge asks of the program around it.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    virtual bool trayAvailable() const = 0;
    // Makes the tray and its panel model when there are none.
    virtual void installTray() = 0;
    virtual void uninstallTray() = 0;
    // The model of the installed tray; none while there is none.
    virtual QxPanelModelPort* panelModel() = 0;
    virtual void showMainWindow() = 0;
};

class PanelHostBridge : public QObject {
    Q_OBJECT
public:
    PanelHostBridge(QxPanelSettings& settings, PanelHost& host, std::function<void()> purgeIndex,
                    QObject* parent = nullptr);

    bool panelOn() const;

    // Serves the panel channel of `messenger`; installs the tray when the panel is on.
    void attach(ChannelMessenger* messenger);
    ChannelResult handle(const MethodCall& call);

    // "windowHidden" to the application, not awaited.
    void windowHidden();

private:
    ChannelResult setEnabled(const QVariantMap& arguments);
    void setContext(const QVariantMap& arguments);
    void sessionChanged(const QVariantMap& arguments);

    QxPanelSettings& m_settings;
    PanelHost& m_host;
    std::function<void()> m_purgeIndex;
    std::optional<MethodChannel> m_channel;
};

} // namespace kv::panel
