// The miscellaneous entry form's rules without widgets: the default journal, how typed amounts
// count, the balance badge and line, balancing the last line, what a save sends or why it stops,
// and the draft the dock keeps.
#include <gtest/gtest.h>

#include <functional>

#include "features/books/logic/misc_entry_model.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::misc;
using namespace Qt::StringLiterals;

namespace {

// Drives a MiscEntryModel through its setters and checks what it then reports. Most tests start
// from miscForm, which loads journals, accounts, third parties and a label, and enter their lines
// through miscFill as typed text. From those texts the model works out totals and a balance state,
// and checkSave turns the same lines into a JSON body or an error key. dockData and applyDraft
// carry the form out and back with its raw texts and ids, so accounts and third parties are loaded
// before a draft is applied. A fixed present keeps the dates predictable.
Journal miscJnl(std::int64_t id, const QString& code, const QString& type)
{
    Journal j;
    j.id = id;
    j.code = code;
    j.label = code + u" label"_s;
    j.type = type;
    return j;
}

Account miscAcc(std::int64_t id, const QString& number)
{
    Account a;
    a.id = id;
    a.number = number;
    a.label = u"Account "_s + number;
    return a;
}

ThirdParty miscParty(std::int64_t id, const QString& name)
{
    ThirdParty p;
    p.id = id;
    p.name = name;
    return p;
}

// The time of day matters too: a draft keeps 09:30, while the body of a save carries the date
// alone.
const QDateTime kMiscNow(QDate(2025, 3, 14), QTime(9, 30));

// Builds a form that lacks only its lines. The journals put a purchase and a financial one ahead
// of the two miscellaneous ones, so a default of 3 cannot come from simply taking the first. The
// label is set because checkSave stops without one; it also makes the form dirty, so tests of a
// clean form build their own.
MiscEntryModel miscForm()
{
    MiscEntryModel form(DossierToken{u"tok-1"_s},
                        {miscJnl(1, u"ACH"_s, u"purchase"_s), miscJnl(2, u"BNK"_s, u"financial"_s),
                         miscJnl(3, u"OD"_s, u"miscellaneous"_s), miscJnl(4, u"OD2"_s, u"miscellaneous"_s)},
                        kMiscNow);
    form.setAccounts({miscAcc(10, u"604000"_s), miscAcc(11, u"440000"_s), miscAcc(12, u"550000"_s)});
    form.setThirdParties({miscParty(50, u"Acme"_s), miscParty(51, u"Bolt"_s)});
    form.setLabel(u"Loyer"_s);
    return form;
}

// Fills the form's lines from (account id or 0, debit, credit), adding lines as needed.
void miscFill(MiscEntryModel& form, std::vector<std::tuple<std::int64_t, QString, QString>> rows)
{
    // Lines are added but not removed: with fewer rows than the form has lines, the remaining
    // lines keep what they held.
    while (form.lineCount() < int(rows.size()))
        form.addLine();
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& [account, debit, credit] = rows[size_t(i)];
        // Stays empty when no account has the id, so id 0 clears the line's account instead of
        // leaving an earlier one in place.
        std::optional<Account> chosen;
        for (const Account& a : form.accounts())
            if (a.id == account)
                chosen = a;
        form.setAccount(i, chosen);
        form.setDebit(i, debit);
        form.setCredit(i, credit);
    }
}

class MiscEntryModelTest : public ::testing::Test {
protected:
    // The locale belongs to a shared instance that outlives a test, so it is set again before each
    // one rather than relying on what the previous test left.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

} // namespace

TEST_F(MiscEntryModelTest, DefaultJournalPrefersMiscellaneousThenAnyNonInvoiceJournal)
{
    // Journal 3 wins over 1 and 2, which come earlier in the list, and over 4, which is
    // miscellaneous too but comes later.
    EXPECT_EQ(miscForm().journal()->id, 3);
    const std::vector<Journal> noMisc{miscJnl(1, u"VEN"_s, u"sale"_s), miscJnl(2, u"BNK"_s, u"financial"_s)};
    // With no miscellaneous journal the sale journal is passed over, though it comes first, and
    // the financial one is taken.
    EXPECT_EQ(defaultJournal(noMisc)->id, 2);
    const std::vector<Journal> invoicesOnly{miscJnl(1, u"VEN"_s, u"sale"_s), miscJnl(2, u"ACH"_s, u"purchase"_s),
                                            miscJnl(5, u"NC"_s, u"sale_credit_note"_s),
                                            miscJnl(6, u"NCA"_s, u"purchase_credit_note"_s)};
    // Sales, purchases and their credit notes are all excluded, so a list made only of these gives
    // no default at all; callers must handle the empty result.
    EXPECT_FALSE(defaultJournal(invoicesOnly));
    EXPECT_TRUE(offeredJournals(invoicesOnly).empty());
    // A type the model does not know is still offered: the rule excludes the invoice types rather
    // than listing the accepted ones.
    const std::vector<Journal> other{miscJnl(7, u"X"_s, u"something_new"_s)};
    EXPECT_EQ(offeredJournals(other).size(), 1u);
}

TEST_F(MiscEntryModelTest, NewFormIsEmptyUnbalancedAndNotDirty)
{
    // Built by hand because miscForm sets a label, which would already make the form dirty.
    MiscEntryModel form(DossierToken{u"tok-1"_s}, {miscJnl(3, u"OD"_s, u"miscellaneous"_s)}, kMiscNow);
    EXPECT_EQ(form.lineCount(), 2);
    // An untouched form has a difference of zero, yet it reports empty and not balanced; otherwise
    // a form without amounts would look ready to save.
    EXPECT_EQ(form.balanceState(), BalanceState::empty);
    EXPECT_EQ(form.balanceValue(), 0.0);
    EXPECT_FALSE(form.balanced());
    EXPECT_FALSE(form.canSave());
    EXPECT_FALSE(form.canRemoveLines());
    EXPECT_FALSE(form.dockDirty());
}

TEST_F(MiscEntryModelTest, AmountsReadAsTypedPeopleWriteThem)
{
    struct Case {
        QString text;
        QString value;
        bool unreadable;
    };
    // An ordinary space is dropped and a comma is the decimal mark, so 1 234,50 gives 1234.50, but
    // a dot and a comma together are refused. Rounding to the cent sends halves away from zero:
    // 33,335 gives 33.34 and -0,005 gives -0.01. The no-break space in the last case is not
    // treated as an ordinary space. Empty or blank text is a readable zero.
    const Case cases[] = {
        {u""_s, u"0.00"_s, false},        {u"   "_s, u"0.00"_s, false},       {u"1 234,50"_s, u"1234.50"_s, false},
        {u"1.234,50"_s, u"0.00"_s, true}, {u"-10"_s, u"-10.00"_s, false},     {u".5"_s, u"0.50"_s, false},
        {u"1e3"_s, u"1000.00"_s, false},  {u"100,004"_s, u"100.00"_s, false}, {u"33,335"_s, u"33.34"_s, false},
        {u"-0,005"_s, u"-0.01"_s, false}, {u"1e400"_s, u"0.00"_s, true},      {u"nan"_s, u"0.00"_s, true},
        {u"inf"_s, u"0.00"_s, true},      {u"abc"_s, u"0.00"_s, true},        {u"1\u00a0234"_s, u"0.00"_s, true},
    };
    for (const Case& c : cases) {
        const AmountText read = AmountText::read(c.text);
        // The value is checked for unreadable texts as well: it must be zero, since the totals add
        // it up whatever the flag says.
        EXPECT_EQ(read.value.toString(2), c.value) << c.text.toStdString();
        EXPECT_EQ(read.unreadable, c.unreadable) << c.text.toStdString();
    }
}

TEST_F(MiscEntryModelTest, BalanceFollowsTheCentsEachLineShows)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<std::int64_t, QString, QString>> rows;
        QString difference;
        bool balanced;
    };
    // A zero difference is not enough to balance: -50 against -50 leaves 0.00 but stays
    // unbalanced. The sign of the difference is debit minus credit, so 40 against 100 gives
    // -60.00. A line may hold both sides, each going to its own total: 100 against 30 + 70.
    const Case cases[] = {
        {"debit equals credit", {{10, u"100"_s, u""_s}, {11, u""_s, u"100"_s}}, u"0.00"_s, true},
        {"a tenth of a cent over", {{10, u"100,004"_s, u""_s}, {11, u""_s, u"100"_s}}, u"0.00"_s, true},
        // Each line rounds on its own: 3 x 33.34 = 100.02 against 100.01; shown as it is sent.
        {"three thirds of 100,005",
         {{10, u"33,335"_s, u""_s}, {11, u"33,335"_s, u""_s}, {12, u"33,335"_s, u""_s}, {11, u""_s, u"100,005"_s}},
         u"0.01"_s,
         false},
        {"negative both sides", {{10, u"-50"_s, u""_s}, {11, u""_s, u"-50"_s}}, u"0.00"_s, false},
        {"credits exceed", {{10, u"40"_s, u""_s}, {11, u""_s, u"100"_s}}, u"-60.00"_s, false},
        {"both sides on one line", {{10, u"100"_s, u"30"_s}, {11, u""_s, u"70"_s}}, u"0.00"_s, true},
    };
    for (const Case& c : cases) {
        MiscEntryModel form = miscForm();
        miscFill(form, c.rows);
        EXPECT_EQ(form.totals().difference.toString(2), c.difference) << c.name;
        EXPECT_EQ(form.balanced(), c.balanced) << c.name;
        // Once amounts are typed the state is never empty here. The negative case reports a
        // difference even though the figure shown is 0.00.
        EXPECT_EQ(form.balanceState(), c.balanced ? BalanceState::balanced : BalanceState::difference) << c.name;
    }
}

TEST_F(MiscEntryModelTest, BalanceStateAndValue)
{
    MiscEntryModel form = miscForm();
    miscFill(form, {{10, u"100"_s, u""_s}, {11, u""_s, u"99"_s}});
    // 1 / 199 is under the floor: the line still shows an opening.
    EXPECT_DOUBLE_EQ(form.balanceValue(), 0.04);
    form.setCredit(1, u"10"_s);
    // The gap is now 90 on a sum of 110, about 0.82, yet 0.6 is expected: the value is capped at
    // the top just as it has a floor at the bottom.
    EXPECT_DOUBLE_EQ(form.balanceValue(), 0.6);
    form.setSaving(true);
    // Saving takes precedence over the balance in the reported state: the lines still differ by 90
    // at this point.
    EXPECT_EQ(form.balanceState(), BalanceState::saving);
    EXPECT_FALSE(form.canSave());
}

TEST_F(MiscEntryModelTest, HugeAmountsNeitherThrowNorBalance)
{
    MiscEntryModel form = miscForm();
    // One such amount is within range, as the end of the test shows; it is the sum of the two
    // debits that is too large. The third line gives balanceLastLine two others to add up, so it
    // meets the same overflow.
    miscFill(form, {{10, u"9000000000000"_s, u""_s}, {11, u"9000000000000"_s, u""_s}, {12, u""_s, u"1"_s}});
    // Overflow is reported through a flag rather than an exception, and the form must not count as
    // balanced while the flag is set, because the totals cannot be relied on then.
    EXPECT_TRUE(form.totals().overflow);
    EXPECT_FALSE(form.balanced());
    EXPECT_EQ(form.balanceState(), BalanceState::difference);
    EXPECT_NO_THROW(form.balanceLastLine());
    // Bringing one back into range recounts the totals.
    form.setDebit(1, u""_s);
    // The flag is worked out again from the current lines, so it does not stick after the amount
    // that caused it is gone.
    EXPECT_FALSE(form.totals().overflow);
    EXPECT_EQ(form.totals().debit.toString(2), u"9000000000000.00"_s);
}

TEST_F(MiscEntryModelTest, BalanceLastLineWritesWhatBalancesTheOthers)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<std::int64_t, QString, QString>> rows;
        QString debit;
        QString credit;
    };
    // The last line is left out of the sum and both its sides are rewritten. With 100 debit and 40
    // credit before it, its own 10 is ignored and 60.00 goes to the credit; with 80 credit against
    // 30 debit, 50.00 goes to the debit. When the others already balance, both texts become empty
    // rather than 0.00.
    const Case cases[] = {
        {"two debits, empty last",
         {{10, u"100"_s, u""_s}, {11, u"50"_s, u""_s}, {12, u""_s, u""_s}},
         u""_s,
         u"150.00"_s},
        {"last line's own debit ignored",
         {{10, u"100"_s, u""_s}, {11, u""_s, u"40"_s}, {12, u"10"_s, u""_s}},
         u""_s,
         u"60.00"_s},
        {"credits lean", {{10, u""_s, u"80"_s}, {11, u"30"_s, u""_s}, {12, u""_s, u"5"_s}}, u"50.00"_s, u""_s},
        {"others balance", {{10, u"20"_s, u""_s}, {11, u""_s, u"20"_s}, {12, u"7"_s, u"3"_s}}, u""_s, u""_s},
        // The others count in the cents they show, so the written amount closes the gap exactly.
        {"thirds", {{10, u"33,335"_s, u""_s}, {11, u"33,335"_s, u""_s}, {12, u""_s, u""_s}}, u""_s, u"66.68"_s},
    };
    for (const Case& c : cases) {
        MiscEntryModel form = miscForm();
        miscFill(form, c.rows);
        form.balanceLastLine();
        const MiscLine& last = form.lines().back();
        EXPECT_EQ(last.debit.text, c.debit) << c.name;
        EXPECT_EQ(last.credit.text, c.credit) << c.name;
        // Only the two amounts are replaced; the account chosen on the line must survive.
        EXPECT_EQ(last.account->id, 12) << c.name;
    }
}

TEST_F(MiscEntryModelTest, LinesComeAndGoButNeverBelowTwo)
{
    MiscEntryModel form = miscForm();
    // With only two lines the removal does nothing, so a caller that skips canRemoveLines still
    // cannot go below two.
    form.removeLine(0);
    EXPECT_EQ(form.lineCount(), 2);
    form.addLine();
    EXPECT_TRUE(form.canRemoveLines());
    const std::uint64_t keyOfSecond = form.lines()[1].key;
    form.setDebit(0, u"5"_s);
    form.removeLine(0);
    EXPECT_EQ(form.lineCount(), 2);
    EXPECT_EQ(form.lines()[0].key, keyOfSecond);
    // The 5 went away with the removed line, so the totals have to be recounted on removal and not
    // only when an amount is edited.
    EXPECT_TRUE(form.totals().debit.isZero());
}

TEST_F(MiscEntryModelTest, SaveSendsTheLinesWithAccountAndAmountInKeyOrder)
{
    MiscEntryModel form = miscForm();
    form.setReference(u"  "_s);
    // One row for each outcome: two ordinary lines, one without account, one with equal amounts on
    // both sides, and one with an account but no amount.
    miscFill(form, {{10, u"1 234,50"_s, u""_s},
                    {0, u"7"_s, u""_s},
                    {11, u""_s, u"1234,5"_s},
                    {12, u"3"_s, u"3"_s},
                    {12, u""_s, u""_s}});
    form.setDebit(1, u""_s); // the accountless line no longer leans the badge
    // The third party goes on the line at index 2, which is the second one sent, because the
    // accountless line before it is skipped.
    form.chooseThirdParty(2, 50);
    form.setLineLabel(0, u"  rent  "_s);
    // Both sides stand at 1237.50, that is 1234.50 + 3. A failure here would make checkSave stop
    // for another reason than the ones under test.
    ASSERT_TRUE(form.balanced());
    const auto check = form.checkSave();
    ASSERT_FALSE(check.errorKey);
    // Three of the five lines remain. The line with 3.00 on both sides is sent although it nets to
    // zero; the one with an account and no amount is not. Blank texts become null, other labels
    // are trimmed, and amounts are strings with two decimals.
    const Json expected = Json::parse(R"({"journal_id":3,"entry_date":"2025-03-14","label":"Loyer","reference":null,
        "lines":[{"account_id":10,"third_party_id":null,"label":"rent","debit":"1234.50","credit":"0.00"},
                 {"account_id":11,"third_party_id":50,"label":null,"debit":"0.00","credit":"1234.50"},
                 {"account_id":12,"third_party_id":null,"label":null,"debit":"3.00","credit":"3.00"}]})");
    // Comparing the dumped texts makes the order of the keys part of the check, along with their
    // values.
    EXPECT_EQ(check.body.dump(), expected.dump());
}

TEST_F(MiscEntryModelTest, SentAmountsAreTheRoundedOnesTheBadgeCompared)
{
    MiscEntryModel form = miscForm();
    miscFill(form, {{10, u"100,004"_s, u""_s}, {11, u""_s, u"100"_s}});
    const auto check = form.checkSave();
    ASSERT_FALSE(check.errorKey);
    // The typed 100,004 must leave as 100.00: were the raw figure sent, the entry could differ
    // from the balance the user saw.
    EXPECT_EQ(check.body["lines"][0]["debit"], "100.00");
}

TEST_F(MiscEntryModelTest, SaveStopsWithTheReason)
{
    struct Case {
        const char* name;
        bool withJournal;
        QString label;
        std::vector<std::tuple<std::int64_t, QString, QString>> rows;
        QString key;
    };
    // The rows are chosen so that one check fails at a time. In the case of one line with account
    // the amounts balance, 5 against 5, so only the count of usable lines can stop the save. In
    // the accountless case 5 against 3 + 2 balances on screen, but 5 against 3 is what would go
    // out. In the unreadable case the other two lines balance and would pass by themselves.
    const Case cases[] = {
        {"blank label", true, u"   "_s, {{10, u"5"_s, u""_s}, {11, u""_s, u"5"_s}}, u"misc.journal_label_required"_s},
        {"no journal", false, u"Loyer"_s, {{10, u"5"_s, u""_s}, {11, u""_s, u"5"_s}}, u"misc.journal_label_required"_s},
        {"one line with account",
         true,
         u"Loyer"_s,
         {{10, u"5"_s, u""_s}, {0, u""_s, u"5"_s}},
         u"misc.two_lines_required"_s},
        // The badge balances thanks to a line that is not sent: what goes out would not.
        {"accountless line balances the badge",
         true,
         u"Loyer"_s,
         {{10, u"5"_s, u""_s}, {11, u""_s, u"3"_s}, {0, u""_s, u"2"_s}},
         u"misc.sent_lines_unbalanced"_s},
        // "1.234,50" reads as nothing; sending it as 0.00 would book a line the user never meant.
        {"unreadable amount on a line with account",
         true,
         u"Loyer"_s,
         {{10, u"5"_s, u""_s}, {11, u""_s, u"5"_s}, {12, u"1.234,50"_s, u""_s}},
         u"misc.amount_unreadable"_s},
    };
    for (const Case& c : cases) {
        MiscEntryModel form = miscForm();
        // The form starts with a default journal, so it has to be cleared explicitly.
        if (!c.withJournal)
            form.setJournal(std::nullopt);
        form.setLabel(c.label);
        miscFill(form, c.rows);
        const auto check = form.checkSave();
        // Must stop the test on failure, since the next line dereferences the key.
        ASSERT_TRUE(check.errorKey) << c.name;
        EXPECT_EQ(*check.errorKey, c.key) << c.name;
    }
    // An unreadable amount on a line without account stops nothing: that line is never sent.
    MiscEntryModel form = miscForm();
    miscFill(form, {{10, u"5"_s, u""_s}, {11, u""_s, u"5"_s}, {0, u"abc"_s, u""_s}});
    // Shows that the text was indeed found unreadable, so the save goes through because of the
    // missing account and not because abc was accepted.
    EXPECT_TRUE(form.lines()[2].hasUnreadable());
    EXPECT_FALSE(form.checkSave().errorKey);
}

TEST_F(MiscEntryModelTest, ResetKeepsJournalAndDate)
{
    MiscEntryModel form = miscForm();
    // Journal 2 is not the default, so finding it after the reset proves it was kept and not
    // chosen afresh.
    form.chooseJournal(2);
    form.setReference(u"R1"_s);
    form.setError(u"x"_s);
    miscFill(form, {{10, u"5"_s, u""_s}, {11, u""_s, u"5"_s}, {12, u"1"_s, u""_s}});
    form.reset();
    EXPECT_EQ(form.journal()->id, 2);
    EXPECT_EQ(form.date(), kMiscNow);
    EXPECT_TRUE(form.label().isEmpty());
    EXPECT_TRUE(form.reference().isEmpty());
    EXPECT_FALSE(form.error());
    // The third line is dropped as well: a reset returns to two lines rather than emptying the
    // existing ones.
    EXPECT_EQ(form.lineCount(), 2);
    EXPECT_EQ(form.balanceState(), BalanceState::empty);
}

TEST_F(MiscEntryModelTest, DirtyCountsUntrimmedTextsButNotJournalOrDate)
{
    // Starts without a label, as miscForm would make the form dirty from the outset.
    MiscEntryModel form(DossierToken{u"tok-1"_s},
                        {miscJnl(3, u"OD"_s, u"miscellaneous"_s), miscJnl(4, u"X"_s, u"financial"_s)}, kMiscNow);
    form.setThirdParties({miscParty(50, u"Acme"_s)});
    form.chooseJournal(4);
    form.setDate(kMiscNow.addDays(3));
    // Checked before the steps so that any dirtiness found later comes from the step alone.
    EXPECT_FALSE(form.dockDirty());
    using Step = std::function<void(MiscEntryModel&)>;
    // A single space is enough, even in the debit, where it reads as zero: what counts is the text
    // typed and not its trimmed or numeric value.
    const std::pair<const char*, Step> steps[] = {
        {"label blank", [](MiscEntryModel& f) { f.setLabel(u" "_s); }},
        {"reference", [](MiscEntryModel& f) { f.setReference(u"R"_s); }},
        {"line label", [](MiscEntryModel& f) { f.setLineLabel(1, u" "_s); }},
        {"debit", [](MiscEntryModel& f) { f.setDebit(0, u" "_s); }},
        {"credit", [](MiscEntryModel& f) { f.setCredit(1, u"x"_s); }},
        {"third party", [](MiscEntryModel& f) { f.chooseThirdParty(0, 50); }},
        {"account", [](MiscEntryModel& f) { f.setAccount(0, miscAcc(10, u"604000"_s)); }},
    };
    for (const auto& [name, step] : steps) {
        // Each step works on its own copy, so a change made by one cannot make the next one pass.
        MiscEntryModel copy = form;
        step(copy);
        EXPECT_TRUE(copy.dockDirty()) << name;
    }
}

TEST_F(MiscEntryModelTest, DockIdAndTitle)
{
    MiscEntryModel form = miscForm();
    EXPECT_EQ(form.dockId(), u"misc_entry:tok-1"_s);
    form.setLabel(u"  Loyer mars  "_s);
    // The title joins the journal's code and the trimmed label.
    EXPECT_EQ(form.dockTitle(), u"OD · Loyer mars"_s);
    form.setLabel(u"   "_s);
    // A label of blanks counts as missing, and the title then carries the literal {label} in its
    // place.
    EXPECT_EQ(form.dockTitle(), u"OD · {label}"_s);
}

TEST_F(MiscEntryModelTest, DraftGoesAndComesBackAsTyped)
{
    MiscEntryModel form = miscForm();
    form.chooseJournal(2);
    form.setLabel(u" Loyer "_s);
    form.setReference(u"R-1 "_s);
    // Mixes a readable amount, an unreadable one, and a line without account whose credit has a
    // leading space, so that any tidying on the way out would show.
    miscFill(form, {{10, u"1 234,50"_s, u""_s}, {11, u""_s, u"1.234,50"_s}, {0, u""_s, u" 3"_s}});
    form.chooseThirdParty(1, 51);
    form.setLineLabel(2, u" note"_s);
    const Json data = form.dockData();
    EXPECT_EQ(data["date"], "2025-03-14T09:30:00.000");
    // Alphabetical order would put date first; finding journal_id there shows that the keys keep
    // the order they were written in.
    EXPECT_EQ(data.begin().key(), "journal_id");
    // The draft stores the text, not the zero it reads as, so the user finds the mistake again and
    // can correct it.
    EXPECT_EQ(data["lines"][1]["credit"], "1.234,50");

    // The new form gets its accounts and third parties from miscForm; the ids in the draft are
    // matched against them to restore full objects such as Bolt.
    MiscEntryModel back = miscForm();
    back.applyDraft(data);
    EXPECT_EQ(back.journal()->id, 2);
    EXPECT_EQ(back.date(), kMiscNow);
    EXPECT_EQ(back.label(), u" Loyer "_s);
    EXPECT_EQ(back.reference(), u"R-1 "_s);
    ASSERT_EQ(back.lineCount(), 3);
    EXPECT_EQ(back.lines()[0].account->id, 10);
    EXPECT_EQ(back.lines()[1].thirdParty->name, u"Bolt"_s);
    EXPECT_TRUE(back.lines()[1].credit.unreadable);
    EXPECT_FALSE(back.lines()[2].account);
    EXPECT_EQ(back.lines()[2].label, u" note"_s);
    // Totals are rebuilt from the restored texts: 1 234,50 counts in the debit, while 1.234,50
    // counts as zero and leaves only the 3 in the credit.
    EXPECT_EQ(back.totals().debit.toString(2), u"1234.50"_s);
    EXPECT_EQ(back.totals().credit.toString(2), u"3.00"_s);
    // Saving the restored form must give the same text again, so repeated round trips do not alter
    // a draft.
    EXPECT_EQ(back.dockData().dump(), data.dump());
}

TEST_F(MiscEntryModelTest, DraftEdgeCases)
{
    struct Case {
        const char* name;
        const char* draft;
        int lines;
        std::int64_t journal;
        std::optional<std::int64_t> firstAccount;
    };
    // Malformed parts are ignored one by one and the form keeps at least two lines. An id that is
    // unknown or sent as text leaves journal 3 in place, while id 1 is taken even though a
    // purchase journal is not among those offered.
    const Case cases[] = {
        {"single line gets an empty second", R"({"lines":[{"account_id":10,"debit":"5"}]})", 2, 3, 10},
        {"empty list keeps two empty lines", R"({"lines":[]})", 2, 3, std::nullopt},
        {"no usable line still leaves two", R"({"lines":[1,"x",null]})", 2, 3, std::nullopt},
        {"lines not a list", R"({"lines":{"account_id":10}})", 2, 3, std::nullopt},
        {"unknown journal stays", R"({"journal_id":99})", 2, 3, std::nullopt},
        {"journal as text is ignored", R"({"journal_id":"2"})", 2, 3, std::nullopt},
        {"invoice journal by id is taken", R"({"journal_id":1})", 2, 1, std::nullopt},
        {"deleted account and party", R"({"lines":[{"account_id":77,"third_party_id":88,"debit":"4"},{}]})", 2, 3,
         std::nullopt},
    };
    for (const Case& c : cases) {
        MiscEntryModel form = miscForm();
        form.applyDraft(Json::parse(c.draft));
        EXPECT_EQ(form.lineCount(), c.lines) << c.name;
        EXPECT_EQ(form.journal()->id, c.journal) << c.name;
        const auto& first = form.lines()[0].account;
        EXPECT_EQ(first ? std::optional<std::int64_t>(first->id) : std::nullopt, c.firstAccount) << c.name;
        // None of these drafts has a date, so the form must keep the one it was built with.
        EXPECT_EQ(form.date(), kMiscNow) << c.name;
    }
    MiscEntryModel form = miscForm();
    // An account or party that no longer exists is dropped from the line, but the label and the
    // amount stay and still count in the totals.
    form.applyDraft(Json::parse(R"({"lines":[{"account_id":77,"third_party_id":88,"label":"kept","debit":"4"}]})"));
    EXPECT_FALSE(form.lines()[0].thirdParty);
    EXPECT_EQ(form.lines()[0].label, u"kept"_s);
    EXPECT_EQ(form.totals().debit.toString(2), u"4.00"_s);
    // Applied to the same form: an unreadable date leaves the present one instead of an invalid
    // date.
    form.applyDraft(Json::parse(R"({"date":"not a date"})"));
    EXPECT_EQ(form.date(), kMiscNow);
}
