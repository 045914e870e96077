// The small duplicate routines shared by the inbox, the imports and the resolver: the tone of
// a level, the texts of reason codes and the one-line summary of a candidate.
#include <gtest/gtest.h>

#include "features/documents/logic/duplicate_labels.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Checks the short duplicate texts and tones against literal values. Candidates are parsed from
// JSON and described with the fixture's amount and date formats, while level and reason codes go
// in directly as strings. The shared locale is English during each test and French after it, as
// the expected texts are English.
class DupLabelsTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    void TearDown() override { AppLocale::instance().code.set(u"fr"_s); }
    const docdetails::AmountFormat amounts{NumberFormatStyle::anglo, u"en"_s};
    const DateFormat dates{u"dd/MM/yyyy"_s, QLocale(u"en"_s)};
};

TEST_F(DupLabelsTest, LevelTones)
{
    EXPECT_EQ(duplicateLevelColor(u"exact"_s), DuplicateLevelTone::error);
    // An empty level and "EXACT" both fall to warning: the match is case-sensitive and warning is
    // the fallback.
    for (const QString& level : {u"probable"_s, u"possible"_s, QString(), u"EXACT"_s})
        EXPECT_EQ(duplicateLevelColor(level), DuplicateLevelTone::warning) << level.toStdString();
}

// same_amount with close_date becomes one combined text, placed first wherever the two codes
// stood. Repeated codes give one text, and same_vat_rate reads as its code with spaces for
// underscores.
TEST_F(DupLabelsTest, ReasonLabels)
{
    struct {
        QStringList codes;
        QStringList texts;
    } const cases[] = {
        {{u"same_number"_s, u"same_amount"_s, u"close_date"_s, u"same_amount"_s},
         {u"same amount and close date"_s, u"same number"_s}},
        {{u"close_date"_s, u"same_number"_s, u"same_amount"_s}, {u"same amount and close date"_s, u"same number"_s}},
        {{u"same_amount"_s}, {u"same amount"_s}},
        {{u"same_file"_s, u"same_file"_s, u"same_date"_s}, {u"same file"_s, u"same date"_s}},
        {{u"same_vat_rate"_s}, {u"same vat rate"_s}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(duplicateReasonLabels(c.codes), c.texts) << c.codes.join(u',').toStdString();
}

// Parts that are absent are skipped along with their separator, but an amount of 0 is a value and
// prints as 0.00. The id appears when nothing else names the candidate.
TEST_F(DupLabelsTest, Descriptions)
{
    const auto describe = [this](const char* json) {
        return describeDuplicate(DuplicateCandidate::fromJson(Json::parse(json)), amounts, dates);
    };
    EXPECT_EQ(describe(R"({"id": 17})"), u"#17"_s);
    EXPECT_EQ(describe(R"({"id": 17, "number": "INV-7", "counterparty": {"name": "Acme"}, "amount_gross": 1234.5,
                          "date": "2025-03-12T23:10:00"})"),
              u"INV-7 · Acme · 1,234.50 EUR · 12/03/2025"_s);
    // The party named once when it is already the short label.
    EXPECT_EQ(describe(R"({"id": 17, "third_party_name": "Acme", "amount_gross": 0, "currency": "USD"})"),
              u"Acme · 0.00 USD"_s);
    // Without a number or party, the label takes the first place.
    EXPECT_EQ(describe(R"({"id": 17, "label": "scan.pdf", "document_date": "2025-01-02"})"),
              u"scan.pdf · 02/01/2025"_s);
}

} // namespace
