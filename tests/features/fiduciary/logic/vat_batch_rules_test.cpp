// The firm's batch of VAT returns: the year and period it opens on, the years offered, and each
// dossier's line, where a VAT year that could not be read is marked as such instead of passing
// for a dossier without a return (a ready return would then miss the consignment unseen).
#include <gtest/gtest.h>

#include "features/fiduciary/logic/vat_batch_rules.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The line's subtitle is compared with French words ("Validée", "à payer"), so the shared language
// is set before each test.
class VatBatchRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(VatBatchRules, TheYearAndPeriodItOpensOn)
{
    struct Case {
        QDate today;
        int year, period;
    };
    // From February on, the period is the quarter of the month before: 31 October looks back to
    // September and opens on 3, while 30 November looks back to October and opens on 4.
    for (const Case& c :
         {Case{QDate(2026, 1, 15), 2025, 1}, Case{QDate(2026, 2, 1), 2026, 1}, Case{QDate(2026, 5, 3), 2026, 2},
          Case{QDate(2026, 10, 31), 2026, 3}, Case{QDate(2026, 11, 30), 2026, 4}, Case{QDate(2026, 12, 31), 2026, 4}}) {
        const VatBatchStart start = vatBatchStart(c.today);
        EXPECT_EQ(start.year, c.year) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(start.period, c.period) << c.today.toString(Qt::ISODate).toStdString();
    }
    // The years run from two years back to the current one in rising order, and next year is not
    // offered.
    EXPECT_EQ(vatBatchYears(QDate(2026, 1, 15)), (QList<int>{2024, 2025, 2026}));
}

TEST_F(VatBatchRules, EachDossiersLine)
{
    // Builds one period's card. Without a status it holds no declaration, and the amount given is
    // then ignored. Ids are 20250 plus the period, so an expected id tells which card it came
    // from.
    const auto card = [](int period, std::optional<QString> status, JsonNumber due) {
        VatPeriodCard c;
        c.period = period;
        c.label = u"T%1 2025"_s.arg(period);
        if (status) {
            VatDeclaration d;
            d.id = 20250 + period;
            d.status = *status;
            d.amountDue = due;
            c.declaration = d;
        }
        return c;
    };
    VatYear year;
    year.periods = {card(1, u"validated"_s, 1250.5), card(2, u"draft"_s, 0), card(3, std::nullopt, 0),
                    card(4, u"submitted"_s, 0)};
    struct Case {
        std::optional<VatYear> year;
        int period;
        BatchLineState state;
        std::int64_t id;
    };
    // Validated and submitted returns can be ticked. A draft cannot, but its line keeps the id.
    // Period 7, which the year lacks, reads like period 3, whose card holds no declaration: no
    // return and id 0. A year that is absent altogether is unread, whatever the period.
    const Case cases[] = {
        {year, 1, BatchLineState::selectable, 20251}, {year, 2, BatchLineState::notReady, 20252},
        {year, 3, BatchLineState::noReturn, 0},       {year, 4, BatchLineState::selectable, 20254},
        {year, 7, BatchLineState::noReturn, 0},       {std::nullopt, 1, BatchLineState::unread, 0},
    };
    for (const Case& c : cases) {
        const BatchLine line =
            batchLine(u"c1"_s, u"Brasserie De Smet BV"_s, c.year, c.period, NumberFormatStyle::belgian, u"fr"_s);
        EXPECT_EQ(line.state, c.state) << c.period;
        EXPECT_EQ(line.declarationId, c.id) << c.period;
    }
    const BatchLine validated = batchLine(u"c1"_s, u"X"_s, year, 1, NumberFormatStyle::belgian, u"fr"_s);
    // The expected start ends at the first digit of 1250.5, which leaves the thousands separator
    // out of the comparison.
    EXPECT_TRUE(validated.subtitle.startsWith(u"T1 2025 · Validée · à payer 1"_s)) << validated.subtitle.toStdString();
    const BatchLine unread = batchLine(u"c1"_s, u"X"_s, std::nullopt, 1, NumberFormatStyle::belgian, u"fr"_s);
    const BatchLine none = batchLine(u"c1"_s, u"X"_s, year, 3, NumberFormatStyle::belgian, u"fr"_s);
    // The state alone is not enough: the two lines must also read differently to the user.
    EXPECT_NE(unread.subtitle, none.subtitle);

    // Ticking keeps the list sorted and free of duplicates: 20254, 20251 and 20254 again give
    // 20251, 20254. Unticking removes the id.
    std::vector<std::int64_t> selected;
    tickBatch(selected, 20254, true);
    tickBatch(selected, 20251, true);
    tickBatch(selected, 20254, true);
    EXPECT_EQ(selected, (std::vector<std::int64_t>{20251, 20254}));
    tickBatch(selected, 20251, false);
    EXPECT_EQ(selected, (std::vector<std::int64_t>{20254}));
}

} // namespace
