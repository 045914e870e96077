/*
 * Pure functions turn one job, or the whole job list, into what the dock draws. They read no clock
 * and keep no state, so the caller hands in `now` and the time the job was first seen.
 */
#include "features/exports/logic/export_dock_rules.h"

#include "features/documents/logic/import_files.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kv::export_dock {

double progressOf(const ExportJobInfo& job, const QDateTime& seenAt, const QDateTime& now)
{
    if (job.isDone())
        return 1.0;
    if (job.isFailed())
        return 0.0;
    const double elapsed = double(seenAt.msecsTo(now)) / 1000.0;
    const double pace = job.isDossier() ? 45.0 : job.format() == u"pdf" ? 10.0 : 4.0;
    // After 10 s a pdf stands at 0.92 * (1 - e^-1.6), about 0.73, so a reported 50 % shows as 73
    // %. A clock set back makes the estimate negative; the clamp still gives at least 0.03.
    const double estimate = 0.92 * (1.0 - std::exp(-1.6 * elapsed / pace));
    const double reported = job.progress() / 100.0;
    return std::clamp(std::max(reported, estimate), 0.03, 0.97);
}

QString sizeText(std::optional<std::int64_t> bytes)
{
    // The unit and decimal mark of the interface language, as every other size the screens show.
    return bytes ? formatFileSize(*bytes) : QString();
}

int panelWidth(int width) { return std::min(width - 2 * kMargin, kPanelMaxWidth); }

int waitingLine(const QDateTime& seenAt, const QDateTime& now)
{
    const qint64 steps = seenAt.msecsTo(now) / 3000;
    return int(((steps % 6) + 6) % 6);
}

PillSummary pillSummary(const std::vector<ExportJobInfo>& jobs)
{
    PillSummary out;
    int active = 0;
    int failed = 0;
    int done = 0;
    for (const ExportJobInfo& job : jobs) {
        if (job.isActive()) {
            ++active;
            if (!out.lead)
                out.lead = job;
        } else if (job.isFailed()) {
            ++failed;
        } else if (job.isDone()) {
            ++done;
        }
    }
    // Failure shows only when no job is active or done; an empty list ends as ready with count 0.
    if (active > 0) {
        out.look = PillLook::running;
        out.count = active;
    } else if (failed > 0 && done == 0) {
        out.look = PillLook::failed;
    } else {
        out.look = PillLook::ready;
        out.count = done;
    }
    return out;
}

} // namespace kv::export_dock
