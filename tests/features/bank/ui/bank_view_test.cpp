// The bank tab against the test service: the filters reach the transactions call, a proposal is
// booked by its row, a medium one only after the question, a line without proposal by hand on
// an account picked in the dialog, a line is ignored and restored, and a refused booking is
// worded.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

#include "features/bank/ui/bank_rows.h"
#include "features/bank/ui/bank_view.h"
#include "features/bank/ui/bank_view_harness.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/account_picker.h"
#include "kit/navigation/navigator.h"
#include "kit/selection/document_selection_bar.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "shell/shortcut_dispatcher.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Opens the first seeded dossier in a 1500 by 900 window and adds lookups over it: rows by
// description, a row's buttons and the dialogs by object name, and the POSTs the service has
// logged.
class BankViewFixture : public kvtest::BankViewHarness {
protected:
    BankViewFixture() : BankViewHarness(QSize(1500, 900)) {}

    // Runs `check` on the rows' table in the four languages at the widths of a large screen,
    // a laptop and a small window (a phone-sized window shows the rows as cards: not looked at).
    template <typename Check>
    void eachLanguageAndWidth(BankView* view, Check&& check)
    {
        // Four languages by three widths make at most twelve calls of `check`; a size at which the
        // table is hidden is passed over.
        for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}) {
            AppLocale::instance().code.set(language);
            for (const int width : {1500, 1280, 1100}) {
                window->resize(width, 800);
                // The new texts and the new width must have gone through the layout before
                // anything is measured.
                kvtest::drainEvents();
                if (QTableWidget* table = view->listArea(); table->isVisible())
                    check(table, width, language);
            }
        }
        // Back to the language SetUp chose, since message texts are compared in French.
        AppLocale::instance().code.set(u"fr"_s);
    }

    QString dossier() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    // The list is read at this path itself; an action on a line is posted below it, as in
    // "<path>/<id>/book".
    std::string linesPath() const { return "/v1/companies/" + dossier().toStdString() + "/bank-transactions"; }

    BankView* open() { return openBank(dossier(), u"D0"_s); }
    // The row of the transaction whose counterpart or communication holds `text`.
    int rowOf(BankView* view, const QString& description)
    {
        const auto& rows = view->model().rows();
        // The whole description must be equal, a missing one counting as empty. The first match
        // wins and -1 means none, so check the result before using it as an index. rowButton takes
        // the same number as a table row, which relies on the table showing the model's rows in
        // the model's order.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].description.value_or(QString()) == description)
                return static_cast<int>(i);
        return -1;
    }
    // Null when the row has no actions cell or no button of that name; a test uses this to show
    // that an ignored line offers no booking.
    QToolButton* rowButton(BankView* view, int row, const QString& name)
    {
        QWidget* actions = view->listArea()->cellWidget(row, kBankColActions);
        return actions ? actions->findChild<QToolButton*>(name) : nullptr;
    }
    // Keeps the POSTs only, because reading the list goes to the same path when `suffix` is empty.
    std::vector<kvts::LoggedRequest> posts(const std::string& suffix)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requestsTo(linesPath() + suffix))
            if (r.method == "POST")
                out.push_back(r);
        return out;
    }
    std::vector<kvts::LoggedRequest> postsUnder()
    {
        std::vector<kvts::LoggedRequest> out;
        // Every POST on a line: "/bank-transactions/<id>/<action>".
        for (const auto& r : service().requests())
            if (r.method == "POST" && r.path.rfind(linesPath() + "/", 0) == 0)
                out.push_back(r);
        return out;
    }
    // The dialog may open only after an answer or a few events, hence the wait. If the wait runs
    // out, the last lookup is returned: null when there is no such dialog, otherwise one that is
    // not visible. Callers assert on null before they press anything.
    AlertDialog* dialogNamed(const QString& name)
    {
        AlertDialog* found = nullptr;
        kvtest::runUntil([&] {
            found = window->findChild<AlertDialog*>(name);
            return found && found->isVisible();
        });
        // The opening animation is brought to its end so that clicks, focus and pictures meet the
        // dialog in its final state.
        nav->finishAnimations();
        kvtest::drainEvents();
        return found;
    }
};

// A list that could not be read shows its error below the filters, which keep the height they
// have above rows: the page gives the room the rows would take to the error, not to the bars.
TEST_F(BankViewFixture, AListThatCannotBeReadLeavesTheFiltersTheirHeight)
{
    // Heights in the order filters, CODA card, error. A widget that is missing or hidden gives -1,
    // which cannot be mistaken for a real height.
    const auto heights = [](BankView* view) {
        std::vector<int> out;
        for (const char* name : {"bankFilterBar", "bankCodaCard", "bankListError"}) {
            const QWidget* w = view->findChild<QWidget*>(QString::fromLatin1(name));
            out.push_back(w && w->isVisible() ? w->height() : -1);
        }
        return out;
    };
    const std::vector<int> listed = heights(open());
    ASSERT_GT(listed[0], 0);
    ASSERT_GT(listed[1], 0);
    ASSERT_EQ(listed[2], -1) << "no error while the rows are read";
    // The first page is left before the second one opens, so both are measured as the page on top
    // of the same window.
    nav->pop();
    nav->finishAnimations();

    // Forced only now, so that the first heights come from a list that was read. The second open()
    // still settles, as settle waits for the loading to end and not for rows to arrive.
    service().forceStatus(linesPath(), 503);
    const std::vector<int> failed = heights(open());
    EXPECT_EQ(failed[0], listed[0]) << "the filters grew into the room of the rows";
    EXPECT_EQ(failed[1], listed[1]) << "the CODA card grew into the room of the rows";
    EXPECT_GT(failed[2], 0) << "the list's error is shown";
}

TEST_F(BankViewFixture, FiltersReachTheCallAndTheRowsFollow)
{
    BankView* view = open();
    ASSERT_EQ(view->model().rows().size(), 3u);
    EXPECT_EQ(view->listArea()->rowCount(), 3);
    // Looks the log up again at each call, so it gives the newest list request. open() has already
    // made one, which back() needs.
    auto last = [&] { return service().requestsTo(linesPath()).back(); };
    EXPECT_EQ(last().queryValue("from"), "2025-01-01");
    EXPECT_EQ(last().queryValue("per_page"), "200");

    auto* status = view->findChild<SegmentedControl*>(u"bankStatusFilter"_s);
    ASSERT_NE(status, nullptr);
    // The control's signal is sent directly: what is tested is the view's reaction to it, not the
    // clicking of a segment.
    Q_EMIT status->changeRequested(u"matched"_s);
    settle(view);
    // The control's value is not what the service gets: "matched" goes out as status=pending, and
    // "unmatched" below as unmatched=1. Of the three seeded lines, two have a proposal and one has
    // none.
    EXPECT_EQ(last().queryValue("status"), "pending");
    EXPECT_EQ(view->model().rows().size(), 2u) << "only the lines with a proposal";

    Q_EMIT status->changeRequested(u"unmatched"_s);
    settle(view);
    EXPECT_EQ(last().queryValue("unmatched"), "1");
    EXPECT_EQ(view->model().rows().size(), 1u);

    auto* minimum = view->findChild<QLineEdit*>(u"bank.amount_min"_s);
    ASSERT_NE(minimum, nullptr);
    minimum->setFocus();
    // Typed the way a user may write it, and sent in the service's form: the sign and the space
    // go, the comma becomes a point and two decimals are written, so "-1 000,5" arrives as
    // "1000.50".
    QTest::keyClicks(minimum, u"-1 000,5"_s);
    QTest::keyClick(minimum, Qt::Key_Return);
    settle(view);
    EXPECT_EQ(last().queryValue("amount_min"), "1000.50");
    EXPECT_TRUE(view->findChild<QWidget*>(u"bankActiveFilters"_s)->isVisible());

    auto* search = view->searchField();
    search->setFocus();
    QTest::keyClicks(search, u"station"_s);
    // No Return is pressed here, and the request may not have left yet when the typing ends.
    // settle alone could find the client idle too early, so the test first waits for a call that
    // carries the word.
    ASSERT_TRUE(kvtest::runUntil([&] { return last().queryValue("q") == std::optional<std::string>("station"); }));
    settle(view);

    auto* reset = view->findChild<QPushButton*>(u"bankResetFilters"_s);
    reset->click();
    settle(view);
    // The keys must be gone altogether; a key sent with an empty value would fail here.
    EXPECT_FALSE(last().hasQueryKey("status"));
    EXPECT_FALSE(last().hasQueryKey("amount_min"));
    EXPECT_EQ(last().queryValue("q"), "station") << "reset keeps the search";
    EXPECT_TRUE(minimum->text().isEmpty());
}

TEST(BankLinesTable, TabGoesOnPastTheLines)
{
    // The keyboard reaches the lines from the control before them (the CODA card's export
    // after an export) and Tab walks the rows' own controls once, then leaves: it never goes
    // round the rows again, which held a keyboard user in the table for good.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(u"before"_s, &window);
    column->addWidget(before);
    QTableWidget* table = makeBankTable(&window);
    column->addWidget(table);
    auto* after = new QPushButton(u"after"_s, &window);
    column->addWidget(after);
    std::vector<BankTransaction> rows(3);
    // Ids 1, 2 and 3 tell the rows apart; the other fields keep their defaults. No service is
    // needed, as the table is filled directly.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].id = std::int64_t(i) + 1;
    fillBankTable(table, rows, BankRowsContext{});
    window.resize(900, 400);
    window.show();
    window.activateWindow();
    // Keyboard focus exists only in the active window, so focusWidget() would say nothing useful
    // before this has taken effect.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(kvtest::runUntil([&] { return window.isActiveWindow(); }));
    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == before; }));
    QWidget* now = before;
    // Twenty presses are the limit, so focus that circles in the rows ends in a failed comparison
    // and not in an endless loop. Losing the focus altogether also stops the loop and fails.
    for (int i = 0; i < 20 && now && now != after; ++i) {
        // The key goes to the widget that holds the focus now, because keyClick delivers to the
        // widget it is given and does not look for the focus itself.
        QTest::keyClick(now, Qt::Key_Tab);
        kvtest::drainEvents();
        now = QApplication::focusWidget();
    }
    EXPECT_EQ(now, after) << "Tab never left the lines";
}

TEST_F(BankViewFixture, BookingByProposalAskingOnlyForMedium)
{
    BankView* view = open();
    const int high = rowOf(view, u"Virement reçu"_s);
    ASSERT_GE(high, 0);
    QToolButton* book = rowButton(view, high, u"bankBook"_s);
    ASSERT_NE(book, nullptr);
    book->click();
    // A POST to the list path also ends the wait, so a booking sent to the wrong place fails at
    // once on the count below and not after the whole wait.
    ASSERT_TRUE(kvtest::runUntil([&] { return !posts("").empty() || !postsUnder().empty(); }));
    settle(view);
    auto sent = postsUnder();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].path.ends_with("/book"));
    EXPECT_EQ(sent[0].jsonBody(), Json::object()) << "a proposal is booked with an empty body";
    ASSERT_NE(MessageBar::current(view), nullptr);
    EXPECT_TRUE(MessageBar::current(view)->text().startsWith(u"Paiement comptabilisé"_s));
    // The row is looked up again, since the booking may have changed the model's rows and `high`
    // belongs to the earlier ones.
    EXPECT_TRUE(view->model().rows()[static_cast<std::size_t>(rowOf(view, u"Virement reçu"_s))].isBooked());

    const int medium = rowOf(view, u"Virement émis"_s);
    rowButton(view, medium, u"bankBook"_s)->click();
    AlertDialog* ask = dialogNamed(u"bankBookMediumConfirm"_s);
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton*>(u"cancel"_s)->click();
    // Gives a request sent by mistake the time to reach the log before the count is checked; it
    // must still be the one from the first booking.
    settle(view);
    EXPECT_EQ(postsUnder().size(), 1u) << "cancelling sends nothing";

    // The question has to come again: an earlier "cancel" is not taken as an answer for the next
    // press.
    rowButton(view, rowOf(view, u"Virement émis"_s), u"bankBook"_s)->click();
    ask = dialogNamed(u"bankBookMediumConfirm"_s);
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton*>(u"confirm"_s)->click();
    // Two in all: the line booked without a question and this one after the confirmation.
    ASSERT_TRUE(kvtest::runUntil([&] { return postsUnder().size() == 2u; }));
    settle(view);
    EXPECT_TRUE(view->model().rows()[static_cast<std::size_t>(rowOf(view, u"Virement émis"_s))].isBooked());
}

TEST_F(BankViewFixture, AFeeIsBookedByHandOnAClassSixAccount)
{
    BankView* view = open();
    const int fuel = rowOf(view, u"Paiement carte station-service"_s);
    ASSERT_GE(fuel, 0);
    // The same button as for a proposal; as this line has none, it opens the dialog for booking by
    // hand and sends nothing yet.
    rowButton(view, fuel, u"bankBook"_s)->click();
    AlertDialog* dialog = dialogNamed(u"bankManualBooking"_s);
    ASSERT_NE(dialog, nullptr);
    auto* confirm = dialog->findChild<QPushButton*>(u"confirm"_s);
    EXPECT_FALSE(confirm->isEnabled()) << "no account chosen yet";

    auto* picker = dialog->findChild<AccountPicker*>(u"bankManualAccount"_s);
    ASSERT_NE(picker, nullptr);
    picker->field()->setFocus();
    // The picker must have handled the focus before the keys arrive, as its list is expected to be
    // open right after the typing.
    kvtest::drainEvents();
    QTest::keyClicks(picker->field(), u"61"_s);
    ASSERT_TRUE(picker->isOpen());
    // Each option offered must begin with 6, whatever follows. Should the list be empty, this loop
    // checks nothing, but then Return has nothing to pick and the confirm button stays off.
    for (const Account& a : picker->panel()->options())
        EXPECT_TRUE(a.number.startsWith(u'6')) << a.number.toStdString();
    // Return takes an option from the open list; only this pick, not the typed digits, turns the
    // confirm button on.
    QTest::keyClick(picker->field(), Qt::Key_Return);
    kvtest::drainEvents();
    EXPECT_TRUE(confirm->isEnabled());
    const QString chosen = picker->chosenText();

    // Typing another number without picking it changes nothing that is sent.
    picker->field()->clear();
    QTest::keyClicks(picker->field(), u"7"_s);
    auto* label = dialog->findChild<QLineEdit*>(u"bankManualLabel"_s);
    // Leaving the field is what makes the picker drop the loose "7" and show the chosen account
    // again.
    label->setFocus();
    kvtest::drainEvents();
    EXPECT_EQ(picker->field()->text(), chosen);
    label->clear();
    confirm->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !postsUnder().empty(); }));
    settle(view);
    // The body must name the account by its id, and must leave out the optional keys altogether
    // when they have no value.
    const Json body = postsUnder().front().jsonBody();
    ASSERT_TRUE(body.contains("account_id"));
    EXPECT_FALSE(body.contains("label")) << "a cleared label is not sent";
    EXPECT_FALSE(body.contains("third_party_id"));
    const auto& rows = view->model().rows();
    const BankTransaction& booked = rows[static_cast<std::size_t>(rowOf(view, u"Paiement carte station-service"_s))];
    ASSERT_TRUE(booked.bookedAccount);
    // The chosen text begins with the account's number, so the number that comes back in the row
    // can be checked against what was picked.
    EXPECT_TRUE(chosen.startsWith(booked.bookedAccount->number));
    EXPECT_TRUE(booked.bookedAccount->number.startsWith(u'6'));

    // The lists of the dialog are read once per view.
    const auto accountsRead = service().requestsTo("/v1/companies/" + dossier().toStdString() + "/accounts").size();
    // Counted over the whole test, so opening the view and its dialog together may ask for the
    // accounts once.
    EXPECT_EQ(accountsRead, 1u);
}

TEST_F(BankViewFixture, IgnoreRestoreAndARefusedBooking)
{
    BankView* view = open();
    // The row with no proposal is taken, which leaves "Virement reçu" pending for the refused
    // booking further down.
    const int fuel = rowOf(view, u"Paiement carte station-service"_s);
    rowButton(view, fuel, u"bankIgnore"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return postsUnder().size() == 1u; }));
    settle(view);
    EXPECT_EQ(postsUnder()[0].jsonBody(), Json::object());
    EXPECT_EQ(MessageBar::current(view), nullptr) << "ignoring says nothing";
    const int ignored = rowOf(view, u"Paiement carte station-service"_s);
    ASSERT_TRUE(view->model().rows()[static_cast<std::size_t>(ignored)].isIgnored());
    EXPECT_EQ(rowButton(view, ignored, u"bankBook"_s), nullptr);

    // The shortcut restores what is ignored.
    view->model().setCursor(ignored);
    ASSERT_TRUE(view->model().availableShortcuts().contains(u"ignore"_s));
    // Calls the action registered for the shortcut, without a key press. One action serves both
    // ways: on a pending line it posts {}, on an ignored one {"restore": true}.
    view->shortcutActions().at(u"ignore"_s)();
    ASSERT_TRUE(kvtest::runUntil([&] { return postsUnder().size() == 2u; }));
    settle(view);
    EXPECT_EQ(postsUnder()[1].jsonBody(), (Json{{"restore", true}}));
    EXPECT_FALSE(
        view->model().rows()[static_cast<std::size_t>(rowOf(view, u"Paiement carte station-service"_s))].isIgnored());

    // A line booked meanwhile (here, from an older copy of the row): the service refuses, the
    // message says so, the rows are not asked for again.
    const BankTransaction stale = view->model().rows()[static_cast<std::size_t>(rowOf(view, u"Virement reçu"_s))];
    // This first booking succeeds; the second one below sends the same copy again and is the one
    // refused.
    view->book(stale);
    ASSERT_TRUE(kvtest::runUntil([&] { return postsUnder().size() == 3u; }));
    settle(view);
    // The success message has to go first, or the wait after the second booking would end at once
    // on the old message.
    MessageBar::hideCurrent(view);
    kvtest::drainEvents();
    // Taken after the first booking has settled, so that its own reads are not counted against the
    // refusal.
    const auto before = service().requestsTo(linesPath()).size();
    view->book(stale);
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; }));
    settle(view);
    EXPECT_EQ(MessageBar::current(view)->text(), u"Only a pending line can be booked."_s);
    EXPECT_EQ(service().requestsTo(linesPath()).size(), before);
    // The refusal must also release the line; a busy id left behind would mean the model still
    // takes the booking to be under way.
    EXPECT_FALSE(view->model().busyId());
}

TEST_F(BankViewFixture, TheSelectionBarHandsTheLinesKeysToTheBatches)
{
    BankView* view = open();
    DocumentSelectionBar* bar = view->selectionBar();
    ASSERT_NE(bar, nullptr);
    // isVisibleTo asks whether the box would show if the bar did, so the answer does not depend on
    // the state of the bar's own parents.
    EXPECT_FALSE(bar->box()->isVisibleTo(bar)) << "an idle selection leaves an empty strip";

    QStringList opened;
    QString action;
    // Takes the place of the real batch opening and only records what it is given. It holds
    // references to this function's locals, so the buttons may be pressed only while the test
    // runs.
    bar->setBatchOpener([&](const QString& a, const QStringList& keys) {
        action = a;
        opened = keys;
    });
    const auto& rows = view->model().rows();
    ASSERT_GE(rows.size(), 2u);
    const QString second = bankTransactionKey(rows[1].id);
    const QString first = bankTransactionKey(rows[0].id);
    // The second row is selected before the first on purpose: the order of selection then differs
    // from the order of the rows, and the check below can tell them apart.
    view->selection().toggle(second);
    view->selection().toggle(first);
    kvtest::drainEvents();
    ASSERT_TRUE(bar->box()->isVisibleTo(bar));
    auto* count = bar->findChild<QLabel*>(u"batch-count"_s);
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->text().contains(u"2"_s)) << count->text().toStdString();

    // Both buttons are pressed on one selection, so the second round also shows that opening a
    // batch does not clear it.
    for (const auto& [button, expected] : {std::pair{u"batch-zip"_s, u"zip"_s}, {u"batch-print"_s, u"print"_s}}) {
        auto* b = bar->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        EXPECT_EQ(action, expected);
        // In the order they were selected, as the service takes them.
        EXPECT_EQ(opened, (QStringList{second, first}));
    }

    bar->findChild<QToolButton*>(u"batch-clear"_s)->click();
    kvtest::drainEvents();
    EXPECT_EQ(view->selection().count(), 0);
}

// The matching and the booking of the matched lines turn their buttons off while they run: the
// keyboard on the one pressed waits there and is back once the answer is in (the booking's once
// its result is closed), rather than on the lines or the page's first control.
TEST_F(BankViewFixture, TheMatchingButtonsGetTheKeyboardBackAfterTheirWork)
{
    // Each case pairs a getter, kept as a member pointer because a new view is opened for each,
    // with a function that carries the work to its end.
    const struct Case {
        const char* what;
        QPushButton* (BankView::*button)() const;
        std::function<void(BankView*)> answer;
    } cases[] = {
        {"the matching", &BankView::matchButton,
         [](BankView* view) {
             // Two waits, because "not matching" is also true before the work starts: the first
             // sees it begin, the second sees it end.
             ASSERT_TRUE(kvtest::runUntil([&] { return view->model().matching(); }));
             ASSERT_TRUE(kvtest::runUntil([&] { return !view->model().matching(); }));
         }},
        {"the booking of the matched lines", &BankView::bookMatchedButton,
         [this](BankView*) {
             AlertDialog* ask = dialogNamed(u"bankBookMatchedConfirm"_s);
             ASSERT_NE(ask, nullptr);
             // The dialogs are answered with the space bar, so the keyboard stays in use from the
             // first press to the last.
             QTest::keyClick(ask->findChild<QPushButton*>(u"confirm"_s), Qt::Key_Space);
             AlertDialog* done = dialogNamed(u"bankBookMatchedResult"_s);
             ASSERT_NE(done, nullptr);
             QTest::keyClick(done->findChild<QPushButton*>(u"confirm"_s), Qt::Key_Space);
             // Waits until the result dialog is gone from the window's children, not merely
             // hidden; only then is the focus expected back on the button.
             ASSERT_TRUE(
                 kvtest::runUntil([&] { return !window->findChild<AlertDialog*>(u"bankBookMatchedResult"_s); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankView* view = open();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
        QPushButton* button = (view->*c.button)();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == button; }));
        // The button is pressed while it holds the focus; since it is turned off during the work,
        // the focus would otherwise be free to move to another control.
        QTest::keyClick(button, Qt::Key_Space);
        c.answer(view);
        settle(view);
        QWidget* now = QApplication::focusWidget();
        // On failure the message gives the class and object name of the widget that has the focus,
        // or "nowhere" if there is none.
        EXPECT_EQ(now, button) << "the keyboard went to "
                               << (now ? now->metaObject()->className() + std::string(" ")
                                             + now->objectName().toStdString()
                                       : std::string("nowhere"));
        // The page is removed so that the next case starts on a view of its own, without this one
        // beneath it.
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

TEST_F(BankViewFixture, TheSegmentsKeepTheirWholeLabelsInANarrowWindow)
{
    BankView* view = open();
    for (const int width : {1500, 1100, 900}) {
        window->resize(width, 800);
        kvtest::drainEvents();
        for (const QString& name : {u"bankJournalFilter"_s, u"bankStatusFilter"_s}) {
            auto* control = view->findChild<SegmentedControl*>(name);
            if (!control)
                continue; // the journals' control exists only with journals
            // sizeHint is the width the control asks for to show its segments; with less than that
            // its labels would have to be cut.
            EXPECT_GE(control->width(), control->sizeHint().width()) << name.toStdString() << " at " << width;
        }
    }
}

// Saves pictures for a person to look at and compares none of them. What can fail here is a step
// on the way, such as a dialog that does not open. Without a folder to write to, the test is
// skipped.
TEST_F(BankViewFixture, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        BankView* view = open();
        kvtest::savePicture(window->grab(), dir + u"/bank-view-"_s + theme + u".png"_s);

        rowButton(view, rowOf(view, u"Paiement carte station-service"_s), u"bankBook"_s)->click();
        AlertDialog* manual = dialogNamed(u"bankManualBooking"_s);
        ASSERT_NE(manual, nullptr);
        kvtest::savePicture(window->grab(), dir + u"/bank-manual-booking-"_s + theme + u".png"_s);
        // Cancelled and not booked, so the line still has no booking when the next theme opens the
        // same dialog.
        manual->findChild<QPushButton*>(u"cancel"_s)->click();
        settle(view);

        view->bookMatchedButton()->click();
        AlertDialog* ask = dialogNamed(u"bankBookMatchedConfirm"_s);
        ASSERT_NE(ask, nullptr);
        kvtest::savePicture(window->grab(), dir + u"/bank-book-matched-ask-"_s + theme + u".png"_s);
        // This really books the matched lines: the result dialog can be pictured only once the
        // service has answered.
        ask->findChild<QPushButton*>(u"confirm"_s)->click();
        AlertDialog* done = dialogNamed(u"bankBookMatchedResult"_s);
        ASSERT_NE(done, nullptr);
        kvtest::savePicture(window->grab(), dir + u"/bank-book-matched-result-"_s + theme + u".png"_s);
        if (auto* close = done->findChild<QPushButton*>(u"confirm"_s))
            close->click();
        settle(view);
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

} // namespace

namespace {

// The row actions (book, ignore) stay in view however narrow the window, in each language: the
// counterpart, communication, justification and reconciliation give up width first.
// A proposal's confidence ("Probable", "Sûr") stays whole where the column narrows; the
// entry's reference beside it is what gives way (at 1280 px the chip read "Pro…").
TEST_F(BankViewFixture, AProposalsConfidenceStaysWholeAtEveryWidth)
{
    BankView* view = open();
    eachLanguageAndWidth(view, [](QTableWidget* table, int width, const QString& language) {
        int checked = 0;
        for (QWidget* confidence : table->findChildren<QWidget*>(u"bankConfidence"_s)) {
            // Hidden widgets are left out, as their widths say nothing about what the user sees.
            if (!confidence->isVisible())
                continue;
            for (ElidedLabel* label : confidence->findChildren<ElidedLabel*>()) {
                // text() is what the label shows and fullText() what it was given, so they differ
                // as soon as it is shortened: "Pro…" against "Probable".
                EXPECT_EQ(label->text(), label->fullText()) << " at " << width << " in " << language.toStdString();
                ++checked;
            }
        }
        // Without this count the check would also pass when no confidence was found at all.
        EXPECT_GT(checked, 0) << width;
    });
}

TEST_F(BankViewFixture, EveryRowActionIsInsideTheViewAtEveryWidth)
{
    BankView* view = open();
    eachLanguageAndWidth(view, [](QTableWidget* table, int width, const QString& language) {
        // The viewport is the part of the table in which rows are drawn; its rectangle starts at
        // (0, 0), so the buttons are brought into the same coordinates before comparing.
        const QRect inView = table->viewport()->rect();
        int checked = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            QWidget* actions = table->cellWidget(row, kBankColActions);
            if (!actions)
                continue;
            for (QToolButton* button : actions->findChildren<QToolButton*>()) {
                // The button sits inside the cell's widget, so its own position is relative to
                // that and has to be mapped. In a viewport 1080 wide, a button 28 wide at x = 1060
                // would reach 1087, past the last column 1079, and contains() would be false.
                const QRect at(button->mapTo(table->viewport(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(inView.contains(at)) << button->objectName().toStdString() << " of row " << row << " at "
                                                 << width << " in " << language.toStdString();
                ++checked;
            }
        }
        // Rows without an actions cell are skipped above, so at least one button must have been
        // measured for the result to mean something.
        EXPECT_GT(checked, 0) << width;
    });
}

} // namespace
