#pragma once
// What the export jobs dock computes from a job, apart from any widget: the progress it shows,
// the size text, the panel's width, the pill's summary.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/exports/logic/export_job_info.h"

namespace kv {

namespace export_dock {

inline constexpr int kMargin = 18;
inline constexpr int kPanelMaxWidth = 400;

// The bar's value: done 1, failed 0; an active job follows the service's percentage when it
// is ahead, else creeps towards 92 % at the pace of its kind, never shown empty nor full.
double progressOf(const ExportJobInfo& job, const QDateTime& seenAt, const QDateTime& now);

// "1,5 Mo", "2 Ko" in French, "1,5 MB", "2 kB" in Dutch; empty without a size.
QString sizeText(std::optional<std::int64_t> bytes);

// The panel's width in a window `width` wide.
int panelWidth(int width);

// Which of the six waiting lines shows, one every three seconds.
int waitingLine(const QDateTime& seenAt, const QDateTime& now);

enum class PillLook { running, failed, ready };
struct PillSummary {
    PillLook look = PillLook::ready;
    int count = 0; // active jobs while running, done jobs when ready
    // The first active job, whose progress the ring shows.
    std::optional<ExportJobInfo> lead;
};
PillSummary pillSummary(const std::vector<ExportJobInfo>& jobs);

} // namespace export_dock

} // namespace kv
