/*
 * Turns the finished items and the running count of a batch into animation values read from a
 * clock. Each phase is stored as a start time, a start value and a state, and the const readers
 * work out the present value on each call, so nothing accumulates from frame to frame. sync()
 * decides what starts next, tick() ends phases whose time has run out and goes back to sync()
 * after a feed, and updateTicker() keeps the ticker on only while something moves.
 */
#include "features/imports/logic/import_machine_state.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv {

AnimationClock realAnimationClock()
{
    return AnimationClock{qtTickers(), [] {
                              return std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch());
                          }};
}

ImportMachineState::ImportMachineState(AnimationClock clock, std::function<bool()> reduced, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_reduced(std::move(reduced))
{
    m_ticker = m_clock.frames();
    connect(m_ticker.get(), &Ticker::tick, this, &ImportMachineState::tick);
}

ImportMachineState::~ImportMachineState() { m_ticker->stop(); }

const QEasingCurve& ImportMachineState::standardCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

const QEasingCurve& ImportMachineState::easeOutBack()
{
    static const QEasingCurve curve(QEasingCurve::OutBack);
    return curve;
}

// Only the input of the curve is clamped: with easeOutBack() the result rises above 1 before it
// comes back to 1. `begin` and `end` must differ, as their distance is the divisor.
double ImportMachineState::interval(double t, double begin, double end, const QEasingCurve& curve)
{
    return curve.valueForProgress(std::clamp((t - begin) / (end - begin), 0.0, 1.0));
}

void ImportMachineState::update(std::vector<ImportBatchItemPtr> finished, int running)
{
    m_finished = std::move(finished);
    if (std::min(running, kMaxWaitingCards) != waitingCards()) {
        // From wherever the cards are now, so that a change mid-slide does not jump.
        m_cardsFrom = waitingShown();
        m_cardsStart = now();
        m_cardsSliding = true;
    }
    // Stored only after the slide's start was taken, because waitingShown() still needs the old
    // count. Going from 4 to 5 running starts no slide, as both show 3 cards.
    m_running = running;
    sync();
}

double ImportMachineState::waitingShown() const
{
    const double to = waitingCards();
    if (!m_cardsSliding)
        return to;
    const double elapsed = double((now() - m_cardsStart).count());
    const double progress = standardCurve().valueForProgress(std::clamp(elapsed / kCardSlideMs, 0.0, 1.0));
    return m_cardsFrom + (to - m_cardsFrom) * progress;
}

std::vector<ImportMachineState::Card> ImportMachineState::waitingCardPlaces() const
{
    // Card i rests at left 4 + 6i, bottom 10 + 2i; the places lie on one line, so a card part
    // of the way out stands part of the way from the place of the card behind it to its own.
    const double shown = waitingShown();
    std::vector<Card> out;
    // With 1.5 cards shown, card 0 is fully out at left 4 with opacity 0.55, and card 1 is half
    // out at left 7, bottom 11, with opacity 0.35.
    for (int i = 0; i < kMaxWaitingCards && i < shown; ++i) {
        const double emerged = std::clamp(shown - i, 0.0, 1.0);
        const double place = i - 1 + emerged;
        out.push_back(Card{4 + 6 * place, 10 + 2 * place, (0.55 + 0.15 * i) * emerged});
    }
    return out;
}

void ImportMachineState::restart()
{
    m_fedCount = 0;
    sync();
}

void ImportMachineState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Hiding stops the ticker but keeps the start times, so a feed whose time ran out meanwhile
    // ends on the first tick after the scene is shown again.
    m_shown = shown;
    if (shown)
        sync();
    else
        updateTicker();
}

double ImportMachineState::feedValue() const
{
    if (!m_feedRunning)
        return 0;
    const double elapsed = double((now() - m_feedStart).count());
    return std::clamp(elapsed / m_feedMs, 0.0, 1.0);
}

double ImportMachineState::humValue() const
{
    const double elapsed = double((now() - m_humStart).count());
    switch (m_hum) {
    case Hum::rest:
        return m_humFrom;
    case Hum::repeating: {
        // Back and forth between 0 and 1, one way per kHumMs, from where it was.
        const double position = std::fmod(m_humFrom + elapsed / kHumMs, 2.0);
        // The second half of the cycle is folded back: from 0.5, after 1200 ms, the position is
        // 1.5 and the hum reads 0.5 again.
        return position <= 1.0 ? position : 2.0 - position;
    }
    case Hum::settling:
        return m_humFrom * (1.0 - standardCurve().valueForProgress(std::clamp(elapsed / kHumSettleMs, 0.0, 1.0)));
    }
    return 0;
}

void ImportMachineState::sync()
{
    if (!m_shown)
        return;
    const int finishedCount = int(m_finished.size());
    // The batch was cleared (or an item retried): what is gone needs no feeding.
    if (finishedCount < m_fedCount)
        m_fedCount = finishedCount;

    if (m_reduced()) {
        m_cardsSliding = false;
        m_feedRunning = false;
        m_hum = Hum::rest;
        m_humFrom = 0;
        // Everything counts as fed, so no backlog plays if reduced motion is switched off later.
        m_fedCount = finishedCount;
        m_current.reset();
        updateTicker();
        Q_EMIT frameChanged();
        return;
    }

    if (m_running > 0) {
        if (m_hum != Hum::repeating) {
            m_humFrom = humValue();
            m_humStart = now();
            m_hum = Hum::repeating;
        }
    } else if (m_hum == Hum::repeating && !m_feedRunning && m_fedCount >= finishedCount) {
        // The hum settles only once nothing runs and the queue is fed. Its value must be read
        // before the start time and state change, since humValue() depends on both.
        m_humFrom = humValue();
        m_humStart = now();
        m_hum = Hum::settling;
    }

    // With 7 finished and none fed, m_fedCount jumps to 2, so the third item is next, at the fast
    // pace. The pace is chosen anew for each feed, so the last two run at the normal one.
    if (!m_feedRunning && m_fedCount < finishedCount) {
        const int waiting = finishedCount - m_fedCount;
        if (waiting > kMaxWaiting)
            m_fedCount = finishedCount - kMaxWaiting;
        m_feedMs = waiting > 2 ? kFastFeedMs : kFeedMs;
        m_current = m_finished[std::size_t(m_fedCount)];
        m_feedRunning = true;
        m_feedStart = now();
    }
    updateTicker();
    Q_EMIT frameChanged();
}

void ImportMachineState::tick()
{
    if (m_cardsSliding && now() - m_cardsStart >= std::chrono::milliseconds(kCardSlideMs))
        m_cardsSliding = false;
    if (m_hum == Hum::settling && now() - m_humStart >= std::chrono::milliseconds(kHumSettleMs)) {
        m_hum = Hum::rest;
        m_humFrom = 0;
    }
    if (m_feedRunning && now() - m_feedStart >= std::chrono::milliseconds(m_feedMs)) {
        m_feedRunning = false;
        ++m_fedCount;
        m_current.reset();
        sync(); // feeds the next one, or lets the hum settle
        return;
    }
    updateTicker();
    Q_EMIT frameChanged();
}

void ImportMachineState::updateTicker()
{
    const bool moving = m_shown && (m_feedRunning || m_hum != Hum::rest || m_cardsSliding);
    if (moving && !m_ticker->isActive())
        m_ticker->start(kFrame);
    else if (!moving && m_ticker->isActive())
        m_ticker->stop();
}

ImportMachineState::Frame ImportMachineState::frame() const
{
    Frame f;
    f.t = m_current ? feedValue() : 0.0;
    f.travel = interval(f.t, 0.0, 0.55, standardCurve());
    // The sine makes a single swell from 0 to 1 and back: at t 0.6, halfway between 0.42 and 0.78,
    // it peaks at 1.
    f.chew = m_current ? std::sin(std::numbers::pi * interval(f.t, 0.42, 0.78)) : 0.0;
    f.stampIn = interval(f.t, 0.55, 0.84, easeOutBack());
    f.stampOut = interval(f.t, 0.9, 1.0);
    f.hum = humValue();
    return f;
}

} // namespace kv
