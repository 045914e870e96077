#pragma once
// What a party's sheet decides itself about its ledger lines and its totals: which lines show,
// the ticks and what lettering sends, the colour of a lettering code, and the month a period of
// a fiscal year stands for. Balances, lettering and reminders are the service's.
#include <QDate>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/third_party_ledger.h"
#include "util/decimal.h"

namespace kv {

// The lines ticked for lettering, in the order of ticking. They outlive a refresh of the list
// and the "balance ≠ 0" filter, so they name lines that may no longer be shown or even sent.
class LedgerTicks {
public:
    bool has(std::int64_t id) const;
    void toggle(std::int64_t id);
    void clear()
    {
        m_ids.clear();
        m_index.clear();
    }
    bool isEmpty() const { return m_ids.empty(); }
    int size() const { return int(m_ids.size()); }
    const std::vector<std::int64_t>& ids() const { return m_ids; }
    // The header box: adds every shown line, or empties the ticks when all of them were ticked.
    void toggleAll(const std::vector<const ThirdPartyEntryLine*>& shown);
    // Keeps the ticks of lines the latest answer still holds.
    void keepLinesOf(const ThirdPartyEntries& answer);

private:
    std::vector<std::int64_t> m_ids;
    QSet<std::int64_t> m_index; // the same ids: a party's ledger may hold tens of thousands
};

// The answer's lines as the table shows them: all, or without the lines of exactly 0.
std::vector<const ThirdPartyEntryLine*> shownLedgerLines(const ThirdPartyEntries& answer, bool nonZeroOnly);

struct LetteringState {
    int tickedShown = 0;
    Decimal total; // of the ticked shown lines, at cents
    bool anyTicked = false;
    bool canLetter = false;   // two lines or more, summing to 0 at cents, none lettered yet
    bool canUnletter = false; // one of them is lettered
};
LetteringState letteringState(const std::vector<const ThirdPartyEntryLine*>& shown, const LedgerTicks& ticks);

// What "Lettrer" sends: the ticked lines of the latest answer, in the order of ticking. A line
// the "balance ≠ 0" filter hides is among them (it weighs 0 on the sum the user saw); a line a
// refresh removed is not, because the sum the user checked never counted it.
std::vector<std::int64_t> linesToLetter(const ThirdPartyEntries& answer, const LedgerTicks& ticks);
// What "Délettrer" sends: the ticked shown lines that are lettered, in the order shown.
std::vector<std::int64_t> linesToUnletter(const std::vector<const ThirdPartyEntryLine*>& shown,
                                          const LedgerTicks& ticks);

// The index (0 to 7) of a lettering code's colour: the same code, the same colour, everywhere.
int letteringColourIndex(const QString& code);

// The first day of the month that period `n` (1 to 12) of a fiscal year starting on `start`
// stands for: a year starting in July has January as its period 7.
QDate fiscalPeriodMonth(const QDate& start, int n);

// How the ledger names a line's period.
struct LedgerPeriod {
    enum Kind { opening, closing, month } kind = month;
    QDate monthStart; // for `month`
    bool operator==(const LedgerPeriod&) const = default;
};
// 0 opens and 99 closes a year; 1 to 12 count from the start of the fiscal year that holds the
// entry date (a dossier's year need not start in January), the entry date's month when no year
// holds it; any other number, or none, is the entry date's month.
LedgerPeriod ledgerPeriod(std::optional<std::int64_t> period, const QDate& entryDate,
                          const std::vector<FiscalYear>& fiscalYears);
// "sept. 2024": the month as the interface language writes it.
QString ledgerMonthText(const QDate& month);

// The fiscal years as the totals panels offer them: latest first.
std::vector<FiscalYear> totalsYears(std::vector<FiscalYear> years);
// The first panel's year: the earliest open year, else the latest one, none without a year.
std::optional<FiscalYear> totalsDefaultYear(const std::vector<FiscalYear>& years);

} // namespace kv
