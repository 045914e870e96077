// Answers that the records' fuzz driver (tests/fuzz) found to break a reader, kept as
// cases so that they stay mended. A reader either builds its record or refuses the
// answer with RecordReadError; nothing else may escape it.
#include <gtest/gtest.h>

#include <string>

#include "models/third_party_ledger.h"

using namespace kv;

namespace {

struct RefusedCase {
    const char* name;
    const char* json;
    const char* message;
};

// Ledger amounts whose sum leaves the decimal range (about 9.2 trillion) used to escape
// the reader as std::overflow_error.
const RefusedCase kRefused[] = {
    {"EntriesOpenSum",
     R"({"rows": [{"line_id": 1, "amount": 9000000000000}, {"line_id": 2, "amount": "9000000000000"}]})",
     "ThirdPartyEntries: \"rows\": expected amounts within the decimal range"},
    {"EntriesBareList", R"([{"amount": -9000000000000}, {"amount": -9000000000000}])",
     "ThirdPartyEntries: \"lines\": expected amounts within the decimal range"},
    {"TotalsOnePeriod",
     R"({"rows": [{"period_number": 3, "amount": 9000000000000}, {"period_number": 3, "amount": 9000000000000}],
         "total": 0})",
     "ThirdPartyTotals: \"rows\": expected amounts within the decimal range"},
    {"TotalsAcrossPeriods",
     R"({"rows": [{"period_number": 1, "amount": 9000000000000}, {"period_number": 2, "amount": 9000000000000}]})",
     "ThirdPartyTotals: \"rows\": expected amounts within the decimal range"},
};

class RefusedAnswerTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAnswerTest, FailsTheReadInsteadOfOverflowing)
{
    const RefusedCase& c = GetParam();
    const Json answer = Json::parse(c.json);
    try {
        if (std::string(c.name).rfind("Entries", 0) == 0)
            (void)ThirdPartyEntries::fromJson(answer);
        else
            (void)ThirdPartyTotals::fromJson(answer);
        FAIL() << "the read did not fail";
    } catch (const RecordReadError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Ledger, RefusedAnswerTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LedgerAmounts, OutOfRangeLinesStillReadWhenTheServiceGivesTheBalance)
{
    const ThirdPartyEntries e = ThirdPartyEntries::fromJson(Json::parse(R"({
        "rows": [{"line_id": 1, "amount": 9000000000000}, {"line_id": 2, "amount": 9000000000000}],
        "summary": {"balance": "12.50", "open_count": 2}})"));
    ASSERT_EQ(e.lines.size(), 2u);
    EXPECT_EQ(e.balance.toString(2), u"12.50");
    EXPECT_EQ(e.openCount, 2);
}

} // namespace
