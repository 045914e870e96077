/*
 * Opens and closes a small panel window from a tray icon and relays the panel's requests to the
 * host. The model lives as long as the controller, while the window and its root view are built
 * anew at each opening and dropped at each closing. m_panel is the one record of whether the panel
 * is open, so open(), close() and the deferred focus check all consult it first. Requests from the
 * model or the empty panel close the panel before the host's callback runs.
 */
#include "tray_controller.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include "empty_panel.h"
#include "kit/navigation/ui_trace.h"
#include "panel/services/panel_links.h"
#include "panel_window.h"

namespace kv::host {

namespace {

constexpr int kIconSide = 22;

// The monochrome mark of the tray; the letters "QX" when the picture is missing.
QIcon trayIcon()
{
    const QString path = QStringLiteral(":/host/qx_tray.svg");
    if (QFile::exists(path))
        return QIcon(path);
    QPixmap letters(kIconSide, kIconSide);
    letters.fill(Qt::transparent);
    QPainter painter(&letters);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kIconSide / 2);
    painter.setFont(font);
    painter.drawText(letters.rect(), Qt::AlignCenter, QStringLiteral("QX"));
    return QIcon(letters);
}

} // namespace

TrayController::TrayController(const panel::QxPanelServices& services, PanelFactories factories,
                               std::function<bool()> keepOpen, QObject* parent)
    : QObject(parent), m_factories(std::move(factories)), m_keepOpen(std::move(keepOpen))
{
    if (m_factories.model)
        m_model = m_factories.model(services);
    // Also covers a factory that returns null, so m_model can be dereferenced everywhere below
    // without a check.
    if (!m_model)
        m_model = std::make_unique<EmptyPanelModel>();
    // The callbacks are handed away and may be called late; the guarded pointer turns them into
    // no-ops once the controller is gone.
    QPointer<TrayController> self(this);
    m_model->setHostActions(
        [self](const QUrl& link) {
            if (!self)
                return;
            self->close();
            if (self->m_onOpenLink)
                self->m_onOpenLink(link);
        },
        [self] {
            if (self)
                self->close();
        },
        [self] {
            if (!self)
                return;
            self->close();
            if (self->m_onQuit)
                self->m_onQuit();
        });
}

// The window goes first, while m_model still exists, because the root view was built on a
// reference to the model. Unlike close(), this neither tells the model nor emits openedChanged.
TrayController::~TrayController() { delete m_panel.data(); }

void TrayController::install()
{
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon(trayIcon(), this);
    m_icon->setObjectName(QStringLiteral("QxTrayIcon"));
    m_icon->setToolTip(QStringLiteral("Kestravon"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context
            || reason == QSystemTrayIcon::DoubleClick)
            toggle();
    });
    m_icon->show();
    qCDebug(kv::lcUi) << "tray shown";
}

void TrayController::uninstall()
{
    close();
    delete m_icon;
    m_icon = nullptr;
}

void TrayController::toggle()
{
    if (isOpen())
        close();
    else
        open();
}

void TrayController::open()
{
    if (isOpen())
        return;
    // The view gets no parent here; PanelWindow receives it below. A missing factory and one that
    // returns null both lead to the empty panel.
    QWidget* root = m_factories.root ? m_factories.root(*m_model, nullptr) : nullptr;
    if (!root) {
        QPointer<TrayController> self(this);
        root = makeEmptyPanel(nullptr, [self] {
            if (!self)
                return;
            self->close();
            if (self->m_onOpenLink)
                self->m_onOpenLink(panel::panel_link::home());
        });
    }
    auto* window = new PanelWindow(root);
    // Must be set before placePanel(), which moves the window through m_panel.
    m_panel = window;
    QPointer<TrayController> self(this);
    // Escape does not close the window directly: the model decides, and can come back through the
    // close action it was given.
    window->setOnEscape([self] {
        if (self)
            self->m_model->escape();
    });
    connect(window, &PanelWindow::deactivated, this, &TrayController::panelDeactivated);
    placePanel();
    m_model->panelOpened();
    window->show();
    window->raise();
    window->activateWindow();
    qCDebug(kv::lcUi) << "panel shown";
    Q_EMIT openedChanged(true);
}

void TrayController::placePanel()
{
    // Beside the icon when the tray tells where it is; else at the pointer (X11); on Wayland the
    // compositor places a window as it sees fit.
    const QRect icon = m_icon ? m_icon->geometry() : QRect();
    // An icon at (1000, 0) of 22 by 22 gives the anchor (1010, 10). Without a usable icon
    // rectangle the pointer becomes the anchor, and a 1 by 1 rectangle there stands in for the
    // icon below.
    QPoint anchor = icon.isValid() && !icon.isEmpty() ? icon.center() : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    // No screen contains the anchor when it falls outside all of them.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return;
    const QRect place = icon.isValid() && !icon.isEmpty() ? icon : QRect(anchor, QSize(1, 1));
    m_panel->move(panelOrigin(screen->availableGeometry(), place));
}

void TrayController::panelDeactivated()
{
    // A click elsewhere closes the panel, unless the lock is asking the owner, the panel's save
    // dialog is open, or the click went to one of this program's own windows. The window that
    // takes the activation is known only once the event that took it away is done.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the panel may have been closed between the event and this turn of
        // the event loop. Without a keepOpen callback nothing holds the panel open.
        if (!isOpen() || (m_keepOpen && m_keepOpen()))
            return;
        // Qt reports a focus window only for this program's own windows, so null means the focus
        // went to another program or nowhere.
        if (QGuiApplication::focusWindow())
            return;
        close();
    });
}

void TrayController::close()
{
    if (!m_panel)
        return;
    PanelWindow* window = m_panel;
    // Cleared before hiding, so that a deactivation or a nested close() set off by hide() already
    // finds the panel closed.
    m_panel = nullptr;
    window->hide();
    // close() can run from inside the panel's own event handling, such as Escape or a link click,
    // so deletion waits for the event loop.
    window->deleteLater();
    m_model->panelClosed();
    qCDebug(kv::lcUi) << "panel closed";
    Q_EMIT openedChanged(false);
}

} // namespace kv::host
