/*
 * Prepares the texts and decisions around closing a fiscal year: whether closing is offered, what
 * it quotes, and how the consistency report reads. Nothing here sends a request; the functions
 * take the service's answers as arguments and return words, flags or dates. consistencyChecks
 * boils the report down to three verdicts, while gapDetail, mismatchDetail and mismatchesNotListed
 * word the findings behind them. outsideWindows gives the dates by which entries outside the year
 * are searched.
 */
#include "features/dashboard/logic/year_end_rules.h"

#include "l10n/strings.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::dashboard {

QString closingResultText(const std::optional<Decimal>& result, NumberFormatStyle style, const QString& language)
{
    return result ? formatAmount(*result, style, language) : u"-"_s;
}

bool closingAvailable(const FiscalYear& year, bool closingRuns, bool statementsAnswered)
{
    return !year.isClosed && !closingRuns && statementsAnswered;
}

QString closedLine(const FiscalYear& year, const DateFormat& dates, const QString& zone)
{
    // The instant is moved to the user's zone before its day is taken: 22:30 UTC on 31 March is
    // already 1 April at UTC+2. An invalid instant counts as none.
    const QString date = year.closedAt && year.closedAt->isValid()
                             ? dates.format(UserTime::wallIn(zone, *year.closedAt).date())
                             : QString();
    return Strings::of(u"annual.year_end_closed"_s, {{u"date"_s, date}});
}

QString closingDoneText(const QString& closedCode, const YearEndResult& answer)
{
    const auto reference = [](const std::optional<MatchedEntryRef>& entry) {
        return entry ? entry->shortReference() : Strings::of(u"annual.year_end_none"_s);
    };
    return Strings::of(u"annual.year_end_done"_s, {{u"code"_s, closedCode},
                                                   {u"closing"_s, reference(answer.closingEntry)},
                                                   {u"next"_s, answer.nextFiscalYear.code},
                                                   {u"opening"_s, reference(answer.openingEntry)}});
}

std::vector<ConsistencyCheck> consistencyChecks(const ConsistencyReport& report)
{
    // One key yields three catalogue texts: the key itself is the title, key_ok the text at 0
    // findings and key_ko the plural text otherwise. A new check therefore needs all three.
    const auto make = [](CheckKind kind, const QString& key, std::int64_t count, bool opens) {
        ConsistencyCheck check;
        check.kind = kind;
        check.passes = count == 0;
        check.count = count;
        check.title = Strings::of(key);
        check.text = check.passes ? Strings::of(key + u"_ok"_s)
                                  : Strings::plural(key + u"_ko"_s, count, {{u"n"_s, QString::number(count)}});
        check.opensList = opens && !check.passes;
        return check;
    };
    // A negative count from the service cannot mean entries outside the year.
    const std::int64_t outside = std::max<std::int64_t>(report.entriesOutsideFiscalYear, 0);
    return {make(CheckKind::numbering, u"annual.check_numbering"_s, std::int64_t(report.missingNumbers.size()), false),
            make(CheckKind::periods, u"annual.check_periods"_s, std::int64_t(report.periodMismatches.size()), false),
            make(CheckKind::dates, u"annual.check_dates"_s, outside, true)};
}

QString checkName(CheckKind kind)
{
    // There is no default case, so a compiler can warn when a new kind lacks a name.
    switch (kind) {
    case CheckKind::numbering:
        return u"numbering"_s;
    case CheckKind::periods:
        return u"periods"_s;
    case CheckKind::dates:
        return u"dates"_s;
    }
    return {};
}

QString gapDetail(const NumberingGap& gap)
{
    QStringList missing;
    for (std::size_t i = 0; i < gap.missing.size() && i < kMissingNumbersShown; ++i)
        missing << QString::number(gap.missing[i]);
    QString written = missing.join(u", "_s);
    // With 60 missing numbers the line writes out 50 and {n} is 10; with exactly 50 the list
    // stands alone.
    if (gap.missing.size() > kMissingNumbersShown)
        written = Strings::of(u"annual.gap_missing_more"_s,
                              {{u"list"_s, written}, {u"n"_s, QString::number(gap.missing.size() - kMissingNumbersShown)}});
    return Strings::plural(u"annual.gap_detail"_s, gap.count, {{u"count"_s, QString::number(gap.count)},
                                                {u"last"_s, QString::number(gap.last)},
                                                {u"missing"_s, written}});
}

QString mismatchesNotListed(std::size_t total)
{
    if (total <= kMismatchesShown)
        return {};
    // Past the guard the unsigned subtraction cannot wrap: 103 mismatches leave 3.
    const auto rest = qint64(total - kMismatchesShown);
    return Strings::plural(u"annual.mismatch_more"_s, rest, {{u"n"_s, QString::number(rest)}});
}

QString mismatchDetail(const PeriodMismatch& mismatch, const DateFormat& dates)
{
    const QString date =
        mismatch.entryDate && mismatch.entryDate->isValid() ? dates.format(*mismatch.entryDate) : QString();
    return Strings::of(u"annual.mismatch_detail"_s, {{u"date"_s, date}, {u"period"_s, mismatch.period}});
}

OutsideWindows outsideWindows(const FiscalYear& year)
{
    // For a year from 1 January to 31 December 2024: 31 December 2023 and 1 January 2025.
    return {year.startsOn.date().addDays(-1), year.endsOn.date().addDays(1)};
}

} // namespace kv::dashboard
