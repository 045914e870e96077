// The read-only view of one journal entry: its title and facts say only what the entry holds,
// its lines show a page at a time (an imported entry may hold thousands) while the totals count
// every line. With KV_SHOT_DIR set, a picture of a long entry in a light and a dark theme.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "features/third_parties/ui/entry_zoom_dialog.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "kit/navigation/navigator.h"
#include "support/navigator_window.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A label of nullopt means that the line has none of its own, which is not the same as an empty
// text.
EntryLine lineOf(const QString& number, const QString& accountLabel, std::optional<QString> label, double debit,
                 double credit)
{
    EntryLine line;
    line.account.number = number;
    line.account.label = accountLabel;
    line.label = std::move(label);
    line.debit = JsonNumber(debit);
    line.credit = JsonNumber(credit);
    return line;
}

// Number 42 and journal ACH give the title "ACH 000042", padded to six digits. Optional facts are
// left unset, so a test adds only those it is about.
JournalEntry entryOf(std::vector<EntryLine> lines)
{
    JournalEntry entry;
    entry.id = 7;
    entry.number = 42;
    entry.entryDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    entry.label = u"Facture fournisseur"_s;
    entry.journal.code = u"ACH"_s;
    entry.journal.type = u"purchase"_s;
    entry.lines = std::move(lines);
    return entry;
}

// A missing label gives a text that no expected value equals, so the comparison fails with a
// readable message instead of the test crashing on a null pointer.
QString labelText(const QWidget& dialog, const QString& name)
{
    const auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text() : u"<none>"_s;
}

// Expected amounts use the number format and locale in force at the time of the call, so call it
// only once SetUp has set the language.
QString amount(double value)
{
    return formatAmount(*Decimal::fromDouble(value), AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

// The language is shared by the whole process: each test runs in French and the earlier value is
// put back afterwards, also when a test fails or is skipped, since gtest still calls TearDown.
class EntryZoomDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = AppLocale::instance().code.value();
        AppLocale::instance().code.set(u"fr"_s);
    }
    void TearDown() override { AppLocale::instance().code.set(before); }
    QString before;
};

TEST_F(EntryZoomDialogTest, TheTitleAndFactsSayOnlyWhatTheEntryHolds)
{
    const QString day = dateFormat().format(QDate(2024, 3, 15));
    const QString due = dateFormat().format(QDate(2024, 4, 14));
    // An empty reference or party must read like an absent one, leaving no separator behind. A
    // provisional number takes the place of the padded one: "P-3", not "000042".
    const struct {
        const char* name;
        std::optional<QString> provisional;
        std::optional<QDateTime> dueDate;
        std::optional<QString> reference;
        std::optional<QString> party;
        QString title;
        QString facts;
    } cases[] = {
        {"bare", std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"ACH 000042"_s, day},
        {"empty texts", std::nullopt, std::nullopt, u""_s, u""_s, u"ACH 000042"_s, day},
        {"everything", std::nullopt, QDateTime(QDate(2024, 4, 14), QTime(0, 0)), u"F-2024-17"_s,
         u"Brasserie du Canal"_s, u"ACH 000042"_s,
         day + u"  ·  "_s + Strings::of(u"invoice.due_date"_s) + u' ' + due + u"  ·  F-2024-17  ·  Brasserie du Canal"_s},
        {"provisional", u"P-3"_s, std::nullopt, std::nullopt, std::nullopt, u"ACH P-3"_s, day},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no fact carries over from the one before.
        JournalEntry entry = entryOf({lineOf(u"604000"_s, u"Achats"_s, std::nullopt, 100, 0)});
        entry.provisionalNumber = c.provisional;
        entry.dueDate = c.dueDate;
        entry.reference = c.reference;
        entry.thirdPartyName = c.party;
        const EntryZoomDialog dialog(entry);
        EXPECT_EQ(labelText(dialog, u"entryZoomNumber"_s), c.title);
        EXPECT_EQ(labelText(dialog, u"entryZoomFacts"_s), c.facts);
    }
}

TEST_F(EntryZoomDialogTest, LinesShowAPageAtATimeAndTheTotalsCountThemAll)
{
    std::vector<EntryLine> lines;
    // A zero side is blank; a line without label shows its account's.
    lines.push_back(lineOf(u"604000"_s, u"Achats de marchandises"_s, std::nullopt, 0, 0.5));
    // Starts at 1 because the line above is number 0: 120 lines in all, with debits of 119 and a
    // credit of 0.5. "Ligne 50" is thus the 51st line, the first one of the second page.
    for (int i = 1; i < 120; ++i)
        lines.push_back(lineOf(u"440000"_s, u"Fournisseurs"_s, u"Ligne %1"_s.arg(i), 1, 0));
    const EntryZoomDialog dialog(entryOf(lines));
    // Collected again at each call, as a click on the button adds labels. contains() on the list
    // compares whole texts, not parts of them.
    auto texts = [&dialog] {
        QStringList all;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            all << label->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(u"Achats de marchandises"_s));
    // This holds for the whole dialog because neither total is zero.
    EXPECT_FALSE(texts().contains(amount(0)));
    EXPECT_EQ(dialog.shownLines(), ListPaging::kPage);
    EXPECT_FALSE(texts().contains(u"Ligne 50"_s));
    EXPECT_EQ(labelText(dialog, u"entryZoomDebit"_s), amount(119));
    EXPECT_EQ(labelText(dialog, u"entryZoomCredit"_s), amount(0.5));

    QPushButton* more = dialog.showMoreButton();
    ASSERT_NE(more, nullptr);
    // The dialog is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_FALSE(more->isHidden());
    // 120 lines less the first page of 50 leaves 70.
    EXPECT_TRUE(more->text().contains(u"70"_s)) << more->text().toStdString();
    more->click();
    EXPECT_EQ(dialog.shownLines(), 2 * ListPaging::kPage);
    EXPECT_TRUE(texts().contains(u"Ligne 50"_s));
    more->click();
    // The last page is a partial one: 20 lines remain after 100, so the count stops at 120 and not
    // at 150.
    EXPECT_EQ(dialog.shownLines(), 120);
    EXPECT_TRUE(texts().contains(u"Ligne 119"_s));
    EXPECT_TRUE(more->isHidden());
    EXPECT_EQ(labelText(dialog, u"entryZoomDebit"_s), amount(119));
}

TEST_F(EntryZoomDialogTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    std::vector<EntryLine> lines;
    lines.push_back(lineOf(u"604000"_s, u"Achats de marchandises"_s, std::nullopt, 1000, 0));
    lines.push_back(lineOf(u"411000"_s, u"TVA déductible"_s, u"TVA 21 %"_s, 210, 0));
    // 60 equal credits of 1210 / 60 balance the debits of 1000 + 210. With 62 lines the entry is
    // longer than one page, so the button is there to be pictured.
    for (int i = 0; i < 60; ++i)
        lines.push_back(lineOf(u"440000"_s, u"Fournisseurs"_s, u"Brasserie du Canal, échéance %1"_s.arg(i + 1), 0,
                               1210.0 / 60));
    lines.back().reconciliationCode = u"AB"_s;
    JournalEntry entry = entryOf(lines);
    entry.reference = u"F-2024-17"_s;
    entry.thirdPartyName = u"Brasserie du Canal"_s;
    std::unique_ptr<QWidget> window;
    Navigator* nav = kvtest::showNavigatorWindow(window, QSize(900, 720));
    auto* dialog = new EntryZoomDialog(entry);
    nav->open(RouteKind::dialog, dialog, {});
    nav->finishAnimations();
    kvtest::shootInThemes(window.get(), u"entry-zoom"_s, u"long"_s, [nav] { nav->finishAnimations(); });
    // Scrolled to the end of the first page: the button that shows the rest.
    auto* scroll = dialog->findChild<QScrollArea*>(u"entryZoomLines"_s);
    ASSERT_NE(scroll, nullptr);
    // The order matters: the maximum of the scroll bar is right only once animations and pending
    // layout events are done. Read earlier, it could stop short of the button.
    kvtest::shootInThemes(window.get(), u"entry-zoom"_s, u"end"_s, [nav, scroll] {
        nav->finishAnimations();
        kvtest::drainEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

} // namespace
