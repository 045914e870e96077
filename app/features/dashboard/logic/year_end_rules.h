#pragma once
// The year-end closing and the checks that come before it. The closing cannot be undone, so the
// result it quotes is the whole year's, read for the closing itself, and a result that could not
// be read is shown as unknown rather than as a zero nobody computed.
#include "models/company.h"
#include "models/report.h"
#include "util/decimal.h"
#include "util/formats.h"

#include <QDate>
#include <QString>

#include <cstddef>

#include <cstdint>
#include <optional>
#include <vector>

namespace kv::dashboard {

// "-" when the statements could not be loaded.
QString closingResultText(const std::optional<Decimal>& result, NumberFormatStyle style, const QString& language);

// The closing is offered on an open year only, once the statements it quotes have answered
// (a failure counts as answered: the quote then reads unknown), and never twice at once.
bool closingAvailable(const FiscalYear& year, bool closingRuns, bool statementsAnswered);

// "Exercice clôturé le {date}": the closing date in `dates`, empty when the year has none.
// The closing is an instant: its day is the one it fell on in the user's `zone`.
QString closedLine(const FiscalYear& year, const DateFormat& dates, const QString& zone);

// The message after a closing: the closing and opening entries by their short references, "-"
// for one the answer does not name.
QString closingDoneText(const QString& closedCode, const YearEndResult& answer);

// The three checks of the consistency report, in the order they are shown.
enum class CheckKind { numbering, periods, dates };

struct ConsistencyCheck {
    CheckKind kind = CheckKind::numbering;
    bool passes = true;
    std::int64_t count = 0; // journals with gaps, mismatched entries or entries outside the year
    QString title;
    QString text;
    // Only the dates check leads somewhere as a whole (the entries outside the year), and only
    // when there are some; the period check leads through its rows.
    bool opensList = false;
};
std::vector<ConsistencyCheck> consistencyChecks(const ConsistencyReport& report);
// "numbering", "periods", "dates": how the screens name a check's card.
QString checkName(CheckKind kind);

// A journal whose numbering jumped, or a year booked in the wrong periods, can hold thousands
// of findings: a gap's line writes out its first missing numbers and counts the rest, and the
// mismatch card lists its first entries and counts the others.
inline constexpr std::size_t kMissingNumbersShown = 50;
inline constexpr std::size_t kMismatchesShown = 100;

// "{count} écritures, dernier n° {last} · manquants : {missing}".
QString gapDetail(const NumberingGap& gap);
// The line under the listed mismatches ("… et 3 autres écritures hors de leur période"); empty
// when every one of `total` is listed.
QString mismatchesNotListed(std::size_t total);
// "Date {date} · période {period}", the date empty when the entry has none.
QString mismatchDetail(const PeriodMismatch& mismatch, const DateFormat& dates);

// The two windows searched for entries dated outside the year: up to the day before its start
// and from the day after its end.
struct OutsideWindows {
    QDate beforeTo;
    QDate afterFrom;
};
OutsideWindows outsideWindows(const FiscalYear& year);
// Each window shows the first page of its entries: this many, whatever length the answer has.
inline constexpr std::size_t kOutsideEntriesPerSide = 100;

} // namespace kv::dashboard
