#pragma once
// Time for the tests: it moves only when the test says so.
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "support/wait.h"
#include "util/clock.h"

namespace kvtest {

// Every ticker made by factory() fires when advance() passes its due time.
class FakeClock {
public:
    class FakeTicker : public kv::Ticker {
    public:
        explicit FakeTicker(FakeClock* clock) : m_clock(clock) {}
        void start(std::chrono::milliseconds interval) override
        {
            m_interval = interval;
            m_due = (m_clock ? m_clock->now : std::chrono::milliseconds{0}) + interval;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

        FakeClock* m_clock;
        std::chrono::milliseconds m_interval{0};
        std::chrono::milliseconds m_due{0};
        bool m_active = false;
    };

    // A widget that holds a ticker often outlives a clock declared in the test's body: its
    // tickers then forget the clock, and their end no longer writes into a list already gone.
    ~FakeClock()
    {
        for (auto* t : tickers) {
            t->m_clock = nullptr;
            QObject::disconnect(t, &QObject::destroyed, nullptr, nullptr);
        }
    }

    kv::TickerFactory factory()
    {
        return [this] {
            auto t = std::make_unique<FakeTicker>(this);
            tickers.push_back(t.get());
            QObject::connect(t.get(), &QObject::destroyed, [this, raw = t.get()] { std::erase(tickers, raw); });
            return t;
        };
    }

    // Moves time forward, firing each due ticker (and letting its work run) in order.
    void advance(std::chrono::milliseconds by)
    {
        const auto end = now + by;
        while (true) {
            FakeTicker* next = nullptr;
            for (auto* t : tickers)
                if (t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due))
                    next = t;
            if (!next)
                break;
            now = next->m_due;
            next->m_due += next->m_interval;
            Q_EMIT next->tick();
            kvtest::drainEvents();
        }
        now = end;
    }

    std::chrono::milliseconds now{0};
    std::vector<FakeTicker*> tickers;
};

// A debounce that fires only when the test says so, and remembers each delay it was given.
class ManualDebounce : public kv::DebounceTimer {
public:
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        delays.push_back(delay);
        m_fire = std::move(fire);
    }
    void cancel() override { m_fire = nullptr; }
    bool pending() const override { return static_cast<bool>(m_fire); }
    // Runs the pending call, if any, as the timer would.
    void fire()
    {
        auto f = std::exchange(m_fire, nullptr);
        if (f)
            f();
    }

    std::vector<std::chrono::milliseconds> delays;

private:
    std::function<void()> m_fire;
};

} // namespace kvtest
