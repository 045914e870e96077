/*
 * Works out where the quick panel goes, paints it, and reports lost activation and Escape.
 * panelOrigin only calculates; PanelWindow does not call it, so moving the window is left to the
 * caller. The window does not close itself on either event: the signal and the callback leave that
 * to its owner.
 */
#include "panel_window.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "theme/theme_catalogue.h"

namespace kv::host {

namespace {
constexpr int kEdgeGap = 8;
constexpr int kIconGap = 6;
} // namespace

QPoint panelOrigin(const QRect& available, const QRect& icon)
{
    const int width = kPanelSize.width();
    const int height = kPanelSize.height();
    const int centre = icon.x() + icon.width() / 2;
    // On an area from 0 to 1920 with the icon centred at 1812, centring gives 1582 and the right
    // limit 1452, so x is 1452.
    const int x = std::min(available.x() + available.width() - width - kEdgeGap,
                           std::max(available.x() + kEdgeGap, centre - width / 2));
    const bool upper = icon.center().y() < available.center().y();
    int y = upper ? icon.y() + icon.height() + kIconGap : icon.y() - height - kIconGap;
    // The inner max covers an area lower than 640 px: std::clamp needs an upper bound not below
    // the lower one, and the panel then starts at the area's top.
    y = std::clamp(y, available.y(), std::max(available.y(), available.y() + available.height() - height));
    return {x, y};
}

PanelWindow::PanelWindow(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_content(content)
{
    setObjectName(QStringLiteral("QxPanelWindow"));
    // Closing only hides the window, so it can be shown again with its content.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(kPanelSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
}

bool PanelWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        Q_EMIT deactivated();
    return QWidget::event(event);
}

void PanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_onEscape) {
        m_onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWindow::paintEvent(QPaintEvent*)
{
    // Always the dark look, whatever the application's theme: the panel floats over any desktop.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(ThemeSpec::byId(QStringLiteral("minuit")).background));
}

} // namespace kv::host
