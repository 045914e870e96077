#pragma once
// What the dashboard computes itself: the dates it asks the service for, the texts above the
// figures, and the tolerant readers of the service's dashboard answer. Everything else on the
// dashboard is the service's arithmetic.
#include "util/date_ranges.h"
#include "util/decimal.h"
#include "util/json_text.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kv::dashboard {

// In the order the chips are shown.
enum class DashPeriod { week, month, halfYear, year, fiscalYear, all, custom };

QString periodName(DashPeriod period); // "week", "halfYear"...: the chips' object names

// The date `year`/`month`/`day` with days and months past their ends carried over, the way
// people count "a month back and a day on": 2024-02-31 is 2 March, month 0 the December before.
QDate carriedDate(int year, int month, int day);

// The range the dashboard asks for; none for the fiscal year and for everything.
std::optional<DateRange> periodRange(DashPeriod period, QDate today, const std::optional<DateRange>& custom);

// The line under the title (current interface language).
QString subtitle(DashPeriod period, const QString& fiscalYearCode, const std::optional<DateRange>& range);
// The custom chip's text once a range is picked: "05/01/05 → 02/03/05".
QString customChipLabel(const DateRange& range);

// Readers of the answer. Only finite values count: NaN, infinities, text that is no number
// and numbers beyond the decimal range all read as 0, so none of them reaches a formatted
// amount or a chart's scale.
Decimal readDecimal(const Json& value);
// A whole number: a fraction is cut ("2.9" and 2.9 give 2, -2.5 gives -2), anything else 0.
std::int64_t readWhole(const Json& value);
Json readObject(const Json& value);  // an object, else an empty one
Json readObjects(const Json& value); // the object elements of a list, else an empty list
// A text of the answer as shown: a missing key and null are empty, a number or a flag its own
// text ("2024", "true"), so no party name or VAT label ever reads "null".
QString readText(const Json& value);
// The rows of a top list in the service's order. The service sends its few largest parties;
// an answer past this many rows is cut here, so a runaway list never becomes as many widgets.
inline constexpr std::size_t kTopRowsShown = 50;
Json topRows(const Json& value);

// One month's label ("Mar", or "Mar 24" with the year) from a "yyyy-MM" value and the
// catalogue's comma-separated month names; anything unreadable is shown as written.
QString monthLabel(const QString& value, bool withYear, const QStringList& monthNames);
// Whether the months span more than one calendar year (every label then carries its year).
bool monthsSpanYears(const QStringList& months);

} // namespace kv::dashboard
