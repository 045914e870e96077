/*
 * Reads JSON texts into the VAT records (declarations, years, grid details, movements and the
 * client listing) and checks the resulting fields and the getters built on them. Amounts are read
 * tolerantly, while wrongly typed texts and broken rows mostly raise RecordReadError, and that
 * error passes up through the nested records so that one bad part fails the whole read. Each test
 * builds its own records, so nothing carries over from one to the next. Where a table row holds
 * only a value, the test wraps it in a JSON object before parsing.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/vat.h"

using namespace kv;

namespace {

// A missing status counts as draft. The two getters are not opposites: "submitted" is neither, so
// !isDraft() does not mean validated.
TEST(VatDeclaration, StatusGetters)
{
    struct C {
        const char* json;
        bool draft, validated;
    } cases[] = {
        {R"({})", true, false},
        {R"({"status": "draft"})", true, false},
        {R"({"status": "validated"})", false, true},
        {R"({"status": "submitted"})", false, false},
    };
    for (const auto& c : cases) {
        const auto d = VatDeclaration::fromJson(parse(c.json));
        EXPECT_EQ(d.isDraft(), c.draft) << c.json;
        EXPECT_EQ(d.isValidated(), c.validated) << c.json;
    }
}

// Entries keep the order of the JSON, so "71" stays ahead of "54"; sorting by grid number would
// break this.
TEST(VatDeclaration, GridsKeepOrderAndReadAmountsTolerantly)
{
    const auto d = VatDeclaration::fromJson(parse(R"({
        "grids": {"71": 10, "54": "12.5", "03": null, "81": "abc", "55": 3.0}
    })"));
    ASSERT_EQ(d.grids.entries.size(), 5u);
    EXPECT_EQ(d.grids.entries[0].first, QStringLiteral("71"));
    EXPECT_EQ(d.grids.entries[1].first, QStringLiteral("54"));
    EXPECT_EQ(d.grids.value(QStringLiteral("54")), JsonNumber(12.5));
    // A null or unreadable amount becomes 0 and its entry stays, which is why five entries remain.
    // A grid that was not sent gives nullopt instead, so the two cases can be told apart.
    EXPECT_EQ(d.grids.value(QStringLiteral("03")), JsonNumber(std::int64_t(0)));
    EXPECT_EQ(d.grids.value(QStringLiteral("81")), JsonNumber(std::int64_t(0)));
    // 3.0 keeps its decimal kind and is not folded into the integer 3.
    EXPECT_FALSE(d.grids.value(QStringLiteral("55"))->isInteger());
    EXPECT_EQ(d.grids.value(QStringLiteral("99")), std::nullopt);

    // Grids that are not an object give an empty set and do not fail the read.
    EXPECT_TRUE(VatDeclaration::gridsFrom(parse(R"([{"54": 1}])")).isEmpty());
    EXPECT_TRUE(VatDeclaration::gridsFrom(parse("12")).isEmpty());
}

// No element is dropped, so even null becomes the text "null". A null in place of the whole list
// means no warnings, while plain text there throws, as the strict-key test shows.
TEST(VatDeclaration, WarningsKeepTheTextOfEveryElement)
{
    const auto d = VatDeclaration::fromJson(parse(R"({"warnings": ["Check 55", 12, null, true]})"));
    EXPECT_EQ(d.warnings, (QStringList{QStringLiteral("Check 55"), QStringLiteral("12"), QStringLiteral("null"),
                                       QStringLiteral("true")}));
    EXPECT_TRUE(VatDeclaration::fromJson(parse(R"({"warnings": null})")).warnings.isEmpty());
}

// These keys reject a value of the wrong kind. The last row shows an error rising from a nested
// record: a journal entry without a date fails the declaration that holds it.
TEST(VatDeclaration, StrictKeysFailTheRead)
{
    const char* failing[] = {
        R"({"warnings": "one"})",
        R"({"status": 1})",
        R"({"period_type": 4})", // not kept, still read strictly
        R"({"starts_on": 20240101})",
        R"({"submitted_at": true})",
        R"({"submission_reference": 123})",
        R"({"journal_entry": {"label": "no entry date"}})",
    };
    for (const char* json : failing)
        EXPECT_THROW(VatDeclaration::fromJson(parse(json)), RecordReadError) << json;
}

TEST(VatDeclaration, ReadsFilingDataAndEntry)
{
    const auto d = VatDeclaration::fromJson(parse(R"({
        "id": 4, "year": 2024, "period": "2", "status": "submitted", "starts_on": "2024-04-01",
        "amount_due": "1250.40", "amount_refund": 0, "validated_at": "bad date",
        "submitted_at": "2024-07-15T09:30:00+02:00", "submission_reference": "INTERVAT-1",
        "journal_entry": {"id": 8, "number": 3, "entry_date": "2024-06-30", "journal": {"code": "OD"}}
    })"));
    EXPECT_EQ(d.period, 2);
    EXPECT_EQ(d.amountDue, JsonNumber(1250.4));
    // Unreadable text in this optional date gives nullopt, unlike a date key holding a number or a
    // flag, which throws.
    EXPECT_EQ(d.validatedAt, std::nullopt);
    // The offset is applied: 09:30 at +02:00 is 07:30 UTC.
    EXPECT_EQ(d.submittedAt, QDateTime(QDate(2024, 7, 15), QTime(7, 30), Qt::UTC));
    ASSERT_TRUE(d.journalEntry.has_value());
    EXPECT_EQ(d.journalEntry->journal.code, QStringLiteral("OD"));
}

// Both bounds of a period are needed. In the first text the first period is sound, yet the second
// lacks its start and the whole year is rejected. Text such as "Q1" that is no date also throws
// here, where an optional date would merely stay empty.
TEST(VatYear, OneBadPeriodFailsTheWholeYear)
{
    const char* failing[] = {
        R"({"periods": [{"period": 1, "starts_on": "2024-01-01", "ends_on": "2024-03-31"},
                        {"period": 2, "ends_on": "2024-06-30"}]})",
        R"({"periods": [{"starts_on": 20240101, "ends_on": "2024-03-31"}]})",
        R"({"periods": [{"starts_on": "Q1", "ends_on": "2024-03-31"}]})",
        R"({"periods": [3]})",
        R"({"periods": {"period": 1}})",
    };
    for (const char* json : failing)
        EXPECT_THROW(VatYear::fromJson(parse(json)), RecordReadError) << json;
}

TEST(VatYear, ReadsPeriodsWithReturnOrPreview)
{
    const auto y = VatYear::fromJson(parse(R"({
        "year": 2024, "period_type": "monthly",
        "periods": [
            {"period": 1, "label": "Janvier", "starts_on": "2024-01-01", "ends_on": "2024-01-31",
             "declaration": [1], "preview": {"grids": {"54": 21}, "amount_due": 21, "entries": 3}},
            {"period": 2, "starts_on": "2024-02-01", "ends_on": "2024-02-29",
             "declaration": {"id": 9, "status": "validated"}}
        ]
    })"));
    EXPECT_EQ(y.periodType, QStringLiteral("monthly"));
    ASSERT_EQ(y.periods.size(), 2u);
    // A declaration sent as a list counts as none and does not fail the year, so the preview
    // beside it is still read.
    EXPECT_FALSE(y.periods[0].declaration.has_value());
    ASSERT_TRUE(y.periods[0].preview.has_value());
    EXPECT_EQ(y.periods[0].preview->grids.value(QStringLiteral("54")), JsonNumber(std::int64_t(21)));
    EXPECT_EQ(y.periods[0].endsOn, QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::LocalTime));
    ASSERT_TRUE(y.periods[1].declaration.has_value());
    EXPECT_TRUE(y.periods[1].declaration->isValidated());
    EXPECT_EQ(y.periods[1].label, QString());
    EXPECT_EQ(VatYear::fromJson(parse("{}")).periodType, QStringLiteral("quarterly"));
}

// VAT grids are picked one by one and not by range: "58" is not one although "54" and "59" are.
// The balance grids "71" and "72" are also VAT grids. The whole number must match, so "7" is
// nothing.
TEST(VatGridDetail, GridKinds)
{
    struct C {
        const char* grid;
        bool vat, balance;
    } cases[] = {
        {"\"00\"", false, false}, {"\"01\"", false, false}, {"\"03\"", false, false}, {"\"44\"", false, false},
        {"\"81\"", false, false}, {"\"88\"", false, false}, {"\"54\"", true, false},  {"\"59\"", true, false},
        {"\"64\"", true, false},  {"\"71\"", true, true},   {"\"72\"", true, true},   {"71", true, true},
        {"\"58\"", false, false}, {"\"7\"", false, false},
    };
    for (const auto& c : cases) {
        // The table holds each value with its own quotes, so the same template can send the text
        // "71" and the bare number 71, which must be treated alike.
        const std::string json = std::string(R"({"grid": )") + c.grid + "}";
        const auto d = VatGridDetail::fromJson(Json::parse(json));
        EXPECT_EQ(d.isVatGrid(), c.vat) << json;
        EXPECT_EQ(d.isBalanceGrid(), c.balance) << json;
    }
}

// The limit is half a cent, inclusive, and the sign is ignored: 0.005 and -0.005 count, 0.004 does
// not. Unreadable text reads as zero and so shows no difference.
TEST(VatGridDetail, DifferenceOfHalfACentCounts)
{
    struct C {
        const char* difference;
        bool expected;
    } cases[] = {
        {"0.004", false}, {"0.005", true}, {"-0.005", true},   {"-0.004", false}, {"0", false},   {"0.0", false},
        {"1", true},      {"-2", true},    {"\"0.01\"", true}, {"\"x\"", false},  {"1e15", true},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"difference": )") + c.difference + "}";
        EXPECT_EQ(VatGridDetail::fromJson(Json::parse(json)).hasDifference(), c.expected) << json;
    }
}

TEST(VatGridDetail, MovementsMustBeObjects)
{
    EXPECT_THROW(VatGridDetail::fromJson(parse(R"({"movements": [1]})")), RecordReadError);
    EXPECT_THROW(VatGridDetail::fromJson(parse(R"({"movements": {}})")), RecordReadError);
    // A number under "from" is tolerated, whereas a movement that is no object is not.
    const auto d = VatGridDetail::fromJson(parse(R"({"grid": "54", "from": 3, "movements": [{"amount": 21}]})"));
    ASSERT_EQ(d.movements.size(), 1u);
    EXPECT_EQ(d.movements[0].amount, JsonNumber(std::int64_t(21)));
}

TEST(VatGridMovement, FallsBackOnOddValues)
{
    // Local midnight of 1 January 1970 is the fallback for a missing or unreadable entry date. The
    // field is not optional, so callers cannot tell this fallback from a real entry on that day.
    const auto epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    const auto m = VatGridMovement::fromJson(parse(R"({"journal": "VEN", "account": 5})"));
    EXPECT_EQ(m.entryDate, epoch);
    // The journal and account are expected as objects; plain values there leave the codes empty
    // and do not throw.
    EXPECT_EQ(m.journalCode, QString());
    EXPECT_EQ(m.journalType, std::nullopt);
    EXPECT_EQ(m.accountNumber, QString());
    EXPECT_EQ(m.base, std::nullopt);
    // A missing number is 0, padded with zeros to six digits.
    EXPECT_EQ(m.formattedNumber(), QStringLiteral("000000"));
    EXPECT_EQ(VatGridMovement::fromJson(parse(R"({"entry_date": "31/03/2024"})")).entryDate, epoch);
}

// Text fields of a movement accept bare numbers, so 451000 and 21 become text, while the empty
// entry reference becomes nullopt.
TEST(VatGridMovement, ReadsALine)
{
    const auto m = VatGridMovement::fromJson(parse(R"({
        "line_id": 11, "entry_id": "12", "entry_date": "2024-03-31",
        "journal": {"code": "VEN", "type": "sale"}, "number": 42, "reference": 7,
        "entry_reference": "", "third_party": "Client SA", "label": "Sale",
        "account": {"number": 451000, "label": "VAT payable"}, "vat_code": 21,
        "grid": 54, "kind": "vat", "base": "100", "vat": 21.0, "amount": 21.0,
        "document": {"id": 3, "number": "F-1"}
    })"));
    EXPECT_EQ(m.entryId, 12);
    EXPECT_EQ(m.entryDate, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(m.journalCode, QStringLiteral("VEN"));
    EXPECT_EQ(m.journalType, QStringLiteral("sale"));
    EXPECT_EQ(m.reference, QStringLiteral("7"));
    EXPECT_EQ(m.entryReference, std::nullopt);
    EXPECT_EQ(m.accountNumber, QStringLiteral("451000"));
    EXPECT_EQ(m.vatCode, QStringLiteral("21"));
    EXPECT_EQ(m.base, JsonNumber(std::int64_t(100)));
    EXPECT_EQ(m.vat, JsonNumber(21.0));
    ASSERT_TRUE(m.document.has_value());
    EXPECT_EQ(m.document->shortLabel(), QStringLiteral("F-1"));
    EXPECT_EQ(m.formattedNumber(), QStringLiteral("000042"));
    // Padding sets a minimum width only: 42 becomes "000042", but seven digits are kept whole and
    // not cut.
    EXPECT_EQ(VatGridMovement::fromJson(parse(R"({"number": 1234567})")).formattedNumber(), QStringLiteral("1234567"));
}

TEST(ClientListing, Rows)
{
    const auto l = ClientListing::fromJson(parse(R"({
        "year": 2024, "total_turnover": "1500.00", "total_vat": 315,
        "clients": [{"vat_number": 123456789, "name": "Client SA", "turnover": 1500, "vat": 315, "declare": 1},
                    {"vat_number": "BE0987654321"}]
    })"));
    ASSERT_EQ(l.clients.size(), 2u);
    // A numeric VAT number is accepted and turned into text, but a numeric name, as tested below,
    // fails the whole listing.
    EXPECT_EQ(l.clients[0].vatNumber, QStringLiteral("123456789"));
    EXPECT_TRUE(l.clients[0].declare);
    EXPECT_FALSE(l.clients[1].declare);
    EXPECT_EQ(l.clients[1].name, QString());
    EXPECT_EQ(l.totalTurnover, JsonNumber(1500.0));

    EXPECT_THROW(ClientListing::fromJson(parse(R"({"clients": [{"name": 5}]})")), RecordReadError);
    EXPECT_THROW(ClientListing::fromJson(parse(R"({"clients": ["x"]})")), RecordReadError);
}

} // namespace
