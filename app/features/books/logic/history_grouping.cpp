/*
 * Folds an ordered list of revisions into days and operation cards in one pass, comparing a
 * revision just with the last day and the last card built so far. The day is taken in the user's
 * zone from the instant that revisionTime picks.
 */
#include "features/books/logic/history_grouping.h"

#include <QLocale>

#include <algorithm>

#include "features/books/logic/history_labels.h"
#include "util/formats.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

bool HistoryOperation::offersRevert() const
{
    return revisions.size() > 1 && first().operationId && !first().operationId->isEmpty()
           && std::any_of(revisions.begin(), revisions.end(), [](const HistoryRevision& r) { return r.canRevert; });
}

std::vector<HistoryDay> groupHistory(const std::vector<HistoryRevision>& revisions, const QString& zone)
{
    std::vector<HistoryDay> days;
    for (const HistoryRevision& revision : revisions) {
        std::optional<QDate> date;
        if (const auto at = revisionTime(revision))
            date = UserTime::wallIn(zone, *at).date();
        // Two undated neighbours compare equal here and share one day without a date.
        if (days.empty() || days.back().date != date)
            days.push_back(HistoryDay{date, {}});
        auto& operations = days.back().operations;
        // A new day starts with no cards, so an operation that runs past midnight gets a card on
        // both days; a revision without an operation id stands alone.
        const bool joins = !operations.empty() && revision.operationId
                           && operations.back().first().operationId == revision.operationId;
        if (joins)
            operations.back().revisions.push_back(revision);
        else
            operations.push_back(HistoryOperation{{revision}});
    }
    return days;
}

QString historyDayTitle(const std::optional<QDate>& date, const QString& language)
{
    if (!date)
        return u"-"_s;
    return QLocale(intlTagFor(language)).toString(*date, QLocale::LongFormat);
}

} // namespace kv
