#pragma once
// The VAT returns screen without a widget: which years it offers, how the period cards fill the
// width, which periods the keyboard walks, what each card shows and offers, and the grids a
// return is made of.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/company.h"
#include "models/vat.h"
#include "util/decimal.h"
#include "util/tone.h"

namespace kv {

// ---- years ---------------------------------------------------------------------------------

// The year the screen opens on: the calendar year in which the workspace's fiscal year ends.
int initialVatYear(const FiscalYear& fiscalYear);
// The start and end years of every fiscal year, the current year and the one shown, once
// each, rising; gaps between them stay gaps.
std::vector<int> offeredVatYears(const std::vector<FiscalYear>& fiscalYears, int currentYear, int shownYear);

// ---- period cards --------------------------------------------------------------------------

inline constexpr int kVatCardGap = 12;

struct VatPeriodGridLayout {
    int columns = 1;
    int cardWidth = 0;
    int rows = 0;
};

// Quarterly cards are 210 wide and at most 8 to a row, monthly ones 170 and at most 12; never
// more columns than periods, always at least one. `widestCard` is the width the widest card
// needs for its buttons and chip (a longer language's): a card is never laid out narrower.
VatPeriodGridLayout vatPeriodGridLayout(const QString& periodType, int periodCount, int width, int widestCard = 0);

// A period with a return or computed figures; the others lie in the future.
bool isActionable(const VatPeriodCard& card);
std::vector<const VatPeriodCard*> actionablePeriods(const std::vector<VatPeriodCard>& periods);

// The keyboard cursor: an index into the actionable periods, -1 before the first move.
// Both directions land on the first period from -1; the ends hold.
int movedVatCursor(int cursor, int step, int actionableCount);
// The actionable period under the cursor, none when the index lies outside them (after a year
// with fewer periods).
const VatPeriodCard* cursorPeriod(const std::vector<VatPeriodCard>& periods, int cursor);

enum class VatPeriodStatus { future, preview, draft, validated, submitted };
VatPeriodStatus vatPeriodStatus(const VatPeriodCard& card);
QString vatPeriodStatusKey(VatPeriodStatus status);
Tone vatPeriodStatusTone(VatPeriodStatus status);
// The word the service gives a return in that state ("draft", "validated", "submitted"); none
// for a period without a return (a preview, the future), so that every screen naming a
// period's state follows the VAT tab's cards.
std::optional<QString> vatPeriodStatusWord(VatPeriodStatus status);
// The state of period `period` (its number in the year) as the VAT tab's card shows it; none
// when the year has no such period.
std::optional<VatPeriodStatus> vatPeriodStatusIn(const VatYear& year, std::int64_t period);

// A card's two figures and warnings: the return's, else the computed ones, else nothing.
Decimal cardAmountDue(const VatPeriodCard& card);
Decimal cardAmountRefund(const VatPeriodCard& card);
QStringList cardWarnings(const VatPeriodCard& card, const std::optional<VatDeclaration>& loaded = std::nullopt);

// The return the detail shows for a card: the one loaded for that very period, else the card's.
std::optional<VatDeclaration> shownDeclaration(const VatPeriodCard& card, const std::optional<VatDeclaration>& loaded);
// The grid amount a card shows: the loaded return's, the card's return's, else the computed
// figures'; a grid missing from the map is 0.
Decimal cardGridAmount(const VatPeriodCard& card, const std::optional<VatDeclaration>& loaded, const QString& grid);

// ---- actions -------------------------------------------------------------------------------

enum class VatAction { createDraft, recompute, validate, xml, pdf, markSubmitted, reopen, replace, options, mail };

// The actions a card offers, in their order; the compact set of the period cards leaves out
// reopen, replace and options, and a future period offers none.
std::vector<VatAction> vatActions(const VatPeriodCard& card, bool compact);

// ---- grids ---------------------------------------------------------------------------------

struct VatFrame {
    QString titleKey;
    QStringList grids;
};

// The five frames of the Belgian periodic return, in their order, with their 29 grids.
const std::vector<VatFrame>& vatFrames();
bool isKnownVatGrid(const QString& grid);
// 71 and 72: always shown, even at zero.
bool isVatBalanceGrid(const QString& grid);

// What was typed into the grid prompt: trimmed and padded to two digits ("1" is 01); none for
// a grid the return does not have.
std::optional<QString> promptedVatGrid(const QString& typed);

} // namespace kv
