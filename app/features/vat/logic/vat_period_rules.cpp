/*
 * Derives what the returns screen shows and offers from the period cards and fiscal years passed
 * in, keeping no state between calls. A card is read in a fixed order: its return if it has one,
 * else its computed preview, else nothing; status, amounts, warnings, grids and actions all follow
 * it. Warnings and grid amounts can also take a separately loaded return, which replaces the
 * card's own when the period matches. The keyboard cursor counts only periods with a return or
 * preview, so it is no index into the year's cards.
 */
#include "features/vat/logic/vat_period_rules.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace kv {

// A fiscal year from July 2023 to June 2024 opens on 2024.
int initialVatYear(const FiscalYear& fiscalYear) { return fiscalYear.endsOn.date().year(); }

// The set both sorts and removes duplicates. With a fiscal year from July 2023 to June 2024,
// current year 2025 and shown year 2021, the result is 2021, 2023, 2024, 2025.
std::vector<int> offeredVatYears(const std::vector<FiscalYear>& fiscalYears, int currentYear, int shownYear)
{
    std::set<int> years{currentYear, shownYear};
    for (const FiscalYear& fiscalYear : fiscalYears) {
        if (fiscalYear.startsOn.isValid())
            years.insert(fiscalYear.startsOn.date().year());
        if (fiscalYear.endsOn.isValid())
            years.insert(fiscalYear.endsOn.date().year());
    }
    return {years.begin(), years.end()};
}

// For 12 monthly periods in a width of 900: 912 / 182 gives 5 columns, (900 - 48) / 5 gives cards
// of 170, and the rows come to 3.
VatPeriodGridLayout vatPeriodGridLayout(const QString& periodType, int periodCount, int width, int widestCard)
{
    const bool quarterly = periodType == u"quarterly";
    const int card = std::max(quarterly ? 210 : 170, widestCard);
    const int limit = quarterly ? 8 : 12;
    // At least 1 even without periods, because std::clamp below needs an upper bound no lower than
    // its lower one.
    const int periods = std::clamp(periodCount, 1, 12);
    // n cards need only n - 1 gaps; adding one gap to the width lets each card be counted together
    // with a gap.
    const int fit = (width + kVatCardGap) / (card + kVatCardGap);
    VatPeriodGridLayout layout;
    layout.columns = std::clamp(fit, 1, std::min(limit, periods));
    // Shares the leftover width among the columns; the division rounds down, so a few pixels may
    // stay unused.
    layout.cardWidth = std::max(0, (width - kVatCardGap * (layout.columns - 1)) / layout.columns);
    // Rounds up for a last row that is not full, and uses the unclamped count so that no periods
    // gives no rows.
    layout.rows = periodCount <= 0 ? 0 : (periodCount + layout.columns - 1) / layout.columns;
    return layout;
}

bool isActionable(const VatPeriodCard& card) { return card.declaration || card.preview; }

// The pointers lead into `periods`: they hold only while that vector lives and is not resized or
// replaced.
std::vector<const VatPeriodCard*> actionablePeriods(const std::vector<VatPeriodCard>& periods)
{
    std::vector<const VatPeriodCard*> actionable;
    for (const VatPeriodCard& card : periods)
        if (isActionable(card))
            actionable.push_back(&card);
    return actionable;
}

// From -1 a step of -1 gives -2, which the clamp brings to 0, as a step of +1 does. Without
// actionable periods the cursor stays as it was, since the clamp's upper bound would be -1.
int movedVatCursor(int cursor, int step, int actionableCount)
{
    if (actionableCount <= 0)
        return cursor;
    return std::clamp(cursor + step, 0, actionableCount - 1);
}

// The pointer returned leads into `periods`, with the same lifetime limit as those of
// actionablePeriods().
const VatPeriodCard* cursorPeriod(const std::vector<VatPeriodCard>& periods, int cursor)
{
    const std::vector<const VatPeriodCard*> actionable = actionablePeriods(periods);
    if (cursor < 0 || cursor >= static_cast<int>(actionable.size()))
        return nullptr;
    return actionable[static_cast<std::size_t>(cursor)];
}

// A return whose status is neither "validated" nor "submitted" counts as a draft, including a word
// not known here.
VatPeriodStatus vatPeriodStatus(const VatPeriodCard& card)
{
    if (!card.declaration)
        return card.preview ? VatPeriodStatus::preview : VatPeriodStatus::future;
    if (card.declaration->status == u"validated")
        return VatPeriodStatus::validated;
    if (card.declaration->status == u"submitted")
        return VatPeriodStatus::submitted;
    return VatPeriodStatus::draft;
}

QString vatPeriodStatusKey(VatPeriodStatus status)
{
    switch (status) {
    case VatPeriodStatus::future:
        return u"vat.status.future"_s;
    case VatPeriodStatus::preview:
        return u"vat.status.preview"_s;
    case VatPeriodStatus::validated:
        return u"vat.status.validated"_s;
    case VatPeriodStatus::submitted:
        return u"vat.status.submitted"_s;
    case VatPeriodStatus::draft:
        break;
    }
    // Draft leaves the switch to end here, which also gives every path a return value.
    return u"vat.status.draft"_s;
}

Tone vatPeriodStatusTone(VatPeriodStatus status)
{
    switch (status) {
    case VatPeriodStatus::future:
    case VatPeriodStatus::preview:
        return Tone::slate;
    case VatPeriodStatus::validated:
        return Tone::blue;
    case VatPeriodStatus::submitted:
        return Tone::green;
    case VatPeriodStatus::draft:
        break;
    }
    return Tone::amber;
}

std::optional<QString> vatPeriodStatusWord(VatPeriodStatus status)
{
    switch (status) {
    case VatPeriodStatus::draft:
        return u"draft"_s;
    case VatPeriodStatus::validated:
        return u"validated"_s;
    case VatPeriodStatus::submitted:
        return u"submitted"_s;
    case VatPeriodStatus::future:
    case VatPeriodStatus::preview:
        break;
    }
    return std::nullopt;
}

// The first card with that number decides; a period found but still to come gives `future`, not
// none.
std::optional<VatPeriodStatus> vatPeriodStatusIn(const VatYear& year, std::int64_t period)
{
    for (const VatPeriodCard& card : year.periods)
        if (card.period == period)
            return vatPeriodStatus(card);
    return std::nullopt;
}

// A return's amount wins over the preview's even when it is zero. Without either the result is 0,
// so the figure alone does not tell a future period from a nil one.
Decimal cardAmountDue(const VatPeriodCard& card)
{
    if (card.declaration)
        return card.declaration->amountDue.toDecimal();
    return card.preview ? card.preview->amountDue.toDecimal() : Decimal();
}

Decimal cardAmountRefund(const VatPeriodCard& card)
{
    if (card.declaration)
        return card.declaration->amountRefund.toDecimal();
    return card.preview ? card.preview->amountRefund.toDecimal() : Decimal();
}

// Compares the period number alone, so `loaded` must belong to the same year as the card.
std::optional<VatDeclaration> shownDeclaration(const VatPeriodCard& card, const std::optional<VatDeclaration>& loaded)
{
    if (loaded && loaded->period == card.period)
        return loaded;
    return card.declaration;
}

QStringList cardWarnings(const VatPeriodCard& card, const std::optional<VatDeclaration>& loaded)
{
    if (const std::optional<VatDeclaration> shown = shownDeclaration(card, loaded))
        return shown->warnings;
    return card.preview ? card.preview->warnings : QStringList{};
}

Decimal cardGridAmount(const VatPeriodCard& card, const std::optional<VatDeclaration>& loaded, const QString& grid)
{
    const VatGrids* grids = nullptr;
    // Kept in a local for the whole function, because `grids` may point into it; narrowing its
    // scope would leave that pointer dangling.
    const std::optional<VatDeclaration> shown = shownDeclaration(card, loaded);
    if (shown)
        grids = &shown->grids;
    else if (card.preview)
        grids = &card.preview->grids;
    if (!grids)
        return {};
    const std::optional<JsonNumber> value = grids->value(grid);
    return value ? value->toDecimal() : Decimal();
}

// A validated return offers xml, pdf, markSubmitted, mail in the compact set, and xml, pdf,
// markSubmitted, reopen, options, mail in the full one. A submitted one gets replace where the
// others get options.
std::vector<VatAction> vatActions(const VatPeriodCard& card, bool compact)
{
    if (!isActionable(card))
        return {};
    if (!card.declaration)
        return {VatAction::createDraft, VatAction::mail};
    const VatDeclaration& declaration = *card.declaration;
    std::vector<VatAction> actions;
    if (declaration.isDraft())
        actions.insert(actions.end(), {VatAction::recompute, VatAction::validate});
    actions.insert(actions.end(), {VatAction::xml, VatAction::pdf});
    if (declaration.isValidated())
        actions.push_back(VatAction::markSubmitted);
    if (!compact) {
        if (declaration.isValidated())
            actions.push_back(VatAction::reopen);
        if (declaration.status == u"submitted")
            actions.push_back(VatAction::replace);
        else
            actions.push_back(VatAction::options);
    }
    actions.push_back(VatAction::mail);
    return actions;
}

// Built on the first call and kept for the program's life, so the reference stays valid.
// isKnownVatGrid() looks through the same list: a grid added here is accepted by the prompt too.
const std::vector<VatFrame>& vatFrames()
{
    static const std::vector<VatFrame> frames = {
        {u"vat.frame_outgoing"_s,
         {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"44"_s, u"45"_s, u"46"_s, u"47"_s, u"48"_s, u"49"_s}},
        {u"vat.frame_incoming"_s, {u"81"_s, u"82"_s, u"83"_s, u"84"_s, u"85"_s, u"86"_s, u"87"_s, u"88"_s}},
        {u"vat.frame_due"_s, {u"54"_s, u"55"_s, u"56"_s, u"57"_s, u"61"_s, u"63"_s}},
        {u"vat.frame_deductible"_s, {u"59"_s, u"62"_s, u"64"_s}},
        {u"vat.frame_balance"_s, {u"71"_s, u"72"_s}},
    };
    return frames;
}

// Compares the exact text: "01" is known, "1" is not until promptedVatGrid() has padded it.
bool isKnownVatGrid(const QString& grid)
{
    for (const VatFrame& frame : vatFrames())
        if (frame.grids.contains(grid))
            return true;
    return false;
}

bool isVatBalanceGrid(const QString& grid) { return grid == u"71" || grid == u"72"; }

std::optional<QString> promptedVatGrid(const QString& typed)
{
    // Padding only lengthens: "1" becomes "01" and is found, "5" becomes "05" and is refused, and
    // "054" keeps its three characters and is refused too.
    const QString grid = typed.trimmed().rightJustified(2, u'0');
    if (!isKnownVatGrid(grid))
        return std::nullopt;
    return grid;
}

} // namespace kv
