// The rules behind a documents row: the subject line, closed periods and the lock mark, the
// one row mark the grid draws (first rule wins), and the accounting-package badge.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/documents/logic/document_row_rules.h"
#include "l10n/strings.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Every "today" of these cases: a Friday in the middle of the fiscal year.
const QDate kRowsToday(2025, 3, 14);

// Midnight in local time, the form in which the days below are stored.
QDateTime rowsDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// Booked is the default because a booked document without further flags gets no row mark. A case
// then sets only the fields it is about.
ImportedDocument rowsDocument(QString status = u"booked"_s)
{
    ImportedDocument d;
    d.id = 7;
    d.status = std::move(status);
    return d;
}

// 2025, months as periods; March locked.
FiscalYear rowsYear(bool closed = false)
{
    FiscalYear y;
    y.code = u"2025"_s;
    y.startsOn = rowsDay(2025, 1, 1);
    y.endsOn = rowsDay(2025, 12, 31);
    y.isClosed = closed;
    // The months are added in order, so month m sits at index m minus 1. A case below relies on
    // this to take June out.
    for (int m = 1; m <= 12; ++m) {
        Period p;
        p.startsOn = rowsDay(2025, m, 1);
        // A period ends at midnight at the start of its last day, not at the end of it. The length
        // comes from the calendar, so February 2025 ends on the 28th.
        p.endsOn = rowsDay(2025, m, QDate(2025, m, 1).daysInMonth());
        p.isLocked = m == 3;
        y.periods.push_back(p);
    }
    return y;
}

// A subject counts as a pair of codes when one slash separates two halves of capitals, digits,
// dots, dashes or underscores. It then gives way to the communication. A lower-case letter, a
// missing slash or a second slash keeps the subject, trimmed.
TEST(DocumentRowRules, RowSubjectHidesPartyCodes)
{
    struct Case {
        const char* name;
        std::optional<QString> subject;
        std::optional<QString> communication;
        QString expected;
    };
    const Case cases[] = {
        {"codes replaced", u"AB12 / CD-3"_s, u" +++090/9337/55493+++ "_s, u"+++090/9337/55493+++"_s},
        {"codes without spaces", u"A.B_1/C"_s, u"comm"_s, u"comm"_s},
        {"lower case stays", u"ab12 / cd-3"_s, u"comm"_s, u"ab12 / cd-3"_s},
        {"no slash stays", u"AB12 CD-3"_s, u"comm"_s, u"AB12 CD-3"_s},
        {"two slashes stay", u"AB/CD/EF"_s, u"comm"_s, u"AB/CD/EF"_s},
        {"trimmed", u"  Loyer mars  "_s, u"comm"_s, u"Loyer mars"_s},
        {"empty subject", u"   "_s, u"comm"_s, u"comm"_s},
        {"empty, no communication", std::nullopt, std::nullopt, QString()},
        {"codes, no communication", u"AB12 / CD-3"_s, std::nullopt, QString()},
    };
    // Both fields are set from the table, empty optionals included. A document with neither text
    // gives an empty string.
    for (const Case& c : cases) {
        ImportedDocument d = rowsDocument();
        d.subject = c.subject;
        d.communication = c.communication;
        EXPECT_EQ(rowSubject(d), c.expected) << c.name;
    }
}

// The date is placed in the year first: outside it nothing is closed, even when the year is.
// Inside, a closed year closes the day, and otherwise the lock of the period holding it decides.
TEST(DocumentRowRules, PeriodClosedFollowsTheYearAndItsPeriods)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> date;
        bool closedYear;
        bool expected;
    };
    // The late case is 31 March at 23:59, while the period's end is stored as 31 March at 00:00.
    // Comparing moments would put it outside the locked month, so days have to be compared.
    const Case cases[] = {
        {"locked period", rowsDay(2025, 3, 31), false, true},
        {"locked period, late in the day", QDateTime(QDate(2025, 3, 31), QTime(23, 59)), false, true},
        {"open period", rowsDay(2025, 4, 1), false, false},
        {"before the year", rowsDay(2024, 12, 31), false, false},
        {"after a closed year", rowsDay(2026, 1, 1), true, false},
        {"closed year", rowsDay(2025, 7, 14), true, true},
        {"no date", std::nullopt, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periodClosed(c.date, rowsYear(c.closedYear)), c.expected) << c.name;

    // A day no period holds is open.
    FiscalYear gaps = rowsYear();
    // Index 5 is June. The date tested next, 10 June, is then inside an open year but inside no
    // period.
    gaps.periods.erase(gaps.periods.begin() + 5);
    EXPECT_FALSE(periodClosed(rowsDay(2025, 6, 10), gaps));
}

// A closed period wins over who made the document. After that only the firm's origin gives a mark,
// and the lock flag merely chooses between its two forms.
TEST(DocumentRowRules, LockMarkPrefersTheClosedPeriod)
{
    struct Case {
        const char* name;
        QDateTime date;
        QString origin;
        bool locked;
        LockMarkKind kind;
        QStringList keys;
    };
    // The fourth row is locked and still has no mark, because the flag does not count for another
    // origin. The last row falls in March 2024, which the lock on March 2025 must not touch.
    const Case cases[] = {
        {"locked period, made by the firm",
         rowsDay(2025, 3, 2),
         u"kestravon"_s,
         true,
         LockMarkKind::periodClosed,
         {u"imports.period_closed_tooltip"_s}},
        {"firm, locked for the shop",
         rowsDay(2025, 5, 2),
         u"kestravon"_s,
         true,
         LockMarkKind::firmLocked,
         {u"imports.created_by_firm"_s, u"imports.locked_shop_firm_edit"_s}},
        {"firm, open",
         rowsDay(2025, 5, 2),
         u"kestravon"_s,
         false,
         LockMarkKind::firmOpen,
         {u"imports.created_by_firm"_s, u"imports.created_by_firm_tooltip"_s}},
        {"sibling product", rowsDay(2025, 5, 2), u"brevalund"_s, true, LockMarkKind::none, {}},
        {"outside the year", rowsDay(2024, 3, 2), u"brevalund"_s, false, LockMarkKind::none, {}},
    };
    for (const Case& c : cases) {
        ImportedDocument d = rowsDocument();
        d.documentDate = c.date;
        d.origin = c.origin;
        d.accountantLocked = c.locked;
        const LockMark mark = lockMark(d, rowsYear());
        EXPECT_EQ(mark.kind, c.kind) << c.name;
        EXPECT_EQ(mark.tooltipKeys, c.keys) << c.name;
        // The accent belongs to the two firm marks. A closed period is drawn without it, even on a
        // document the firm made.
        EXPECT_EQ(mark.accent, c.kind == LockMarkKind::firmLocked || c.kind == LockMarkKind::firmOpen) << c.name;
    }
    // The lock flag keeps its default here, and the expected tooltip is the pair of texts for an
    // open firm document.
    ImportedDocument firm = rowsDocument();
    firm.origin = u"kestravon"_s;
    EXPECT_EQ(lockMarkTooltip(lockMark(firm, rowsYear())), Strings::of(u"imports.created_by_firm"_s) + u" \u00B7 "_s
                                                               + Strings::of(u"imports.created_by_firm_tooltip"_s));
}

// The order is merged or ignored, overdue, probable duplicate, pending, then the party warning.
// Several rows set flags for later rules too, so swapping two rules shows up as a wrong kind.
TEST(DocumentRowRules, RowMarkTakesTheFirstRuleThatApplies)
{
    struct Case {
        const char* name;
        QString status;
        std::optional<QDateTime> due;
        bool paid;
        bool duplicate;
        bool warning;
        RowMarkKind kind;
        QString tooltipKey;
        double background;
    };
    // These two dates stand on either side of the limit against the fixed today of 14 March: due
    // on the 13th is overdue, due on the 14th is not.
    const QDateTime yesterday = rowsDay(2025, 3, 13);
    const QDateTime today = rowsDay(2025, 3, 14);
    const Case cases[] = {
        {"merged before everything", u"merged"_s, yesterday, false, true, true, RowMarkKind::mutedStruck, {}, 0},
        {"ignored", u"ignored"_s, yesterday, false, false, false, RowMarkKind::mutedStruck, {}, 0},
        {"overdue", u"pending"_s, yesterday, false, true, true, RowMarkKind::overdue, u"grid.overdue"_s, 0},
        {"due today is not overdue", u"pending"_s, today, false, false, false, RowMarkKind::pending,
         u"grid.to_validate"_s, 0.05},
        {"paid is not overdue", u"pending"_s, yesterday, true, false, false, RowMarkKind::pending,
         u"grid.to_validate"_s, 0.05},
        {"booked is not overdue", u"booked"_s, yesterday, false, false, false, RowMarkKind::none, {}, 0},
        {"pending duplicate", u"pending"_s, std::nullopt, false, true, false, RowMarkKind::duplicate,
         u"documents.duplicates.badge_tooltip"_s, 0.08},
        {"pending", u"pending"_s, std::nullopt, false, false, true, RowMarkKind::pending, u"grid.to_validate"_s, 0.05},
        {"warning", u"booked"_s, std::nullopt, false, false, true, RowMarkKind::thirdPartyWarning, {}, 0},
        {"nothing", u"booked"_s, std::nullopt, false, false, false, RowMarkKind::none, {}, 0},
    };
    for (const Case& c : cases) {
        ImportedDocument d = rowsDocument(c.status);
        d.dueDate = c.due;
        d.isPaid = c.paid;
        d.hasProbableDuplicate = c.duplicate;
        // The warning is an optional, and its mere presence triggers the rule, so it is left unset
        // for the other rows.
        if (c.warning)
            d.thirdPartyWarning = ThirdPartyWarning{u"source_deleted"_s, std::nullopt};
        // Today is an argument and not read from the system clock, which keeps the overdue cases
        // stable on whatever day they run.
        const RowMark mark = rowMark(d, kRowsToday);
        EXPECT_EQ(mark.kind, c.kind) << c.name;
        EXPECT_EQ(mark.tooltipKey, c.tooltipKey) << c.name;
        // Values such as 0.05 and 0.08 have no exact binary form, so the comparison allows for
        // tiny rounding differences.
        EXPECT_DOUBLE_EQ(mark.backgroundAlpha, c.background) << c.name;
    }
}

TEST(DocumentRowRules, DuplicatesBadgeOnlyWhileNotMerged)
{
    ImportedDocument d = rowsDocument(u"pending"_s);
    d.hasProbableDuplicate = true;
    EXPECT_TRUE(showsDuplicatesBadge(d));
    // The duplicate flag stays true, so the badge disappears through the status alone.
    d.status = u"merged"_s;
    EXPECT_FALSE(showsDuplicatesBadge(d));
}

TEST(DocumentRowRules, StatusOptionsKeepTheirOrderWordsAndColours)
{
    const auto& options = documentStatusOptions();
    // Ends the test if the list has another size, since the entries are read by index below.
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0].value, u"pending"_s);
    EXPECT_EQ(options[0].tone, Tone::amber);
    EXPECT_EQ(options[1].tone, Tone::green);
    EXPECT_EQ(options[3].labelKey, u"documents.duplicates.status_merged"_s);
    EXPECT_EQ(options[3].tone, Tone::slate);
    // Any other word is shown as sent.
    EXPECT_EQ(documentStatusLabel(u"archived"_s), u"archived"_s);
    // An unknown status has a label but no option, so callers have to handle the empty result.
    EXPECT_FALSE(documentStatusOption(u"archived"_s));
}

// Starts from a reference with only a software code and then fills in the rest, showing which
// field moves the badge from matched to applied.
TEST(DocumentRowRules, SoftwareBadgeWithoutRefAccountOrDate)
{
    AccountingSoftwareRef ref;
    ref.software = u"winauditor"_s;
    const SoftwareBadge plain = softwareBadge(ref, u"Europe/Brussels"_s);
    // Without a reference number the label is the software's display name, which differs from the
    // stored code in its capitals.
    EXPECT_EQ(plain.label, u"WinAuditor"_s);
    EXPECT_FALSE(plain.applied);
    EXPECT_FALSE(plain.tone); // the accent colour
    EXPECT_EQ(plain.tooltipLines,
              QStringList{Strings::of(u"documents.accounting_software.matched"_s, {{u"software"_s, u"WinAuditor"_s}})});

    // With everything: the ref is the label, green, four lines in order.
    ref.software = u"exact"_s;
    ref.ref = u"F-2025-001"_s;
    ref.account = u"604000"_s;
    // The trailing blank is intentional input: the tooltip expects number and label joined by one
    // space with nothing after them.
    ref.accountLabel = u"Marchandises "_s;
    // Brussels is one hour ahead of UTC in winter, so 23:30 on 1 March becomes 00:30 on 2 March
    // there. Formatting without the time zone would show the wrong day.
    ref.syncedAt = QDateTime(QDate(2025, 3, 1), QTime(23, 30), Qt::UTC);
    const SoftwareBadge full = softwareBadge(ref, u"Europe/Brussels"_s);
    EXPECT_EQ(full.label, u"F-2025-001"_s);
    EXPECT_TRUE(full.applied);
    EXPECT_EQ(full.tone, std::optional<Tone>(Tone::green));
    // Guards the indexed reads below. The line saying applied comes first, the account third and
    // the date last.
    ASSERT_EQ(full.tooltipLines.size(), 4);
    EXPECT_EQ(full.tooltipLines[0],
              Strings::of(u"documents.accounting_software.applied"_s, {{u"software"_s, u"exact"_s}}));
    EXPECT_EQ(full.tooltipLines[2], u"604000 Marchandises"_s);
    // 23:30 UTC is already the 2nd in Brussels.
    EXPECT_TRUE(full.tooltipLines[3].contains(u"02"_s)) << full.tooltipLines[3].toStdString();

    // An applied status without a date also counts as applied.
    AccountingSoftwareRef status;
    status.status = u"applied"_s;
    // There is neither a reference number nor a date on this one, so the status word is enough.
    EXPECT_TRUE(softwareBadge(status, u"UTC"_s).applied);
}

TEST(DocumentRowRules, SendsAndLinksTooltipsHaveALinePerEntry)
{
    // The first send has no date and must show the bare address, without a dangling separator.
    std::vector<AccountantSend> sends(2);
    sends[0].email = u"compta@example.be"_s;
    sends[1].email = u"office@example.be"_s;
    sends[1].sentAt = QDateTime(QDate(2025, 2, 3), QTime(10, 0), Qt::UTC);
    const QStringList sendLines = accountantSendsTooltip(sends, u"UTC"_s).split(u'\n');
    ASSERT_EQ(sendLines.size(), 2);
    EXPECT_EQ(sendLines[0], u"compta@example.be"_s);
    // Only the part before the date is compared, which leaves the date's own format open.
    EXPECT_TRUE(sendLines[1].startsWith(u"office@example.be \u00B7 "_s));

    std::vector<DocumentLink> links(2);
    links[0].relation = u"credit_note"_s;
    links[0].number = u"NC-4"_s;
    links[1].relation = u"parent"_s; // no number: nothing trails
    const QStringList linkLines = linksTooltip(links).split(u'\n');
    ASSERT_EQ(linkLines.size(), 2);
    // Here the relation and the number are joined by a plain space, without the middle dot the
    // link chips use.
    EXPECT_EQ(linkLines[0], Strings::of(u"documents.link.credit_note"_s) + u" NC-4"_s);
    EXPECT_EQ(linkLines[1], Strings::of(u"documents.link.parent"_s));
}

TEST(DocumentRowRules, ListStorageKeyNamesEveryFilter)
{
    // The order is page, page size, type, status, search, first day, last day, party, lowest and
    // highest amount. A blank search is trimmed to nothing and leaves two colons side by side,
    // while the other unset filters are written as null.
    EXPECT_EQ(documentListStorageKey(1, 50, {}, u"  "_s), u"documents:1:50:null:null::null:null:null:null:null"_s);
    DocumentFilters f;
    f.type = u"sale"_s;
    f.status = u"pending"_s;
    f.period = DateRange{QDate(2025, 1, 1), QDate(2025, 3, 31)};
    f.thirdPartyId = 42;
    f.amountMin = Decimal::parse(u"10.5"_s);
    // The page, the size and the trimmed search arrive as arguments beside the filters. The
    // highest amount is not set and closes the key as null. A filter left out of the key would
    // make two different lists look alike.
    EXPECT_EQ(documentListStorageKey(3, 25, f, u" loyer "_s),
              u"documents:3:25:sale:pending:loyer:2025-01-01:2025-03-31:42:10.5:null"_s);
}

} // namespace
