/*
 * Reads short JSON texts into bank lines, their links and matched entries, booking results and
 * CODA files, then checks the fields and the answers derived from them. The cases fix where
 * reading is lenient and where it is strict: a missing key falls back to a default or to no value,
 * and some numbers and texts stand in for each other, but a wrong type under a strict key throws
 * RecordReadError. Nested records are held to this too, so one bad link fails the whole line, and
 * one bad line its page. Each test parses its own text and shares no state with the others.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/bank.h"
#include "models/paged_result.h"

using namespace kv;

namespace {

TEST(BankTransaction, EmptyAnswerIsAPendingLineWithoutProposal)
{
    const auto t = BankTransaction::fromJson(parse("{}"));
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.amount, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(t.status, QStringLiteral("pending"));
    EXPECT_TRUE(t.links.empty());
    EXPECT_FALSE(t.matchedEntry.has_value());
    EXPECT_FALSE(t.hasProposal());
    EXPECT_FALSE(t.isBooked());
    EXPECT_FALSE(t.isIgnored());
    EXPECT_FALSE(t.isJustified());
}

TEST(BankTransaction, StatusGetters)
{
    // A proposal takes a matched entry that is an object, even an empty one, on a line still
    // pending; a missing status counts as pending. Once booked, the same entry is no longer a
    // proposal. An array as matched_entry is dropped without an error, and a single empty link is
    // enough to make a line justified.
    struct C {
        const char* json;
        bool proposal, booked, ignored, justified;
    } cases[] = {
        {R"({"matched_entry": {"number": 4}})", true, false, false, false},
        {R"({"status": "pending", "matched_entry": {}})", true, false, false, false},
        {R"({"status": "booked", "matched_entry": {"number": 4}})", false, true, false, false},
        {R"({"status": "ignored", "links": [{"type": "other"}]})", false, false, true, true},
        {R"({"matched_entry": [1], "links": [{}]})", false, false, false, true},
    };
    for (const auto& c : cases) {
        const auto t = BankTransaction::fromJson(parse(c.json));
        EXPECT_EQ(t.hasProposal(), c.proposal) << c.json;
        EXPECT_EQ(t.isBooked(), c.booked) << c.json;
        EXPECT_EQ(t.isIgnored(), c.ignored) << c.json;
        EXPECT_EQ(t.isJustified(), c.justified) << c.json;
    }
}

TEST(BankTransaction, CodaFileIdComesOnlyFromAnObjectPayload)
{
    // The id may be a number or a text of digits, both giving 12. The same key inside an array, or
    // a payload that is plain text, gives no id rather than an error.
    struct C {
        const char* json;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {R"({"payload": {"coda_file_id": 12}})", 12},
        {R"({"payload": {"coda_file_id": "12"}})", 12},
        {R"({"payload": [{"coda_file_id": 12}]})", std::nullopt},
        {R"({"payload": {"other": 1}})", std::nullopt},
        {R"({"payload": "12"})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BankTransaction::fromJson(parse(c.json)).codaFileId, c.expected) << c.json;
}

TEST(BankTransaction, StrictKeysFailTheRead)
{
    // Each text holds one value of the wrong JSON type, some of them inside a link, the matched
    // entry or the journal. A case must keep to one wrong value, or it no longer shows which key
    // caused the throw.
    const char* failing[] = {
        R"({"value_date": 20240331})",
        R"({"currency": 978})", // not kept, still read strictly
        R"({"account_bank": 1})",
        R"({"matched_at": 1})",
        R"({"status": 2})",
        R"({"counterpart_name": ["x"]})",
        R"({"links": [1]})",
        R"({"links": {"type": "document"}})",
        R"({"links": [{"document": {"document_date": 5}}]})",
        R"({"matched_entry": {"label": 3}})",
        R"({"journal": {"code": 5}})",
    };
    for (const char* json : failing)
        EXPECT_THROW(BankTransaction::fromJson(parse(json)), RecordReadError) << json;
}

TEST(BankTransaction, ReadsAFullLine)
{
    const auto t = BankTransaction::fromJson(parse(R"({
        "id": "77", "amount": "-12.5", "currency": "EUR", "value_date": "not a date",
        "journal": {"id": 3, "code": "BQ1", "label": "Bank", "type": "financial"},
        "account_iban": "BE68539007547034", "counterpart_name": "Supplier",
        "communication": "+++090/9337/55493+++", "status": "pending",
        "links": [{"type": "document", "amount": 12.5, "document": {
            "id": 9, "number": "F-2024-1", "amount_gross": "12.50", "third_party_name": "Supplier",
            "pdf_url": "https://files.example/f.pdf", "document_date": "2024-03-01"}}],
        "matched_entry": {"id": 5, "number": 42, "journal": {"code": "BQ1"}, "third_party": {"name": "Supplier"}},
        "match_confidence": "high", "match_reason": "structured_communication",
        "matched_at": "2024-03-31T10:00:00Z",
        "booked_account": {"id": 8, "number": 440000, "label": "Suppliers"},
        "journal_entry_id": "91",
        "journal_entry": {"number": 7, "journal": "BQ1"}
    })"));
    EXPECT_EQ(t.id, 77);
    EXPECT_EQ(t.amount, JsonNumber(-12.5));
    // A date that is text but cannot be read as one gives no value, whereas a number under the
    // same key throws.
    EXPECT_EQ(t.valueDate, std::nullopt);
    ASSERT_TRUE(t.journal.has_value());
    EXPECT_EQ(t.journal->code, QStringLiteral("BQ1"));
    ASSERT_EQ(t.links.size(), 1u);
    ASSERT_TRUE(t.links[0].document.has_value());
    // The text "12.50" and the number 12.5 compare equal, so amounts may arrive in either form.
    EXPECT_EQ(t.links[0].document->amountGross, JsonNumber(12.5));
    EXPECT_TRUE(t.hasProposal());
    EXPECT_EQ(t.matchedEntry->shortReference(), QStringLiteral("BQ1 000042"));
    EXPECT_EQ(t.matchedEntry->thirdPartyName, QStringLiteral("Supplier"));
    ASSERT_TRUE(t.bookedAccount.has_value());
    // The account number came as a JSON number and is kept as text.
    EXPECT_EQ(t.bookedAccount->number, QStringLiteral("440000"));
    EXPECT_EQ(t.journalEntryId, 91);
    ASSERT_TRUE(t.journalEntry.has_value());
    EXPECT_EQ(t.journalEntry->journalCode, std::nullopt); // "journal" is no object
    EXPECT_EQ(t.journalEntry->shortReference(), QStringLiteral("000007"));
}

TEST(BankTransaction, LinkTypeDefaultsToOther)
{
    // Neither the array payload nor an imported_document_id that is no number makes the read
    // throw; the missing type and amount take their defaults.
    const auto l = BankTransactionLink::fromJson(parse(R"({"payload": [1], "imported_document_id": "x"})"));
    EXPECT_EQ(l.type, QStringLiteral("other"));
    EXPECT_EQ(l.amount, JsonNumber(std::int64_t(0)));
    EXPECT_FALSE(l.document.has_value());
}

TEST(MatchedEntryRef, ShortReference)
{
    // The number is padded with zeros to at least six digits and never cut: 42 gives 000042,
    // 1234567 keeps its seven. The code and a space come first only when there is a code. A
    // numeric code is turned into text here, while the line's own journal refuses one.
    struct C {
        const char* json;
        const char16_t* expected;
    } cases[] = {
        {R"({"number": 42, "journal": {"code": "BQ1"}})", u"BQ1 000042"},
        {R"({"number": 42})", u"000042"},
        {R"({"number": 1234567, "journal": {"code": "VEN"}})", u"VEN 1234567"},
        {R"({"number": 1, "journal": {"code": 7}})", u"7 000001"},
        {R"({})", u"000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchedEntryRef::fromJson(parse(c.json)).shortReference(), QString::fromUtf16(c.expected)) << c.json;
}

TEST(BookMatchedResult, SkippedLines)
{
    const auto none = BookMatchedResult::fromJson(parse(R"({"booked": "3"})"));
    EXPECT_EQ(none.booked, 3);
    EXPECT_TRUE(none.skipped.empty());

    // The first skipped line has no reason and reads as empty text; the second has a number, which
    // becomes "12".
    const auto r = BookMatchedResult::fromJson(parse(R"({"skipped": [{"id": 4}, {"id": 5, "reason": 12}]})"));
    ASSERT_EQ(r.skipped.size(), 2u);
    EXPECT_EQ(r.skipped[0].reason, QString());
    EXPECT_EQ(r.skipped[1].reason, QStringLiteral("12"));

    // The skipped value has to be a list, and each item in it an object.
    EXPECT_THROW(BookMatchedResult::fromJson(parse(R"({"skipped": 2})")), RecordReadError);
    EXPECT_THROW(BookMatchedResult::fromJson(parse(R"({"skipped": [4]})")), RecordReadError);
}

TEST(CodaFile, HasFileWhenTheStoragePathHasText)
{
    // A missing or empty path means no file. The number 0 counts as a file because it is read as
    // the text "0", which is not empty.
    struct C {
        const char* json;
        bool expected;
    } cases[] = {
        {R"({})", false},
        {R"({"storage_path": ""})", false},
        {R"({"storage_path": "coda/2024/file.cod"})", true},
        {R"({"storage_path": 0})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodaFile::fromJson(parse(c.json)).hasFile, c.expected) << c.json;
}

TEST(CodaFile, ReadsBalancesAndPeriod)
{
    const auto f = CodaFile::fromJson(parse(R"({
        "id": 3, "filename": "stmt.cod", "external_id": 99, "journal": {"id": 2, "code": "BQ2"},
        "statement_number": "12", "opening_balance": "100.10", "closing_balance": 0,
        "period_from": "2024-03-01", "period_to": "2024-03-31", "transactions_count": 4, "status": "imported"
    })"));
    EXPECT_EQ(f.statementNumber, 12);
    EXPECT_EQ(f.sequence, std::nullopt);
    EXPECT_EQ(f.openingBalance, JsonNumber(100.1));
    EXPECT_EQ(f.closingBalance, JsonNumber(std::int64_t(0)));
    // A date without a time is read as midnight in local time, not UTC.
    EXPECT_EQ(f.periodFrom, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(f.status, QStringLiteral("imported"));
    // A balance that was not sent stays without a value, distinct from the closing balance of 0
    // above, which is kept as a real zero.
    EXPECT_EQ(CodaFile::fromJson(parse("{}")).openingBalance, std::nullopt);

    for (const char* json : {R"({"filename": 3})", R"({"period_to": 20240331})", R"({"account_bank": false})"})
        EXPECT_THROW(CodaFile::fromJson(parse(json)), RecordReadError) << json;
}

TEST(CodaFile, PageOfFiles)
{
    const auto page = PagedResult<CodaFile>::fromJson(parse(R"({"data": [{"id": 1}, {"id": 2}], "total": 2})"));
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[1].id, 2);
    EXPECT_THROW(PagedResult<BankTransaction>::fromJson(parse(R"({"data": [{"links": 3}]})")), RecordReadError);
}

} // namespace
