/*
 * Takes an edit lock once, keeps it by sending the take request again on every tick, and gives it
 * back on close. The state runs idle, taking, then held or refused, and close() ends it from any
 * of them; the ticker exists only while held. The coroutines hold a copy of m_alive, as the object
 * can go while they wait.
 */
#include "features/sales/logic/draft_lock.h"

#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

DraftLock::DraftLock(Request take, Request release, TickerFactory tickers, QObject* parent)
    : QObject(parent), m_take(std::move(take)), m_release(std::move(release)), m_tickers(std::move(tickers))
{
    if (!m_tickers)
        m_tickers = [] { return std::unique_ptr<Ticker>(new QtTicker()); };
}

DraftLock::~DraftLock()
{
    close();
    *m_alive = false;
}

QCoro::Task<bool> DraftLock::start()
{
    // A second call sends nothing.
    if (m_state != State::idle)
        co_return held();
    m_state = State::taking;
    Q_EMIT changed();
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> failure;
    try {
        // A copy in the coroutine's own frame, which still stands if the object goes during the
        // wait.
        const Request take = m_take;
        co_await take();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Closed while the answer travelled: no timer, no flag, and nothing to release.
    if (!*alive || m_state != State::taking)
        co_return false;
    if (failure) {
        m_state = State::refused;
        m_failure = *failure;
        Q_EMIT changed();
        co_return false;
    }
    m_state = State::held;
    m_ticker = m_tickers();
    connect(m_ticker.get(), &Ticker::tick, this, &DraftLock::renew);
    m_ticker->start(std::chrono::duration_cast<std::chrono::milliseconds>(kRenewal));
    Q_EMIT changed();
    co_return true;
}

void DraftLock::renew()
{
    if (m_state != State::held)
        return;
    ++m_renewals;
    const Request take = m_take;
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<DraftLock> self(this);
    // Each renewal runs alone: a slow one never holds back the next tick.
    launch(
        [take, alive, self]() -> QCoro::Task<void> {
            bool failed = false;
            try {
                co_await take();
            } catch (const std::exception&) {
                failed = true;
            }
            // A later success does not clear the flag; that is left to clearLost().
            if (!*alive || !self || self->m_state != State::held || !failed)
                co_return;
            self->m_lost = true;
            Q_EMIT self->changed();
        },
        u"draft lock renewal"_s);
}

void DraftLock::close()
{
    if (m_state == State::closed)
        return;
    // Read before the state is overwritten; a lock still being taken counts as not held and sends
    // no release.
    const bool wasHeld = m_state == State::held;
    m_state = State::closed;
    if (m_ticker)
        m_ticker->stop();
    m_ticker.reset();
    if (!wasHeld || !m_release)
        return;
    // The request is a parameter, so the coroutine keeps its own copy; a capture would go with
    // this temporary lambda.
    auto release = [](Request release) -> QCoro::Task<void> {
        try {
            co_await release();
        } catch (const std::exception&) {
            // The service lets an unrenewed lock lapse; nobody reads this answer.
        }
    }(m_release);
    if (m_send)
        m_send(std::move(release));
    else
        launch(std::move(release), u"draft lock release"_s);
}

} // namespace kv
