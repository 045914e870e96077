#pragma once
// Press, long press and click of the left button on a widget that feeds its own mouse events in:
// holding the button down for the platform's hold interval without moving past the drag distance
// runs the hold action, and the release that ends a hold clicks nothing. A click is a release
// inside the widget of a press that started on it. The widget owns its tracker as a member.
// The hold is timed on a ticker of the given factory (Qt's timers by default), so a test moves
// time itself.
#include <QPoint>

#include <functional>
#include <memory>

#include "util/clock.h"

class QMouseEvent;
class QWidget;

namespace kv {

class PressTracker {
public:
    explicit PressTracker(QWidget* owner, const TickerFactory& tickers = qtTickers());
    PressTracker(const PressTracker&) = delete;
    PressTracker& operator=(const PressTracker&) = delete;

    // Without an action no hold is timed and every press may end in a click.
    void setHoldAction(std::function<void()> action) { m_onHold = std::move(action); }
    // Times the hold on a ticker of `tickers` from now on; a hold being timed is dropped.
    void setTickers(const TickerFactory& tickers);
    // A fixed hold interval; by default the platform's, read at each press as it may change
    // while the program runs.
    void setHoldInterval(int ms) { m_interval = ms; }

    // Starts tracking a left-button press; false (and nothing tracked) for other buttons.
    bool press(const QMouseEvent* event);
    void move(const QMouseEvent* event);
    // Ends the press; true when it makes a click.
    bool release(const QMouseEvent* event);
    // The pointer left: a hold can no longer start, a click still can.
    void cancelHold() { m_hold->stop(); }

private:
    QWidget* m_owner;
    std::function<void()> m_onHold;
    std::unique_ptr<Ticker> m_hold;
    QPoint m_pressPos;
    int m_interval = -1;
    bool m_pressed = false;
    bool m_held = false;
};

} // namespace kv
