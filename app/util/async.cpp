/*
 * Implements the launch failure log, the one-shot gate and the time limit for tasks without a
 * value.
 */
#include "util/async.h"

#include <QLoggingCategory>

namespace kv::detail {

namespace {
Q_LOGGING_CATEGORY(lcAsync, "kv.async")
}

void logLaunchFailure(const QString& what, const QString& message)
{
    qCWarning(lcAsync).noquote() << what + QStringLiteral(": ") + message;
}

} // namespace kv::detail

#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace kv {

void Gate::open()
{
    if (m_open)
        return;
    // Set before the signal, so a resumed waiter that calls wait() again returns at once.
    m_open = true;
    Q_EMIT opened();
}

QCoro::Task<void> Gate::wait(std::chrono::milliseconds limit)
{
    if (m_open)
        co_return;
    // The time limit opens the gate too, so isOpen() cannot tell a timeout from a real opening.
    QTimer::singleShot(limit, this, [this]() { open(); });
    co_await qCoro(this, &Gate::opened);
}

QCoro::Task<bool> withTimeLimit(QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    struct Done {};
    // Gives the void task a value that std::optional can hold; an exception from inner passes
    // through.
    auto wrapped = [](QCoro::Task<void> inner) -> QCoro::Task<Done> {
        co_await std::move(inner);
        co_return Done{};
    };
    const std::optional<Done> done = co_await withTimeLimit(wrapped(std::move(task)), limit);
    co_return done.has_value();
}

} // namespace kv
