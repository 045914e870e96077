// A failed read names the chain of records it went through and the key that failed,
// so that a log line points at the place in the answer without the answer itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document.h"
#include "models/paged_result.h"
#include "models/third_party.h"

using namespace kv;

namespace {

// `read` wraps the reader in a lambda that discards its result, so one table can hold records of
// unrelated types.
struct ReadErrorCase {
    const char* name;
    std::function<void(const Json&)> read;
    const char* json;
    const char* message;
};

// The chain runs from the outermost record inwards, joined by ": ", and ends with the quoted key
// and what was expected there. In ThreeLevels the period lacks `ends_on`, giving Company,
// FiscalYear, Period and then the key: an absent required key is reported like a badly typed one.
// List positions and container keys such as "lines" are not named, and a page appears as plain
// PagedResult without its item type.
const ReadErrorCase kCases[] = {
    {"TopLevelKey", [](const Json& j) { (void)ImportedDocument::fromJson(j); }, R"({"id": 4, "number": 2024001})",
     "ImportedDocument: \"number\": expected text"},
    {"NestedList", [](const Json& j) { (void)Company::fromJson(j); },
     R"({"name": "Boulangerie Dubois SRL", "fiscal_years": [{"starts_on": "2024-01-01", "ends_on": "2024-12-31",
        "periods": "Q1"}]})",
     "Company: FiscalYear: \"periods\": expected a list"},
    {"ThreeLevels", [](const Json& j) { (void)Company::fromJson(j); },
     R"({"fiscal_years": [{"starts_on": "2024-01-01", "ends_on": "2024-12-31",
        "periods": [{"number": 1, "starts_on": "2024-01-01"}]}]})",
     "Company: FiscalYear: Period: \"ends_on\": expected a date text"},
    {"ThroughAnObjectMember", [](const Json& j) { (void)JournalEntry::fromJson(j); },
     R"({"entry_date": "2024-03-05", "lines": [{"account": {"number": "604000", "label": 604000}}]})",
     "JournalEntry: EntryLine: Account: \"label\": expected text"},
    {"ThroughAPage", [](const Json& j) { (void)PagedResult<ImportedDocument>::fromJson(j); },
     R"({"data": [{"id": 1, "lines": [{"id": 9, "recorded_account": {"number": "700000", "label": []}}]}]})",
     "PagedResult: ImportedDocument: ImportedDocumentLine: AccountRef: \"label\": expected text"},
    {"PageItselfRefuses", [](const Json& j) { (void)PagedResult<ImportedDocument>::fromJson(j); },
     R"({"data": {"id": 1}})", "PagedResult: \"data\": expected a list"},
    {"ListReader", [](const Json& j) { (void)ThirdPartyCategory::listFromJson(j); },
     R"({"data": [{"name": "Fournisseurs", "suppliers": "12"}]})",
     "ThirdPartyCategory: \"suppliers\": expected a number"},
};

class RecordReadErrorTest : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(RecordReadErrorTest, NamesTheRecordChainAndTheKey)
{
    const ReadErrorCase& c = GetParam();
    try {
        c.read(Json::parse(c.json));
        // Reached only when the read succeeds; without it a reader that stopped refusing the value
        // would pass unnoticed.
        FAIL() << "the read did not fail";
    } catch (const RecordReadError& e) {
        // Building a `std::string` makes this compare the characters, not two pointers, and the
        // whole message must match.
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Records, RecordReadErrorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadRecord, PassesTheRecordThroughAndOtherFailuresUnchanged)
{
    EXPECT_EQ(json::readRecord("Answer", [] { return 42; }), 42);
    EXPECT_THROW(json::readRecord("Answer", []() -> int { throw std::logic_error("not a read"); }), std::logic_error);
    // The expectation above shows that the exception keeps its type; this block shows that its
    // text gains no "Answer: " prefix.
    try {
        json::readRecord("Answer", []() -> int { throw std::logic_error("not a read"); });
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "not a read");
    }
}

} // namespace
