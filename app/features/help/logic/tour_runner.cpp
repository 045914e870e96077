/*
 * Leads a tour from the offer to its end. start() settles where the tour runs, begin() hands the
 * built steps to the engine, the steps' onEnter coroutines move the window, and finished() records
 * the outcome and leaves a demonstration the tour opened. The runner can be destroyed while a
 * coroutine is suspended, so each keeps a QPointer to it and checks that before touching members
 * again. The stored step is what lets a later start resume.
 */
#include "features/help/logic/tour_runner.h"

#include <algorithm>

#include "features/help/logic/tour_script.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

bool shouldOfferTour(const TourState& state, const QDateTime& now, const QDateTime& sessionStart)
{
    switch (state.status) {
    case TourStatus::declined:
    case TourStatus::done:
        return false;
    case TourStatus::pending:
        return true;
    case TourStatus::later:
        break;
    }
    if (!state.updatedAt)
        return true;
    // Put off during this run: no new offer until the next one, however long this run lasts.
    if (*state.updatedAt > sessionStart)
        return false;
    // Put off at 10:00, the tour is not offered by a run started at 9:00 the next day until 10:00
    // has come.
    return now >= state.updatedAt->addSecs(86400);
}

namespace {

// Gives an onEnter callback something to await when the runner is already gone.
QCoro::Task<void> nothing() { co_return; }

} // namespace

bool isUnfinishedTour(const TourState& state)
{
    // Step 3 with status pending or later counts as unfinished; step 0 does not, so such a start
    // asks for the scope again.
    return state.step >= 1 && state.status != TourStatus::done && state.status != TourStatus::declined;
}

TourRunner::TourRunner(TourEngine& engine, TourWorld& world, AppPreferences& preferences, QObject* parent)
    : QObject(parent), m_engine(engine), m_world(world), m_preferences(preferences), m_sleep(qtSleep())
{}

TourRunner::~TourRunner() = default;

void TourRunner::setTime(SleepFor sleep, Now now)
{
    m_sleep = std::move(sleep);
    m_now = std::move(now);
}

int TourRunner::length() const { return tour_script::length(); }

QDateTime TourRunner::sessionStart()
{
    if (!m_sessionStart)
        m_sessionStart = nowFrom(m_now);
    return *m_sessionStart;
}

bool TourRunner::shouldOffer()
{
    // Read into a variable first, because the order in which arguments are evaluated is
    // unspecified and the session's start must not come out later than the current time.
    const QDateTime start = sessionStart();
    return shouldOfferTour(m_preferences.tourState(), nowFrom(m_now), start);
}

void TourRunner::later() { m_preferences.updateTour(TourStatus::later); }

void TourRunner::decline() { m_preferences.updateTour(TourStatus::declined); }

QCoro::Task<void> TourRunner::start()
{
    // running is set only in begin(), so m_starting is what turns away a second start while the
    // question or the demonstration is pending.
    if (running.value() || m_starting)
        co_return;
    if (m_world.isPhone()) {
        m_world.notify(u"tour2.phone"_s);
        co_return;
    }
    const TourState state = m_preferences.tourState();
    const bool unfinished = isUnfinishedTour(state);
    bool startedDemo = false;
    QPointer<TourRunner> self(this);
    m_starting = true;
    // A resumed tour, or one started inside a demonstration, skips the question and goes straight
    // to begin().
    if (!m_world.demoActive() && !unfinished) {
        const std::optional<TourScope> scope = co_await m_world.askScope();
        if (!self)
            co_return;
        if (!scope) {
            m_starting = false;
            co_return;
        }
        if (*scope == TourScope::demo) {
            m_world.closeHelp();
            m_world.popToFirst();
            bool opened = false;
            try {
                co_await m_world.startDemo();
                opened = true;
            } catch (...) {
                // Told below; the tour then runs on the user's own dossiers.
            }
            if (!self)
                co_return;
            if (opened) {
                co_await delay(600ms);
                if (!self)
                    co_return;
                // Set only when this start opened the demonstration. One that was already open is
                // left open when the tour ends.
                startedDemo = true;
            } else {
                m_world.notify(u"tour2.demo_failed"_s);
            }
        }
    }
    m_starting = false;
    if (running.value())
        co_return;
    begin(startedDemo, unfinished ? state.step : 0);
}

void TourRunner::begin(bool startedDemo, int index)
{
    // A stored step may lie beyond the script: with its 18 steps, 25 becomes 17. The script must
    // not be empty, or the clamp's bounds would cross.
    index = std::clamp(index, 0, length() - 1);
    m_startedDemo = startedDemo;
    m_paused = false;
    running.set(true);
    m_preferences.updateTour(TourStatus::pending, index);
    QPointer<TourRunner> self(this);
    m_controller = m_engine.start(
        buildSteps(), index,
        [self](bool completed) {
            if (self)
                kv::launch(self->finished(completed), u"guided tour's end"_s);
        },
        [self](int at) {
            // Each reported step overwrites the stored one, so an interrupted tour resumes at the
            // last step reached.
            if (self)
                self->m_preferences.updateTour(TourStatus::pending, at);
        });
}

QCoro::Task<void> TourRunner::finished(bool completed)
{
    m_controller = nullptr;
    running.set(false);
    // Three outcomes: completed stores done and resets the step, skipped stores later, and paused
    // writes nothing, so the pending status and last step stay for the next start.
    if (completed)
        m_preferences.updateTour(TourStatus::done, 0);
    else if (!m_paused)
        m_preferences.updateTour(TourStatus::later);
    m_paused = false;
    if (!m_startedDemo)
        co_return;
    // Cleared before the await, so that a tour begun while the demonstration closes does not
    // inherit it.
    m_startedDemo = false;
    // A session that ended took its demonstration with it.
    if (!m_world.demoActive())
        co_return;
    m_world.popToFirst();
    QPointer<TourRunner> self(this);
    try {
        co_await m_world.exitDemo();
    } catch (...) {
        co_return; // the user stays in the demonstration; nothing to say
    }
    if (self)
        m_world.notify(u"tour2.back"_s);
}

std::vector<TourStep> TourRunner::buildSteps()
{
    std::vector<TourStep> out;
    QPointer<TourRunner> self(this);
    // A step whose place is neither list nor dossier gets no onEnter and shows over whatever page
    // is there.
    for (const tour_script::Step& step : tour_script::steps()) {
        TourStep made{step.anchor, step.fallback, step.titleKey, step.bodyKey, step.icon,
                      {},          step.padding,  step.radius};
        // Plain lambdas handing back the members' coroutines, whose frames hold copies of what
        // they need: a coroutine lambda reads its captures from a closure that may be gone.
        if (step.place == tour_script::Place::list)
            made.onEnter = [self] { return self ? self->toCompanies() : nothing(); };
        else if (step.place == tour_script::Place::dossier)
            made.onEnter = [self, tab = step.tab, fallback = step.fallbackTab] {
                return self ? self->toCompany(tab, fallback) : nothing();
            };
        out.push_back(std::move(made));
    }
    return out;
}

QCoro::Task<void> TourRunner::toCompanies()
{
    if (!m_world.dossierOpen())
        co_return;
    QPointer<TourRunner> self(this);
    co_await m_world.closeCompany();
    if (!self)
        co_return;
    // A missing runner also counts as closed, which ends the wait without touching the world.
    std::function<bool()> closed = [self] { return !self || !self->m_world.dossierOpen(); };
    // Reaching the limit is no error: the wait just returns and the step goes on.
    co_await waitUntil(std::move(closed), 2000ms);
    if (self)
        co_await delay(350ms);
}

QCoro::Task<void> TourRunner::toCompany(std::optional<QString> tab, std::optional<QString> fallbackTab)
{
    QPointer<TourRunner> self(this);
    if (!m_world.dossierOpen()) {
        co_await m_world.openFirstCompany();
        if (!self)
            co_return;
        std::function<bool()> opened = [self] { return !self || self->m_world.dossierOpen(); };
        co_await waitUntil(std::move(opened), 4000ms);
        if (!self)
            co_return;
        co_await delay(450ms);
        if (!self)
            co_return;
    }
    // Without a tab the step only needs an open dossier and keeps the tab it shows.
    if (!tab)
        co_return;
    const QString wanted = *tab;
    const bool selected = co_await m_world.selectTab(wanted);
    // The fallback is tried only when the wanted tab could not be selected, and its own answer is
    // ignored.
    if (!self || selected || !fallbackTab)
        co_return;
    const QString fallback = *fallbackTab;
    co_await m_world.selectTab(fallback);
}

QCoro::Task<void> TourRunner::waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit)
{
    QPointer<TourRunner> self(this);
    // The deadline uses m_now while the pauses use m_sleep. If a replaced clock does not advance
    // with its sleep, the deadline is never reached, hence setTime() takes both.
    const QDateTime deadline = nowFrom(m_now).addMSecs(limit.count());
    // Tested before the first pause, so a condition that already holds costs no delay. A limit of
    // 2000 ms allows about 34 pauses of 60 ms.
    while (!condition()) {
        if (!self || nowFrom(m_now) >= deadline)
            co_return;
        co_await delay(60ms);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> TourRunner::delay(std::chrono::milliseconds ms)
{
    // The copy lives in the coroutine's frame, so the function outlasts a runner destroyed during
    // the sleep.
    const SleepFor sleep = m_sleep;
    co_await sleep(ms);
}

QCoro::Task<void> TourRunner::offerInCompany()
{
    if (m_startedOnce || running.value() || m_starting || !m_world.demoActive() || m_world.isPhone())
        co_return;
    const TourState& state = m_preferences.tourState();
    if (state.status != TourStatus::pending || state.step != 0)
        co_return;
    // Set before the delay, so a second dossier loading within those 500 ms cannot begin another
    // tour. It stays set even if the check after the delay turns back.
    m_startedOnce = true;
    QPointer<TourRunner> self(this);
    co_await delay(500ms);
    // Checked again because the user may have started a tour or left the dossier during the delay.
    if (!self || running.value() || m_starting || !m_world.dossierOpen())
        co_return;
    // Starts past the list steps, as a dossier is already on screen, and passes false because the
    // tour did not open this demonstration.
    begin(false, tour_script::kFirstDossierStep);
}

void TourRunner::onCompanyClosed()
{
    // Earlier steps play on the dossier list, where toCompanies() closes the dossier itself, so
    // closing it must not pause those.
    if (m_controller && m_controller->active() && m_controller->index() >= tour_script::kFirstDossierStep)
        pause();
}

void TourRunner::pause()
{
    if (!running.value())
        return;
    // Must precede stop(), which ends the tour: finished() reads the flag, and without it the
    // pause would be stored as later.
    m_paused = true;
    m_engine.stop();
}

} // namespace kv
