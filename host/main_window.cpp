#include "main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "app_entry.h"
#include "files_channel.h"
#include "guarded_application.h"
#include "host_instance.h"
#include "host_panel.h"
#include "kit/dialogs/file_dialogs.h"
#include "sso_link_channel.h"
#include "util/async.h"
#include "util/preferences.h"

namespace kv::host {

namespace {
constexpr QLatin1String kState{"state"};
constexpr QLatin1String kFullScreen{"fullScreen"};
constexpr QLatin1String kTitlebarHeight{"titlebarHeight"};
// Shows wherever the application has not painted yet.
const QColor kWindowBackground(11, 18, 32);
} // namespace

QRect mainWindowGeometry(const QRect& available)
{
    const double width = std::min(1760.0, 0.92 * available.width());
    const double height = std::min(1100.0, 0.92 * available.height());
    const double left = available.x() + (available.width() - width) / 2.0;
    const double top = available.y() + (available.height() - height) / 2.0;
    return QRect(qRound(left), qRound(top), qRound(width), qRound(height));
}

MainWindow::MainWindow(const QStringList& launchLinks, SsoLinkChannel& links, PanelFactories panel,
                       std::function<bool()> trayAvailable, QWidget* parent)
    : QMainWindow(parent)
{
    // The set-up runs in one go on the main thread, so every channel handler below is in
    // place before the application's first call is delivered from the event loop.

    // The channels of this window, then the application inside it.
    m_messenger = new ChannelMessenger(this);
    const bool phone = phoneLayoutAsked(QCoreApplication::arguments());
    QWidget* root = startApplication(m_messenger, launchLinks, this, phone);

    // Frame: sized to the primary screen when there is one, else the default stays; the phone
    // layout is tried in a window of a phone's size.
    setCentralWidget(root);
    if (phone) {
        setMinimumSize(kPhoneWindowMinimumSize);
        resize(kPhoneWindowSize);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(mainWindowGeometry(screen->availableGeometry()));
    }

    // Look: the background colour is painted by paintEvent(), so it does not spread to
    // the application's widgets the way a palette would.
    if (!phone)
        setMinimumSize(kMainWindowMinimumSize);
    setWindowTitle(QStringLiteral("Kestravon"));

    // The files channel: save and open dialogs over this window, the remembered folder.
    auto* files = new FilesChannelHost(Preferences::shared(),
                                       std::make_unique<QtFileDialogs>([this]() -> QWidget* { return this; }),
                                       HostDesktop::system(), this);
    files->attach(m_messenger);

    links.attach(m_messenger);
    connect(&links, &SsoLinkChannel::linkAccepted, this, &MainWindow::bringToFront);

    // The quick panel: its channel, and the tray when the panel is on.
    m_panel = std::make_unique<HostPanel>(*this, links, std::move(panel), std::move(trayAvailable));
    m_panel->attach(m_messenger);

    registerWindowChannel();
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Beside the tray a close only hides the window; an explicit quit still ends the program.
    const bool quitting = qApp->property(kQuittingProperty).toBool();
    if (!quitting && m_panel && m_panel->hideMainWindow()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

QVariantMap MainWindow::windowStateMap(std::optional<bool> fullScreen) const
{
    const bool full = fullScreen.value_or(isFullScreen());
    QVariantMap state;
    state.insert(kFullScreen, full);
    state.insert(kTitlebarHeight, full ? QVariant::fromValue<qint64>(0) : QVariant(0.0));
    return state;
}

void MainWindow::registerWindowChannel()
{
    m_windowChannel.emplace(m_messenger, ChannelSide::Host, QString(channel_name::window));
    m_windowChannel->setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
                                              if (call.method == kState)
                                                  return ChannelResult::success(windowStateMap());
                                              return ChannelResult::notImplemented();
                                          }),
                                          this);
    m_wasFullScreen = isFullScreen();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_windowChannel)
        return;
    const bool full = isFullScreen();
    if (full == m_wasFullScreen)
        return;
    m_wasFullScreen = full;
    launch(m_windowChannel->invokeMethod(QString(kState), windowStateMap(full)), QStringLiteral("window state"));
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), kWindowBackground);
    QMainWindow::paintEvent(event);
}

} // namespace kv::host
