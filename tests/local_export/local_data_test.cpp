// The dataset the generators read, fed from a JSON fixture: copies of map
// elements, the fiscal year and company, the source stamps, and the missing-data error.
#include <QTimeZone>

#include <gtest/gtest.h>

#include "local_export/data/local_data.h"
#include "models/json_tools.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Irregular on purpose, so that each reader meets input it must tolerate: ids as text and as
// numbers, journals mixed with a string and a null, a trial balance that is a list of numbers, and
// source stamps that are valid, unreadable, null or numeric. Changing an element here shifts the
// counts and positions the tests below rely on.
const char* const kDatasetFixture = R"({
  "company": {"name": "Démo SA", "public_token": "tok-1", "country_pack": "be"},
  "fiscal_years": [{"id": "7", "code": "2024"}, {"id": 8, "code": "2025"}],
  "fiscal_year": {"id": "7", "code": "2024", "starts_on": "2024-01-01", "ends_on": "2024-12-31T00:00:00Z",
                  "periods": [{"id": 1, "number": 1}]},
  "journals": [{"id": 1, "code": "VEN"}, "not a map", null, {"id": "2", "code": "ACH"}],
  "accounts": [],
  "entries": [{"id": 10, "amount": 12, "lines": [{"debit": 12.0}]}],
  "trial_balance": [1, 2],
  "sources": {"company": "2024-05-01T10:00:00Z", "journals": "2024-04-30T08:00:00Z",
              "entries": "not a date", "accounts": null, "vat_codes": 12},
  "pending": 2,
  "prefetched_at": null
})";

TEST(LocalDataset, ListsAreCopiesOfTheirMaps)
{
    const LocalDataset data = LocalDataset::fromJson(kDatasetFixture);
    const std::vector<Json> journals = data.list("journals");
    // Of four elements, the string and the null are skipped and the order is kept, so index 1 is
    // the journal with id "2".
    ASSERT_EQ(journals.size(), 2u);
    EXPECT_EQ(journals[0]["code"], "VEN");
    EXPECT_EQ(jsonId(journals[1]["id"]), 2); // ids read through jsonId: "2" is 2
    EXPECT_TRUE(data.list("accounts").empty());
    EXPECT_TRUE(data.list("third_parties").empty()); // absent
    EXPECT_TRUE(data.list("company").empty());       // not a list
    EXPECT_EQ(data.records("journals").size(), 2u);
    // The addresses are equal, so records hands out pointers into the dataset: they must not
    // outlive it. list is the one to use for elements that will be kept or changed.
    EXPECT_EQ(data.records("entries").front(), &data.data()["entries"][0]); // a view, no copy

    // 12 and 12.0 keep their kind.
    const Json entry = data.list("entries").front();
    EXPECT_TRUE(entry["amount"].is_number_integer());
    EXPECT_TRUE(entry["lines"][0]["debit"].is_number_float());

    std::vector<Json> copy = data.list("journals");
    // Changing the copy must not reach the dataset, which other readers share.
    copy[0]["code"] = "CHANGED";
    EXPECT_EQ(data.list("journals")[0]["code"], "VEN");
}

TEST(LocalDataset, MapsFiscalYearAndCompany)
{
    const LocalDataset data = LocalDataset::fromJson(kDatasetFixture);
    ASSERT_TRUE(data.fiscalYear());
    EXPECT_EQ(jsonId((*data.fiscalYear())["id"]), 7);
    EXPECT_EQ(data.company()["name"], "Démo SA");
    EXPECT_EQ(data.map("trial_balance"), std::nullopt); // a list, not a map
    // An absent key and a value of the wrong kind give the same nullopt.
    EXPECT_EQ(data.map("aged_customer"), std::nullopt);

    // A dataset with nothing in it still answers: the fiscal year is optional, but the company is
    // an empty map, so callers need no null check for it.
    const LocalDataset empty;
    EXPECT_EQ(empty.fiscalYear(), std::nullopt);
    EXPECT_EQ(empty.company(), Json::object());
    EXPECT_TRUE(empty.sources().isEmpty());
    // Neither text makes fromJson throw: a root that is not a map is replaced by an object, and
    // broken JSON gives empty data.
    EXPECT_TRUE(LocalDataset::fromJson("[1,2]").data().is_object());
    EXPECT_TRUE(LocalDataset::fromJson("{broken").data().empty());
}

TEST(LocalDataset, SourceStamps)
{
    const LocalDataset data = LocalDataset::fromJson(kDatasetFixture);
    const auto sources = data.sources();
    EXPECT_EQ(sources.value(u"company"_s), u"2024-05-01T10:00:00Z"_s);
    // A stamp that is not text is turned into text here; whether it is a date only matters to
    // sourceAt.
    EXPECT_EQ(sources.value(u"vat_codes"_s), u"12"_s);
    EXPECT_EQ(data.sourceAt(u"company"_s), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(data.sourceAt(u"entries"_s), std::nullopt);   // unreadable
    EXPECT_EQ(data.sourceAt(u"accounts"_s), std::nullopt);  // null
    EXPECT_EQ(data.sourceAt(u"documents"_s), std::nullopt); // absent
    // The unreadable and the absent stamps are passed over instead of spoiling the result: of the
    // two left, 30 April 08:00 is earlier than 1 May 10:00.
    EXPECT_EQ(data.oldest({u"company"_s, u"journals"_s, u"entries"_s, u"documents"_s}),
              QDateTime(QDate(2024, 4, 30), QTime(8, 0), Qt::UTC));
    // With no readable stamp at all there is no oldest one, rather than some default date.
    EXPECT_EQ(data.oldest({u"entries"_s, u"documents"_s}), std::nullopt);
}

TEST(LocalDataMissing, NamesWhatIsMissing)
{
    try {
        throw LocalDataMissing(u"financial-statements:to"_s);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "local data missing: financial-statements:to");
        // Caught as std::exception, the error still gives its key to code that knows the type; the
        // reference cast would throw if it were another type.
        EXPECT_EQ(dynamic_cast<const LocalDataMissing&>(e).missing, u"financial-statements:to"_s);
    }
}

} // namespace
