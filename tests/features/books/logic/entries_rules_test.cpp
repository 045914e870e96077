// How a row of the entries register reads: its label without the party, the lock of its
// period, its balance and look, and how the sort cycle and the typed bounds behave.
#include <gtest/gtest.h>

#include "features/books/logic/entries_rules.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::entries;
using namespace Qt::StringLiterals;

namespace {

// Midnight at the start of the day, in local time.
QDateTime entriesRulesDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

EntryLine entriesRulesLine(JsonNumber debit, JsonNumber credit)
{
    EntryLine line;
    line.debit = debit;
    line.credit = credit;
    return line;
}

TEST(EntriesRules, LabelWithoutParty)
{
    // The label is cut at " / ", pieces that read like the party are dropped and the rest is
    // joined again: "Fact. 7 / AB CONSULT / acompte" becomes "Fact. 7 / acompte". Case does not
    // count, and an extra word such as "SPRL" does not keep a piece.
    struct Case {
        const char* why;
        QString label;
        // A party that is absent, blank or made of signs alone gives nothing to compare with, so
        // the label must come back whole.
        std::optional<QString> party;
        // Empty when no piece is left, which tells the caller to show something else; it is not
        // the same as an empty text.
        std::optional<QString> shown;
    } cases[] = {
        {"party piece dropped", u"AB CONSULT SPRL / Facture 2024-001"_s, u"AB Consult"_s, u"Facture 2024-001"_s},
        {"label that is only the party", u"AB Consult"_s, u"AB Consult"_s, std::nullopt},
        {"no party", u"Loyer / mars"_s, std::nullopt, u"Loyer / mars"_s},
        {"blank party", u"Loyer / mars"_s, u"  "_s, u"Loyer / mars"_s},
        {"party without letters or digits", u"Loyer / mars"_s, u"--"_s, u"Loyer / mars"_s},
        // Accents: the Latin-1 capitals count as letters on both sides.
        {"accented party", u"ÉLECTRICITÉ DUPRÈS / Facture 12"_s, u"Électricité Duprès"_s, u"Facture 12"_s},
        {"accent kept apart from its plain letter", u"ELECTRICITE / Facture 12"_s, u"Électricité"_s,
         u"ELECTRICITE / Facture 12"_s},
        // Initials: "BMS" for Brussels Mobility Services.
        {"initials", u"BMS / Abonnement"_s, u"Brussels Mobility Services"_s, u"Abonnement"_s},
        {"one letter is no initials", u"B / Abonnement"_s, u"Zeta Brussels"_s, u"B / Abonnement"_s},
        // A "/" without blanks does not cut the label: the one piece starts with the party, so
        // the row falls back to its reference or full label.
        {"slash without blanks", u"AB CONSULT/Facture 7"_s, u"AB Consult"_s, std::nullopt},
        {"slash without blanks, party later", u"Facture 7/AB CONSULT"_s, u"AB Consult"_s, u"Facture 7/AB CONSULT"_s},
        {"several pieces kept", u"Fact. 7 / AB CONSULT / acompte"_s, u"AB Consult"_s, u"Fact. 7 / acompte"_s},
        {"common prefix of five", u"CONSULTING GROUP / Note"_s, u"Consultance SA"_s, u"Note"_s},
        {"near miss of one character", u"ACMF / Note"_s, u"ACME"_s, u"Note"_s},
        {"unrelated piece stays", u"Loyer / Facture 3"_s, u"AB Consult"_s, u"Loyer / Facture 3"_s},
    };
    // The match is loose on purpose-built limits: "CONSULTING" and "Consultance" share their first
    // letters, and "ACMF" is one character away from "ACME", so both pieces go. A single letter is
    // too little to count as initials, and "Loyer" resembles nothing in the party, so those stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(labelWithoutParty(c.label, c.party), c.shown);
    }
}

TEST(EntriesRules, PeriodLocked)
{
    FiscalYear year;
    year.startsOn = entriesRulesDay(2025, 1, 1);
    year.endsOn = entriesRulesDay(2025, 12, 31);
    Period q1;
    q1.startsOn = entriesRulesDay(2025, 1, 1);
    q1.endsOn = entriesRulesDay(2025, 3, 31);
    q1.isLocked = true;
    Period q2;
    q2.startsOn = entriesRulesDay(2025, 4, 1);
    q2.endsOn = entriesRulesDay(2025, 6, 30);
    // An overlapping later period: the first that holds the day decides.
    Period overlap = q2;
    // Runs from 1 March to 30 June and is open, so March lies both in this period and in the
    // locked first quarter.
    overlap.startsOn = entriesRulesDay(2025, 3, 1);
    overlap.isLocked = false;
    // The order matters: 31 March is locked because the first quarter comes before the open period
    // in the list. The other way round it would read as open.
    year.periods = {q1, overlap, q2};
    // With its periods removed, the copy shows that the year's own closing locks a day by itself.
    // The year's bounds are still checked, so days outside it are not locked.
    FiscalYear closed = year;
    closed.isClosed = true;
    closed.periods.clear();

    struct Case {
        const char* why;
        // Refers to the two years above and does not copy them.
        const FiscalYear& year;
        QDateTime day;
        bool locked;
    } cases[] = {
        {"first day of a locked period", year, entriesRulesDay(2025, 1, 1), true},
        {"last day of a locked period", year, entriesRulesDay(2025, 3, 31), true},
        {"open period", year, entriesRulesDay(2025, 4, 1), false},
        {"in no period", year, entriesRulesDay(2025, 9, 1), false},
        {"closed year without periods", closed, entriesRulesDay(2025, 9, 1), true},
        {"before the year, even closed", closed, entriesRulesDay(2024, 12, 31), false},
        {"after the year, even closed", closed, entriesRulesDay(2026, 1, 1), false},
        {"time of day does not matter", year, QDateTime(QDate(2025, 3, 31), QTime(23, 59)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(periodLocked(c.year, c.day), c.locked);
    }
}

TEST(EntriesRules, SortCycleGoesFirstDirectionOppositeThenService)
{
    struct Case {
        QString key;
        // Date and amount start downwards, the other columns upwards.
        bool firstAscending;
    } cases[] = {{u"date"_s, false},  {u"amount"_s, false}, {u"label"_s, true},
                 {u"number"_s, true}, {u"journal"_s, true}, {u"third_party"_s, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // An empty sort stands for the service's own order, which is where the cycle begins and
        // where the third click returns. For "date" the steps are descending, ascending, empty.
        const EntrySort one = toggleEntrySort({}, c.key);
        EXPECT_EQ(one, (EntrySort{c.key, c.firstAscending}));
        const EntrySort two = toggleEntrySort(one, c.key);
        EXPECT_EQ(two, (EntrySort{c.key, !c.firstAscending}));
        EXPECT_EQ(toggleEntrySort(two, c.key), EntrySort{});
    }
    // Another column starts over at its own first direction.
    EXPECT_EQ(toggleEntrySort({u"label"_s, false}, u"amount"_s), (EntrySort{u"amount"_s, false}));
}

TEST(EntriesRules, AmountAndAccountInput)
{
    // Validity and bound are separate answers. A blank field is valid and has no bound, which
    // clears the filter, while "abc" is invalid and has none either; a caller must look at both.
    struct Case {
        QString typed;
        bool valid;
        std::optional<QString> bound;
    } cases[] = {
        {u"1 234,50"_s, true, u"1234.5"_s},
        {u"1\u00a0234,50"_s, true, u"1234.5"_s}, // a grouping blank copied from a shown amount
        {u"1.234,50"_s, false, std::nullopt},
        {u"-1e2"_s, true, u"-100"_s},
        {u"  "_s, true, std::nullopt},
        {u"abc"_s, false, std::nullopt},
        {u"0,005"_s, true, u"0.005"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const AmountInput in = readAmountInput(c.typed);
        EXPECT_EQ(in.valid, c.valid);
        // Stops the test on a mismatch, since the next lines read the bound and would otherwise
        // read an empty one.
        ASSERT_EQ(in.bound.has_value(), c.bound.has_value());
        if (c.bound) {
            // Compared as text, which also fixes the form: "1 234,50" gives "1234.5" without the
            // last zero.
            EXPECT_EQ(in.bound->toString(), *c.bound);
        }
    }
    // Blanks inside the account number go as well as those around it.
    EXPECT_EQ(readAccountPrefix(u" 6 1 "_s), u"61"_s);
}

TEST(EntriesRules, UnbalancedAboveHalfACent)
{
    // The size of the difference counts, whichever side is heavier, and it must be more than
    // 0.005. So 0.005 itself and 0.004 pass as balanced, while 0.01 does not.
    struct Case {
        const char* why;
        std::vector<EntryLine> lines;
        bool unbalanced;
    } cases[] = {
        {"one cent", {entriesRulesLine(100.01, 0), entriesRulesLine(0, 100.0)}, true},
        {"half a cent exactly", {entriesRulesLine(0.005, 0), entriesRulesLine(0, 0)}, false},
        {"below half a cent", {entriesRulesLine(100.004, 0), entriesRulesLine(0, 100)}, false},
        {"credit side heavier", {entriesRulesLine(1, 0), entriesRulesLine(0, 1.01)}, true},
        // Binary fractions would see 0.30000000000000004 against 0.3.
        {"0.1 + 0.2 against 0.3",
         {entriesRulesLine(0.1, 0), entriesRulesLine(0.2, 0), entriesRulesLine(0, 0.3)},
         false},
        {"no lines", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        JournalEntry e;
        e.lines = c.lines;
        EXPECT_EQ(unbalanced(e), c.unbalanced);
    }
}

TEST(EntriesRules, RowLookStatusAndReversal)
{
    JournalEntry plain;
    plain.id = 1;
    // The two lines balance. Without that the copies below would all look unbalanced, as that rule
    // comes before the others.
    plain.lines = {entriesRulesLine(10, 0), entriesRulesLine(0, 10)};
    JournalEntry reversed = plain;
    reversed.status = u"reversed"_s;
    JournalEntry reversal = plain;
    reversal.reversedEntryId = 7;
    JournalEntry pending = plain;
    pending.pendingSync = true;
    // Both reversed and one cent out, so two rules apply and the order between them shows.
    JournalEntry broken = reversed;
    broken.lines.push_back(entriesRulesLine(0.01, 0));
    JournalEntry draft = plain;
    draft.status = u"draft"_s;

    EXPECT_EQ(rowLook(plain), RowLook::plain);
    EXPECT_EQ(rowLook(reversed), RowLook::reversed);
    EXPECT_EQ(rowLook(pending), RowLook::pending);
    EXPECT_EQ(rowLook(broken), RowLook::unbalanced); // the first rule wins over reversed
    EXPECT_EQ(statusValue(reversal), u"reversal"_s); // even though its own status is "posted"
    EXPECT_EQ(statusValue(draft), u"draft"_s);

    // An empty second argument leaves the decision to the entry itself: reversed and pending ones
    // are refused. The last check refuses the same plain entry when that argument holds its id, 1.
    EXPECT_TRUE(canReverse(plain, std::nullopt));
    EXPECT_TRUE(canReverse(reversal, std::nullopt)); // a reversal can itself be reversed
    EXPECT_FALSE(canReverse(reversed, std::nullopt));
    EXPECT_FALSE(canReverse(pending, std::nullopt));
    EXPECT_FALSE(canReverse(plain, 1));
}

TEST(EntriesRules, SearchAndTotals)
{
    JournalEntry e;
    e.id = 3;
    e.number = 42;
    e.label = u"Loyer Mars"_s;
    e.thirdPartyName = u"Immo Éclat"_s;
    e.reference = u"REF-9"_s;
    e.journal.code = u"ACH"_s;
    e.lines = {entriesRulesLine(12.5, 0), entriesRulesLine(0, 12.5)};
    // Each typed text finds the entry through another field: label, party, reference, number and
    // journal code. Case and outer blanks do not count, the number is also found in its six-digit
    // form, and an empty search matches.
    for (const QString& typed : {u"  loyer "_s, u"ÉCLAT"_s, u"ref-9"_s, u"000042"_s, u"ach"_s, u""_s})
        EXPECT_TRUE(matchesSearch(e, searchNeedle(typed))) << typed.toStdString();
    EXPECT_FALSE(matchesSearch(e, searchNeedle(u"avril"_s)));

    JournalEntry other = e;
    other.id = 4;
    // The second line carries both a debit and a credit, so the totals must add the two sides
    // separately: 12.5 + 0.1 + 0.2 and 12.5 + 0.3 both give exactly 12.8.
    other.lines = {entriesRulesLine(0.1, 0), entriesRulesLine(0.2, 0.3)};
    const EntryTotals totals = totalsOf({&e, &other});
    EXPECT_EQ(totals.debit.toString(), u"12.8"_s);
    EXPECT_EQ(totals.credit.toString(), u"12.8"_s);
}

} // namespace

// The details and badges name the author and the reversed entry as people know them; only
// when nothing more is known do they fall back to the number.
TEST(EntriesRules, AuthorAndReversedEntryAreNamedWhenKnown)
{
    // The expected texts are French, so the test sets the locale itself and does not rely on
    // another test having done so.
    kv::AppLocale::instance().code.set(u"fr"_s);
    // The second user has a name of blanks only, which must count as no name and lead to the
    // number.
    const std::vector<HistoryUser> users{{1, u"Claire Delvaux"_s}, {2, u"  "_s}};
    struct AuthorCase {
        const char* name;
        std::int64_t id;
        // Each case brings its own list, so an empty one can stand for users not loaded yet.
        std::vector<HistoryUser> users;
        QString shown;
    };
    // The loop keeps this unnamed vector alive until it ends, so the reference to each case stays
    // valid.
    for (const AuthorCase& c : std::vector<AuthorCase>{
             {"among the dossier's users", 1, users, u"Auteur : Claire Delvaux"_s},
             {"a user without a name", 2, users, u"Auteur #2"_s},
             {"not among them", 9, users, u"Auteur #9"_s},
             {"users not loaded", 1, {}, u"Auteur #1"_s},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(authorText(c.id, c.users), c.shown);
    }

    JournalEntry sale;
    sale.id = 40;
    sale.number = 12;
    sale.journal.code = u"VEN"_s;
    JournalEntry provisional = sale;
    provisional.id = 41;
    // The copy still has number 12, so this case shows that the provisional number comes first. It
    // is shown as it stands, while a plain number is filled up to six digits.
    provisional.provisionalNumber = u"P-3"_s;
    // Points at the two local entries, which must outlive the list.
    const std::vector<const JournalEntry*> loaded{&sale, &provisional};
    struct ReversalCase {
        const char* name;
        std::int64_t reversed;
        QString shown;
    };
    for (const ReversalCase& c : std::vector<ReversalCase>{
             {"the reversed entry is listed", 40, u"Extourne de VEN 000012"_s},
             {"listed with a provisional number", 41, u"Extourne de VEN P-3"_s},
             {"not listed", 77, u"Extourne de #77"_s},
         }) {
        SCOPED_TRACE(c.name);
        // The reversed entry is looked up by id and not by number: id 40 leads to "VEN 000012". Id
        // 77 is not in the list, so the id itself is shown after "#".
        EXPECT_EQ(reversalText(c.reversed, loaded), c.shown);
    }
}
