#pragma once
// Time as the application reads it and waits for it: the current time, a wait that suspends
// a coroutine, a repeating ticker and a one-shot debounce. Whatever measures or waits (a
// debounce, a poll, a retry, an approval's countdown) takes these as injected functions with
// the Qt-backed ones below as defaults, so that tests move time themselves instead of waiting.
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace kv {

// The current time (local or UTC as the user of it states).
using Now = std::function<QDateTime()>;
// Takes `now` when it is set, else the system's local time: what an injected clock defaults to.
QDateTime nowFrom(const Now& now);

// A wait that suspends the coroutine.
using SleepFor = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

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

using TickerFactory = std::function<std::unique_ptr<Ticker>()>;

// One pending one-shot call.
class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;
    // Replaces any pending call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

using DebounceFactory = std::function<std::unique_ptr<DebounceTimer>()>;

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

class QtDebounceTimer final : public DebounceTimer {
public:
    QtDebounceTimer();
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel() override;
    bool pending() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

// The real waits and timers.
TickerFactory qtTickers();
SleepFor qtSleep();
DebounceFactory qtDebounces();

} // namespace kv
