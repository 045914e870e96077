#pragma once
// Runs a coroutine to its end on the test's event loop and hands back its value or failure.
#include <exception>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "support/wait.h"

namespace kvtest {

template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;

    // The failure rethrown as E, or none.
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template <typename T>
Outcome<T> run(QCoro::Task<T> task, int timeoutMs = kWaitCapMs, const char* file = __builtin_FILE(),
               unsigned line = __builtin_LINE())
{
    Outcome<T> out;
    auto driver = [](QCoro::Task<T> t, Outcome<T>* o) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                o->value = true;
            } else {
                o->value = co_await t;
            }
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    };
    auto running = driver(std::move(task), &out);
    runUntil([&] { return out.done; }, timeoutMs, file, line);
    return out;
}

} // namespace kvtest
