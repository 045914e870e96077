#pragma once
// What the store benchmarks share: a keychain that always holds the same key, and a driver
// that runs a coroutine to its end on a loop of its own (a benchmark may block: it measures
// the store, not an interface).
#include <QEventLoop>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "security/secret_store.h"

namespace kvbench {

class FixedSecrets : public kv::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Handed back as a copy: QCoro's co_return moves from what it is given, and the key
        // read by one opening would be an empty text at the next.
        std::optional<QString> value = m_value;
        co_return value;
    }
    QCoro::Task<bool> write(QString, QString value) override
    {
        m_value = value;
        co_return true;
    }
    QCoro::Task<void> remove(QString) override
    {
        m_value.reset();
        co_return;
    }

private:
    std::optional<QString> m_value;
};

template <typename T>
T drive(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            out = co_await std::move(task); // an lvalue task would hand back a copy
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*out);
}

inline void drive(QCoro::Task<void> task)
{
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    };
    drive(wrapped(std::move(task)));
}

} // namespace kvbench
