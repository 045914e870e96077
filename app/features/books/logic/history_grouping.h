#pragma once
// The history list in days and operations: neighbouring revisions of one calendar day (in the
// user's zone) share a day header, and neighbouring revisions of one operation share a card.
// Only neighbours are joined, so the service's order is never changed.
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "models/history.h"

namespace kv {

struct HistoryOperation {
    std::vector<HistoryRevision> revisions; // never empty

    const HistoryRevision& first() const { return revisions.front(); }
    // Several revisions of one named operation of which at least one can be reverted.
    bool offersRevert() const;
};

struct HistoryDay {
    std::optional<QDate> date; // none: the revision had no time
    std::vector<HistoryOperation> operations;
};

// `zone` is the user's time zone.
std::vector<HistoryDay> groupHistory(const std::vector<HistoryRevision>& revisions, const QString& zone);

// The day header: the long date of the interface language ("jeudi 17 juillet 2025"), "-" without
// a date.
QString historyDayTitle(const std::optional<QDate>& date, const QString& language);

} // namespace kv
