// The devices page, the firm's device policy card and the team sessions against the test
// service: the approval switch asks the password (and the code, sent even when empty), this
// computer is trusted, a device renamed (blanks send nothing) and removed, a session ended,
// the passkey deleted, the event dialog with and without its map (whose tiles carry no token);
// the card hidden without the right to change, its switch confirmed, cancelled and refused;
// team sessions ended one and all. Pictures of each in both themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "features/account_security/logic/team_sessions_reading.h"
#include "features/account_security/ui/firm_device_security_card.h"
#include "features/account_security/ui/login_map.h"
#include "features/account_security/ui/my_devices_screen.h"
#include "features/account_security/ui/security_parts.h"
#include "features/account_security/ui/team_sessions_screen.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "security_test_support.h"
#include "services/api_client.h"
#include "services/endpoints/device.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Fixture for a navigator window, an API client signed in as the seeded administrator and the
// service's request log. A test acts through widgets, waits with reloaded() or runUntil(), then
// checks both the page and what the service logged. The screens keep working with *api after they
// are built, so a test that wants another user replaces `api` before it opens a page.
class DevicesScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        // chopped(3) takes the last three characters off the base URL. The client's calls are
        // still logged under /v1/..., while tiles() hangs /tiles on the same shortened root, so
        // one service answers both.
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(820, 1100));
    }
    void TearDown() override
    {
        // The window goes first, and with it the pages that use the client; the events left over
        // then run while `api`, `identity` and `vault` still exist. From here on `nav` and
        // `devices` point at nothing usable.
        window.reset();
        kvtest::drainEvents();
    }
    // Opens the page and returns once its first load has ended, so callers can look for rows
    // straight away. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value. The same MyDevicesScreen lives on through later reloads; it
    // is its rows that are made anew.
    MyDevicesScreen* openDevices()
    {
        devices = new MyDevicesScreen(*api, MyDevicesScreen::Options{.tileServer = tiles()});
        nav->open(RouteKind::page, devices, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return devices->loaded(); }));
        return devices;
    }
    QString tiles() const { return baseUrl().chopped(3) + u"/tiles"_s; }
    // Waits for the page's next load to end after an action.
    void reloaded(int before)
    {
        // `before` has to be read from loads() ahead of the action. The comparison is strict: with
        // before = 1 the load already counted does not satisfy it, the next one does, and busy()
        // must have dropped as well so that the controls can be used again. A failed ASSERT here
        // leaves this helper, not the calling test.
        ASSERT_TRUE(kvtest::runUntil([&] { return devices->loads() > before && !devices->busy(); }));
    }
    AlertDialog* dialog(const QString& name) { return kvtest::topDialog(window.get(), nav, name); }
    // Clicks a named button of a named dialog, then waits until no dialog of that name is left
    // under the window. Without that wait, a later lookup of the same name could find the dialog
    // that is still closing.
    void press(const QString& dialogName, const QString& button)
    {
        AlertDialog* d = dialog(dialogName);
        ASSERT_NE(d, nullptr) << dialogName.toStdString();
        d->findChild<QPushButton*>(button)->click();
        kvtest::runUntil([&] { return !window->findChild<AlertDialog*>(dialogName); });
        nav->finishAnimations();
    }
    template <typename T>
    std::vector<T*> rows(const QString& name)
    {
        // Rows come in the order of the page's child objects, so front() is read as the first row
        // and back() as the last. The pointers hold until the next reload makes the page again;
        // call this anew after each one rather than keeping its result.
        std::vector<T*> out;
        for (T* row : devices->findChildren<T*>(name))
            out.push_back(row);
        return out;
    }
    QString snack() { return kvtest::takeSnack(window.get()); }
    // Filters by method because one path can serve several, such as reading and writing the device
    // security setting. The log covers the whole test, so sizes add up: a refused PUT followed by
    // an accepted one gives 2.
    std::vector<kvts::LoggedRequest> sent(const std::string& method, const std::string& path)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requestsTo(path))
            if (r.method == method)
                out.push_back(r);
        return out;
    }
    void shoot(const QString& name) { kvtest::shootInThemes(window.get(), u"security"_s, name); }
    // Waits for a request to `path` (a pattern of the test service's) after the first `before`.
    bool askedSince(std::size_t before, const std::string& path)
    {
        return kvtest::runUntil([&] {
            const auto all = service().requests();
            return std::any_of(all.begin() + std::ptrdiff_t(before), all.end(),
                               [&](const kvts::LoggedRequest& r) { return kvts::pathMatches(path, r.path); });
        });
    }
    std::string password() { return service().options().seed.password; }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Built from `vault` and `prefs`, so it must stay declared after them: members are initialised
    // in the order of declaration and destroyed in reverse. The client below takes all three.
    DeviceIdentity identity{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    MyDevicesScreen* devices = nullptr;
};

// Three tries at the same switch: cancelled, with a wrong password, with the right one. The signal
// is emitted by hand, which asks for the change without moving the switch itself, so its value at
// the end comes from the page's new reading.
TEST_F(DevicesScreenTest, TheApprovalSwitchAsksWhoAndTrustingThisComputerToo)
{
    openDevices();
    shoot(u"devices"_s);
    auto* option = devices->findChild<SwitchTile*>(u"deviceOptionSwitch"_s);
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->switchWidget()->value());

    // Cancelled: nothing sent.
    Q_EMIT option->toggleRequested(true);
    press(u"deviceOptionQuestion"_s, u"questionCancel"_s);
    EXPECT_TRUE(sent("PUT", "/v1/account/device-security").empty());

    // A wrong password: refused, said, nothing changes.
    int before = devices->loads();
    // `before` stays good for the third try too, because the refusal must not reload the page; the
    // check on loads() below proves that before reloaded(before) relies on it.
    Q_EMIT option->toggleRequested(true);
    AlertDialog* who = dialog(u"deviceOptionQuestion"_s);
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->findChild<QLineEdit*>(u"identityCode"_s), nullptr) << "no authenticator: only the password";
    QTest::keyClicks(who->findChild<QLineEdit*>(u"identityPassword"_s), u"wrong"_s);
    who->findChild<QPushButton*>(u"questionConfirm"_s)->click();
    EXPECT_FALSE(snack().isEmpty());
    ASSERT_TRUE(kvtest::runUntil([&] { return !devices->busy(); }));
    EXPECT_EQ(devices->loads(), before) << "a refusal reloads nothing";

    Q_EMIT option->toggleRequested(true);
    who = dialog(u"deviceOptionQuestion"_s);
    QTest::keyClicks(who->findChild<QLineEdit*>(u"identityPassword"_s), QString::fromStdString(password()));
    who->findChild<QPushButton*>(u"questionConfirm"_s)->click();
    reloaded(before);
    const auto puts = sent("PUT", "/v1/account/device-security");
    // Two requests: the wrong password and the right one. The cancelled question added none. The
    // last body is the one that counts, and for a user without an authenticator it must not have
    // the totp_code key at all.
    ASSERT_EQ(puts.size(), 2u);
    const Json body = Json::parse(puts.back().body);
    EXPECT_EQ(body.value("enabled", false), true);
    EXPECT_FALSE(body.contains("totp_code"));
    // The switch is looked up again instead of going through `option`, since the reload has
    // replaced the page's contents.
    EXPECT_TRUE(devices->findChild<SwitchTile*>(u"deviceOptionSwitch"_s)->switchWidget()->value());
}

// The counterpart of the missing key in the test above: a user with an authenticator gets a code
// field, and leaving it blank still sends the key, so it is the service that judges the empty
// code.
TEST_F(DevicesScreenTest, WithTheAuthenticatorTheCodeGoesEvenWhenEmpty)
{
    // The seeded user with an authenticator.
    api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity,
                                      tokenFor(seed().totpUser.email));
    openDevices();
    auto* trust = devices->findChild<QPushButton*>(u"deviceTrust"_s);
    ASSERT_NE(trust, nullptr) << "this computer is the application and not trusted yet";
    const int before = devices->loads();
    trust->click();
    AlertDialog* who = dialog(u"deviceTrustQuestion"_s);
    ASSERT_NE(who, nullptr);
    ASSERT_NE(who->findChild<QLineEdit*>(u"identityCode"_s), nullptr);
    QTest::keyClicks(who->findChild<QLineEdit*>(u"identityPassword"_s), QString::fromStdString(password()));
    who->findChild<QPushButton*>(u"questionConfirm"_s)->click();
    reloaded(before);
    const auto trusts = sent("POST", "/v1/account/devices/current/trust");
    ASSERT_EQ(trusts.size(), 1u);
    // The default "absent" tells two cases apart: a body without totp_code would yield "absent"
    // and fail, while an empty code yields "" and passes.
    EXPECT_EQ(Json::parse(trusts[0].body).value("totp_code", "absent"), "");
    EXPECT_EQ(devices->findChild<QPushButton*>(u"deviceTrust"_s), nullptr) << "trusted now";
}

TEST_F(DevicesScreenTest, DevicesAreRenamedAndRemovedSessionsEndedAndThePasskeyDeleted)
{
    openDevices();
    // Looks the first row up on each call, so it works again after a reload. selectAll() makes the
    // typed text replace the current name instead of being added to it, and Enter confirms without
    // a click on a button.
    auto renameFirst = [&](const QString& typed) {
        EntryRow* row = rows<EntryRow>(u"deviceRow"_s).front();
        row->findChild<QToolButton*>(u"deviceRename"_s)->click();
        AlertDialog* d = dialog(u"deviceRenameDialog"_s);
        auto* field = d->findChild<QLineEdit*>(u"deviceName"_s);
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    };
    renameFirst(u"   "_s);
    kvtest::runUntil([&] { return !window->findChild<AlertDialog*>(u"deviceRenameDialog"_s); });
    // Gives a request wrongly started by the blank name the chance to go out before the log is
    // read. Without it the check for no PATCH could pass too early.
    kvtest::drainEvents();
    EXPECT_TRUE(sent("PATCH", "/v1/account/devices/ios-iphone").empty()
                && sent("PATCH", "/v1/account/devices/web-firefox").empty())
        << "blanks send nothing";
    int before = devices->loads();
    renameFirst(u"iPhone professionnel"_s);
    reloaded(before);
    EXPECT_EQ(sent("PATCH", "/v1/account/devices/ios-iphone").size(), 1u);

    before = devices->loads();
    const std::size_t count = rows<EntryRow>(u"deviceRow"_s).size();
    // The last row is removed and the count taken beforehand, so three rows must become two.
    // Unlike a rename, the removal is confirmed in a question first.
    rows<EntryRow>(u"deviceRow"_s).back()->findChild<QToolButton*>(u"deviceRemove"_s)->click();
    press(u"deviceRemoveQuestion"_s, u"questionConfirm"_s);
    reloaded(before);
    EXPECT_EQ(rows<EntryRow>(u"deviceRow"_s).size(), count - 1);

    // A second session of the same user: the one that is not this one ends at once.
    service().issueToken(seed().admin.email);
    // The token issued above exists at the service alone; the page knows nothing of it until it
    // reads again. The button for the other sessions then appears, and it goes once a single
    // session is left.
    before = devices->loads();
    devices->reload();
    reloaded(before);
    ASSERT_NE(devices->findChild<QPushButton*>(u"sessionsOthers"_s), nullptr) << "two sessions: the others' button";
    before = devices->loads();
    // Ending one session, like deleting the passkey further down, asks no question: the click
    // sends the request, so the test waits for the reload directly.
    devices->findChild<QToolButton*>(u"sessionEnd"_s)->click();
    reloaded(before);
    EXPECT_EQ(devices->findChild<QPushButton*>(u"sessionsOthers"_s), nullptr) << "one session left";

    before = devices->loads();
    ASSERT_EQ(rows<EntryRow>(u"passkeyRow"_s).size(), 1u);
    rows<EntryRow>(u"passkeyRow"_s).front()->findChild<QToolButton*>(u"passkeyDelete"_s)->click();
    reloaded(before);
    EXPECT_TRUE(rows<EntryRow>(u"passkeyRow"_s).empty());
}

TEST_F(DevicesScreenTest, TheKeyboardStaysOnTheRowItActedOnOnceThePageIsReadAgain)
{
    // Each action makes the whole page again from its new answer. The keyboard comes back to
    // the same button of the same row; a row taken away off the end hands it to the row now last.
    openDevices();
    // hasFocus() is true only in the active window, so without this step the waits for focus below
    // could not succeed.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Finds a button by row number and name on the page as it is now, and gives null when the row
    // no longer exists. Positions are compared rather than pointers, because each action replaces
    // the widgets.
    const auto buttonOf = [&](std::size_t row, const QString& name) -> QToolButton* {
        const std::vector<EntryRow*> all = rows<EntryRow>(u"deviceRow"_s);
        return row < all.size() ? all[row]->findChild<QToolButton*>(name) : nullptr;
    };
    const auto last = [&] { return rows<EntryRow>(u"deviceRow"_s).size() - 1; };
    // One keyboard action: the row and button it starts from, what answers the dialog it opens,
    // and the row expected to hold the focus afterwards.
    struct Case {
        const char* what;
        std::size_t row;
        QString button;
        std::function<void()> answer;
        std::size_t after;
    };
    // With three rows this is 2. The rename keeps the number of rows, so the index still names the
    // last row when the second case starts; after the removal rows 0 and 1 remain and the focus
    // belongs on row 1, lastAtFirst - 1.
    const std::size_t lastAtFirst = last();
    ASSERT_GE(lastAtFirst, 2u);
    const Case cases[] = {
        {"renamed", 0, u"deviceRename"_s,
         [&] {
             auto* field = dialog(u"deviceRenameDialog"_s)->findChild<QLineEdit*>(u"deviceName"_s);
             field->selectAll();
             QTest::keyClicks(field, u"iPhone du bureau"_s);
             QTest::keyClick(field, Qt::Key_Return);
         },
         0},
        {"the last removed", lastAtFirst, u"deviceRemove"_s,
         [&] { press(u"deviceRemoveQuestion"_s, u"questionConfirm"_s); }, lastAtFirst - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A QPointer turns null when its button is destroyed. That keeps the waits below from
        // touching a dead widget, and lets the later comparison mean something: a plain pointer
        // could equal a new button that happened to get the old address.
        QPointer<QToolButton> button = buttonOf(c.row, c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(kvtest::runUntil([&] { return button && button->isVisible(); }));
        button->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return button && button->hasFocus(); }));
        const int before = devices->loads();
        // Space presses the focused button, so the action really starts from the keyboard and the
        // focus has a place to come back to.
        QTest::keyClick(button, Qt::Key_Space);
        c.answer();
        reloaded(before);
        kvtest::drainEvents();
        QToolButton* want = buttonOf(c.after, c.button);
        ASSERT_NE(want, nullptr);
        // If the page had kept its widgets, the focus would be right without any effort. The same
        // pointer here means that nothing was rebuilt and that the next check would prove nothing.
        EXPECT_NE(want, button.data()) << "the page was not made again";
        EXPECT_EQ(QApplication::focusWidget(), want)
            << "the keyboard went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nowhere");
    }
}

TEST_F(DevicesScreenTest, TheEventDialogShowsItsMapAndTheTilesCarryNoToken)
{
    openDevices();
    std::vector<EntryRow*> history = rows<EntryRow>(u"historyRow"_s);
    ASSERT_GE(history.size(), 5u);
    const auto alarmed = std::count_if(history.begin(), history.end(),
                                       [](EntryRow* r) { return r->findChild<QLabel*>(u"alarmIcon"_s); });
    EXPECT_EQ(alarmed, 2) << "the denied and the failed sign-in";
    history.front()->onClick();
    AlertDialog* event = dialog(u"signInEventDialog"_s);
    ASSERT_NE(event, nullptr);
    auto* map = event->findChild<LoginMap*>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->showsTiles());
    // Waits for a tile to be logged before looking at headers; with no tile request in the log the
    // loop below would pass without checking one.
    ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo("/tiles/9/262/171.png").empty(); }));
    for (const auto& tile : service().requests())
        if (tile.path.starts_with("/tiles/")) {
            // Tiles come from the server named in the page's options, apart from the account's
            // API, so the user's token must not travel with them. The loop looks at each tile
            // logged so far, not just the one waited for.
            EXPECT_FALSE(tile.header("Authorization").has_value()) << tile.path;
        }
    kvtest::drainEvents();
    shoot(u"event-map"_s);
    press(u"signInEventDialog"_s, u"signInEventClose"_s);

    // A row without a point: the gradient and its flag.
    history = rows<EntryRow>(u"historyRow"_s);
    // The last row of the history has no point to show. The dialog still holds a LoginMap, so the
    // test asks whether it shows tiles, not whether it is there.
    history.back()->onClick();
    event = dialog(u"signInEventDialog"_s);
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->findChild<LoginMap*>()->showsTiles());
    shoot(u"event-no-map"_s);
    press(u"signInEventDialog"_s, u"signInEventClose"_s);
}

TEST_F(DevicesScreenTest, SigningOutEverywhereEndsThisSessionToo)
{
    openDevices();
    devices->findChild<QPushButton*>(u"sessionsEverywhere"_s)->click();
    press(u"sessionsEverywhereQuestion"_s, u"questionConfirm"_s);
    // Waits for the client's own state, not just for the request: this session is among those
    // ended, so the client must stop counting itself as logged in.
    ASSERT_TRUE(kvtest::runUntil([&] { return !api->loggedIn().value(); }));
    EXPECT_EQ(sent("POST", "/v1/account/sessions/sign-out-all").size(), 1u);
}

// Each action is answered once with status 200 and an empty JSON array where the page expects an
// object. A success that cannot be read must still end the busy state. The cases run one after the
// other on the same page, so a control left disabled by one would also stop a later one.
TEST_F(DevicesScreenTest, AnAnswerThatIsNoObjectLeavesNoSpinnerAndTheControlsWorking)
{
    openDevices();
    const auto firstDevice = [&] { return rows<EntryRow>(u"deviceRow"_s).front(); };
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> act;
        QString control; // the button that must work again
    };
    // `control` is looked up as a QToolButton, which the trust and other-sessions buttons are not;
    // those cases name the rename button instead, as a sign that the rows work again. The approval
    // case names none and relies on the switch, which is checked for each case.
    const std::vector<Case> cases = {
        {"rename", "/v1/account/devices/*",
         [&] {
             firstDevice()->findChild<QToolButton*>(u"deviceRename"_s)->click();
             AlertDialog* d = dialog(u"deviceRenameDialog"_s);
             ASSERT_NE(d, nullptr);
             auto* field = d->findChild<QLineEdit*>(u"deviceName"_s);
             field->selectAll();
             QTest::keyClicks(field, u"Portable"_s);
             QTest::keyClick(field, Qt::Key_Return);
         },
         u"deviceRename"_s},
        {"remove", "/v1/account/devices/*",
         [&] {
             rows<EntryRow>(u"deviceRow"_s).back()->findChild<QToolButton*>(u"deviceRemove"_s)->click();
             press(u"deviceRemoveQuestion"_s, u"questionConfirm"_s);
         },
         u"deviceRemove"_s},
        {"passkey", "/v1/account/passkeys/*",
         [&] { rows<EntryRow>(u"passkeyRow"_s).front()->findChild<QToolButton*>(u"passkeyDelete"_s)->click(); },
         u"deviceRename"_s},
        {"approval", "/v1/account/device-security",
         [&] {
             Q_EMIT devices->findChild<SwitchTile*>(u"deviceOptionSwitch"_s)->toggleRequested(true);
             AlertDialog* who = dialog(u"deviceOptionQuestion"_s);
             ASSERT_NE(who, nullptr);
             QTest::keyClicks(who->findChild<QLineEdit*>(u"identityPassword"_s), QString::fromStdString(password()));
             who->findChild<QPushButton*>(u"questionConfirm"_s)->click();
         },
         QString()},
        {"trust", "/v1/account/devices/current/trust",
         [&] {
             auto* trust = devices->findChild<QPushButton*>(u"deviceTrust"_s);
             ASSERT_NE(trust, nullptr);
             trust->click();
             AlertDialog* who = dialog(u"deviceTrustQuestion"_s);
             ASSERT_NE(who, nullptr);
             QTest::keyClicks(who->findChild<QLineEdit*>(u"identityPassword"_s), QString::fromStdString(password()));
             who->findChild<QPushButton*>(u"questionConfirm"_s)->click();
         },
         u"deviceRename"_s},
        {"others", "/v1/account/devices/sign-out-others",
         [&] {
             // This button needs a second session, so the case makes one and reloads first. The
             // forced answer is tied to the sign-out path and is still waiting when the button is
             // pressed.
             service().issueToken(seed().admin.email);
             const int before = devices->loads();
             devices->reload();
             reloaded(before);
             auto* others = devices->findChild<QPushButton*>(u"sessionsOthers"_s);
             ASSERT_NE(others, nullptr);
             others->click();
             press(u"sessionsOthersQuestion"_s, u"questionConfirm"_s);
         },
         u"deviceRename"_s},
    };
    for (const Case& c : cases) {
        // Taken before act(), so that a request sent while act() is still running counts as well.
        const std::size_t before = service().requests().size();
        service().forceAnswer(c.path, {.status = 200, .body = Json::array()}, 1);
        c.act();
        // Comes before the wait for idle: a page that has not started yet is not busy either, and
        // the next wait would end at once without the answer having been handled.
        ASSERT_TRUE(askedSince(before, c.path)) << c.name;
        ASSERT_TRUE(kvtest::runUntil([&] { return !devices->busy() && devices->loaded(); })) << c.name;
        kvtest::drainEvents();
        // Takes away what this case may have said, so that no message lies over the page when the
        // next one starts.
        MessageBar::hideCurrent(window.get());
        if (!c.control.isEmpty()) {
            auto* control = devices->findChild<QToolButton*>(c.control);
            ASSERT_NE(control, nullptr) << c.name;
            EXPECT_TRUE(control->isEnabled()) << c.name;
        }
        auto* option = devices->findChild<SwitchTile*>(u"deviceOptionSwitch"_s);
        ASSERT_NE(option, nullptr) << c.name;
        EXPECT_TRUE(option->switchWidget()->isInteractive()) << c.name;
    }
}

// A theme chosen while the user's devices or the team's sessions are open leaves no colour of
// the former theme on them: their hints, tags and code boxes take the theme in force.
TEST_F(DevicesScreenTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    // `open` is a function so that each screen is built inside the loop, after the first theme is
    // set again. Built earlier, the second would have lived through the first one's change of
    // theme.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
    };
    const std::vector<Screen> screens{{"my devices", [&]() -> QWidget* { return openDevices(); }},
                                      {"team sessions", [&]() -> QWidget* {
                                           auto* team = new TeamSessionsScreen(
                                               *api, ScreenScope{}, QString::fromStdString(seed().firmToken));
                                           nav->open(RouteKind::page, team, {});
                                           nav->finishAnimations();
                                           EXPECT_TRUE(kvtest::runUntil([&] { return team->loaded(); }));
                                           return team;
                                       }}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        useTheme(u"papier"_s);
        QWidget* root = screen.open();
        kvtest::drainEvents();
        // keptAfter() runs the change of theme and returns the colours that stayed behind; an
        // empty list is the pass, and a failure prints what was kept.
        EXPECT_EQ(kvtest::keptAfter(root, [&] { useTheme(u"encre"_s); }), QStringList());
        // Pictures are written only when a folder is set. The name is made from the screen's: "my
        // devices" becomes security-my-devices-papier-then-encre.png.
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            kvtest::savePicture(window->grab(), dir + u"/security-"_s
                                                    + QString::fromLatin1(screen.name).replace(u' ', u'-')
                                                    + u"-papier-then-encre.png"_s);
        }
        nav->pop();
        nav->finishAnimations();
    }
    useTheme(u"papier"_s);
}

// Puts the firm's card on a bare page of its own and takes over the window, dialog and log
// helpers. `devices` stays null unless openDevices() is called, so rows() and reloaded() are not
// for these tests; they wait on the card's or the team screen's busy() instead.
class FirmCardTest : public DevicesScreenTest {
protected:
    // Signs in as the given user and lets me() finish before the card is made. It then waits for
    // the policy's request to be logged and for required() to hold an answer. Neither wait fails
    // the test by itself, so the callers check shown().
    FirmDevicePolicyCard* openCard(const std::string& email)
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity,
                                          tokenFor(email));
        (void)kvtest::run(api->me());
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        // The factory's result is cast to the card's own type, which gives the tests
        // setRequired(), required() and busy(); qobject_cast would give null for another type.
        card = qobject_cast<FirmDevicePolicyCard*>(makeFirmDeviceSecurityCard(*api, ScreenScope{}, page));
        column->addWidget(card);
        column->addStretch(1);
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
        kvtest::runUntil(
            [&] { return !service().requestsTo("/v1/firms/" + seed().firmToken + "/device-security").empty(); });
        kvtest::runUntil([&] { return card->required().has_value(); });
        return card;
    }
    FirmDevicePolicyCard* card = nullptr;
};

TEST_F(FirmCardTest, HiddenWithoutTheRightToChange)
{
    openCard(seed().collaborator.email);
    kvtest::drainEvents();
    EXPECT_FALSE(card->shown());
    EXPECT_FALSE(card->isVisible());
}

// Only switching on opens a question. Cancelled, it must leave the card idle with nothing sent;
// switching off goes straight to the service, where a forced 422 shows that the stored value, not
// the wish, decides.
TEST_F(FirmCardTest, SwitchingOnIsConfirmedOffIsNotAndARefusalKeepsTheSwitch)
{
    openCard(seed().admin.email);
    ASSERT_TRUE(card->shown());
    shoot(u"firm-card"_s);
    const std::string path = "/v1/firms/" + seed().firmToken + "/device-security";
    card->setRequired(true);
    press(u"firmDeviceQuestion"_s, u"questionCancel"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy(); }));
    EXPECT_TRUE(sent("PUT", path).empty());

    card->setRequired(true);
    press(u"firmDeviceQuestion"_s, u"questionConfirm"_s);
    // required() is an optional, and an empty one does not equal true, so this wait passes only
    // once the card knows that the policy is on.
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy() && card->required() == true; }));

    service().forceAnswer(path, {.status = 422, .body = Json{{"message", "Refusé par le cabinet."}}}, 1);
    card->setRequired(false);
    EXPECT_EQ(snack(), u"Refusé par le cabinet."_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy(); }));
    EXPECT_EQ(card->required(), true);
    // One PUT from the confirmed switch-on and one from the refused switch-off: a refused request
    // is logged too, and the cancelled question left none.
    EXPECT_EQ(sent("PUT", path).size(), 2u) << "switched off at once, without a question";
}

TEST_F(FirmCardTest, AnAnswerThatIsNoObjectLeavesTheCardAndTheTeamSessionsIdle)
{
    openCard(seed().admin.email);
    ASSERT_TRUE(card->shown());
    service().issueToken(seed().collaborator.email);
    service().issueToken(seed().collaborator.email);
    // The team's sessions open over the card once the card's own case has run.
    TeamSessionsScreen* screen = nullptr;
    // Opens the team screen on first use, then returns the first line of the wanted kind that can
    // be ended, or -1. Row numbers follow the model's current lines, so the search is repeated
    // each time. The card stays alive under the screen, which is why the loop can go on checking
    // it.
    const auto rowOf = [&](TeamLine::Kind kind) {
        if (!screen) {
            screen = new TeamSessionsScreen(*api, ScreenScope{}, QString::fromStdString(seed().firmToken));
            nav->open(RouteKind::page, screen, {});
            nav->finishAnimations();
            EXPECT_TRUE(kvtest::runUntil([&] { return screen->loaded(); }));
        }
        TeamLinesModel* model = screen->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->line(row).kind == kind && model->line(row).canEnd)
                return row;
        return -1;
    };
    const auto endFirst = [&](TeamLine::Kind kind, const QString& question) {
        const int row = rowOf(kind);
        ASSERT_GE(row, 0);
        screen->endAt(row);
        press(question, u"questionConfirm"_s);
    };
    const std::string firm = "/v1/firms/" + seed().firmToken;
    const QString unsure = Strings::of(u"error.unsure_outcome"_s);
    struct Case {
        const char* name;
        std::string path;
        std::function<void()> act;
        // What the page says once idle; nothing when it may say nothing.
        std::optional<QString> told;
    };
    // The policy on first, so that an answer read as "off" would show.
    card->setRequired(true);
    // This goes through with the service's normal answer; the forced ones start in the loop below,
    // so each case begins with a known true.
    press(u"firmDeviceQuestion"_s, u"questionConfirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy() && card->required() == true; }));
    const std::vector<Case> cases = {
        // Nothing says what is stored now: the switch stays as it was.
        {"firm policy", firm + "/device-security", [&] { card->setRequired(false); }, unsure},
        {"session ended", firm + "/security/sessions/*",
         [&] { endFirst(TeamLine::Kind::session, u"teamRevokeQuestion"_s); }, std::nullopt},
        // No count of the sessions ended: not a success of none.
        {"member signed out", firm + "/security/members/*",
         [&] { endFirst(TeamLine::Kind::member, u"teamSignOutQuestion"_s); }, unsure},
    };
    for (const Case& c : cases) {
        const std::size_t before = service().requests().size();
        service().forceAnswer(c.path, {.status = 200, .body = Json::array()}, 1);
        c.act();
        ASSERT_TRUE(askedSince(before, c.path)) << c.name;
        // The first case runs before the team screen exists, hence the null test; from the second
        // on, both the card and the screen must be idle.
        ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy() && !(screen && screen->busy()); })) << c.name;
        if (c.told) {
            EXPECT_EQ(snack(), *c.told) << c.name;
        }
        kvtest::drainEvents();
        MessageBar::hideCurrent(window.get());
        EXPECT_TRUE(card->findChild<SwitchTile*>(u"firmDeviceSwitch"_s)->switchWidget()->isInteractive()) << c.name;
        // Both the card's value and the switch on show are checked, as one could change without
        // the other. In the first case false was asked for and the answer said nothing, so both
        // must still be on.
        EXPECT_EQ(card->required(), true) << c.name;
        EXPECT_TRUE(card->findChild<SwitchTile*>(u"firmDeviceSwitch"_s)->switchWidget()->value()) << c.name;
        if (screen) {
            EXPECT_GE(rowOf(TeamLine::Kind::member), 0) << c.name << ": a member can still be signed out";
        }
    }
}

// Works with the administrator's client from SetUp and needs no card. The three tokens give the
// collaborator three sessions: ending one reports 1, and signing the member out then ends the
// other two and reports 2.
TEST_F(FirmCardTest, TeamSessionsEndOneAndAllOfAMember)
{
    service().issueToken(seed().collaborator.email);
    service().issueToken(seed().collaborator.email);
    service().issueToken(seed().collaborator.email);
    auto* screen = new TeamSessionsScreen(*api, ScreenScope{}, QString::fromStdString(seed().firmToken));
    nav->open(RouteKind::page, screen, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return screen->loaded(); }));
    shoot(u"team-sessions"_s);
    TeamLinesModel* model = screen->model();
    auto rowOf = [&](auto match) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (match(model->line(row)))
                return row;
        return -1;
    };
    const int session = rowOf([&](const TeamLine& l) { return l.kind == TeamLine::Kind::session && l.canEnd; });
    ASSERT_GE(session, 0);
    screen->endAt(session);
    press(u"teamRevokeQuestion"_s, u"questionConfirm"_s);
    EXPECT_EQ(snack(), Strings::plural(u"ss.team.done"_s, 1, {{u"count"_s, u"1"_s}}));
    // The lines may change once a session has ended, so the member's row is looked for only after
    // the screen is idle; a row number found earlier could name another line.
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->busy(); }));

    const int member = rowOf([&](const TeamLine& l) { return l.kind == TeamLine::Kind::member && l.canEnd; });
    ASSERT_GE(member, 0);
    screen->endAt(member);
    press(u"teamSignOutQuestion"_s, u"questionConfirm"_s);
    EXPECT_EQ(snack(), Strings::plural(u"ss.team.done"_s, 2, {{u"count"_s, u"2"_s}}));
}

} // namespace
