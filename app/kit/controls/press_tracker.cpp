/*
 * Turns one widget's mouse events into either a hold or a click. press() arms the ticker, while
 * move() and release() stop it. A tick that gets through first sets m_held, which makes the next
 * release() return false. The state spans one press, so the owner has to pass on press, move and
 * release in the order they arrive.
 */
#include "kit/controls/press_tracker.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace kv {

PressTracker::PressTracker(QWidget* owner, const TickerFactory& tickers) : m_owner(owner) { setTickers(tickers); }

void PressTracker::setTickers(const TickerFactory& tickers)
{
    m_hold = tickers();
    // The ticker is also the connection's context, so replacing m_hold drops the connection
    // together with the old ticker.
    QObject::connect(m_hold.get(), &Ticker::tick, m_hold.get(), [this] {
        // One hold per press: the ticker repeats.
        m_hold->stop();
        m_held = true;
        // The action may rebuild the view and delete the owner with this tracker.
        if (const std::function<void()> action = m_onHold)
            action();
    });
}

bool PressTracker::press(const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_pressed = true;
    m_held = false;
    m_pressPos = event->position().toPoint();
    if (m_onHold)
        m_hold->start(std::chrono::milliseconds(
            m_interval >= 0 ? m_interval : QGuiApplication::styleHints()->mousePressAndHoldInterval()));
    return true;
}

void PressTracker::move(const QMouseEvent* event)
{
    // Manhattan length adds both axes: with a drag distance of 10, moving 6 right and 5 down makes
    // 11 and ends the hold, yet the press can still click.
    if (m_hold->isActive()
        && (event->position().toPoint() - m_pressPos).manhattanLength()
               > QGuiApplication::styleHints()->startDragDistance())
        m_hold->stop();
}

bool PressTracker::release(const QMouseEvent* event)
{
    m_hold->stop();
    const bool click = m_pressed && !m_held && event->button() == Qt::LeftButton
                       && m_owner->rect().contains(event->position().toPoint());
    m_pressed = false;
    m_held = false;
    return click;
}

} // namespace kv
