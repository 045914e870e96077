/*
 * Keeps an ordered list of fault rules and turns it into one decision per request. The add
 * functions check their input and append; planFor uses up matching rules through take and returns
 * a plan that the caller has to carry out. A release counter and a stop flag end waits early, both
 * signalled through one condition variable. One mutex guards the rules, the counter and the flag,
 * so requests and controls may run on different threads.
 */
#include "core/faults.h"

#include <stdexcept>

namespace kvts {

bool pathMatches(std::string_view pattern, std::string_view path)
{
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return path.substr(0, pattern.size()) == pattern;
    }
    return pattern == path;
}

void FaultTable::addDelay(std::string pattern, std::chrono::milliseconds delay, std::optional<int> times)
{
    if (delay.count() < 0)
        throw std::invalid_argument("a delay cannot be negative");
    Rule rule{Kind::Delay, std::move(pattern), times, delay, {}};
    add(std::move(rule));
}

void FaultTable::addAnswer(std::string pattern, ForcedAnswer answer, std::optional<int> times)
{
    if (answer.status < 100 || answer.status > 599)
        throw std::invalid_argument("a forced status must lie between 100 and 599");
    Rule rule{Kind::Answer, std::move(pattern), times, std::chrono::milliseconds(0), std::move(answer)};
    add(std::move(rule));
}

void FaultTable::addDrop(std::string pattern, std::optional<int> times)
{
    Rule rule{Kind::Drop, std::move(pattern), times, std::chrono::milliseconds(0), {}};
    add(std::move(rule));
}

void FaultTable::addHoldAfter(std::string pattern, std::chrono::milliseconds hold, std::optional<int> times)
{
    if (hold.count() < 0)
        throw std::invalid_argument("a hold cannot be negative");
    Rule rule{Kind::HoldAfter, std::move(pattern), times, hold, {}};
    add(std::move(rule));
}

void FaultTable::addDropAfter(std::string pattern, std::optional<int> times)
{
    Rule rule{Kind::DropAfter, std::move(pattern), times, std::chrono::milliseconds(0), {}};
    add(std::move(rule));
}

// The checks common to all kinds sit here, ahead of the lock, so a refused rule leaves the table
// unchanged.
void FaultTable::add(Rule rule)
{
    if (rule.pattern.empty())
        throw std::invalid_argument("a fault needs a path pattern");
    if (rule.remaining && *rule.remaining < 1)
        throw std::invalid_argument("a fault's count must be at least 1");
    std::lock_guard lock(m_mutex);
    m_rules.push_back(std::move(rule));
}

void FaultTable::clear()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::optional<FaultTable::Rule> FaultTable::take(Kind kind, std::string_view path)
{
    // Runs from the newest rule to the oldest, which makes the last one set win. The caller must
    // already hold m_mutex; planFor does, and locking again here would deadlock.
    for (auto it = m_rules.rbegin(); it != m_rules.rend(); ++it) {
        if (it->kind != kind || !pathMatches(it->pattern, path))
            continue;
        // Copied before the erase below, which destroys the stored rule.
        Rule found = *it;
        // A count of 1 drops to 0 and removes the rule; a rule without a count stays. base()
        // points one past a reverse iterator's element, so the step by next() is what makes it
        // name this rule.
        if (it->remaining && --*it->remaining == 0)
            m_rules.erase(std::next(it).base());
        return found;
    }
    return std::nullopt;
}

FaultPlan FaultTable::planFor(std::string_view path)
{
    std::lock_guard lock(m_mutex);
    FaultPlan plan;
    if (auto rule = take(Kind::Delay, path))
        plan.delay = rule->delay;
    if (take(Kind::Drop, path)) {
        // A dropped request never reaches a forced answer, so it must not use one up.
        plan.drop = true;
        return plan;
    }
    if (auto rule = take(Kind::Answer, path)) {
        // The handler does not run, so nothing acts after it.
        plan.answer = std::move(rule->answer);
        return plan;
    }
    if (auto rule = take(Kind::HoldAfter, path))
        plan.holdAfter = rule->delay;
    plan.dropAfter = take(Kind::DropAfter, path).has_value();
    return plan;
}

std::uint64_t FaultTable::releases()
{
    std::lock_guard lock(m_mutex);
    return m_releases;
}

void FaultTable::wait(std::chrono::milliseconds delay, std::uint64_t arrival)
{
    std::unique_lock lock(m_mutex);
    // Comparing counters also catches a release made before the wait began: with arrival 3 and
    // m_releases at 4 it returns at once.
    m_wake.wait_for(lock, delay, [this, arrival] { return m_interrupted || m_releases != arrival; });
}

void FaultTable::releaseArrived()
{
    {
        // Changed under the mutex so that a waiter cannot miss it between testing its condition
        // and falling asleep.
        std::lock_guard lock(m_mutex);
        ++m_releases;
    }
    m_wake.notify_all();
}

void FaultTable::interrupt()
{
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = true;
    }
    m_wake.notify_all();
}

void FaultTable::resume()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = false;
}

} // namespace kvts
