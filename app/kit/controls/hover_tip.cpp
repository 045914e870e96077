/*
 * Watches the owner's events and turns pointer positions into a delayed tooltip. restAt asks the
 * callback what lies at a point, keeps the answer in m_pending and starts the single-shot timer
 * with that tip's own delay; show runs when the timer fires. clear drops the wait and the tip
 * together.
 */
#include "kit/controls/hover_tip.h"

#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace kv {

HoverTip::HoverTip(QWidget* owner, std::function<std::optional<Tip>(QPoint)> at)
    : HoverTip(owner, std::move(at), Follow::pointer)
{
}

HoverTip::HoverTip(QWidget* owner, std::function<std::optional<Tip>(QPoint)> at, Follow follow)
    : QObject(owner), m_owner(owner), m_at(std::move(at))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HoverTip::show);
    // Without tracking, Qt sends moves only while a button is held; an enterOnly owner is asked
    // just once per entry.
    if (follow == Follow::pointer)
        owner->setMouseTracking(true);
    owner->installEventFilter(this);
}

void HoverTip::restAt(QPoint pos)
{
    std::optional<Tip> tip = m_at ? m_at(pos) : std::nullopt;
    if (tip && tip->text.isEmpty())
        tip.reset();
    // Equal means the same text and delay, so neighbours with equal tips count as one thing.
    if (tip == m_pending)
        return; // still on the same thing: its wait goes on, or its tip stays
    QToolTip::hideText();
    m_pending = std::move(tip);
    if (m_pending)
        m_timer.start(m_pending->after);
    else
        m_timer.stop();
}

void HoverTip::clear()
{
    m_timer.stop();
    m_pending.reset();
    QToolTip::hideText();
}

void HoverTip::show()
{
    // The tip opens where the pointer is now, not where the wait began.
    if (m_owner && m_pending && m_owner->underMouse())
        QToolTip::showText(QCursor::pos(), m_pending->text, m_owner);
}

bool HoverTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        restAt(static_cast<QEnterEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
        restAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        clear();
        break;
    case QEvent::ToolTip:
        return true; // the resting time decides
    default:
        break;
    }
    return false;
}

} // namespace kv
