/*
 * Pins down how recurring entry templates, their lines and generation results are built from JSON,
 * and when a template counts as due. The tests feed literal JSON to the fromJson readers and
 * compare the resulting fields. For templates most reads also take a fixed clock, which supplies
 * the next date when the JSON has no usable one and is then passed to isDue, so those results do
 * not depend on the day of the run. Two kinds of bad input are kept apart: some values fall back
 * to a default, others make the read throw RecordReadError.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/recurring_entry.h"

using namespace kv;

namespace {

// Local time matters here: date-only values are read as local midnight, so they must be compared
// with a clock in the same zone. The 12:30 also lets a case hit the current instant exactly.
const QDateTime kNow(QDate(2024, 5, 15), QTime(12, 30), Qt::LocalTime);

// With no next_date the injected clock becomes the next date. isDue accepts a next date equal to
// now, so an empty template is due at once.
TEST(RecurringEntry, EmptyObjectGivesAnActiveTemplateDueNow)
{
    const RecurringEntry r = RecurringEntry::fromJson(Json::object(), kNow);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.journalId, 0);
    EXPECT_TRUE(r.label.isEmpty());
    EXPECT_EQ(r.frequency, u"monthly");
    EXPECT_EQ(r.nextDate, kNow);
    EXPECT_EQ(r.endDate, std::nullopt);
    EXPECT_TRUE(r.isActive);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(r.generatedCount, 0);
    EXPECT_EQ(r.journalCode, std::nullopt);
    EXPECT_EQ(r.thirdPartyName, std::nullopt);
    EXPECT_EQ(r.total(), Decimal());
    EXPECT_TRUE(r.isDue(kNow));
}

// The lower bound is taken before the read, because the default clock is sampled during it.
// isDue() without an argument samples the clock again, at a moment no earlier than nextDate while
// the system clock runs forward.
TEST(RecurringEntry, ReadsWithoutAnInjectedClock)
{
    const QDateTime before = QDateTime::currentDateTime();
    const RecurringEntry r = RecurringEntry::fromJson(Json::object());
    EXPECT_GE(r.nextDate, before);
    EXPECT_TRUE(r.isDue());
}

// A bare date means local midnight, while a trailing Z keeps the time in UTC. The number 20240601
// is accepted and read by its digits as 1 June 2024. Unreadable text, empty text and null all give
// the injected clock instead of an error.
TEST(RecurringEntry, NextDateReading)
{
    struct C {
        const char* json;
        QDateTime expected;
    } cases[] = {
        {R"({"next_date": "2024-06-01"})", QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::LocalTime)},
        {R"({"next_date": "2024-06-01T08:00:00Z"})", QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC)},
        {R"({"next_date": 20240601})", QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::LocalTime)},
        {R"({"next_date": "next month"})", kNow},
        {R"({"next_date": ""})", kNow},
        {R"({"next_date": null})", kNow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecurringEntry::fromJson(parse(c.json), kNow).nextDate, c.expected) << c.json;
}

// The flag wins over the date: a template dated yesterday is not due once is_active reads as
// false. Text such as "yes" reads as false, but null counts as absent and keeps the default of
// true.
TEST(RecurringEntry, DueWhenActiveAndNextDateNotAfterNow)
{
    struct C {
        const char* json;
        bool due;
    } cases[] = {
        {R"({"next_date": "2024-05-16"})", false},         // tomorrow
        {R"({"next_date": "2024-05-14"})", true},          // yesterday
        {R"({"next_date": "2024-05-15T12:30:00"})", true}, // exactly now
        {R"({"next_date": "2024-05-14", "is_active": "0"})", false},
        {R"({"next_date": "2024-05-14", "is_active": false})", false},
        {R"({"is_active": 0})", false},
        {R"({"next_date": "2024-05-14", "is_active": "yes"})", false},
        {R"({"next_date": "2024-05-14", "is_active": null})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecurringEntry::fromJson(parse(c.json), kNow).isDue(kNow), c.due) << c.json;
}

// Mixes numbers and numeric text on purpose, since ids, counts and flags are accepted in either
// form.
TEST(RecurringEntry, ReadsAFullTemplate)
{
    const RecurringEntry r = RecurringEntry::fromJson(parse(R"({
        "id": 4, "journal_id": "2", "label": "Rent", "reference": "LEASE-1", "frequency": "quarterly",
        "next_date": "2024-07-01", "end_date": "2025-12-31", "is_active": 1,
        "lines": [{"account_id": 10, "account_number": 610000, "account_label": "Rent", "debit": "1000.10"},
                  {"account_id": 11, "account": {"number": 440000, "label": "Suppliers"}, "credit": 1000.1}],
        "generated_count": "6", "last_generated_on": "2024-04-01",
        "journal": {"code": "DIV"}, "third_party": {"name": "Landlord"}})"),
                                                      kNow);
    EXPECT_EQ(r.journalId, 2);
    EXPECT_EQ(r.reference, QStringLiteral("LEASE-1"));
    EXPECT_EQ(r.frequency, u"quarterly");
    // Checked with ASSERT because the next line dereferences the optional, which must hold a
    // value.
    ASSERT_TRUE(r.endDate);
    EXPECT_EQ(r.endDate->date(), QDate(2025, 12, 31));
    ASSERT_EQ(r.lines.size(), 2u);
    // The first number comes from the line's own account_number, the second from the nested
    // account object. Both are JSON numbers and end up as text.
    EXPECT_EQ(r.lines[0].accountNumber, QStringLiteral("610000"));
    EXPECT_EQ(r.lines[1].accountNumber, QStringLiteral("440000"));
    EXPECT_EQ(r.lines[1].accountLabel, QStringLiteral("Suppliers"));
    EXPECT_EQ(r.generatedCount, 6);
    ASSERT_TRUE(r.lastGeneratedOn);
    EXPECT_EQ(r.lastGeneratedOn->date(), QDate(2024, 4, 1));
    EXPECT_EQ(r.journalCode, QStringLiteral("DIV"));
    EXPECT_EQ(r.thirdPartyName, QStringLiteral("Landlord"));
    // One line debits 1000.10 and the other credits 1000.1. The total is the amount of one side,
    // not the 2000.2 that adding both would give, and the text and number spellings compare equal.
    EXPECT_EQ(r.total(), Decimal::parse(QStringLiteral("1000.1")));
    // The template is active, but 1 July lies after the clock's 15 May.
    EXPECT_FALSE(r.isDue(kNow));
}

// These two optional dates become empty when the value has the wrong type or is not in a readable
// format, so a bad date does not cost the whole template.
TEST(RecurringEntry, LenientDatesNeverFail)
{
    const RecurringEntry r =
        RecurringEntry::fromJson(parse(R"({"end_date": true, "last_generated_on": "31/12/2024"})"), kNow);
    EXPECT_EQ(r.endDate, std::nullopt);
    EXPECT_EQ(r.lastGeneratedOn, std::nullopt);
}

// Unlike dates and account numbers, these text members are not converted from other types: a
// frequency of 12 throws instead of becoming "12". A list must be an array, and its elements must
// be objects.
TEST(RecurringEntry, IllTypedMembersFailTheRead)
{
    const char* cases[] = {
        R"({"label": 1})",
        R"({"reference": {}})",
        R"({"frequency": 12})",
        R"({"lines": {}})",
        R"({"lines": ["x"]})",
        R"({"lines": [{"account_label": 6100}]})",
        R"({"journal": {"code": 700}})",
        R"({"third_party": {"name": false}})",
    };
    for (const char* text : cases)
        EXPECT_THROW(RecurringEntry::fromJson(parse(text), kNow), RecordReadError) << text;
    // Not an object: no journal code and no party, and no failure.
    const RecurringEntry r = RecurringEntry::fromJson(parse(R"({"journal": "DIV", "third_party": 3})"), kNow);
    EXPECT_EQ(r.journalCode, std::nullopt);
    EXPECT_EQ(r.thirdPartyName, std::nullopt);
}

// The line's own key wins over the account object, and null counts as absent. Empty text counts as
// given, so a label of "" hides "Rent" from the account. The number 6102.0 keeps its decimal part
// when turned into text.
TEST(RecurringLine, AccountNumberAndLabelFallBackToTheAccountObject)
{
    struct C {
        const char* json;
        std::optional<QString> number;
        std::optional<QString> label;
    } cases[] = {
        {R"({"account": {"number": 6100, "label": "Rent"}})", QStringLiteral("6100"), QStringLiteral("Rent")},
        {R"({"account_number": "6101", "account": {"number": 6100}})", QStringLiteral("6101"), std::nullopt},
        {R"({"account_number": null, "account": {"number": 6100}})", QStringLiteral("6100"), std::nullopt},
        {R"({"account_number": 6102.0})", QStringLiteral("6102.0"), std::nullopt},
        {R"({"account_label": null})", std::nullopt, std::nullopt},
        {R"({"account_label": "", "account": {"label": "Rent"}})", std::nullopt, QString()},
        {R"({"account_label": null, "account": {"label": "Rent"}})", std::nullopt, QStringLiteral("Rent")},
        {R"({"account": "6100"})", std::nullopt, std::nullopt},
        {R"({"account": {"number": null}})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const RecurringLine l = RecurringLine::fromJson(parse(c.json));
        EXPECT_EQ(l.accountNumber, c.number) << c.json;
        EXPECT_EQ(l.accountLabel, c.label) << c.json;
    }
    // The label type is checked in the nested account as well as on the line itself.
    EXPECT_THROW(RecurringLine::fromJson(parse(R"({"account": {"label": 5}})")), RecordReadError);
    EXPECT_THROW(RecurringLine::fromJson(parse(R"({"label": 5})")), RecordReadError);
}

// The count is read from the JSON and not derived from the list, so "3" with no entries gives 3
// and an empty list.
TEST(GenerateResult, ReadsCountAndEntries)
{
    const GenerateResult empty = GenerateResult::fromJson(parse(R"({"generated": "3"})"));
    EXPECT_EQ(empty.generated, 3);
    EXPECT_TRUE(empty.entries.empty());

    const GenerateResult r = GenerateResult::fromJson(parse(R"({"generated": 2,
        "entries": [{"reference": "DIV 000004"}, {"journal": {"code": "DIV"}, "number": 5}]})"));
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].reference, u"DIV 000004");
    // With no reference in the JSON, one is made from the journal code and the number padded to
    // six digits: DIV and 5 give "DIV 000005".
    EXPECT_EQ(r.entries[1].reference, u"DIV 000005");

    EXPECT_THROW(GenerateResult::fromJson(parse(R"({"entries": {}})")), RecordReadError);
    EXPECT_THROW(GenerateResult::fromJson(parse(R"({"entries": [1]})")), RecordReadError);
}

} // namespace
