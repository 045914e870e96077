#pragma once
// Timers of the sign-in road (the device session's poll, the approval screens' clocks),
// behind a seam so that tests drive time themselves instead of waiting.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace kv {

// A repeating timer.
class Ticker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
Q_SIGNALS:
    void tick();
};

class QtTicker : public Ticker {
    Q_OBJECT
public:
    explicit QtTicker(QObject* parent = nullptr);
    void start(std::chrono::milliseconds interval) override;
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

using TickerFactory = std::function<std::unique_ptr<Ticker>()>;
// A wait that suspends the coroutine.
using SleepFor = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

TickerFactory qtTickers();
SleepFor qtSleep();

} // namespace kv
