/*
 * Watches the mouse and wheel events of a scroll area's viewport and calls the owner's callback
 * once a gesture at the top has gone far enough. The events are observed, not consumed, so the
 * list still scrolls and takes clicks. Both gestures end in ask, which does nothing while
 * setReloading has marked a reload as running.
 */
#include "features/compliance/ui/pull_to_reload.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "kit/controls/spinner.h"

namespace kv {

PullToReload::PullToReload(QAbstractScrollArea* area, std::function<void()> onReload, QWidget* parent)
    : QWidget(parent), m_area(area), m_onReload(std::move(onReload))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("pullToReloadStrip"));
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 6, 0, 6);
    strip->addWidget(new Spinner(20, m_strip), 0, Qt::AlignHCenter);
    m_strip->hide();
    column->addWidget(m_strip);
    area->setParent(this);
    column->addWidget(area, 1);
    // A scroll area receives its mouse and wheel input on the viewport, so a filter on the area
    // itself would miss it.
    area->viewport()->installEventFilter(this);
}

void PullToReload::setReloading(bool reloading)
{
    m_reloading = reloading;
    m_strip->setVisible(reloading);
}

bool PullToReload::atTop() const
{
    const QScrollBar* bar = m_area ? m_area->verticalScrollBar() : nullptr;
    // A list too short to scroll counts as at its top.
    return !bar || bar->value() <= bar->minimum();
}

void PullToReload::ask()
{
    // Cleared before the check below, so a gesture made during a reload isn't carried over and one
    // drag asks once.
    m_wheel = 0;
    m_dragFrom.reset();
    if (m_reloading || !m_onReload)
        return;
    const auto reload = m_onReload;
    reload();
}

bool PullToReload::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int up = wheel->angleDelta().y();
        if (up > 0 && atTop()) {
            m_wheel += up;
            // A common wheel notch is 120, so two upward notches reach 240.
            if (m_wheel >= kWheelDistance)
                ask();
        } else {
            m_wheel = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton && atTop())
            m_dragFrom = int(press->position().y());
        break;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Pressed at y 10, the drag asks at y 74.
        if (m_dragFrom && (move->buttons() & Qt::LeftButton)
            && int(move->position().y()) - *m_dragFrom >= kDragDistance)
            ask();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragFrom.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
