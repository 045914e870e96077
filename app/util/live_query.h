#pragma once
// The runner behind every list that reloads from the service while the user types or
// filters. It keeps the last accepted value, the failure of the last accepted run and
// whether a run is in flight, notifies on every change, debounces typing, and makes sure
// that only the answer of the most recent run is ever accepted: every run, every direct
// set and dispose() take a new generation, and an answer is accepted only while the
// generation is still the one its run started with. An older, slower answer can therefore
// never overwrite a newer one, and a run that ends after dispose() touches nothing.
//
// The owner (typically a view) creates it with a fetch that reads its current filters and
// disposes it when it goes away.
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "util/async.h"
#include "util/clock.h"

namespace kv {

// The part that needs no type: the signal, the generation and the debounce.
class LiveQueryBase : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{250};

    // An empty `sleep` waits on a real timer.
    explicit LiveQueryBase(SleepFor sleep = {}, QObject* parent = nullptr);

    std::int64_t generation() const { return m_generation; }
    bool loading() const { return m_loading; }
    bool isDisposed() const { return m_disposed; }

    // Cancels a pending debounced run; with `debounce`, runs once 250 ms after the last
    // such call, otherwise at once. Does nothing once disposed.
    void run(bool debounce = false);
    // run() as a value to hand to controls; safe to call after the query is gone.
    std::function<void(bool debounce)> runner();

    // Cancels a pending run and drops the answer of any run in flight; no listener is
    // called again.
    void dispose();

Q_SIGNALS:
    void changed();

protected:
    virtual QCoro::Task<void> execute() = 0;

    void cancelPending() { ++m_debounceTicket; }
    std::int64_t beginRun();
    void notify();

    std::int64_t m_generation = 0;
    bool m_loading = false;
    bool m_disposed = false;

private:
    QCoro::Task<void> runAfterDebounce(std::uint64_t ticket);

    SleepFor m_sleep;
    std::uint64_t m_debounceTicket = 0;
};

template <typename T>
class LiveQuery : public LiveQueryBase {
public:
    using Fetch = std::function<QCoro::Task<T>()>;

    explicit LiveQuery(Fetch fetch, SleepFor sleep = {}, QObject* parent = nullptr)
        : LiveQueryBase(std::move(sleep), parent), m_fetch(std::move(fetch))
    {}

    const std::optional<T>& value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }
    // The failure's own wording (what()), empty when there is none.
    QString errorText() const
    {
        if (!m_error)
            return {};
        try {
            std::rethrow_exception(m_error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return QStringLiteral("unknown failure");
    }

    // Shows `newValue` at once (after a local change) without asking the service; the
    // answer of any run in flight is dropped.
    void set(T newValue)
    {
        if (m_disposed)
            return;
        cancelPending();
        ++m_generation;
        m_value = std::move(newValue);
        m_error = nullptr;
        m_loading = false;
        notify();
    }
    std::function<void(T)> setter()
    {
        return [self = QPointer<LiveQuery<T>>(this)](T v) {
            if (self)
                self->set(std::move(v));
        };
    }

protected:
    QCoro::Task<void> execute() override
    {
        QPointer<LiveQueryBase> self(this);
        // A copy: the fetch and its captures must outlive the call even if we do not.
        const Fetch fetch = m_fetch;
        const std::int64_t ticket = beginRun();
        if (!self)
            co_return; // a listener let go of the query while being told
        std::optional<T> answer;
        std::exception_ptr failure;
        try {
            T got = co_await fetch();
            answer.emplace(std::move(got));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || m_generation != ticket)
            co_return; // superseded (or disposed): nothing changes, nobody is told
        if (answer) {
            m_value = std::move(answer);
            m_error = nullptr;
        } else {
            m_error = failure; // the rows already shown stay
        }
        m_loading = false;
        notify();
    }

private:
    Fetch m_fetch;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace kv
