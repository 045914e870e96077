// The miscellaneous entry form against the in-process test service: the body it records, a
// refused save and a failed answer that keep the content, minimising and reopening, a draft
// read back after a restart, and leaving the form while its save runs. With KV_SHOT_DIR set,
// pictures of a form balanced by its last line in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "features/books/ui/balance_line.h"
#include "features/books/ui/misc_entry_view.h"
#include "kit/controls/message_bar.h"
#include "kit/dock/dock_taskbar.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/account_picker.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "session/session_keeper.h"
#include "shell/session_parts.h"
#include "support/kept_colours.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/restyle_count.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class MiscEntryViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        sessions = std::make_unique<SessionKeeper>(*api);
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        // The workspace stands below the form, as in the application, so leaving it is a pop.
        nav->open(RouteKind::page, new QWidget, {});
        nav->finishAnimations();
        auto loaded = kvtest::run(api->companies().company(DossierToken{token()}));
        ASSERT_TRUE(loaded.value.has_value());
        company = *loaded.value;
        ASSERT_NE(sessions->current(), nullptr);
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        sessions.reset();
    }
    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string entriesPath() const { return "/v1/companies/" + token().toStdString() + "/entries"; }
    SheetDock& dock() { return kv::sessionDock(*sessions->current()); }
    QString draftId() const { return u"misc_entry:"_s + token(); }
    bool docked()
    {
        for (const DockedSheet& sheet : dock().sheets())
            if (sheet.id == draftId())
                return true;
        return false;
    }

    MiscEntryView* open()
    {
        auto* view = new MiscEntryView(
            *api, company, &dock(), [this] { ++saved; }, [this] { ++minimised; });
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return view->loaded(); }));
        kvtest::drainEvents();
        // The seeded dossier's open year is 2025.
        if (view->model().date().date().year() != 2025)
            view->setEntryDate(QDate(2025, 3, 14));
        return view;
    }
    // The user leaves the form (another tab): the route goes and the view with it.
    void leave(MiscEntryView* view)
    {
        QPointer<MiscEntryView> gone(view);
        nav->pop();
        nav->finishAnimations();
        ASSERT_TRUE(kvtest::runUntil([&] { return gone.isNull(); }));
    }
    // Types a number into a row's account field and picks the first suggestion.
    void pickAccount(MiscEntryRow* row, const QString& typed)
    {
        row->account->field()->setFocus();
        QTest::keyClicks(row->account->field(), typed);
        row->account->openOptions();
        row->account->choose(0);
        kvtest::drainEvents();
    }
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    QString badge(MiscEntryView* view) { return view->findChild<QLabel*>(u"miscBadge"_s)->text(); }
    // Label, then two lines of 100 debit and credit.
    void fillBalanced(MiscEntryView* view, const QString& debit = u"100,004"_s)
    {
        type(view->findChild<QLineEdit*>(u"miscLabel"_s), u"Loyer mars"_s);
        pickAccount(view->rows()[0], u"6"_s);
        pickAccount(view->rows()[1], u"55"_s);
        type(view->rows()[0]->debit, debit);
        type(view->rows()[1]->credit, u"100"_s);
    }
    std::vector<kv::Json> sentBodies()
    {
        std::vector<kv::Json> bodies;
        for (const auto& request : service().requestsTo(entriesPath()))
            if (request.method == "POST")
                bodies.push_back(kv::Json::parse(request.body));
        return bodies;
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    Company company;
    int saved = 0;
    int minimised = 0;
};

} // namespace

// A theme chosen while the form is open leaves no colour of the former theme on it, and its
// balance badge reads as one set in the new theme does.
TEST_F(MiscEntryViewTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    MiscEntryView* view = open();
    EXPECT_EQ(kvtest::keptAfter(view, [&] { useTheme(u"encre"_s); }), QStringList());
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(window->grab(), dir + u"/misc-entry-papier-then-encre.png"_s);
    }
    const QString badge = view->findChild<QLabel*>(u"miscBadge"_s)->styleSheet();
    leave(view);
    MiscEntryView* again = open();
    EXPECT_EQ(badge, again->findChild<QLabel*>(u"miscBadge"_s)->styleSheet());
    leave(again);
    useTheme(u"papier"_s);
}

TEST_F(MiscEntryViewTest, RecordsWhatItShowsAndKeepsItsRows)
{
    MiscEntryView* view = open();
    EXPECT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(badge(view), u"Écart : 0,00"_s);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    const MiscEntryRow* second = view->rows()[1];
    const QLineEdit* secondCredit = second->credit;
    fillBalanced(view);
    // Typing changed the totals in place: the rows and their fields are the ones made at first.
    EXPECT_EQ(view->rows()[1], second);
    EXPECT_EQ(view->rows()[1]->credit, secondCredit);
    EXPECT_EQ(badge(view), u"Écriture équilibrée"_s);
    ASSERT_TRUE(view->saveButton()->isEnabled());
    view->saveButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return saved == 1 || !view->model().saving(); }));
    ASSERT_EQ(saved, 1) << view->findChild<QLabel*>(u"miscError"_s)->text().toStdString();
    const auto bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const kv::Json& body = bodies[0];
    EXPECT_EQ(body["label"], "Loyer mars");
    EXPECT_TRUE(body["reference"].is_null());
    ASSERT_EQ(body["lines"].size(), 2u);
    // 100,004 showed as 100,00 and balanced; it is sent as that same 100.00.
    EXPECT_EQ(body["lines"][0]["debit"], "100.00");
    EXPECT_EQ(body["lines"][0]["credit"], "0.00");
    EXPECT_EQ(body["lines"][1]["credit"], "100.00");
    ASSERT_NE(MessageBar::current(view), nullptr);
    EXPECT_TRUE(MessageBar::current(view)->text().startsWith(u"Écriture "_s));
    EXPECT_FALSE(docked());
}

// A line added or removed makes or drops its own row: the others stay the same widgets and take
// the style sheet no second time, and the keyboard on a removed line's button goes to the remove
// button of the line taking its place, not on to the next field of the form.
TEST_F(MiscEntryViewTest, ALineAddedOrRemovedLeavesTheOtherRowsAsTheyWere)
{
    MiscEntryView* view = open();
    view->addLine();
    view->addLine();
    kvtest::drainEvents();
    const QPointer<MiscEntryRow> first = view->rows()[0];
    struct Case {
        const char* name;
        std::function<void()> act;
        std::size_t rows;
        bool keyboardOnRemove;
    };
    const std::vector<Case> cases{
        {"a line added", [&] { view->findChild<QPushButton*>(u"miscAddLine"_s)->click(); }, 5, false},
        {"a line removed with Space",
         [&] {
             QToolButton* remove = view->rows()[1]->remove;
             remove->setFocus();
             ASSERT_TRUE(kvtest::runUntil([&] { return remove->hasFocus(); }));
             QTest::keyClick(remove, Qt::Key_Space);
         },
         4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::RestyleCount styled(first);
        c.act();
        kvtest::drainEvents();
        ASSERT_EQ(view->rows().size(), c.rows);
        EXPECT_TRUE(first) << "the first row was made again";
        EXPECT_EQ(first.data(), view->rows()[0]);
        EXPECT_EQ(styled.count(), 0) << "the first row took the style sheet again";
        if (c.keyboardOnRemove) {
            const QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, view->rows()[1]->remove)
                << "the keyboard went to " << (focused ? focused->objectName().toStdString() : "nothing");
        }
    }
}

TEST_F(MiscEntryViewTest, ThirdsThatShowUnbalancedCannotBeSaved)
{
    MiscEntryView* view = open();
    type(view->findChild<QLineEdit*>(u"miscLabel"_s), u"Thirds"_s);
    view->addLine();
    view->addLine();
    for (int i = 0; i < 3; ++i) {
        pickAccount(view->rows()[size_t(i)], u"6"_s);
        type(view->rows()[size_t(i)]->debit, u"33,335"_s);
    }
    pickAccount(view->rows()[3], u"55"_s);
    type(view->rows()[3]->credit, u"100,005"_s);
    EXPECT_EQ(badge(view), u"Écart : 0,01"_s);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->findChild<QLabel*>(u"miscTotalDebit"_s)->text(), u"100,02"_s);
}

TEST_F(MiscEntryViewTest, UnreadableAmountShowsAndStopsTheSave)
{
    MiscEntryView* view = open();
    fillBalanced(view);
    view->addLine();
    pickAccount(view->rows()[2], u"6"_s);
    type(view->rows()[2]->debit, u"1.234,50"_s);
    EXPECT_TRUE(view->rows()[2]->debit->property("amountError").toBool());
    ASSERT_TRUE(view->saveButton()->isEnabled()); // it counts as nothing, so the badge balances
    view->saveButton()->click();
    kvtest::drainEvents();
    EXPECT_EQ(view->findChild<QLabel*>(u"miscError"_s)->text(),
              u"Un montant n'est pas lisible : corrigez-le (par exemple 1234,50)."_s);
    EXPECT_TRUE(sentBodies().empty());
    type(view->rows()[2]->debit, u""_s);
    EXPECT_FALSE(view->rows()[2]->debit->property("amountError").toBool());
}

TEST_F(MiscEntryViewTest, AccountTextTypedWithoutAPickGoesBackToTheChosenAccount)
{
    MiscEntryView* view = open();
    MiscEntryRow* row = view->rows()[0];
    pickAccount(row, u"6"_s);
    const QString chosen = row->account->field()->text();
    const std::int64_t account = view->model().lines()[0].account->id;
    ASSERT_FALSE(chosen.isEmpty());
    // Typed over, then left for the label without picking: the field shows what will be sent.
    row->account->field()->setFocus();
    row->account->field()->selectAll();
    QTest::keyClicks(row->account->field(), u"55"_s);
    row->label->setFocus();
    kvtest::drainEvents();
    EXPECT_EQ(row->account->field()->text(), chosen);
    EXPECT_EQ(view->model().lines()[0].account->id, account);
}

TEST_F(MiscEntryViewTest, RefusedAndFailedSavesKeepTheContentAndCanBeSavedAgain)
{
    MiscEntryView* view = open();
    fillBalanced(view);
    struct Case {
        const char* name;
        kvts::ForcedAnswer answer;
        QString error;
    };
    const Case cases[] = {
        {"service refusal", {.status = 422, .message = "Période verrouillée."}, u"Période verrouillée."_s},
        // An answer that is no entry at all fails otherwise than by the service exception.
        {"unreadable answer", {.status = 201, .body = kv::Json::array()}, u"L'enregistrement a échoué. Réessayez."_s},
    };
    for (const Case& c : cases) {
        service().forceAnswer(entriesPath(), c.answer, 1);
        view->saveButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return !view->model().saving(); })) << c.name;
        EXPECT_EQ(view->findChild<QLabel*>(u"miscError"_s)->text(), c.error) << c.name;
        EXPECT_TRUE(view->saveButton()->isEnabled()) << c.name;
        EXPECT_EQ(view->rows()[0]->debit->text(), u"100,004"_s) << c.name;
        EXPECT_EQ(saved, 0) << c.name;
    }
}

// Save, pressed from the keyboard, is off while the service answers: refused, the keyboard is
// back on it rather than on whatever followed it in the window.
TEST_F(MiscEntryViewTest, TheSaveButtonGetsTheKeyboardBackAfterARefusedSave)
{
    MiscEntryView* view = open();
    fillBalanced(view);
    service().forceAnswer(entriesPath(), {.status = 422, .message = "Période verrouillée."}, 1);
    ASSERT_TRUE(kvtest::pressFromKeyboard(view->saveButton()));
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->model().saving(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), view->saveButton()) << "the keyboard went to " << kvtest::keyboardPlace();
}

TEST_F(MiscEntryViewTest, MinimiseAndReopenBringsTheDraftBack)
{
    MiscEntryView* view = open();
    auto* minimise = view->findChild<MinimizeButton*>(u"miscMinimize"_s);
    EXPECT_FALSE(minimise->isEnabled());
    fillBalanced(view);
    type(view->findChild<QLineEdit*>(u"miscReference"_s), u" R-7"_s);
    ASSERT_TRUE(minimise->isEnabled());
    minimise->click();
    EXPECT_EQ(minimised, 1);
    EXPECT_TRUE(docked());
    leave(view);
    EXPECT_TRUE(docked());

    MiscEntryView* again = open();
    EXPECT_FALSE(docked());
    EXPECT_EQ(again->findChild<QLineEdit*>(u"miscLabel"_s)->text(), u"Loyer mars"_s);
    EXPECT_EQ(again->findChild<QLineEdit*>(u"miscReference"_s)->text(), u" R-7"_s);
    EXPECT_EQ(again->rows()[0]->debit->text(), u"100,004"_s);
    EXPECT_TRUE(again->model().lines()[1].account.has_value());
    EXPECT_EQ(badge(again), u"Écriture équilibrée"_s);
}

TEST_F(MiscEntryViewTest, LeftWithInputTheDraftOutlivesARestart)
{
    MiscEntryView* view = open();
    // Only the journal and the date changed: nothing to keep.
    leave(view);
    EXPECT_FALSE(docked());
    view = open();
    fillBalanced(view);
    leave(view);
    ASSERT_TRUE(docked());
    // A new session reads the dock back from the stored preferences.
    sessions.reset();
    sessions = std::make_unique<SessionKeeper>(*api);
    ASSERT_NE(sessions->current(), nullptr);
    ASSERT_TRUE(docked());
    MiscEntryView* again = open();
    EXPECT_FALSE(docked());
    EXPECT_EQ(again->findChild<QLineEdit*>(u"miscLabel"_s)->text(), u"Loyer mars"_s);
    EXPECT_EQ(badge(again), u"Écriture équilibrée"_s);
}

TEST_F(MiscEntryViewTest, DraftFromAnEarlierRunIsTakenAtLoad)
{
    // What the dock reads back at start-up: a sheet with a single line and a deleted account.
    DockedSheet sheet;
    sheet.id = draftId();
    sheet.kind = u"misc_entry"_s;
    sheet.title = u"OD · Reprise"_s;
    sheet.companyToken = token();
    sheet.userId = dock().currentUser();
    sheet.data = kv::Json::parse(R"({"label":"Reprise","lines":[{"account_id":999999,"label":"x","debit":"12,5"}]})");
    dock().minimize(sheet);
    MiscEntryView* view = open();
    EXPECT_FALSE(docked());
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(view->rows()[0]->debit->text(), u"12,5"_s);
    EXPECT_TRUE(view->rows()[0]->account->field()->text().isEmpty());
    EXPECT_EQ(view->findChild<QLabel*>(u"miscTotalDebit"_s)->text(), u"12,50"_s);
}

TEST_F(MiscEntryViewTest, LeavingWhileSavingRemovesTheDraftOnSuccessAndSaysSoInTheWindow)
{
    MiscEntryView* view = open();
    fillBalanced(view);
    service().holdAnswers(entriesPath(), std::chrono::minutes(1), 1);
    view->saveButton()->click();
    kvtest::drainEvents();
    EXPECT_TRUE(view->model().saving());
    // No minimising while the entry is being recorded.
    EXPECT_FALSE(view->findChild<MinimizeButton*>(u"miscMinimize"_s)->isEnabled());
    ASSERT_TRUE(kvtest::runUntil([&] { return !sentBodies().empty(); }));
    // Left (another tab): the unsaved input docks as usual.
    leave(view);
    EXPECT_TRUE(docked());
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return !docked(); }));
    ASSERT_NE(MessageBar::current(window.get()), nullptr);
    EXPECT_TRUE(MessageBar::current(window.get())->text().startsWith(u"Écriture "_s));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(sentBodies().size(), 1u);
}

TEST_F(MiscEntryViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        MiscEntryView* view = open();
        type(view->findChild<QLineEdit*>(u"miscLabel"_s), u"Loyer mars"_s);
        view->addLine();
        pickAccount(view->rows()[0], u"6"_s);
        pickAccount(view->rows()[1], u"44"_s);
        pickAccount(view->rows()[2], u"55"_s);
        type(view->rows()[0]->debit, u"1 000"_s);
        type(view->rows()[1]->debit, u"210"_s);
        type(view->rows()[2]->credit, u"900"_s);
        view->findChild<BalanceLine*>()->finishChange();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/misc-entry-difference-"_s + theme + u".png"_s);
        view->balanceLastLine();
        view->findChild<BalanceLine*>()->finishChange();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/misc-entry-balanced-"_s + theme + u".png"_s);
        // Minimised, the form is a chip of the dock's bar, titled with its label.
        view->findChild<MinimizeButton*>(u"miscMinimize"_s)->click();
        kvtest::drainEvents();
        QWidget host;
        paintAsScreen(host, Palette::current());
        auto* column = new QVBoxLayout(&host);
        auto* bar = new DockBar(dock());
        column->addWidget(bar);
        host.resize(640, 80);
        host.show();
        kvtest::drainEvents();
        EXPECT_EQ(bar->chips().size(), 1);
        kvtest::savePicture(host.grab(), dir + u"/misc-entry-dock-chip-"_s + theme + u".png"_s);
        dock().remove(draftId());
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// Text alone is input the dock keeps: typing into any one text field of an empty form offers
// the minimise button.
TEST_F(MiscEntryViewTest, TypingIntoAnyTextFieldAloneOffersMinimise)
{
    for (const QString& field : {u"miscLabel"_s, u"miscReference"_s, u"miscLineLabel"_s, u"miscDebit"_s}) {
        SCOPED_TRACE(field.toStdString());
        MiscEntryView* view = open();
        auto* minimise = view->findChild<MinimizeButton*>(u"miscMinimize"_s);
        ASSERT_FALSE(minimise->isEnabled());
        type(view->findChild<QLineEdit*>(field), u"7"_s);
        EXPECT_TRUE(minimise->isEnabled());
        type(view->findChild<QLineEdit*>(field), QString());
        leave(view);
        if (HasFatalFailure())
            return;
        dock().remove(draftId());
    }
}

// A line added is made after the card's buttons: Tab from the line above and Shift+Tab from the
// button that added it still reach the new line, not the buttons first.
TEST_F(MiscEntryViewTest, TabReachesALineAddedFromItsNeighbours)
{
    MiscEntryView* view = open();
    auto* add = view->findChild<QPushButton*>(u"miscAddLine"_s);
    add->click();
    kvtest::drainEvents();
    const std::size_t count = view->rows().size();
    ASSERT_GE(count, 2u);
    QWidget* added = view->rows()[count - 1];
    struct Walk {
        const char* name;
        QWidget* from;
        QWidget* within; // left by the walk
        Qt::Key key;
    };
    MiscEntryRow* above = view->rows()[count - 2];
    for (const Walk& w : {Walk{"Tab from the line above", above->debit, above, Qt::Key_Tab},
                          Walk{"Shift+Tab from the button", add, add, Qt::Key_Backtab}}) {
        SCOPED_TRACE(w.name);
        w.from->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return w.from->hasFocus(); }));
        QWidget* at = QApplication::focusWidget();
        for (int i = 0; i < 20 && at && (at == w.within || w.within->isAncestorOf(at)); ++i) {
            QTest::keyClick(at, w.key, w.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            at = QApplication::focusWidget();
        }
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(added->isAncestorOf(at)) << "the keyboard went to " << at->objectName().toStdString();
    }
}
