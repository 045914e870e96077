#pragma once
// The host's main window: holds the application's root view and serves the channels
// that belong to the window.
#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "shell/main_window_size.h"
#include "tray_controller.h"
#include "util/method_channel.h"

namespace kv::host {

class HostPanel;
class SsoLinkChannel;

// The window's frame on a screen whose available area is `available`:
// min(1760, 0.92 x width) by min(1100, 0.92 x height), rounded to whole pixels and
// centred on that area.
QRect mainWindowGeometry(const QRect& available);

using kv::kMainWindowMinimumSize;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `launchLinks` go to the application as received links; `links` is the receiver of
    // links that arrive later (the process-wide one unless a test brings its own).
    // `panel`: the quick panel's model and root view (none: an empty panel); `trayAvailable`
    // none: whether the desktop has a system tray.
    explicit MainWindow(const QStringList& launchLinks, SsoLinkChannel& links, PanelFactories panel = {},
                        std::function<bool()> trayAvailable = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    ChannelMessenger* messenger() const { return m_messenger; }
    HostPanel& panel() const { return *m_panel; }

    // Shows the window, restores it when minimised, raises it and asks for the focus.
    void bringToFront();

    // {"fullScreen": bool, "titlebarHeight": number}. On this platform the window
    // manager draws the title bar outside the application's view, so there is nothing
    // to leave free: the height is 0.0 (the integer 0 in full screen).
    QVariantMap windowStateMap(std::optional<bool> fullScreen = std::nullopt) const;

protected:
    void changeEvent(QEvent* event) override;
    // With the panel on, closing hides the window to the tray; else it closes (and the program ends).
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void registerWindowChannel();

    ChannelMessenger* m_messenger = nullptr;
    std::unique_ptr<HostPanel> m_panel;
    std::optional<MethodChannel> m_windowChannel;
    bool m_wasFullScreen = false;
};

} // namespace kv::host
