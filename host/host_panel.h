#pragma once
// The quick panel in the host program: the services it is handed (settings, lock, REST client,
// offline index, save folder, login item, hot key), the host's end of the panel channel and,
// while the panel is on, the tray controller with the panel's model.
#include <QObject>

#include <memory>

#include "panel/model/panel_ports.h"
#include "panel/services/panel_host_bridge.h"
#include "tray_controller.h"

namespace kv {
class ChannelMessenger;
}

namespace kv::panel {
class PanelIndexAdapter;
class PanelLockService;
class PanelRestClient;
class PanelSaveFolder;
class PanelSettingsStore;
class RelockWatcher;
class XdgLoginItem;
} // namespace kv::panel

namespace kv::panel_index {
class OfflineIndex;
}

namespace kv::host {

class MainWindow;
class SsoLinkChannel;
class X11HotKey;

class HostPanel : public QObject, public panel::PanelHost {
    Q_OBJECT
public:
    // `trayAvailable` none: whether the desktop has a system tray now.
    HostPanel(MainWindow& window, SsoLinkChannel& links, PanelFactories factories,
              std::function<bool()> trayAvailable = {}, QObject* parent = nullptr);
    ~HostPanel() override;

    void attach(ChannelMessenger* messenger);

    bool trayAvailable() const override;
    void installTray() override;
    void uninstallTray() override;
    panel::QxPanelModelPort* panelModel() override;
    void showMainWindow() override;

    bool panelOn() const { return m_bridge->panelOn(); }
    // The main window was closed: hidden to the tray (true) while the panel is on.
    bool hideMainWindow();
    void togglePanel();

    TrayController* tray() const { return m_tray.get(); }
    panel::PanelLockService& lock() const { return *m_lock; }
    bool hotKeyAvailable() const;

private:
    panel::QxPanelServices services();

    MainWindow& m_window;
    SsoLinkChannel& m_links;
    PanelFactories m_factories;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<panel::PanelSettingsStore> m_settings;
    std::unique_ptr<panel::PanelLockService> m_lock;
    std::unique_ptr<panel::RelockWatcher> m_relock;
    std::unique_ptr<panel::PanelRestClient> m_api;
    std::unique_ptr<panel_index::OfflineIndex> m_index;
    std::unique_ptr<panel::PanelIndexAdapter> m_indexAdapter;
    std::unique_ptr<panel::PanelSaveFolder> m_saveFolder;
    std::unique_ptr<panel::XdgLoginItem> m_loginItem;
    std::unique_ptr<X11HotKey> m_hotKey;
    std::unique_ptr<panel::PanelHostBridge> m_bridge;
    std::unique_ptr<TrayController> m_tray;
};

} // namespace kv::host
