/*
 * Reads loosely typed progress JSON into a displayable state and decides when the next progress
 * request may go out. ProgressFollow works as a cycle: start issues a ticket, tick hands it to one
 * request, and answer compares it with the current job before letting the result be shown.
 */
#include "features/integrations/logic/overview_readers.h"

#include <algorithm>

#include "l10n/strings.h"

namespace kv::integrations {

using namespace Qt::StringLiterals;

JobProgress readProgress(const Json& progress)
{
    JobProgress out;
    out.state = connector::textOf(json::at(progress, "state"));
    out.percent = static_cast<int>(std::clamp<std::int64_t>(integerOf(json::at(progress, "pct")), 0, 100));
    if (const Json* label = json::at(progress, "label"); label && label->is_string())
        out.label = json::textOf(label);
    if (const Json* error = json::at(progress, "error"); error && error->is_string())
        out.error = json::textOf(error);
    const std::vector<Json> log = objectsOf(json::at(progress, "log"));
    // Walks backwards over the last five entries: with eight, indexes 7 down to 3. The index stays
    // one above the entry, as an unsigned counter can't go below zero.
    const std::size_t from = log.size() > 5 ? log.size() - 5 : 0;
    for (std::size_t i = log.size(); i > from; --i) {
        const Json& entry = log[i - 1];
        const QString status = connector::textOf(json::at(entry, "status"));
        out.lines.push_back(
            {connector::textOf(json::at(entry, "at")) + u"  "_s + connector::textOf(json::at(entry, "msg")),
             status == u"failed" || status == u"warn"});
    }
    return out;
}

Json queuedProgress()
{
    return Json{
        {"state", "queued"}, {"pct", 0}, {"label", json::toUtf8(Strings::of(u"ov.queued"_s))}, {"log", Json::array()}};
}

std::uint64_t ProgressFollow::start()
{
    ++m_job;
    m_following = true;
    // A request of the earlier job still out stays the one in flight: its answer is dropped.
    return m_job;
}

std::optional<std::uint64_t> ProgressFollow::tick()
{
    if (!m_following || m_inFlight)
        return std::nullopt;
    // Held until answer is called, so a failed request must be reported too, or no later tick
    // would ask again.
    m_inFlight = true;
    return m_job;
}

bool ProgressFollow::answer(std::uint64_t ticket, const std::optional<JobProgress>& progress)
{
    // Only one request is ever out, so any answer ends it.
    m_inFlight = false;
    if (ticket != m_job)
        return false; // an earlier job's answer
    // A failed request leaves the follow running, and the next tick tries again.
    if (!m_following || !progress)
        return false;
    if (progress->ended())
        m_following = false;
    return true;
}

void ProgressFollow::stop() { m_following = false; }

} // namespace kv::integrations
