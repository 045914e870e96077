/*
 * Cancels runs by number rather than stopping them: a debounced run still wakes, finds its ticket
 * outdated and ends.
 */
#include "util/live_query.h"

namespace kv {

LiveQueryBase::LiveQueryBase(SleepFor sleep, QObject* parent) : QObject(parent), m_sleep(std::move(sleep))
{
    if (!m_sleep)
        m_sleep = qtSleep();
}

void LiveQueryBase::run(bool debounce)
{
    if (m_disposed)
        return;
    // Comes first so the new run gets the raised ticket: with 4 waiting, this makes 5 and the
    // sleeper holding 4 gives up.
    cancelPending();
    if (debounce)
        launch(runAfterDebounce(m_debounceTicket), QStringLiteral("live query"));
    else
        launch(execute(), QStringLiteral("live query"));
}

std::function<void(bool)> LiveQueryBase::runner()
{
    return [self = QPointer<LiveQueryBase>(this)](bool debounce) {
        if (self)
            self->run(debounce);
    };
}

void LiveQueryBase::dispose()
{
    if (m_disposed)
        return;
    cancelPending();
    // Makes execute() drop its answer, as it compares generations only.
    ++m_generation;
    m_disposed = true;
}

std::int64_t LiveQueryBase::beginRun()
{
    // Kept in a local because a listener told by notify() may start another run or delete the
    // query.
    const std::int64_t ticket = ++m_generation;
    m_loading = true;
    notify();
    return ticket;
}

void LiveQueryBase::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> LiveQueryBase::runAfterDebounce(std::uint64_t ticket)
{
    QPointer<LiveQueryBase> self(this);
    const SleepFor sleep = m_sleep;
    co_await sleep(kDebounce);
    if (!self || self->m_disposed || self->m_debounceTicket != ticket)
        co_return; // cancelled by a newer call, a set() or dispose()
    co_await self->execute();
}

} // namespace kv
