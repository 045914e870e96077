// The recurring template editor's model: amounts read exactly to the cent, totals and balance,
// "balance the last line", the checks before sending and the body sent.
#include <gtest/gtest.h>

#include "features/books/logic/recurring_template_form.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Fills a RecurringTemplateForm with drafts of lines and checks the amounts, totals, refusals and
// body it derives from them. Fields such as label, lines and endDate are plain members that the
// tests write directly, so the form computes its answers from their current content when asked.
// rtfForm supplies a journal, a first date and a label, leaving the lines to each test. The same
// reading of amounts serves the badge, check and body, but a line without an account counts in the
// badge only.
class RecurringTemplateFormTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

Journal rtfJournal(std::int64_t id, const QString& code, const QString& type)
{
    Journal j;
    j.id = id;
    j.code = code;
    j.type = type;
    return j;
}

Account rtfAccount(std::int64_t id, const QString& number)
{
    Account a;
    a.id = id;
    a.number = number;
    a.label = u"Account "_s + number;
    return a;
}

// Takes the amounts as typed, without reading them. An empty account gives a line that shows in
// the totals but is not sent.
RecurringLineDraft rtfLine(std::optional<Account> account, const QString& debit, const QString& credit)
{
    RecurringLineDraft line;
    line.account = std::move(account);
    line.debit = debit;
    line.credit = credit;
    return line;
}

// Sets all that check asks for apart from the lines. The single journal becomes the form's choice,
// and the date given here goes out as next_date in the body.
RecurringTemplateForm rtfForm(std::vector<RecurringLineDraft> lines)
{
    RecurringTemplateForm form({rtfJournal(3, u"OD"_s, u"miscellaneous"_s)}, QDate(2025, 5, 15));
    form.label = u"Loyer"_s;
    form.lines = std::move(lines);
    return form;
}

} // namespace

TEST_F(RecurringTemplateFormTest, AmountsAsTyped)
{
    struct Case {
        const char* text;
        std::optional<QString> cents; // none: unreadable
    };
    // Spaces are dropped and the comma is the decimal mark; blank text is a readable 0.00. Halves
    // round up to the next cent, so 0,005 gives 0.01 while 100,004 gives 100.00. Mixing a dot and
    // a comma, or using a no-break space, makes the text unreadable.
    const Case cases[] = {
        {"", u"0.00"_s},
        {"  ", u"0.00"_s},
        {"100,00", u"100.00"_s},
        {"1 234,50", u"1234.50"_s},
        {"1.234,50", std::nullopt},
        {"abc", std::nullopt},
        {"-10", u"-10.00"_s},
        {"100,004", u"100.00"_s},
        {"0,005", u"0.01"_s},
        {"1e3", u"1000.00"_s},
        {"nan", std::nullopt},
        {"1\u00a0234", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecurringLineDraft line;
        line.debit = QString::fromUtf8(c.text);
        const auto read = line.debitAmount();
        // Both must have a value or both must lack one; this has to stop the case, as the next
        // step dereferences the two of them.
        ASSERT_EQ(read.has_value(), c.cents.has_value());
        if (c.cents) {
            EXPECT_EQ(read->toString(2), *c.cents);
        }
    }
}

TEST_F(RecurringTemplateFormTest, BalanceAndTotals)
{
    const Account a = rtfAccount(1, u"610000"_s), b = rtfAccount(2, u"550000"_s);
    struct Case {
        const char* name;
        std::vector<RecurringLineDraft> lines;
        QString debit, credit, difference;
        bool balanced;
    };
    // Equal totals are not enough: a new form, and credits of 10 and -10 that cancel out, both
    // show 0.00 everywhere and stay unbalanced. The difference is debit minus credit, hence -10.00
    // when the only readable amount is a credit of 10. An unreadable text, which gives no value on
    // its line, adds nothing to the total.
    const Case cases[] = {
        {"a new form", {RecurringLineDraft{}, RecurringLineDraft{}}, u"0.00"_s, u"0.00"_s, u"0.00"_s, false},
        {"comma credit",
         {rtfLine(a, u"100"_s, {}), rtfLine(b, {}, u"100,00"_s)},
         u"100.00"_s,
         u"100.00"_s,
         u"0.00"_s,
         true},
        {"100,004 against 100",
         {rtfLine(a, u"100,004"_s, {}), rtfLine(b, {}, u"100"_s)},
         u"100.00"_s,
         u"100.00"_s,
         u"0.00"_s,
         true},
        // Read once to the cent: three lines of 33,335 send 33.34 each, so the badge says what is sent.
        {"three thirds",
         {rtfLine(a, u"33,335"_s, {}), rtfLine(a, u"33,335"_s, {}), rtfLine(a, u"33,335"_s, {}),
          rtfLine(b, {}, u"100,005"_s)},
         u"100.02"_s,
         u"100.01"_s,
         u"0.01"_s,
         false},
        {"both sides on one line",
         {rtfLine(a, u"50"_s, u"20"_s), rtfLine(b, {}, u"30"_s)},
         u"50.00"_s,
         u"50.00"_s,
         u"0.00"_s,
         true},
        {"credit only", {rtfLine(a, {}, u"10"_s), rtfLine(b, {}, u"-10"_s)}, u"0.00"_s, u"0.00"_s, u"0.00"_s, false},
        {"unreadable counts 0",
         {rtfLine(a, u"1.234,50"_s, {}), rtfLine(b, {}, u"10"_s)},
         u"0.00"_s,
         u"10.00"_s,
         u"-10.00"_s,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecurringTemplateForm form = rtfForm(c.lines);
        EXPECT_EQ(form.totalDebit().toString(2), c.debit);
        EXPECT_EQ(form.totalCredit().toString(2), c.credit);
        EXPECT_EQ(form.difference().toString(2), c.difference);
        EXPECT_EQ(form.balanced(), c.balanced);
    }
}

TEST_F(RecurringTemplateFormTest, BalanceTheLastLine)
{
    const Account a = rtfAccount(1, u"610000"_s);
    struct Case {
        const char* name;
        std::vector<RecurringLineDraft> lines;
        QString debit, credit;
    };
    // The last line is left out of the sum and both its sides are replaced. In the first case 300
    // - 100 puts 200.00 in the credit and the two 9s disappear; in the second the gap leans the
    // other way and goes to the debit. When the others balance, the 5 is erased and both texts end
    // up empty.
    const Case cases[] = {
        {"debit heavier",
         {rtfLine(a, u"300"_s, {}), rtfLine(a, {}, u"100"_s), rtfLine(a, u"9"_s, u"9"_s)},
         {},
         u"200.00"_s},
        {"credit heavier", {rtfLine(a, u"100"_s, {}), rtfLine(a, {}, u"300"_s), rtfLine(a, {}, {})}, u"200.00"_s, {}},
        {"already balanced", {rtfLine(a, u"100"_s, {}), rtfLine(a, {}, u"100"_s), rtfLine(a, u"5"_s, {})}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecurringTemplateForm form = rtfForm(c.lines);
        // Set just before balancing, to show that only the amounts change: the label and the
        // account must still be there afterwards.
        form.lines.back().label = u"kept"_s;
        form.balanceLastLine();
        EXPECT_EQ(form.lines.back().debit, c.debit);
        EXPECT_EQ(form.lines.back().credit, c.credit);
        EXPECT_EQ(form.lines.back().label, u"kept"_s);
        EXPECT_TRUE(form.lines.back().account);
    }
}

TEST_F(RecurringTemplateFormTest, JournalsOfferedAndFirstChoice)
{
    const std::vector<Journal> mixed{rtfJournal(1, u"ACH"_s, u"purchase"_s), rtfJournal(2, u"BQ"_s, u"financial"_s),
                                     rtfJournal(3, u"OD"_s, u"miscellaneous"_s),
                                     rtfJournal(4, u"VNC"_s, u"sale_credit_note"_s)};
    // The miscellaneous journal is preferred although two others come before it in the list.
    EXPECT_EQ(RecurringTemplateForm::initialJournal(mixed)->id, 3);
    // Purchase and sale credit note journals are filtered out, and the rest keep their order, so 2
    // comes before 3.
    const auto choices = RecurringTemplateForm::journalChoices(mixed);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].id, 2);
    EXPECT_EQ(choices[1].id, 3);
    // Without a miscellaneous journal the first one is chosen, even one the select does not offer.
    const std::vector<Journal> invoices{rtfJournal(1, u"ACH"_s, u"purchase"_s), rtfJournal(2, u"BQ"_s, u"financial"_s)};
    // Journal 2 would be offered, yet 1 is chosen: the first choice does not go through the filter
    // of journalChoices.
    EXPECT_EQ(RecurringTemplateForm::initialJournal(invoices)->id, 1);
    // An empty list gives no journal, which check later refuses.
    EXPECT_FALSE(RecurringTemplateForm::initialJournal({}));
}

TEST_F(RecurringTemplateFormTest, RefusalsBeforeSending)
{
    const Account a = rtfAccount(1, u"610000"_s), b = rtfAccount(2, u"550000"_s);
    struct Case {
        const char* name;
        QString label;
        std::vector<RecurringLineDraft> lines;
        RecurringRefusal refusal;
    };
    // A case fails one check and meets the others. Two amounts of 100 balance but have no account,
    // so there are no lines to send. With 60 and 40 against 100 the badge balances, but only 100
    // against 60 would go out. The unreadable texts stand on both sides and count as zero, so the
    // totals stay at 100 each and nothing but the reading can stop them.
    const Case cases[] = {
        {"label of blanks",
         u"  "_s,
         {rtfLine(a, u"1"_s, {}), rtfLine(b, {}, u"1"_s)},
         RecurringRefusal::journalAndLabel},
        {"balanced amounts on lines without accounts",
         u"Loyer"_s,
         {rtfLine(std::nullopt, u"100"_s, {}), rtfLine(std::nullopt, {}, u"100"_s)},
         RecurringRefusal::twoLines},
        // Lines sent must balance: the amount without an account counts in the badge only.
        {"an amount without account",
         u"Loyer"_s,
         {rtfLine(a, u"100"_s, {}), rtfLine(b, {}, u"60"_s), rtfLine(std::nullopt, {}, u"40"_s)},
         RecurringRefusal::sentUnbalanced},
        // Silent zero: 1.234,50 would be dropped unseen with the line it stands on.
        {"unreadable amount on a line with an account",
         u"Loyer"_s,
         {rtfLine(a, u"100"_s, {}), rtfLine(b, {}, u"100"_s), rtfLine(b, u"1.234,50"_s, {}),
          rtfLine(b, {}, u"1.234,50"_s)},
         RecurringRefusal::unreadableAmount},
        {"unreadable amount without an account is not sent",
         u"Loyer"_s,
         {rtfLine(a, u"100"_s, {}), rtfLine(b, {}, u"100"_s), rtfLine(std::nullopt, u"x"_s, {})},
         RecurringRefusal::none},
        {"sendable", u"Loyer"_s, {rtfLine(a, u"100"_s, {}), rtfLine(b, {}, u"100,00"_s)}, RecurringRefusal::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecurringTemplateForm form = rtfForm(c.lines);
        form.label = c.label;
        EXPECT_EQ(form.check(), c.refusal);
    }
    // Without any journal the form has none chosen, so a good label does not help. No line has
    // been filled in either, which shows that the journal is checked ahead of the lines.
    RecurringTemplateForm noJournal({}, QDate(2025, 5, 15));
    noJournal.label = u"Loyer"_s;
    EXPECT_EQ(noJournal.check(), RecurringRefusal::journalAndLabel);
}

TEST_F(RecurringTemplateFormTest, TheBodySent)
{
    const Account a = rtfAccount(11, u"610000"_s), b = rtfAccount(12, u"550000"_s);
    // Two of the four lines are to be sent. The second has no account, and the last has one but
    // its amount is zero. The space in 1 00,00 is dropped wherever it stands, which gives 100.00
    // and balances the rounded 100,004.
    RecurringTemplateForm form = rtfForm({rtfLine(a, u"100,004"_s, {}), rtfLine(std::nullopt, {}, {}),
                                          rtfLine(b, {}, u"1 00,00"_s), rtfLine(a, u"0"_s, {})});
    form.lines[0].label = u"  Loyer mai "_s;
    // Blanks only, so it must go out as null rather than as an empty text.
    form.reference = u"   "_s;
    form.frequency = u"quarterly"_s;
    form.endDate = QDate(2026, 12, 31);
    ThirdParty party;
    party.id = 7;
    // Chosen once on the form, the party is repeated on every line sent as well as at the top of
    // the body.
    form.thirdParty = party;
    const Json body = form.body();
    const Json expected = Json::parse(R"({
        "journal_id": 3, "label": "Loyer", "reference": null, "third_party_id": 7, "frequency": "quarterly",
        "next_date": "2025-05-15", "end_date": "2026-12-31", "is_active": true,
        "lines": [
            {"account_id": 11, "third_party_id": 7, "label": "Loyer mai", "debit": "100.00", "credit": "0.00"},
            {"account_id": 12, "third_party_id": 7, "label": null, "debit": "0.00", "credit": "100.00"}
        ]})");
    EXPECT_EQ(body, expected) << body.dump();

    // Clearing the party and the end date on the same form shows that body is built afresh: the
    // keys remain with null, on the lines too, and no 7 is left behind.
    form.thirdParty.reset();
    form.endDate.reset();
    const Json without = form.body();
    EXPECT_TRUE(without["third_party_id"].is_null());
    EXPECT_TRUE(without["end_date"].is_null());
    for (const Json& line : without["lines"])
        EXPECT_TRUE(line["third_party_id"].is_null());
}

TEST_F(RecurringTemplateFormTest, RemovingNeedsMoreThanTwoLines)
{
    RecurringTemplateForm form = rtfForm({RecurringLineDraft{}, RecurringLineDraft{}});
    EXPECT_FALSE(form.canRemoveLines());
    // Does nothing at two lines: the limit is kept by the removal itself and not just by the
    // answer of canRemoveLines.
    form.removeLine(0);
    EXPECT_EQ(form.lines.size(), 2u);
    form.addLine();
    EXPECT_TRUE(form.canRemoveLines());
    // With a third line present the same call does remove one, bringing the form back to the
    // minimum.
    form.removeLine(1);
    EXPECT_EQ(form.lines.size(), 2u);
}
