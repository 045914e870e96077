#include "shell/app_shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/dock/dock_taskbar.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "offline/offline_hub.h"
#include "shell/app_lock_gate.h"
#include "shell/command_palette.h"
#include "shell/demo_banner.h"
#include "shell/hint_toast.h"
#include "shell/quiet_moments.h"
#include "shell/session_parts.h"
#include "shell/shortcut_dispatcher.h"
#include "util/app_preferences.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The strip along the bottom that holds the task bar and the corner: drawn as the task bar is,
// so a corner beside no chips still reads as one bar.
class BottomStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { paintDockBarGround(this); }
};

} // namespace

ShellLayout ShellLayout::at(int width, std::optional<double> storedWidth)
{
    ShellLayout layout;
    layout.wide = width >= kWideFrom;
    layout.largest = std::clamp(int(0.6 * width), kPanelMin, kPanelMax);
    const double wanted = storedWidth.value_or(kPanelDefault);
    layout.panelWidth = std::clamp(int(wanted), kPanelMin, layout.largest);
    return layout;
}

AppShell::AppShell(ApiClient& api, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"appShell"_s);

    m_navigator = new Navigator(this);
    m_navigator->setObjectName(u"rootNavigator"_s);
    returnMemoryAtQuietMoments(m_navigator);
    m_helpSlot = new QWidget(this);
    m_helpSlot->setObjectName(u"helpPanelSlot"_s);
    m_helpSlot->hide();

    m_helpSlot->installEventFilter(this);

    auto* mainRow = new QHBoxLayout;
    m_mainRow = mainRow;
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);
    mainRow->addWidget(m_navigator, 1);
    mainRow->addWidget(m_helpSlot, 0);

    m_bottom = new BottomStrip(this);
    m_bottom->setObjectName(u"shellBottom"_s);
    auto* bottomRow = new QHBoxLayout(m_bottom);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->setSpacing(0);
    m_taskbar = new DockTaskbar(m_bottom);
    bottomRow->addWidget(m_taskbar, 1);
    m_corner = new QWidget(m_bottom);
    m_corner->setObjectName(u"shellCorner"_s);
    m_corner->hide();
    bottomRow->addWidget(m_corner, 0);

    QPointer<Navigator> navigator(m_navigator);
    m_banner = new DemoBanner(
        api, [navigator] { return navigator.data(); }, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(mainRow, 1);
    column->addWidget(m_bottom, 0);
    column->addWidget(m_banner, 0);

    // From anywhere: the command palette over this shell's navigator, and the next minimised
    // editor back out of the dock.
    ApiClient* client = &api;
    new ShortcutScope(this,
                      {{u"palette"_s,
                        [navigator, client, this] {
                            if (navigator)
                                launch(showCommandPalette(navigator, client, nullptr, m_dock.data()),
                                       u"command palette"_s);
                        }},
                       {u"restore"_s,
                        [navigator, this] {
                            QObject* context = navigator ? static_cast<QObject*>(navigator.data()) : this;
                            if (m_dock)
                                launch(m_dock->restoreNext(context), u"restore a minimised editor"_s);
                        }}},
                      true);

    m_toast = new HintToast(this);
    // Created last: the gate lies above every other layer.
    m_gate = new AppLockGate(m_navigator, this);
    placeOverlays();
}

SheetDock* AppShell::dock() const { return m_dock.data(); }

SheetDock* AppShell::dockOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (const auto* shell = qobject_cast<const AppShell*>(at))
            return shell->dock();
    return nullptr;
}

Session* AppShell::sessionOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (const auto* shell = qobject_cast<const AppShell*>(at))
            return shell->m_session;
    return nullptr;
}

void AppShell::setSession(Session* session)
{
    m_session = session;
    setDock(session ? &sessionDock(*session) : nullptr);
    m_banner->setSession(session);
}

void AppShell::setOfflineHub(OfflineHub* hub) { m_offline = hub; }

OfflineHub* AppShell::offlineHubOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (const auto* shell = qobject_cast<const AppShell*>(at))
            return shell->m_offline.data();
    return nullptr;
}

void AppShell::setSessionLayers(const QList<QWidget*>& layers)
{
    for (const QPointer<QWidget>& old : m_sessionLayers)
        delete old.data();
    m_sessionLayers.clear();
    setCornerRoom(0);
    for (QWidget* layer : layers) {
        layer->setParent(this);
        layer->raise();
        m_sessionLayers.append(layer);
    }
    // Above every layer, shown or not, so that it covers them the moment it closes.
    m_gate->raise();
}

void AppShell::setCornerRoom(int width)
{
    const bool wanted = width > 0;
    if (wanted == !m_corner->isHidden() && (!wanted || m_corner->width() == width))
        return;
    if (wanted)
        m_corner->setFixedSize(width, DockTaskbar::kHeight);
    m_corner->setVisible(wanted);
    // Laid out now, so the layer asking places its card where the corner is.
    layout()->activate();
    m_bottom->layout()->activate();
}

void AppShell::setDock(SheetDock* dock)
{
    m_dock = dock;
    m_taskbar->setDock(dock);
    connectDockToNavigator(m_navigator, dock);
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    // The panel may open while the window keeps its size: it takes its place as it shows.
    if (watched == m_helpSlot && event->type() == QEvent::Show)
        placeHelpSlot();
    return QWidget::eventFilter(watched, event);
}

void AppShell::placeHelpSlot()
{
    const ShellLayout layout = ShellLayout::at(width(), AppPreferences::instance().helpPanelWidth());
    if (layout.wide != m_helpBeside) {
        m_helpBeside = layout.wide;
        if (m_helpBeside) {
            m_mainRow->addWidget(m_helpSlot, 0);
        } else {
            // Too narrow to share the row: the panel covers the whole shell, under the toast,
            // the session's layers and the gate.
            m_mainRow->removeWidget(m_helpSlot);
            m_helpSlot->setMinimumWidth(0);
            m_helpSlot->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    if (m_helpBeside) {
        m_helpSlot->setFixedWidth(layout.panelWidth);
        return;
    }
    m_helpSlot->setGeometry(rect());
    if (!m_helpSlot->isVisible())
        return;
    m_helpSlot->raise();
    m_toast->raise();
    for (const QPointer<QWidget>& layer : m_sessionLayers)
        if (layer)
            layer->raise();
    m_gate->raise();
}

void AppShell::placeOverlays()
{
    placeHelpSlot();
    if (m_toast->isVisible())
        m_toast->reposition();
    // The gate stays above the session's layers.
    if (m_gate->isVisible())
        m_gate->raise();
}

} // namespace kv
