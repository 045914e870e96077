// The cabinet tab against the in-process test service: a new mandate's body (its kind, the texts
// as null, no status), the owner dialog that refuses what does not read and sends what does, the
// identity saved and applied from its answer without a second read, a letter's notice refused in
// words, the letter's text copied exactly, and the three tabs as pictures.
#include <gtest/gtest.h>

#include <QApplication>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "features/fiduciary/ui/cabinet_view.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/json_text.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Runs the real view in a window against the test service, with French texts and the papier theme.
// A test opens a tab, waits until it has loaded, acts on its widgets, and then compares the bodies
// the service received.
class CabinetViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 900));
        // The company is the first seeded dossier. bodiesTo builds its paths from the same token,
        // so it sees only this dossier's requests.
        company.publicToken = QString::fromStdString(seed().dossiers.front().publicToken);
    }
    void TearDown() override
    {
        // The window goes first, while the client still exists, because the view in it was built
        // on a reference to *api. The events still waiting are then run before the members are
        // destroyed.
        window.reset();
        kvtest::drainEvents();
    }

    // Opens a new view on its own page and keeps it in `view`, which therefore means the latest
    // one opened. It returns before the tab's data has arrived, so callers must wait before
    // looking for rows.
    CabinetView* open(const QString& tab)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        view = new CabinetView(*api, company, u"Europe/Brussels"_s);
        column->addWidget(view);
        nav->open(RouteKind::page, page, {});
        // The opening animation is ended at once so that clicks and pictures meet the page in its
        // final place.
        nav->finishAnimations();
        view->tabs()->selectTab(tab);
        return view;
    }
    // Waits until no loader in the view is still loading. The loaders are looked up again at each
    // try, since they may be replaced meanwhile. A view without any loader counts as loaded at
    // once, which is why the aml tests wait for the pane's answer.
    bool loaded()
    {
        const bool ok = kvtest::runUntil([&] {
            const auto loaders = view->findChildren<FiduLoader*>();
            return std::none_of(loaders.begin(), loaders.end(), [](FiduLoader* l) { return l->loading(); });
        });
        kvtest::drainEvents();
        return ok;
    }
    // Waits until the topmost dialog bears the given name, and returns null if that does not
    // happen.
    AlertDialog* dialog(const QString& name)
    {
        AlertDialog* found = nullptr;
        kvtest::runUntil([&] {
            found = kvtest::topmostOf<AlertDialog>(window.get(), nav);
            return found && found->objectName() == name;
        });
        // The name is compared once more because the wait may have ended with another dialog on
        // top, which must not be handed to the test.
        return found && found->objectName() == name ? found : nullptr;
    }
    // The JSON bodies the service received on `tail`, in order.
    std::vector<Json> bodiesTo(const std::string& method, const std::string& tail)
    {
        std::vector<Json> bodies;
        // A request is added whatever its body holds, so the size of the result also counts the
        // calls; the tests count GET requests this way.
        for (const auto& r : service().requestsTo("/v1/companies/" + company.publicToken.toStdString() + tail))
            if (r.method == method)
                bodies.push_back(parseJson(std::string_view(r.body)));
        return bodies;
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    // Built from references to the store and the preferences, so it must be declared after both.
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    Company company;
    CabinetView* view = nullptr;
};

TEST_F(CabinetViewTest, ANewMandateSendsItsKindAndNullsAndNoStatus)
{
    open(u"mandates"_s);
    ASSERT_TRUE(loaded());
    const auto rows = view->findChildren<QWidget*>(u"fiduMandateRow"_s);
    ASSERT_EQ(rows.size(), 3);
    // Only a mandate that has not ended can be ended.
    EXPECT_EQ(view->findChildren<QWidget*>(u"fiduMandateEnd"_s).size(), 2);

    QTest::mouseClick(view->findChild<QPushButton*>(u"mandate-add"_s), Qt::LeftButton);
    AlertDialog* shown = dialog(u"fiduMandateDialog"_s);
    ASSERT_NE(shown, nullptr);
    // The dialog for a new mandate offers no status field, in line with the body below, which has
    // no status key.
    EXPECT_EQ(shown->findChild<QWidget*>(u"fiduMandateStatus"_s), nullptr);
    // The dialog is confirmed untouched, so the body shows its defaults: the type "vat" and null
    // for each text left blank.
    QTest::mouseClick(shown->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return bodiesTo("POST", "/mandates").size() == 1; }));
    EXPECT_EQ(bodiesTo("POST", "/mandates").front().dump(),
              R"({"type":"vat","starts_on":null,"ends_on":null,"reference":null,"notes":null})");
    // The fourth row appears only after the list has been read again, some time after the service
    // received the request.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->findChildren<QWidget*>(u"fiduMandateRow"_s).size() == 4; }));
}

// A mandate ended from the keyboard takes its end button with it as the list is read again: the
// keyboard goes to the pane's first control, not on to the next of the window (the tabs).
TEST_F(CabinetViewTest, AMandateEndedFromTheKeyboardLeavesTheKeyboardOnThePanesFirstControl)
{
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // later check would find null without this.
    window->activateWindow();
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    open(u"mandates"_s);
    ASSERT_TRUE(loaded());
    const auto ends = view->findChildren<QWidget*>(u"fiduMandateEnd"_s);
    ASSERT_EQ(ends.size(), 2);
    QWidget* end = ends.back();
    // The button is reached and pressed as from the keyboard: focus with the Tab reason, then
    // Space. A mouse click would not test where the keyboard goes.
    end->setFocus(Qt::TabFocusReason);
    QTest::keyClick(end, Qt::Key_Space);
    // One button fewer means that the list was rebuilt. `end` may be gone by now and must not be
    // used below.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->findChildren<QWidget*>(u"fiduMandateEnd"_s).size() == 1; }));
    ASSERT_TRUE(loaded());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), u"mandate-add"_s);
}

TEST_F(CabinetViewTest, TheOwnerDialogRefusesWhatDoesNotReadAndSendsWhatDoes)
{
    open(u"aml"_s);
    auto* pane = qobject_cast<AmlPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->answer().has_value(); }));
    EXPECT_EQ(pane->identityField(u"name"_s)->text(), u"Boulangerie Martin SRL"_s);

    // The call is left running, because the test itself has to fill in and confirm the dialog it
    // opens.
    launch(pane->addOwner(), u"t"_s);
    AlertDialog* shown = dialog(u"fiduOwnerDialog"_s);
    ASSERT_NE(shown, nullptr);
    shown->findChild<QLineEdit*>(u"fiduOwnerName"_s)->setText(u"Luc Martin"_s);
    shown->findChild<QLineEdit*>(u"fiduOwnerNationality"_s)->setText(u"be"_s);
    auto* pct = shown->findChild<QLineEdit*>(u"fiduOwnerPct"_s);
    pct->setText(u"abc"_s);
    QTest::mouseClick(shown->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    // Lets a request sent by mistake get under way, so that the empty list below means something.
    kvtest::drainEvents();
    // Refused, marked, and nothing sent.
    EXPECT_TRUE(shown->findChild<QLabel*>(u"fiduOwnerInvalid"_s)->isVisible());
    EXPECT_TRUE(bodiesTo("PUT", "/aml/beneficial-owners").empty());
    // The dialog is still open with its other fields filled in, so correcting the percentage is
    // enough to confirm it.
    pct->setText(u"12,5"_s);
    QTest::mouseClick(shown->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return bodiesTo("PUT", "/aml/beneficial-owners").size() == 1; }));
    // The whole list is sent, not just the addition: the two stored owners come first and the new
    // one is third.
    const Json owners = bodiesTo("PUT", "/aml/beneficial-owners").front().at("owners");
    ASSERT_EQ(owners.size(), 3u);
    // The typed "be" is sent in capitals and "12,5" as the number 12.5.
    EXPECT_EQ(owners[2].dump(),
              R"({"name":"Luc Martin","nationality":"BE","ownership_pct":12.5,"control_type":"shares"})");
    // The owners' answer holds no file: the pane reads it again.
    ASSERT_TRUE(kvtest::runUntil([&] { return bodiesTo("GET", "/aml").size() == 2 && !pane->busy(); }));
}

TEST_F(CabinetViewTest, TheIdentitySavedIsAppliedFromItsAnswer)
{
    open(u"aml"_s);
    auto* pane = qobject_cast<AmlPane*>(view->tabs()->pane());
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->answer().has_value(); }));
    // The outer blanks are there on purpose: they show below whether the field holds the typed
    // text or the service's answer.
    pane->identityField(u"registered_office"_s)->setText(u" Rue Haute 12, 1000 Bruxelles "_s);
    QTest::mouseClick(pane->findChild<QPushButton*>(u"aml-save"_s), Qt::LeftButton);
    // The arrival of the request is not enough, as the answer is applied after it; the pane must
    // also have stopped being busy.
    ASSERT_TRUE(kvtest::runUntil([&] { return bodiesTo("PATCH", "/aml").size() == 1 && !pane->busy(); }));
    const Json body = bodiesTo("PATCH", "/aml").front();
    // All four identity fields are sent although only one was edited.
    EXPECT_EQ(body.at("identity").size(), 4u);
    EXPECT_EQ(body.at("identity").at("registered_office"), "Rue Haute 12, 1000 Bruxelles");
    EXPECT_EQ(bodiesTo("GET", "/aml").size(), 1u); // the answer held the file
    // The trimmed address shows that the field was filled again, since the typed text still had
    // its blanks.
    EXPECT_EQ(pane->identityField(u"registered_office"_s)->text(), u"Rue Haute 12, 1000 Bruxelles"_s);
}

TEST_F(CabinetViewTest, ALetterNoticeInWordsIsRefusedAndTheTextIsCopiedExactly)
{
    open(u"letter"_s);
    ASSERT_TRUE(loaded());
    auto* pane = qobject_cast<LetterPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(view->findChildren<QWidget*>(u"fiduLetterRow"_s).size(), 4);
    pane->field(u"fees"_s)->setText(u"2 400 EUR"_s);
    // The text begins with a digit but must be refused as a whole, not read as 3.
    pane->field(u"notice_months"_s)->setText(u"3 mois"_s);
    QTest::mouseClick(pane->findChild<QPushButton*>(u"letter-create"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_TRUE(pane->findChild<QLabel*>(u"fiduLetterNoticeInvalid"_s)->isVisible());
    EXPECT_TRUE(bodiesTo("POST", "/engagement-letters").empty());

    pane->field(u"notice_months"_s)->setText(u"3"_s);
    QTest::mouseClick(pane->findChild<QPushButton*>(u"letter-create"_s), Qt::LeftButton);
    // Waiting for the dialog also ensures that the request has been received, so front() below
    // does not meet an empty list.
    AlertDialog* shown = dialog(u"fiduLetterDialog"_s);
    ASSERT_NE(shown, nullptr);
    // The notice goes out as a number and the fees as the typed text. The fields left blank are
    // not in the body at all.
    EXPECT_EQ(bodiesTo("POST", "/engagement-letters").front().dump(), R"({"fees":"2 400 EUR","notice_months":3})");
    const QString content = shown->findChild<QPlainTextEdit*>(u"fiduLetterContent"_s)->toPlainText();
    EXPECT_TRUE(content.contains(u"Préavis de 3 mois"_s));
    // The text is taken from the dialog before the click, so the clipboard is compared with
    // exactly what was shown, once the pane is no longer busy.
    QTest::mouseClick(shown->findChild<QPushButton*>(u"fiduLetterCopy"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), content);
    // The fields keep their text after a creation.
    EXPECT_EQ(pane->field(u"fees"_s)->text(), u"2 400 EUR"_s);
}

TEST_F(CabinetViewTest, Pictures)
{
    // The pictures are made for looking at and are compared with nothing here, so without a folder
    // the test is skipped.
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const QString& tab : {u"mandates"_s, u"aml"_s, u"letter"_s}) {
            // The view is opened anew for each theme and tab, after the theme is set, so it is
            // built in that theme from the start.
            open(tab);
            ASSERT_TRUE(loaded());
            // The cast gives null on the other two tabs, where loaded() is enough; the aml pane
            // also needs its answer before its fields hold anything.
            if (auto* aml = qobject_cast<AmlPane*>(view->tabs()->pane())) {
                ASSERT_TRUE(kvtest::runUntil([&] { return aml->answer().has_value(); }));
            }
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/fidu-cabinet-"_s + tab + u"-"_s + theme + u".png"_s);
            if (tab == u"aml") {
                // The pane may be taller than the window, so a second picture is taken with the
                // scroll bar at its end.
                view->tabs()->scrollArea()->verticalScrollBar()->setValue(
                    view->tabs()->scrollArea()->verticalScrollBar()->maximum());
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), dir + u"/fidu-cabinet-aml-end-"_s + theme + u".png"_s);
            }
            if (tab == u"mandates") {
                QTest::mouseClick(view->findChild<QPushButton*>(u"mandate-add"_s), Qt::LeftButton);
                AlertDialog* shown = dialog(u"fiduMandateDialog"_s);
                ASSERT_NE(shown, nullptr);
                // Without this the picture could catch the dialog halfway through its opening.
                nav->finishAnimations();
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), dir + u"/fidu-cabinet-mandate-dialog-"_s + theme + u".png"_s);
                // Closed without a result, so no mandate is created and the pop below takes away
                // the page, not the dialog.
                shown->finish(std::nullopt);
                kvtest::drainEvents();
            }
            // The page is removed before the next tab opens, so the pages do not pile up in the
            // navigator.
            nav->pop();
            kvtest::drainEvents();
        }
    }
}

} // namespace

// A theme chosen with a tab of the view open: none of its texts, grounds or lines keeps the
// former theme's colour (the hints and side texts kept the light theme's grey on the dark one).
TEST_F(CabinetViewTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    for (const QString& tab : {u"mandates"_s, u"aml"_s, u"letter"_s}) {
        SCOPED_TRACE(tab.toStdString());
        // Each pass ends in encre, so the light theme has to be set again before the next view is
        // built; otherwise the switch would change nothing.
        useTheme(u"papier"_s);
        open(tab);
        ASSERT_TRUE(loaded());
        if (auto* aml = qobject_cast<AmlPane*>(view->tabs()->pane())) {
            ASSERT_TRUE(kvtest::runUntil([&] { return aml->answer().has_value(); }));
        }
        kvtest::drainEvents();
        // The helper is handed the switch and runs it itself, which lets it compare the view
        // before and after. An empty list means that no colour was kept, and a failure prints the
        // entries found.
        EXPECT_EQ(kvtest::keptAfter(view, [&] { useTheme(u"encre"_s); }), QStringList());
        // The picture is an extra for looking at: the colour check above runs with or without a
        // folder.
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            kvtest::savePicture(window->grab(), dir + u"/fidu-cabinet-"_s + tab + u"-after-switch-encre.png"_s);
        }
        nav->pop();
        kvtest::drainEvents();
    }
    useTheme(u"papier"_s);
}
