// The demo data's numbers are what a user types into the forms: every Belgian VAT and
// enterprise number the test service seeds must have a valid shape, or a party's form opens
// on a red cross and the checks that read them test the wrong thing.
#include <gtest/gtest.h>

#include "support/test_service_fixture.h"
#include "util/vat_number.h"

namespace {

class SeededVatNumbers : public kvtest::TestServiceTest {};

TEST_F(SeededVatNumbers, EveryBelgianNumberPassesTheCheckAndNormalisesToItsStoredForm)
{
    struct Seen {
        std::string table, number;
    };
    std::vector<Seen> numbers;
    service().withDatabase([&](kvts::Database& db) {
        const auto collect = [&](const char* table, kvts::Statement query) {
            while (query.step())
                numbers.push_back({table, query.text(0)});
        };
        collect("third_parties", db.prepare("SELECT vat_number FROM third_parties WHERE vat_number LIKE 'BE%';"));
        collect("companies", db.prepare("SELECT vat_number FROM companies WHERE vat_number LIKE 'BE%';"));
        collect("firms", db.prepare("SELECT vat_number FROM firms WHERE vat_number LIKE 'BE%';"));
    });
    ASSERT_GT(numbers.size(), 100u);
    for (const Seen& seen : numbers) {
        const QString number = QString::fromStdString(seen.number);
        EXPECT_EQ(kv::VatNumbers::validate(number), std::optional(true)) << seen.table << ": " << seen.number;
        EXPECT_EQ(kv::VatNumbers::normalize(number, QStringLiteral("BE")), number) << seen.table << ": " << seen.number;
    }
}

} // namespace
