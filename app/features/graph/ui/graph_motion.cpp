/*
 * Drives the settle, the tilt, the camera move and the flow from one ticker. Starting a motion
 * records the clock's time and wakes the ticker; each tick then derives the values from the time
 * elapsed, so late or dropped ticks do not stretch a motion. One frame signal follows for all that
 * moved, and the ticker stops once nothing runs.
 */
#include "features/graph/ui/graph_motion.h"

#include <QElapsedTimer>

#include <algorithm>

namespace kv::graph {

GraphClock GraphClock::system()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The lambda shares ownership of the timer, so it lives as long as any copy of the clock.
    return GraphClock{.tickers = qtTickers(), .now = [timer] { return timer->elapsed(); }};
}

GraphMotion::GraphMotion(GraphClock clock, QObject* parent) : QObject(parent), m_clock(std::move(clock))
{
    m_ticker = m_clock.tickers();
    connect(m_ticker.get(), &Ticker::tick, this, &GraphMotion::tick);
}

void GraphMotion::wake()
{
    if (!m_ticker->isActive())
        m_ticker->start(std::chrono::milliseconds(kFrameMs));
}

void GraphMotion::startSettle(bool reduced)
{
    if (reduced) {
        // Replacing the whole tween also ends a settle under way, since `running` defaults to
        // false.
        m_settle = Tween{.value = 1};
        Q_EMIT frame();
        return;
    }
    m_settle = Tween{.from = 0, .to = 1, .value = 0, .start = m_clock.now(), .ms = kSettleMs, .running = true};
    wake();
    Q_EMIT frame();
}

void GraphMotion::toggleTilt(bool reduced)
{
    const double target = tiltOn() ? 0 : 1;
    if (reduced) {
        m_tilt = Tween{.value = target};
        Q_EMIT frame();
        return;
    }
    // From where it stands, over the share of the time that is left to go.
    const double distance = std::abs(target - m_tilt.value);
    // From 0.75 down to 0 the time is 520 * 0.75 = 390 ms. The floor of 1 keeps step() from
    // dividing by zero.
    m_tilt = Tween{.from = m_tilt.value,
                   .to = target,
                   .value = m_tilt.value,
                   .start = m_clock.now(),
                   .ms = std::max(1, static_cast<int>(kTiltMs * distance)),
                   .running = true};
    wake();
}

void GraphMotion::moveCamera(const Camera& target, bool animate)
{
    if (!animate) {
        m_cameraMove.running = false;
        m_camera = target;
        Q_EMIT frame();
        return;
    }
    // Starting from the present camera lets a new move take over from one under way without a
    // jump.
    m_cameraMove = CameraMove{.from = m_camera, .to = target, .start = m_clock.now(), .running = true};
    wake();
}

void GraphMotion::setCamera(const Camera& camera)
{
    // Without this the next tick would overwrite the camera just set.
    m_cameraMove.running = false;
    m_camera = camera;
    Q_EMIT frame();
}

void GraphMotion::setFlowing(bool on)
{
    if (on == m_flowing)
        return;
    m_flowing = on;
    if (on) {
        // Backdating the start resumes the flow where it stopped: at 0.25 the start lies 1300 ms
        // in the past.
        m_flowStart = m_clock.now() - static_cast<qint64>(m_flowValue * kFlowMs);
        wake();
    }
}

// Returns true on the call that reaches the end as well, so the final value still gets its frame.
bool GraphMotion::step(Tween& tween, qint64 now)
{
    if (!tween.running)
        return false;
    const double t = std::clamp(static_cast<double>(now - tween.start) / tween.ms, 0.0, 1.0);
    tween.value = tween.from + (tween.to - tween.from) * t;
    if (t >= 1)
        tween.running = false;
    return true;
}

void GraphMotion::tick()
{
    const qint64 now = m_clock.now();
    bool moved = step(m_settle, now);
    if (m_tilt.running) {
        step(m_tilt, now);
        moved = true;
    }
    if (m_cameraMove.running) {
        const double t = std::clamp(static_cast<double>(now - m_cameraMove.start) / kCameraMs, 0.0, 1.0);
        m_camera = Camera::between(m_cameraMove.from, m_cameraMove.to, smoothCurve(t));
        if (t >= 1)
            m_cameraMove.running = false;
        moved = true;
    }
    if (m_flowing) {
        m_flowValue = static_cast<double>((now - m_flowStart) % kFlowMs) / kFlowMs;
        moved = true;
    }
    // The ticker stops before the signal goes out, so a slot that starts a new motion finds it
    // inactive and wakes it again.
    if (!m_settle.running && !m_tilt.running && !m_cameraMove.running && !m_flowing)
        m_ticker->stop();
    if (moved)
        Q_EMIT frame();
}

} // namespace kv::graph
