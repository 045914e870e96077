#pragma once
// The entries register's rules that need no state: how a row reads (its label without the
// party, its reference, its status), whether its day lies in a locked period, whether it is
// balanced, how the search, the sort cycle and the typed filter bounds behave.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/history.h"
#include "models/third_party.h"
#include "util/decimal.h"

namespace kv::entries {

// The label with the pieces that only name the party taken out; none when nothing else is
// left. Pieces are cut at a "/" with blanks on both sides.
std::optional<QString> labelWithoutParty(const QString& label, const std::optional<QString>& partyName);
// Whether the piece of a label names the party (both raw texts).
bool isParty(const QString& piece, const QString& partyName);

// A day before or after the fiscal year never counts as locked; within it, a closed year
// locks every day, else the first period that holds the day says.
bool periodLocked(const FiscalYear& year, const QDateTime& entryDate);

// The sort the register asks the service for. No key leaves the order to the service.
struct EntrySort {
    std::optional<QString> key;
    bool ascending = false;
    bool operator==(const EntrySort&) const = default;
};
// A header click: first direction (descending for "date" and "amount", ascending for the
// others), then the opposite, then the service's order again.
EntrySort toggleEntrySort(const EntrySort& sort, const QString& key);

// A typed amount bound: blanks removed, "," read as "." (readAmount). `valid` is false when the
// text does not read as an amount (the bound then stays as it was); an empty text clears it.
struct AmountInput {
    bool valid = false;
    std::optional<Decimal> bound;
};
AmountInput readAmountInput(const QString& text);
// The account prefix a typed text stands for: trimmed, every blank removed.
QString readAccountPrefix(const QString& text);

// Journal code, a space, the display number: "VEN 000012".
QString entryReference(const JournalEntry& entry);
// The first third party id on the lines, in line order.
std::optional<std::int64_t> entryPartyId(const JournalEntry& entry);
Decimal entryDebit(const JournalEntry& entry);
Decimal entryCredit(const JournalEntry& entry);
// Debits and credits differ by more than half a cent.
bool unbalanced(const JournalEntry& entry);
// "reversal" for an entry that reverses another, else the status as sent.
QString statusValue(const JournalEntry& entry);
bool isReversal(const JournalEntry& entry);
// The reverse action is offered: not reversed, not waiting for synchronisation, not the one
// being reversed now.
bool canReverse(const JournalEntry& entry, std::optional<std::int64_t> beingReversed);

// The look of a row in the grid: the first rule that applies.
enum class RowLook { plain, unbalanced, reversed, pending };
RowLook rowLook(const JournalEntry& entry);

// The search needle as typed: trimmed and lower-cased; empty lets every row through.
QString searchNeedle(const QString& typed);
// Label, party name, reference and journal code without regard to case; the display number
// as it stands.
bool matchesSearch(const JournalEntry& entry, const QString& needle);

struct EntryTotals {
    Decimal debit;
    Decimal credit;
};
EntryTotals totalsOf(const std::vector<const JournalEntry*>& rows);

// The third parties of the filter, by name without regard to case.
std::vector<ThirdParty> sortedParties(std::vector<ThirdParty> parties);

// Who made an entry, as its details name them: the user's name among the dossier's users, else
// (not loaded, or not among them) the user's number.
QString authorText(std::int64_t userId, const std::vector<HistoryUser>& users);
// The badge of a reversal: the reversed entry's journal and number when it is among `loaded`,
// else its id.
QString reversalText(std::int64_t reversedId, const std::vector<const JournalEntry*>& loaded);

} // namespace kv::entries
