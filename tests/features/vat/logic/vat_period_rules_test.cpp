// The VAT returns screen without a widget: the years offered, the period grid's columns, the
// keyboard cursor, the status and actions of a card, its figures, and the grid prompt.
#include <gtest/gtest.h>

#include "features/vat/logic/vat_period_rules.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

VatPeriodCard periodCard(int period, Json extra = Json::object())
{
    Json j = {{"period", period},
              {"label", "P" + std::to_string(period)},
              {"starts_on", "2025-01-01"},
              {"ends_on", "2025-03-31"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return VatPeriodCard::fromJson(j);
}

Json declarationJson(const char* status, Json grids = Json::object())
{
    return {{"id", 7}, {"period", 1}, {"status", status}, {"grids", grids}, {"amount_due", 12.5}};
}

FiscalYear fiscalYear(const char* from, const char* to)
{
    return FiscalYear::fromJson({{"id", 1}, {"code", "FY"}, {"starts_on", from}, {"ends_on", to}});
}

TEST(VatYears, AJulyToJuneYearOpensOnItsEndAndOffersBothYears)
{
    const FiscalYear split = fiscalYear("2024-07-01", "2025-06-30");
    EXPECT_EQ(initialVatYear(split), 2025);
    EXPECT_EQ(offeredVatYears({split}, 2026, 2025), (std::vector<int>{2024, 2025, 2026}));
    // No fiscal year at all: the current year and the one shown, gaps left as gaps.
    EXPECT_EQ(offeredVatYears({}, 2026, 2026), (std::vector<int>{2026}));
    EXPECT_EQ(offeredVatYears({fiscalYear("2020-01-01", "2020-12-31")}, 2026, 2023),
              (std::vector<int>{2020, 2023, 2026}));
}

TEST(VatPeriodGrid, ColumnsFollowTheWidthAndThePeriodType)
{
    struct Case {
        const char* type;
        int periods;
        int width;
        int columns;
        int cardWidth;
        int rows;
        int widestCard = 0;
    };
    const Case cases[] = {
        {"quarterly", 4, 670, 3, 215, 2},    // floor(682 / 222) = 3 columns, two rows (3 + 1)
        {"monthly", 12, 1200, 6, 190, 2},    // floor(1212 / 182) = 6 columns of 190
        {"monthly", 12, 10000, 12, 822, 1},  // never more than twelve
        {"quarterly", 4, 10000, 4, 2491, 1}, // never more columns than periods
        {"quarterly", 4, 100, 1, 100, 4},    // narrower than one card: still one column
        {"monthly", 0, 670, 1, 670, 0},      // a year without periods
        // Buttons worded longer (Dutch) need a wider card: fewer columns, none cut.
        {"monthly", 12, 1200, 4, 291, 3, 240},   // floor(1212 / 252) = 4
        {"quarterly", 4, 900, 3, 292, 2, 260},   // floor(912 / 272) = 3, not 4 of 216
        {"monthly", 12, 1200, 6, 190, 2, 120},   // a narrow widest card keeps the usual width
        {"quarterly", 4, 200, 1, 200, 4, 260},   // wider than the row: one column, the row's width
    };
    for (const Case& c : cases) {
        const VatPeriodGridLayout layout =
            vatPeriodGridLayout(QString::fromLatin1(c.type), c.periods, c.width, c.widestCard);
        EXPECT_EQ(layout.columns, c.columns) << c.type << " " << c.width;
        EXPECT_EQ(layout.cardWidth, c.cardWidth) << c.type << " " << c.width;
        EXPECT_EQ(layout.rows, c.rows) << c.type << " " << c.width;
    }
}

TEST(VatCursor, WalksOnlyTheActionablePeriodsAndHoldsAtTheEnds)
{
    const std::vector<VatPeriodCard> periods = {periodCard(1, {{"declaration", declarationJson("submitted")}}),
                                                periodCard(2, {{"preview", {{"amount_due", 3}}}}), periodCard(3),
                                                periodCard(4)};
    ASSERT_EQ(actionablePeriods(periods).size(), 2u);
    EXPECT_EQ(movedVatCursor(-1, -1, 2), 0); // both directions start on the first one
    EXPECT_EQ(movedVatCursor(-1, 1, 2), 0);
    EXPECT_EQ(movedVatCursor(1, 1, 2), 1);
    EXPECT_EQ(movedVatCursor(-1, 1, 0), -1); // nothing to walk: nothing moves
    EXPECT_EQ(cursorPeriod(periods, 1)->period, 2);
    EXPECT_EQ(cursorPeriod(periods, -1), nullptr);
    // After a change to a year with fewer periods the cursor lies outside until it moves.
    EXPECT_EQ(cursorPeriod(periods, 5), nullptr);
    EXPECT_EQ(movedVatCursor(5, -1, 2), 1);
}

TEST(VatCards, StatusFiguresAndActionsByState)
{
    struct Case {
        VatPeriodCard card;
        VatPeriodStatus status;
        std::vector<VatAction> compact;
        std::vector<VatAction> full;
    };
    using A = VatAction;
    const Case cases[] = {
        {periodCard(1), VatPeriodStatus::future, {}, {}},
        {periodCard(1, {{"preview", {{"amount_due", 3}}}}),
         VatPeriodStatus::preview,
         {A::createDraft, A::mail},
         {A::createDraft, A::mail}},
        {periodCard(1, {{"declaration", declarationJson("draft")}}),
         VatPeriodStatus::draft,
         {A::recompute, A::validate, A::xml, A::pdf, A::mail},
         {A::recompute, A::validate, A::xml, A::pdf, A::options, A::mail}},
        {periodCard(1, {{"declaration", declarationJson("validated")}}),
         VatPeriodStatus::validated,
         {A::xml, A::pdf, A::markSubmitted, A::mail},
         {A::xml, A::pdf, A::markSubmitted, A::reopen, A::options, A::mail}},
        {periodCard(1, {{"declaration", declarationJson("submitted")}}),
         VatPeriodStatus::submitted,
         {A::xml, A::pdf, A::mail},
         {A::xml, A::pdf, A::replace, A::mail}},
        // A status the screen does not know reads as a draft but offers no draft actions.
        {periodCard(1, {{"declaration", declarationJson("archived")}}),
         VatPeriodStatus::draft,
         {A::xml, A::pdf, A::mail},
         {A::xml, A::pdf, A::options, A::mail}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vatPeriodStatus(c.card), c.status);
        EXPECT_EQ(vatActions(c.card, true), c.compact) << vatPeriodStatusKey(c.status).toStdString();
        EXPECT_EQ(vatActions(c.card, false), c.full) << vatPeriodStatusKey(c.status).toStdString();
    }
    EXPECT_EQ(vatPeriodStatusKey(VatPeriodStatus::draft), u"vat.status.draft"_s);
}

TEST(VatCards, FiguresComeFromTheLoadedReturnOfThatPeriodOnly)
{
    const VatPeriodCard card = periodCard(1, {{"declaration", declarationJson("draft", {{"54", 100}, {"71", 21.5}})}});
    EXPECT_EQ(cardAmountDue(card), Decimal::fromUnits(125, 1));
    EXPECT_EQ(cardGridAmount(card, std::nullopt, u"54"_s), Decimal(100));
    EXPECT_EQ(cardGridAmount(card, std::nullopt, u"81"_s), Decimal()); // missing counts as 0

    Json newer = declarationJson("draft", {{"54", 140}});
    newer["warnings"] = {"81 sans base"};
    VatDeclaration loaded = VatDeclaration::fromJson(newer);
    EXPECT_EQ(cardGridAmount(card, loaded, u"54"_s), Decimal(140));
    EXPECT_EQ(cardWarnings(card, loaded), QStringList{u"81 sans base"_s});
    EXPECT_EQ(shownDeclaration(card, loaded)->grids.value(u"54"_s)->toDecimal(), Decimal(140));
    // A late answer for another period is never shown on this card.
    loaded.period = 2;
    EXPECT_EQ(cardGridAmount(card, loaded, u"54"_s), Decimal(100));
    EXPECT_EQ(cardWarnings(card, loaded), QStringList{});

    const VatPeriodCard preview = periodCard(3, {{"preview", {{"grids", {{"81", 12.3}}}, {"warnings", {"w"}}}}});
    EXPECT_EQ(cardGridAmount(preview, std::nullopt, u"81"_s), Decimal::fromUnits(1230, 2));
    EXPECT_EQ(cardWarnings(preview), QStringList{u"w"_s});
    EXPECT_EQ(cardAmountRefund(periodCard(4)), Decimal());
}

TEST(VatGridPrompt, PadsTrimsAndRefusesUnknownGrids)
{
    struct Case {
        const char* typed;
        std::optional<QString> grid;
    };
    const Case cases[] = {
        {"1", u"01"_s},      {" 81 ", u"81"_s},     {"54", u"54"_s},
        {"0", u"00"_s},      {"72", u"72"_s},       {"91", std::nullopt}, // not on the official form
        {"5", std::nullopt}, {"081", std::nullopt}, {"5 4", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(promptedVatGrid(QString::fromLatin1(c.typed)), c.grid) << c.typed;
    int grids = 0;
    for (const VatFrame& frame : vatFrames())
        grids += static_cast<int>(frame.grids.size());
    EXPECT_EQ(grids, 29);
}

} // namespace
