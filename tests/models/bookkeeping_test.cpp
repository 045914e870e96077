/*
 * Feeds small JSON texts to the bookkeeping records and pins what each read yields: the default
 * for a missing member, the odd kinds that are accepted, and the ones that throw RecordReadError.
 * The record tests run from a text through parse() into a static fromJson, then check plain
 * members or derived values such as total(), formattedNumber() and shortLabel(). Nested journals,
 * accounts and documents are mostly read through the record that owns them, so a failure inside
 * one shows up as a failure of the outer read. Table-driven tests stream the input after each
 * check, which tells the failing row apart. The tests share no state and need no order among
 * themselves.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <concepts>

#include "json_text.h"
#include "models/bookkeeping.h"

using namespace kv;

namespace {

// ---- flags ----------------------------------------------------------------------

TEST(BookkeepingFlags, OneFlagIsTrueOnlyForTrueOrTheIntegerOne)
{
    // The reader is narrower than general truthiness. The text "1" counts, even with blanks around
    // it, but the text "true" does not, and neither do 2 or 1.0, which is a number with a fraction
    // part rather than the integer 1.
    struct C {
        const char* json;
        bool expected;
    } cases[] = {
        {"true", true},   {"1", true},         {"\"1\"", true}, {"\" 1 \"", true}, {"false", false}, {"0", false},
        {"\"0\"", false}, {"\"true\"", false}, {"2", false},    {"1.0", false},    {"null", false},  {"{}", false},
    };
    for (const auto& c : cases) {
        // The reader takes a pointer, so the parsed value needs a name that lives until the call
        // has returned.
        const Json v = parse(c.json);
        EXPECT_EQ(bookkeeping::oneFlag(&v), c.expected) << c.json;
    }
    // A null pointer is a different input from a JSON null. Both give false here, while
    // journalActiveFlag gives true for both.
    EXPECT_FALSE(bookkeeping::oneFlag(nullptr));
}

// Differs from oneFlag in what absence means: a null pointer and a JSON null both give true. An
// empty text is not absence and gives false, as does the text "true".
TEST(BookkeepingFlags, JournalActivityDefaultsToActive)
{
    struct C {
        const char* json;
        bool expected;
    } cases[] = {
        {"true", true}, {"false", false},    {"1", true},    {"\"1\"", true},
        {"0", false},   {"\"true\"", false}, {"null", true}, {"\"\"", false},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(bookkeeping::journalActiveFlag(&v), c.expected) << c.json;
    }
    EXPECT_TRUE(bookkeeping::journalActiveFlag(nullptr));
}

// ---- Journal ----------------------------------------------------------------------

TEST(Journal, EmptyObjectGivesDefaults)
{
    // No member of a journal is required, so an empty object reads without a throw. JournalEntry
    // differs, since it insists on entry_date.
    const Journal j = Journal::fromJson(Json::object());
    EXPECT_EQ(j.id, 0);
    EXPECT_TRUE(j.code.isEmpty());
    EXPECT_TRUE(j.label.isEmpty());
    EXPECT_TRUE(j.type.isEmpty());
    EXPECT_FALSE(j.controlAccount);
    EXPECT_TRUE(j.isActive);
    EXPECT_FALSE(j.isDefault);
    EXPECT_EQ(j.entriesCount, 0);
    // Stays empty instead of becoming 0, so a caller can tell an unknown next number from a real
    // one; entriesCount has no such state and reads as 0.
    EXPECT_EQ(j.nextNumber, std::nullopt);
    EXPECT_FALSE(j.isSale());
    EXPECT_FALSE(j.isPurchase());
}

TEST(Journal, ReadsAFullJournal)
{
    // The kinds are mixed on purpose of coverage: id, entries_count and next_number arrive as
    // texts and must become integers, while the account number arrives as a JSON number and must
    // become text.
    const Journal j = Journal::fromJson(parse(R"({
        "id": "12", "code": "BNK", "label": "Bank", "type": "financial",
        "control_account": {"id": 3, "number": 550000, "label": "Bank KBC",
                            "default_vat_code": {"id": 9, "code": "0", "rate": 0}},
        "iban": "BE68539007547034", "is_active": 1, "is_default": "1",
        "description": "Main account", "entries_count": "41", "next_number": "42"})"));
    EXPECT_EQ(j.id, 12);
    EXPECT_EQ(j.code, u"BNK");
    // ASSERT ends the test here if there is no control account. An EXPECT would go on and
    // dereference an empty value in the lines below; the same holds for the VAT code inside it.
    ASSERT_TRUE(j.controlAccount);
    EXPECT_EQ(j.controlAccount->number, u"550000");
    ASSERT_TRUE(j.controlAccount->defaultVatCode);
    EXPECT_EQ(j.controlAccount->defaultVatCode->id, 9);
    EXPECT_EQ(j.iban, QStringLiteral("BE68539007547034"));
    EXPECT_TRUE(j.isActive);
    EXPECT_TRUE(j.isDefault);
    EXPECT_EQ(j.entriesCount, 41);
    EXPECT_EQ(j.nextNumber, 42);
}

// The financial and miscellaneous rows answer false to both questions, so a journal that is not a
// sale journal must not be taken for a purchase journal.
TEST(Journal, SaleAndPurchaseIncludeTheirCreditNotes)
{
    struct C {
        const char* type;
        bool sale;
        bool purchase;
    } cases[] = {
        {"sale", true, false},       {"sale_credit_note", true, false},
        {"purchase", false, true},   {"purchase_credit_note", false, true},
        {"financial", false, false}, {"miscellaneous", false, false},
    };
    for (const auto& c : cases) {
        Json json = Json::object();
        json["type"] = c.type;
        const Journal j = Journal::fromJson(json);
        EXPECT_EQ(j.isSale(), c.sale) << c.type;
        EXPECT_EQ(j.isPurchase(), c.purchase) << c.type;
    }
}

// A control account of the wrong kind is dropped without a throw: the bare 7 is not taken for an
// id, and an object wrapped in an array is not unwrapped.
TEST(Journal, ControlAccountThatIsNoObjectIsNone)
{
    EXPECT_FALSE(Journal::fromJson(parse(R"({"control_account": 7})")).controlAccount);
    EXPECT_FALSE(Journal::fromJson(parse(R"({"control_account": [{"id": 7}]})")).controlAccount);
}

// The last row puts the bad label inside the control account. That error passes through the outer
// read and fails the whole journal; it does not merely leave the account out.
TEST(Journal, TextMembersOfAnotherKindFailTheRead)
{
    for (const char* text : {R"({"label": 3})", R"({"code": true})", R"({"iban": {}})", R"({"description": 1})",
                             R"({"control_account": {"label": 5}})"})
        EXPECT_THROW(Journal::fromJson(parse(text)), RecordReadError) << text;
}

// Journals a and b share id 4 under different labels, so the set built from three journals keeps
// two. Equal journals must also hash alike, or QSet could hold both. Since equality looks at
// nothing but the id, it can't be used to find out whether a label has changed.
TEST(Journal, EqualityAndHashFollowTheId)
{
    const Journal a = Journal::fromJson(parse(R"({"id": 4, "label": "Sales"})"));
    const Journal b = Journal::fromJson(parse(R"({"id": 4, "label": "Other"})"));
    const Journal c = Journal::fromJson(parse(R"({"id": 5, "label": "Sales"})"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(qHash(a), qHash(b));
    QSet<Journal> set{a, b, c};
    EXPECT_EQ(set.size(), 2);
    // A journal never equals a record of another type, even with the same id.
    static_assert(!std::equality_comparable_with<Journal, Account>);
    // Checked while compiling: a conversion or a shared comparison operator that made the two
    // types comparable would break the build before any test runs.
    static_assert(!std::equality_comparable_with<Account, VatCode>);
}

// ---- Account, AccountRef, VatCode ----------------------------------------------------

TEST(Account, NumberSentAsANumberReadsItsText)
{
    // The leniency belongs to the number alone: 400000 becomes "400000" there, while the same
    // value as a label throws at the end of this test.
    const Account a = Account::fromJson(parse(R"({"id": 1, "number": 400000, "label": "Clients"})"));
    EXPECT_EQ(a.number, u"400000");
    EXPECT_FALSE(a.defaultVatCode);
    // Qt compares a null and an empty QString as equal, so this check does not pin which of the
    // two a missing number gives.
    EXPECT_EQ(Account::fromJson(Json::object()).number, QString());
    EXPECT_THROW(Account::fromJson(parse(R"({"label": 400000})")), RecordReadError);
}

// Neither label nor number takes part in equality or hash. In the last check one side alone has a
// number, and the two hashes must still agree.
TEST(Account, EqualityFollowsTheId)
{
    EXPECT_TRUE(Account::fromJson(parse(R"({"id": 2, "label": "a"})"))
                == Account::fromJson(parse(R"({"id": 2, "label": "b"})")));
    EXPECT_FALSE(Account::fromJson(parse(R"({"id": 2})")) == Account::fromJson(parse(R"({"id": 3})")));
    EXPECT_EQ(qHash(Account::fromJson(parse(R"({"id": 2})"))),
              qHash(Account::fromJson(parse(R"({"id": 2, "number": 1})"))));
}

TEST(AccountRef, TextFormIsNumberTwoSpacesLabel)
{
    const AccountRef r = AccountRef::fromJson(parse(R"({"id": 8, "number": 604000, "label": "Purchases"})"));
    EXPECT_EQ(r.toString(), u"604000  Purchases");
    EXPECT_EQ(r.id, 8);
}

// The rows 6.5 and -2.5 settle the rounding rule: they give 7 and -3, where rounding halves to
// even would give 6 and -2. The 5.5 row alone could not tell, because both rules give 6. A null
// rate is shown as 0, and the text "6" is read as a number.
TEST(VatCode, TextFormRoundsTheRateHalfAwayFromZero)
{
    struct C {
        const char* rate;
        const char* expected;
    } cases[] = {
        {"21", "21 (21 %)"},   {"6.5", "21 (7 %)"},   {"0", "21 (0 %)"},
        {"5.5", "21 (6 %)"},   {"12.4", "21 (12 %)"}, {"\"6\"", "21 (6 %)"},
        {"-2.5", "21 (-3 %)"}, {"null", "21 (0 %)"},  {"21.0", "21 (21 %)"},
    };
    for (const auto& c : cases) {
        Json json = parse(R"({"code": "21"})");
        // Parsed on its own and then put in, so that the rate keeps the JSON kind it was written
        // with, be it integer, fraction, text or null.
        json["rate"] = parse(c.rate);
        EXPECT_EQ(VatCode::fromJson(json).toString(), QString::fromUtf8(c.expected)) << c.rate;
    }
}

TEST(VatCode, ReadsMembersAndKeepsTheRateKind)
{
    const VatCode v = VatCode::fromJson(parse(R"({"id": 3, "code": "V21", "label": "VAT 21", "rate": 21.0,
        "direction": "sale", "nature": "standard", "description": ""})"));
    // 21.0 has an integral value but was written with a fraction part, and the record must keep
    // that difference from 21.
    EXPECT_FALSE(v.rate.isInteger());
    EXPECT_EQ(v.direction, u"sale");
    EXPECT_EQ(v.nature, u"standard");
    EXPECT_EQ(v.description, std::nullopt); // the empty text gives none
    EXPECT_EQ(VatCode::fromJson(parse(R"({"description": "Reduced"})")).description, QStringLiteral("Reduced"));
    EXPECT_THROW(VatCode::fromJson(parse(R"({"description": 6})")), RecordReadError);
    // The right side has an id and nothing else, so this holds only because equality ignores the
    // code, the rate and the other members.
    EXPECT_TRUE(v == VatCode::fromJson(parse(R"({"id": 3})")));
}

// ---- JournalEntry ---------------------------------------------------------------------

TEST(JournalEntry, EntryDateIsRequiredAndMustParse)
{
    // An absent date, a null, a number, an empty text and a day-first text all fail the read. A
    // plain ISO date passes, and so does one with a time and zone.
    struct C {
        const char* json;
        bool reads;
    } cases[] = {
        {R"({})", false},
        {R"({"entry_date": null})", false},
        {R"({"entry_date": "31/03/2024"})", false},
        {R"({"entry_date": 20240331})", false},
        {R"({"entry_date": ""})", false},
        {R"({"entry_date": "2024-03-31"})", true},
        {R"({"entry_date": "2024-03-31T10:00:00Z"})", true},
    };
    for (const auto& c : cases) {
        if (c.reads)
            EXPECT_NO_THROW(JournalEntry::fromJson(parse(c.json))) << c.json;
        else
            EXPECT_THROW(JournalEntry::fromJson(parse(c.json)), RecordReadError) << c.json;
    }
    const JournalEntry e = JournalEntry::fromJson(parse(R"({"entry_date": "2024-03-31"})"));
    // A date without a time means midnight in local time, not in UTC. Read as UTC, it could show
    // up as the day before in a zone west of Greenwich.
    EXPECT_EQ(e.entryDate, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime));
}

TEST(JournalEntry, MinimalEntryGetsDefaults)
{
    // The entry date is the one member that has to be here; without it the read throws and no
    // default could be checked.
    const JournalEntry e = JournalEntry::fromJson(parse(R"({"entry_date": "2024-01-02"})"));
    EXPECT_EQ(e.status, u"posted");
    EXPECT_FALSE(e.isReversed());
    // A missing journal gives a journal of defaults with id 0, not a failure. A journal that is
    // present but not an object does fail, as IllTypedMembersFailTheRead shows.
    EXPECT_EQ(e.journal.id, 0);
    EXPECT_TRUE(e.journal.code.isEmpty());
    EXPECT_TRUE(e.lines.empty());
    EXPECT_EQ(e.total(), Decimal());
    EXPECT_FALSE(e.pendingSync);
    EXPECT_FALSE(e.document);
    EXPECT_EQ(e.thirdPartyName, std::nullopt);
    // With no number sent, the number counts as 0 and is still padded to six digits.
    EXPECT_EQ(e.formattedNumber(), u"000000");
}

TEST(JournalEntry, ReadsAFullEntry)
{
    const JournalEntry e = JournalEntry::fromJson(parse(R"({
        "id": 90, "number": "7", "entry_date": "2024-03-31", "due_date": "2024-04-30",
        "label": "Invoice 17", "journal": {"id": 2, "code": "VNT", "type": "sale"},
        "reference": "F-17", "third_party": {"name": "Acme"},
        "lines": [
            {"account": {"id": 1, "number": "400000"}, "debit": 100, "credit": 0, "third_party_id": "5"},
            {"account": {"id": 2, "number": "451000"}, "debit": "21.5", "credit": 0, "label": "VAT"},
            {"account": {"id": 3, "number": "700000"}, "debit": 0, "credit": 121.5, "reconciliation_code": "A"}],
        "status": "reversed", "reversed_entry_id": 80, "posted_at": "2024-03-31T09:00:00Z",
        "created_by": 4, "provisional_number": null, "pending_sync": "1",
        "document": {"id": 33, "type": "invoices", "number": 17}})"));
    EXPECT_EQ(e.number, 7);
    EXPECT_EQ(e.journal.code, u"VNT");
    EXPECT_TRUE(e.journal.isSale());
    EXPECT_EQ(e.thirdPartyName, QStringLiteral("Acme"));
    // Must be an ASSERT, because the checks below index the lines without looking at the size
    // again.
    ASSERT_EQ(e.lines.size(), 3u);
    EXPECT_EQ(e.lines[0].thirdPartyId, 5);
    EXPECT_EQ(e.lines[1].label, QStringLiteral("VAT"));
    EXPECT_EQ(e.lines[2].reconciliationCode, QStringLiteral("A"));
    // Debits alone are added: 100 + 21.5 + 0 = 121.5. If the credit of the third line were counted
    // too, the result would be 243.
    EXPECT_EQ(e.total(), Decimal::parse(QStringLiteral("121.5")));
    EXPECT_TRUE(e.isReversed());
    EXPECT_EQ(e.reversedEntryId, 80);
    ASSERT_TRUE(e.postedAt);
    // The trailing Z makes this a UTC instant, and the zone must survive the read, unlike the
    // plain entry date, which is local.
    EXPECT_EQ(e.postedAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(e.createdBy, 4);
    EXPECT_TRUE(e.pendingSync);
    EXPECT_EQ(e.formattedNumber(), u"000007");
    ASSERT_TRUE(e.document);
    EXPECT_EQ(e.document->number, QStringLiteral("17"));
}

TEST(JournalEntry, TotalAddsDebitsExactly)
{
    // 0.1 + 0.2 must be 0.3 to the cent, which binary floating point does not give.
    const JournalEntry e = JournalEntry::fromJson(parse(R"({"entry_date": "2024-01-01",
        "lines": [{"debit": 0.1}, {"debit": 0.2}, {"credit": 0.3}]})"));
    // The third line has no debit and adds zero; adding its credit would give 0.6. The expected
    // value is parsed from text too, so no binary fraction enters the comparison.
    EXPECT_EQ(e.total(), Decimal::parse(QStringLiteral("0.3")));
}

// Six digits is a minimum width, so 7 becomes 000007 while 1234567 keeps its seven digits. A
// provisional number is shown as sent, without padding: 12 stays "12". An empty provisional text
// counts as none and falls back to the number.
TEST(JournalEntry, FormattedNumberPrefersTheProvisionalNumber)
{
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"entry_date": "2024-01-01", "number": 7})", "000007"},
        {R"({"entry_date": "2024-01-01", "number": 42})", "000042"},
        {R"({"entry_date": "2024-01-01", "number": 1234567})", "1234567"},
        {R"({"entry_date": "2024-01-01", "number": 7, "provisional_number": "P-3"})", "P-3"},
        {R"({"entry_date": "2024-01-01", "number": 7, "provisional_number": 12})", "12"},
        {R"({"entry_date": "2024-01-01", "number": 7, "provisional_number": ""})", "000007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JournalEntry::fromJson(parse(c.json)).formattedNumber(), QString::fromUtf8(c.expected)) << c.json;
}

// A bare text is not taken for the name, it is ignored. Once there is an object, though, its name
// must be a text, and 3 throws.
TEST(JournalEntry, ThirdPartyNameIsReadOnlyFromAnObject)
{
    EXPECT_EQ(JournalEntry::fromJson(parse(R"({"entry_date": "2024-01-01", "third_party": "Acme"})")).thirdPartyName,
              std::nullopt);
    EXPECT_EQ(JournalEntry::fromJson(parse(R"({"entry_date": "2024-01-01", "third_party": {}})")).thirdPartyName,
              std::nullopt);
    EXPECT_THROW(JournalEntry::fromJson(parse(R"({"entry_date": "2024-01-01", "third_party": {"name": 3}})")),
                 RecordReadError);
}

// Each row has a valid entry date, so the throw can come only from the other member. An empty
// array is not accepted as an empty journal, and a single bad line fails the whole entry where it
// might have been skipped.
TEST(JournalEntry, IllTypedMembersFailTheRead)
{
    const char* cases[] = {
        R"({"entry_date": "2024-01-01", "journal": "VNT"})",
        R"({"entry_date": "2024-01-01", "journal": []})",
        R"({"entry_date": "2024-01-01", "lines": {}})",
        R"({"entry_date": "2024-01-01", "lines": [1]})",
        R"({"entry_date": "2024-01-01", "lines": [{"account": 5}]})",
        R"({"entry_date": "2024-01-01", "lines": [{"label": 5}]})",
        R"({"entry_date": "2024-01-01", "due_date": 20240101})",
        R"({"entry_date": "2024-01-01", "posted_at": true})",
        R"({"entry_date": "2024-01-01", "label": 5})",
        R"({"entry_date": "2024-01-01", "reference": 5})",
        R"({"entry_date": "2024-01-01", "status": 1})",
    };
    for (const char* text : cases)
        EXPECT_THROW(JournalEntry::fromJson(parse(text)), RecordReadError) << text;
}

// For optional dates a text that can't be read gives none, while a value of another kind throws,
// as with the numeric due_date in the test above. The document is more lenient: anything but an
// object, here a text, gives none.
TEST(JournalEntry, UnparsableOptionalDatesAndNonObjectDocumentGiveNone)
{
    const JournalEntry e = JournalEntry::fromJson(parse(R"({"entry_date": "2024-01-01",
        "due_date": "soon", "posted_at": "", "document": "x"})"));
    EXPECT_EQ(e.dueDate, std::nullopt);
    EXPECT_EQ(e.postedAt, std::nullopt);
    EXPECT_FALSE(e.document);
}

// An absent account gives a default one with id 0, so the line can be used without a check for it.
// The text "12.50" is read as 12.5, and a null credit as zero.
TEST(EntryLine, MissingAccountIsReadFromAnEmptyObject)
{
    const EntryLine l = EntryLine::fromJson(parse(R"({"debit": "12.50", "credit": null})"));
    EXPECT_EQ(l.account.id, 0);
    EXPECT_EQ(l.debit, JsonNumber(12.5));
    EXPECT_EQ(l.credit, JsonNumber(std::int64_t(0)));
}

// The order is number, then party name, then "#" with the id. An empty text counts as missing at
// each step, so an empty number gives "Acme" and an empty party name gives "#5".
TEST(EntryDocument, ShortLabelFallsBackToPartyThenId)
{
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"id": 5, "number": "F-1", "third_party_name": "Acme"})", "F-1"},
        {R"({"id": 5, "number": "", "third_party_name": "Acme"})", "Acme"},
        {R"({"id": 5, "third_party_name": ""})", "#5"},
        {R"({"id": 5, "number": 17})", "17"},
        {R"({})", "#0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryDocument::fromJson(parse(c.json)).shortLabel(), QString::fromUtf8(c.expected)) << c.json;
    EXPECT_THROW(EntryDocument::fromJson(parse(R"({"type": 1})")), RecordReadError);
}

// ---- EntryRef ---------------------------------------------------------------------------

TEST(EntryRef, BuildsTheReferenceText)
{
    // A non-empty reference wins. Otherwise the text is built from journal code and number, padded
    // as in formattedNumber(): VNT and 17 give "VNT 000017". Without a journal object the number
    // alone gives an empty text. A numeric reference or code, such as 12 or 700, is accepted as
    // text.
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"reference": "VNT 000003"})", "VNT 000003"},
        {R"({"reference": 12})", "12"},
        {R"({})", ""},
        {R"({"number": 17})", ""},
        {R"({"journal": {"code": "VNT"}, "number": 17})", "VNT 000017"},
        {R"({"reference": "", "journal": {"code": "VNT"}, "number": "17"})", "VNT 000017"},
        {R"({"reference": null, "journal": {"code": 700}, "number": 1234567})", "700 1234567"},
        {R"({"journal": "VNT", "number": 17})", ""},
        {R"({"reference": "R-1", "journal": {"code": "VNT"}, "number": 17})", "R-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryRef::fromJson(parse(c.json)).reference, QString::fromUtf8(c.expected)) << c.json;
}

// ---- DocumentSeries, JournalRule ------------------------------------------------------------

TEST(DocumentSeries, JournalTypeFollowsDirectionAndCreditNoteFlag)
{
    // A missing direction counts as sale. The credit note flag accepts true and 1 but not the text
    // "true", so that row stays a plain purchase.
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"is_credit_note": 1, "direction": "purchase"})", "purchase_credit_note"},
        {R"({"is_credit_note": true, "direction": "sale"})", "sale_credit_note"},
        {R"({"is_credit_note": 1})", "sale_credit_note"},
        {R"({"direction": "purchase"})", "purchase"},
        {R"({"is_credit_note": "true", "direction": "purchase"})", "purchase"},
        {R"({})", "sale"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentSeries::fromJson(parse(c.json)).journalType(), QString::fromUtf8(c.expected)) << c.json;
}

TEST(DocumentSeries, ReadsMembers)
{
    // Numbers sent for number_series and sample_number become texts, the text "12" becomes a
    // count, and an empty payment provider becomes none.
    const DocumentSeries s = DocumentSeries::fromJson(parse(R"({"number_series": 2024, "payment_provider": "",
        "documents": "12", "pending": 3, "sample_number": 202400017, "journal": {"id": 6, "code": "VNT2"}})"));
    EXPECT_EQ(s.numberSeries, u"2024");
    EXPECT_EQ(s.paymentProvider, std::nullopt);
    EXPECT_EQ(s.documents, 12);
    EXPECT_EQ(s.pending, 3);
    EXPECT_EQ(s.sampleNumber, QStringLiteral("202400017"));
    ASSERT_TRUE(s.journal);
    EXPECT_EQ(s.journal->code, u"VNT2");
    EXPECT_EQ(DocumentSeries::fromJson(Json::object()).sampleNumber, std::nullopt);
}

TEST(JournalRule, JournalFromObjectOrFromItsId)
{
    // With only journal_id to go on, the rule gets a stand-alone journal that holds the id and
    // defaults for the rest, so its empty code does not mean that the journal has no code.
    const JournalRule byId = JournalRule::fromJson(parse(R"({"id": 1, "journal_id": 5})"));
    EXPECT_EQ(byId.journal.id, 5);
    EXPECT_TRUE(byId.journal.code.isEmpty());
    EXPECT_TRUE(byId.journal.isActive);

    // The object wins when both are sent: the result is 6, not 5.
    const JournalRule byObject =
        JournalRule::fromJson(parse(R"({"journal": {"id": 6, "code": "ACH"}, "journal_id": 5})"));
    EXPECT_EQ(byObject.journal.id, 6);
    EXPECT_EQ(byObject.journal.code, u"ACH");

    // The 7 is not an object and is not taken for an id, so the read falls back to journal_id and
    // gives 8. With neither member the id is 0.
    EXPECT_EQ(JournalRule::fromJson(parse(R"({"journal": 7, "journal_id": "8"})")).journal.id, 8);
    EXPECT_EQ(JournalRule::fromJson(Json::object()).journal.id, 0);
}

TEST(JournalRule, DefaultsAndPriority)
{
    // An absent is_active gives false here, the opposite of Journal, where an absent flag means
    // active.
    const JournalRule r = JournalRule::fromJson(Json::object());
    EXPECT_EQ(r.direction, u"sale");
    EXPECT_EQ(r.matchField, u"number_series");
    EXPECT_TRUE(r.matchValue.isEmpty());
    EXPECT_EQ(r.priority, 100);
    EXPECT_FALSE(r.isActive);

    // The default of 100 stands for a missing priority only. An explicit 0 stays 0, and a text
    // that is no number gives 0 as well, not 100.
    EXPECT_EQ(JournalRule::fromJson(parse(R"({"priority": "50"})")).priority, 50);
    EXPECT_EQ(JournalRule::fromJson(parse(R"({"priority": 0})")).priority, 0);
    EXPECT_EQ(JournalRule::fromJson(parse(R"({"priority": "high"})")).priority, 0);
    EXPECT_EQ(JournalRule::fromJson(parse(R"({"match_value": 2024})")).matchValue, u"2024");
    EXPECT_TRUE(JournalRule::fromJson(parse(R"({"is_active": "1"})")).isActive);
    EXPECT_THROW(JournalRule::fromJson(parse(R"({"match_field": 3})")), RecordReadError);
}

} // namespace
