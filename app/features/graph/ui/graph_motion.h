#pragma once
// The graph's animations on one frame ticker: the settle glide, the repeating flow of the dots,
// the tilt and the camera's moves. The ticker runs only while something moves, and the flow only
// while the canvas is shown; time comes from the injected clock, so tests move it themselves.
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include "features/graph/logic/graph_camera.h"
#include "util/clock.h"

namespace kv::graph {

struct GraphClock {
    TickerFactory tickers;
    // Milliseconds on a steady count.
    std::function<qint64()> now;
    static GraphClock system();
};

class GraphMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 1250;
    static constexpr int kFlowMs = 5200;
    static constexpr int kTiltMs = 520;
    static constexpr int kCameraMs = 520;
    static constexpr int kFrameMs = 16;

    explicit GraphMotion(GraphClock clock, QObject* parent = nullptr);

    double settle() const { return m_settle.value; }
    double tilt() const { return m_tilt.value; }
    double flow() const { return m_flowValue; }
    const Camera& camera() const { return m_camera; }
    bool tiltOn() const { return m_tilt.value > 0.5; }
    bool cameraMoving() const { return m_cameraMove.running; }

    // Runs the settle from 0, or sets it to 1 at once under reduced motion.
    void startSettle(bool reduced);
    void toggleTilt(bool reduced);
    // Moves the camera to `target`, animated unless `animate` is false.
    void moveCamera(const Camera& target, bool animate);
    // Sets the camera at once and stops a move under way (a user's gesture).
    void setCamera(const Camera& camera);
    void stopCamera() { m_cameraMove.running = false; }
    // The flow repeats while on (the canvas shown and motion allowed).
    void setFlowing(bool on);

Q_SIGNALS:
    // Something moved: paint a frame.
    void frame();

private:
    struct Tween {
        double from = 0;
        double to = 1;
        double value = 0;
        qint64 start = 0;
        int ms = 0;
        bool running = false;
    };
    struct CameraMove {
        Camera from;
        Camera to;
        qint64 start = 0;
        bool running = false;
    };
    void tick();
    void wake();
    static bool step(Tween& tween, qint64 now);

    GraphClock m_clock;
    std::unique_ptr<Ticker> m_ticker;
    Tween m_settle{.value = 1};
    Tween m_tilt{.value = 1};
    CameraMove m_cameraMove;
    Camera m_camera;
    bool m_flowing = false;
    qint64 m_flowStart = 0;
    double m_flowValue = 0;
};

} // namespace kv::graph
