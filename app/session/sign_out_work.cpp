/*
 * Counts the running works of a user and lets a sign-out wait for them. track() raises the count
 * and the end of each work lowers it; at zero, settle() opens the gates on which finish() waits.
 * The state is shared with the coroutines, so they can go on after the SignOutWork itself is gone.
 */
#include "session/sign_out_work.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "services/api_client.h"
#include "session/session.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// Long enough never to end a wait itself: the injected sleep measures the bound.
constexpr std::chrono::hours kNever{24};
} // namespace

struct SignOutWork::State {
    SleepFor sleep;
    int pending = 0;
    // The waits in progress, opened when the last work ends.
    std::vector<std::shared_ptr<Gate>> waiters;
    struct Holder {
        QPointer<QObject> owner;
        std::function<void()> handOver;
    };
    std::vector<Holder> holders;

    void handOver()
    {
        // Each once: a hand-over may register another or end its own owner.
        const std::vector<Holder> now = std::move(holders);
        holders.clear();
        for (const Holder& holder : now)
            if (holder.owner && holder.handOver)
                holder.handOver();
    }

    void settle()
    {
        // Works still running keep the gates shut: with two tracked, the first to end leaves
        // pending at 1 and nothing opens.
        if (pending > 0)
            return;
        const std::vector<std::shared_ptr<Gate>> waiting = std::move(waiters);
        waiters.clear();
        for (const std::shared_ptr<Gate>& gate : waiting)
            gate->open();
    }
};

SignOutWork::SignOutWork(SleepFor sleep) : m_state(std::make_shared<State>()) { setSleep(std::move(sleep)); }

SignOutWork::~SignOutWork() = default;

void SignOutWork::setSleep(SleepFor sleep) { m_state->sleep = sleep ? std::move(sleep) : qtSleep(); }

int SignOutWork::pending() const { return m_state->pending; }

bool SignOutWork::idle() const
{
    return m_state->pending == 0
           && std::none_of(m_state->holders.begin(), m_state->holders.end(),
                           [](const State::Holder& holder) { return !holder.owner.isNull(); });
}

void SignOutWork::beforeSignOut(QObject* owner, std::function<void()> handOver)
{
    // Owners that are gone are swept out at each registration, so the list does not grow with
    // every window closed.
    std::erase_if(m_state->holders, [](const State::Holder& holder) { return holder.owner.isNull(); });
    m_state->holders.push_back({owner, std::move(handOver)});
}

void SignOutWork::track(QCoro::Task<void> work, QString what)
{
    const std::shared_ptr<State> state = m_state;
    ++state->pending;
    // State and work go in as parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while the lambda object is gone after this statement.
    launch(
        [](std::shared_ptr<State> state, QCoro::Task<void> work) -> QCoro::Task<void> {
            // Held back until the count is lowered, so that a failing work ends the wait too
            // before its exception goes on.
            std::exception_ptr failure;
            try {
                co_await std::move(work);
            } catch (...) {
                failure = std::current_exception();
            }
            --state->pending;
            state->settle();
            if (failure)
                std::rethrow_exception(failure);
        }(state, std::move(work)),
        what);
}

QCoro::Task<bool> SignOutWork::finish(std::chrono::milliseconds bound)
{
    const std::shared_ptr<State> state = m_state;
    // Comes before the count is read, since a hand-over may track a request: pending then goes
    // from 0 to 1 and there is something to wait for.
    state->handOver();
    if (state->pending == 0)
        co_return true;
    auto gate = std::make_shared<Gate>();
    state->waiters.push_back(gate);
    const SleepFor sleep = state->sleep;
    // Two things can open the gate: this sleep when the bound is over, or settle() when the last
    // work ends.
    launch(
        [](SleepFor sleep, std::chrono::milliseconds bound, std::shared_ptr<Gate> gate) -> QCoro::Task<void> {
            co_await sleep(bound);
            gate->open();
        }(sleep, bound, gate),
        u"sign-out wait"_s);
    co_await gate->wait(kNever);
    co_return state->pending == 0;
}

SignOutWork& SignOutWork::of(Session& session)
{
    if (SignOutWork* work = session.attachment<SignOutWork>())
        return *work;
    return session.attach(std::make_unique<SignOutWork>());
}

SignOutWork* SignOutWork::find(const Session* session)
{
    return session ? session->attachment<SignOutWork>() : nullptr;
}

QCoro::Task<void> signOut(ApiClient& api, QPointer<Session> session)
{
    if (SignOutWork* work = SignOutWork::find(session.data()))
        (void)co_await work->finish();
    co_await api.logout();
}

} // namespace kv
