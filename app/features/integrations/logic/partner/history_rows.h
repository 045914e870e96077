#pragma once
// A document's history on the sibling product's side as its dialog shows it: which notice the
// answer gives, and each event as one row (its tone, icon, pills, lines and reason).
#include <QString>

#include <vector>

#include "models/json_read.h"

namespace kv::partner {

enum class HistoryTone { accent, muted, warning };

struct HistoryDetail {
    QString label;
    QString before; // empty: no old value, no arrow
    QString after;  // "–" when none
};

struct HistoryRow {
    HistoryTone tone = HistoryTone::accent;
    QString icon;
    QString title;
    bool reverted = false;    // undone later: struck through, muted, "rqhist.reverted"
    bool revertEntry = false; // undoes an earlier event: "rqhist.revert_entry"
    QString when;             // at, by whom, through which application, joined by " · "
    std::vector<HistoryDetail> details;
    QString reason; // the whole line, empty without a reason
};

HistoryRow historyRow(const Json& event);

enum class HistoryForm { notLinked, unavailable, empty, rows };
struct HistoryAnswer {
    HistoryForm form = HistoryForm::empty;
    std::vector<HistoryRow> rows;
};
// An answer that is no object reads as an empty one.
HistoryAnswer readHistory(const Json& answer);

} // namespace kv::partner
