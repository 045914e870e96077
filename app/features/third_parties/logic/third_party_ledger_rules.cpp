/*
 * Holds the rules behind a party's ledger: which lines show, which are ticked, whether the ticked
 * ones can be lettered or unlettered, and which month or fiscal year applies. Ticks are kept by
 * line id, so they can outlast one answer, and keepLinesOf drops those a new answer no longer
 * holds. The other functions compute from their arguments, apart from the month text, which
 * follows the app's language.
 */
#include "features/third_parties/logic/third_party_ledger_rules.h"

#include <QLocale>

#include <algorithm>

#include "l10n/app_locale.h"
#include "util/formats.h"

namespace kv {

bool LedgerTicks::has(std::int64_t id) const { return m_index.contains(id); }

void LedgerTicks::toggle(std::int64_t id)
{
    // remove tells whether the id was ticked. The list and the index must hold the same ids, so
    // each change touches both.
    if (m_index.remove(id))
        std::erase(m_ids, id);
    else {
        m_ids.push_back(id);
        m_index.insert(id);
    }
}

void LedgerTicks::toggleAll(const std::vector<const ThirdPartyEntryLine*>& shown)
{
    // all_of is true for an empty list; without the first test, toggling with nothing shown would
    // count as everything ticked and clear.
    const bool all =
        !shown.empty() && std::all_of(shown.begin(), shown.end(), [this](const auto* line) { return has(line->id); });
    if (all) {
        clear();
        return;
    }
    m_ids.reserve(m_ids.size() + shown.size());
    for (const ThirdPartyEntryLine* line : shown)
        if (!has(line->id)) {
            m_ids.push_back(line->id);
            m_index.insert(line->id);
        }
}

void LedgerTicks::keepLinesOf(const ThirdPartyEntries& answer)
{
    QSet<std::int64_t> held;
    held.reserve(qsizetype(answer.lines.size()));
    for (const ThirdPartyEntryLine& line : answer.lines)
        held.insert(line.id);
    std::erase_if(m_ids, [&](std::int64_t id) { return !held.contains(id); });
    m_index.intersect(held);
}

std::vector<const ThirdPartyEntryLine*> shownLedgerLines(const ThirdPartyEntries& answer, bool nonZeroOnly)
{
    // The pointers lead into answer.lines, so the answer must outlive them and stay unchanged.
    std::vector<const ThirdPartyEntryLine*> out;
    for (const ThirdPartyEntryLine& line : answer.lines)
        if (!nonZeroOnly || !line.amount.toDecimal().isZero())
            out.push_back(&line);
    return out;
}

LetteringState letteringState(const std::vector<const ThirdPartyEntryLine*>& shown, const LedgerTicks& ticks)
{
    LetteringState s;
    bool anyLettered = false;
    Decimal sum;
    for (const ThirdPartyEntryLine* line : shown) {
        if (!ticks.has(line->id))
            continue;
        ++s.tickedShown;
        sum += line->amount.toDecimal();
        anyLettered = anyLettered || line->isLettered;
    }
    s.anyTicked = s.tickedShown > 0;
    // Rounded before the zero test, so a remainder of 0.004 does not block lettering. Ticked lines
    // of 121.00 and -121.00 can be lettered; if one is already lettered, only unlettering is
    // offered.
    s.total = sum.rounded(2);
    s.canLetter = s.tickedShown >= 2 && s.total.isZero() && !anyLettered;
    s.canUnletter = anyLettered;
    return s;
}

// Ticked lines hidden by the zero filter are included, whereas linesToUnletter takes shown lines
// only.
std::vector<std::int64_t> linesToLetter(const ThirdPartyEntries& answer, const LedgerTicks& ticks)
{
    QSet<std::int64_t> held;
    held.reserve(qsizetype(answer.lines.size()));
    for (const ThirdPartyEntryLine& line : answer.lines)
        held.insert(line.id);
    std::vector<std::int64_t> out;
    for (const std::int64_t id : ticks.ids())
        if (held.contains(id))
            out.push_back(id);
    return out;
}

std::vector<std::int64_t> linesToUnletter(const std::vector<const ThirdPartyEntryLine*>& shown,
                                          const LedgerTicks& ticks)
{
    std::vector<std::int64_t> out;
    for (const ThirdPartyEntryLine* line : shown)
        if (line->isLettered && ticks.has(line->id))
            out.push_back(line->id);
    return out;
}

int letteringColourIndex(const QString& code)
{
    // "AB" gives 65 * 31 + 66 = 2081, and 2081 % 8 = 1. The same code thus has the same index in
    // every run.
    std::uint32_t h = 0;
    for (const QChar unit : code)
        h = (h * 31u + unit.unicode()) & 0x7FFFFFFFu;
    return static_cast<int>(h % 8u);
}

QDate fiscalPeriodMonth(const QDate& start, int n) { return QDate(start.year(), start.month(), 1).addMonths(n - 1); }

LedgerPeriod ledgerPeriod(std::optional<std::int64_t> period, const QDate& entryDate,
                          const std::vector<FiscalYear>& fiscalYears)
{
    // The entry's own month answers for a missing period, one outside the known values, or a date
    // in no fiscal year.
    const LedgerPeriod own{LedgerPeriod::month, QDate(entryDate.year(), entryDate.month(), 1)};
    if (!period)
        return own;
    if (*period == 0)
        return {LedgerPeriod::opening, {}};
    if (*period == 99)
        return {LedgerPeriod::closing, {}};
    if (*period < 1 || *period > 12)
        return own;
    // In a year from July 2024 to June 2025, period 3 is September 2024, whatever month the entry
    // is dated.
    for (const FiscalYear& year : fiscalYears)
        if (year.startsOn.date() <= entryDate && entryDate <= year.endsOn.date())
            return {LedgerPeriod::month, fiscalPeriodMonth(year.startsOn.date(), static_cast<int>(*period))};
    return own;
}

QString ledgerMonthText(const QDate& month)
{
    return QLocale(intlTagFor(AppLocale::instance().code.value())).toString(month, QStringLiteral("MMM yyyy"));
}

std::vector<FiscalYear> totalsYears(std::vector<FiscalYear> years)
{
    std::stable_sort(years.begin(), years.end(),
                     [](const FiscalYear& a, const FiscalYear& b) { return a.startsOn > b.startsOn; });
    return years;
}

std::optional<FiscalYear> totalsDefaultYear(const std::vector<FiscalYear>& years)
{
    const std::vector<FiscalYear> sorted = totalsYears(years);
    // The list runs newest first, so walking it backwards finds the oldest open year. With 2022
    // closed and 2023 and 2024 open it gives 2023; with all closed, the newest.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (!it->isClosed)
            return *it;
    if (sorted.empty())
        return std::nullopt;
    return sorted.front();
}

} // namespace kv
