// The firm's team, its settings and its link requests against the test service, signed in as
// Claire (admin) unless said otherwise: a role change asks first and the current role sends
// nothing, a switch sends its value, refusals open the dialog and other failures a snack, a
// temporary password is shown once and leaves the clipboard a minute later, a firm's own
// country and language go back unchanged, and the link requests count follows the decisions.
// Pictures of each in both themes.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include "core/secrets.h"
#include "features/compliance/logic/link_requests.h"
#include "features/firm_admin/ui/firm_settings_screen.h"
#include "features/firm_admin/ui/link_requests_section.h"
#include "features/firm_admin/ui/team_list.h"
#include "features/firm_admin/ui/team_screen.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session_keeper.h"
#include "support/fake_clock.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Gives each test a signed-in client, a window with a navigator and helpers to reach the screen in
// it. A test calls signIn() first, since the other helpers use the client and window it makes,
// then openTeam() or a screen of its own. Actions are started with launch(), their questions
// answered with answer(), and the outcome is read from the service's log of requests and from the
// reloaded firm.
class TeamScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
    void TearDown() override
    {
        // The window goes first, as its screens hold references to the client and a plain pointer
        // to the session keeper. Events still waiting are then handled while the client, the store
        // and the clock exist.
        window.reset();
        sessions.reset();
        kvtest::drainEvents();
    }

    // Signs in with a ready token, without a login call. The assertion in here ends only this
    // function, so after a failed sign-in the test itself goes on, with nav still null.
    void signIn(const std::string& email)
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                          tokenFor(email));
        // Made before me() runs, so that the keeper is there when the account arrives. Tests that
        // need the session read it from current() afterwards.
        sessions = std::make_unique<SessionKeeper>(*api);
        ASSERT_TRUE(kvtest::run(api->me()).value.has_value());
        nav = kvtest::showNavigatorWindow(window, QSize(1280, 860));
    }
    // Hands out a plain pointer to the keeper, so a screen given this scope must not be used after
    // sessions is reset.
    ScreenScope scope() const { return {.sessions = sessions.get(), .offline = nullptr}; }
    QString firm() const { return QString::fromStdString(seed().firmToken); }
    std::string firmPath() const { return "/v1/firms/" + seed().firmToken; }

    // Brings the screen to rest. One pass is not enough: handling an answer may start another
    // request, as when a change is followed by a new read of the firm. Running out of time in the
    // wait is not reported here, so tests assert on what they expect afterwards.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        // Ends the transitions at once instead of waiting for them, then handles the events this
        // leaves behind.
        nav->finishAnimations();
        kvtest::drainEvents();
    }
    TeamScreen* openTeam()
    {
        TeamScreen::Options options;
        options.webApp = baseUrl().chopped(3);
        // Replaces the timer that empties the clipboard by one fired by hand. The screen owns the
        // timer and the fixture keeps only a plain pointer, which stays null until the screen asks
        // for a timer.
        options.clipboardTimers = [this]() -> std::unique_ptr<DebounceTimer> {
            auto timer = std::make_unique<kvtest::ManualDebounce>();
            clipboardTimer = timer.get();
            return timer;
        };
        team = new TeamScreen(*api, scope(), firm(), options);
        nav->open(RouteKind::page, team, {});
        settle();
        // The wait for a value is what makes the later reads of the firm valid: member() and
        // others dereference it without a check.
        EXPECT_TRUE(kvtest::runUntil([&] { return team->query()->value().has_value(); }));
        settle();
        return team;
    }
    // Returns a reference into the firm as loaded now. A test that needs the record after a change
    // keeps a copy, and calls this again to see the new values.
    const FirmMember& member(const QString& name) const
    {
        for (const FirmMember& m : team->query()->value()->members)
            if (m.name == name)
                return m;
        // An unknown name throws, which ends the test as failed; there is no record that could be
        // returned in its place.
        throw std::runtime_error("no such member");
    }
    // Picks requests from the service's log in the order they came, by method and by the start of
    // the path. It serves for GET as well. As a prefix is enough, a member's path also takes in
    // what lies under it, such as its /companies.
    std::vector<kvts::LoggedRequest> writes(const char* method, const std::string& prefix)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path.rfind(prefix, 0) == 0)
                out.push_back(r);
        return out;
    }
    // Waits until a child of that type and name exists and is visible. It gives null when none was
    // found in time, so callers assert on it before use.
    template <typename D = WideAlertDialog>
    D* dialog(const QString& name)
    {
        D* found = nullptr;
        kvtest::runUntil([&] {
            found = window->findChild<D*>(name);
            return found && found->isVisible();
        });
        // Once the opening animation is over, clicks and pictures meet the dialog in its final
        // place.
        nav->finishAnimations();
        kvtest::drainEvents();
        return found;
    }
    // Presses a dialog's button by object name, as a user would. The assertions end this function
    // only: if the dialog never came, the test goes on and its next wait fails.
    void answer(const QString& dialogName, const QString& button)
    {
        auto* d = dialog(dialogName);
        ASSERT_NE(d, nullptr) << dialogName.toStdString();
        auto* b = d->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        kvtest::drainEvents();
    }
    // Saves pictures only when a directory is set, and otherwise returns before touching the
    // theme, so the tests check the same things either way.
    void shoot(const QString& name)
    {
        const QString dir = shotDir();
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            // The name "members" gives team-members-papier.png and team-members-encre.png.
            EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/team-"_s + name + u'-' + theme + u".png"_s));
        }
        // Back to the first theme, whichever came last in the loop, so that the rest of the test
        // runs under it.
        useTheme(u"papier"_s);
    }

    // The order of these fields matters. The identity is built from the store and the preferences,
    // and the client from all three, so they are declared first and destroyed last.
    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SessionKeeper> sessions;
    // The link requests' poll; it outlives the window that holds them.
    kvtest::FakeClock clock;
    std::unique_ptr<QWidget> window;
    // These three own nothing. They point into what the window or the screen holds and are not
    // valid once the window is reset.
    Navigator* nav = nullptr;
    TeamScreen* team = nullptr;
    kvtest::ManualDebounce* clipboardTimer = nullptr;
};

TEST_F(TeamScreenTest, RoleChangesAskFirstAndSwitchesSendTheirValue)
{
    signIn(seed().admin.email);
    openTeam();
    const FirmMember jan = member(u"Jan Peeters"_s);
    const std::string janPath = firmPath() + "/members/" + std::to_string(jan.id);

    // The current role sends nothing and asks nothing.
    launch(team->changeRole(jan, jan.role), u"test"_s);
    // Gives a request time to be sent and logged; without it the empty log below would prove
    // nothing.
    settle();
    EXPECT_TRUE(writes("PATCH", janPath).empty());

    launch(team->changeRole(jan, u"reviewer"_s), u"test"_s);
    answer(u"roleConfirm"_s, u"confirm"_s);
    // Has to stop the test on failure, because the next line reads the first entry of the list.
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PATCH", janPath).size() == 1u; }));
    EXPECT_EQ(Json::parse(writes("PATCH", janPath)[0].body), Json::parse(R"({"role":"reviewer"})"));
    settle();
    EXPECT_TRUE(team->busy().isNone());
    EXPECT_EQ(member(u"Jan Peeters"_s).role, u"reviewer"_s);

    // The member is read again, as jan still holds the old role. Unlike a change of role, the
    // switch is sent without a question.
    launch(team->toggleMember(member(u"Jan Peeters"_s), false), u"test"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PATCH", janPath).size() == 2u; }));
    // The log keeps the earlier change of role, so the switch is the second entry, index 1. Its
    // body carries is_active alone.
    EXPECT_EQ(Json::parse(writes("PATCH", janPath)[1].body), Json::parse(R"({"is_active":false})"));
    settle();
    EXPECT_FALSE(member(u"Jan Peeters"_s).isActive);
    shoot(u"members"_s);
    // Tab 0 holds the members, tab 1 the dossiers.
    team->setTab(1);
    settle();
    shoot(u"dossiers"_s);
}

// The rows are drawn, their buttons too: Tab walks a row's buttons in the page's order and on
// to the next row, Space and a click press them as the buttons did, and the row whose request
// runs offers none while its spinner turns.
TEST_F(TeamScreenTest, TheDrawnRowsTakeTheKeyboardAndTheMouseAsButtonsDid)
{
    signIn(seed().admin.email);
    openTeam();
    auto* rows = team->findChild<TeamList*>(u"memberRows"_s);
    ASSERT_NE(rows, nullptr);
    const FirmMember jan = member(u"Jan Peeters"_s);
    const int janRow = rows->rowOfMember(jan.id);
    ASSERT_GE(janRow, 0);
    // The buttons in the order they stand in the row. The steps with Tab below go through this
    // same list.
    const std::vector<TeamSlot> full{TeamSlot::role, TeamSlot::active, TeamSlot::password, TeamSlot::assignCompanies,
                                     TeamSlot::edit, TeamSlot::remove};
    ASSERT_EQ(rows->slotsOf(janRow), full);

    // From the row's first button, Tab goes through the others and on to the next row's first.
    rows->setCursor(janRow, TeamSlot::role);
    // Placing the cursor also gives the list the keyboard, which the key presses below depend on.
    ASSERT_TRUE(rows->hasFocus());
    // Starts at 1, as the cursor already stands on slot 0. Each key goes to whichever widget has
    // the focus, so a Tab that left the list too early would show up here.
    for (std::size_t i = 1; i < full.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(rows->cursor().has_value()) << i;
        EXPECT_EQ(*rows->cursor(), std::make_pair(janRow, full[i])) << i;
    }
    // The step to the next row is tried only if there is one with buttons. Going back with Shift
    // and Tab must land on the last button of the row before, not on its first.
    if (janRow + 1 < rows->rows() && !rows->slotsOf(janRow + 1).empty()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(rows->cursor().has_value());
        EXPECT_EQ(rows->cursor()->first, janRow + 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(*rows->cursor(), std::make_pair(janRow, TeamSlot::remove));
    }

    // Space on "edit" opens the member's form; a click on "remove" asks first.
    rows->setCursor(janRow, TeamSlot::edit);
    shoot(u"members-keyboard"_s);
    QTest::keyClick(rows, Qt::Key_Space);
    answer(u"memberDialog"_s, u"cancel"_s);
    settle();
    // Looked up again after the dialog, as the list may have been made anew and the old pointer
    // with it.
    rows = team->findChild<TeamList*>(u"memberRows"_s);
    // The buttons are drawn and are no widgets of their own, so the click is aimed at the middle
    // of the slot's rectangle, in the viewport.
    const QRect remove = rows->slotRect(janRow, TeamSlot::remove);
    ASSERT_FALSE(remove.isEmpty());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, remove.center());
    answer(u"removeConfirm"_s, u"cancel"_s);
    settle();
    // The question was cancelled, so no removal may have reached the service for anyone in the
    // firm.
    EXPECT_TRUE(writes("DELETE", firmPath() + "/members/").empty());

    // While Jan's switch is sent, his row offers nothing and shows the spinner.
    const std::string janPath = firmPath() + "/members/" + std::to_string(jan.id);
    // Holds back one answer, for longer than the test should take, so the busy state lasts until
    // releaseDelays() ends it.
    service().holdAnswers(janPath, std::chrono::minutes(5), 1);
    rows = team->findChild<TeamList*>(u"memberRows"_s);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->slotRect(janRow, TeamSlot::active).center());
    // Once the request is in the log the call is under way while its answer is held, and this is
    // the moment to look at the busy row.
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PATCH", janPath).size() == 1u; }));
    rows = team->findChild<TeamList*>(u"memberRows"_s);
    // An empty list of slots means there is nothing to click or to reach by Tab. The spinner,
    // unlike the buttons, is a real child widget.
    EXPECT_TRUE(rows->slotsOf(janRow).empty());
    const auto* spinner = rows->findChild<QWidget*>(u"rowBusy"_s);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    shoot(u"members-busy"_s);
    service().releaseDelays();
    settle();
    EXPECT_TRUE(team->busy().isNone());
    EXPECT_FALSE(member(u"Jan Peeters"_s).isActive);

    // The dossiers' one button: a click opens the dossier's people.
    team->setTab(1);
    settle();
    auto* dossiers = team->findChild<TeamList*>(u"dossierRows"_s);
    ASSERT_NE(dossiers, nullptr);
    ASSERT_EQ(dossiers->slotsOf(0), std::vector<TeamSlot>{TeamSlot::assignMembers});
    QTest::mouseClick(dossiers->viewport(), Qt::LeftButton, {},
                      dossiers->slotRect(0, TeamSlot::assignMembers).center());
    answer(u"companyMembersDialog"_s, u"cancel"_s);
    settle();
}

TEST_F(TeamScreenTest, RefusalsOpenTheDialogOtherFailuresASnack)
{
    signIn(seed().admin.email);
    openTeam();
    // Claire is the last active admin: she can neither leave nor step down.
    launch(team->removeMember(member(u"Claire Delvaux"_s)), u"test"_s);
    answer(u"removeConfirm"_s, u"confirm"_s);
    // The refusal came from the service, after the question had been confirmed; it opens a second
    // dialog with a name of its own.
    ASSERT_NE(dialog(u"teamCannot"_s), nullptr);
    shoot(u"cannot"_s);
    answer(u"teamCannot"_s, u"close"_s);
    settle();
    EXPECT_TRUE(team->busy().isNone());

    const FirmMember jan = member(u"Jan Peeters"_s);
    // Forces a 500 for one request only, so that the toggle further down does not meet it again.
    service().forceStatus(firmPath() + "/members/" + std::to_string(jan.id), 500, 1);
    launch(team->toggleMember(jan, false), u"test"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(team) != nullptr; }));
    // The lookup finds hidden children too, so this also needs the dialog closed above to have
    // been deleted by now.
    EXPECT_EQ(window->findChild<WideAlertDialog*>(u"teamCannot"_s), nullptr);
    settle();
    EXPECT_TRUE(team->busy().isNone());
    EXPECT_TRUE(member(u"Jan Peeters"_s).isActive);

    // An answer the records cannot read: told, the marker cleared, the firm read again.
    kvts::ForcedAnswer list;
    // The status is a success but the body is a list where a member is expected, so the failure
    // arises in reading the answer and not from the status.
    list.status = 200;
    list.body = Json::array();
    service().forceAnswer(firmPath() + "/members/" + std::to_string(jan.id), list, 1);
    // The firm has been read several times by now, so the wait is for one read more than this
    // count.
    const auto reads = writes("GET", firmPath()).size();
    launch(team->toggleMember(member(u"Jan Peeters"_s), false), u"test"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("GET", firmPath()).size() > reads; }));
    settle();
    EXPECT_TRUE(team->busy().isNone());
    EXPECT_NE(MessageBar::current(team), nullptr);
}

TEST_F(TeamScreenTest, ATemporaryPasswordIsShownOnceAndLeavesTheClipboard)
{
    signIn(seed().admin.email);
    openTeam();
    const FirmMember nadia = member(u"Marc Dupuis"_s);
    launch(team->generatePassword(nadia, temp_password::Delivery::show), u"test"_s);
    answer(u"passwordConfirm"_s, u"confirm"_s);
    auto* shown = dialog(u"temporaryPasswordDialog"_s);
    ASSERT_NE(shown, nullptr);
    // Read while the dialog is open, to be compared with the clipboard later, when the dialog may
    // be gone.
    const QString password = shown->findChild<QLabel*>(u"password"_s)->text();
    EXPECT_FALSE(password.isEmpty());
    shoot(u"password"_s);

    // Neither Escape nor a click outside closes it.
    QTest::keyClick(shown, Qt::Key_Escape);
    // A point near the corner of the navigator, outside the dialog.
    QTest::mouseClick(nav, Qt::LeftButton, {}, QPoint(4, 4));
    kvtest::drainEvents();
    EXPECT_TRUE(shown->isVisible());

    QTest::mouseClick(shown->findChild<QPushButton*>(u"copy"_s), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), password);
    // The timer exists only once the screen has asked for it, which copying should have made it
    // do.
    ASSERT_NE(clipboardTimer, nullptr);
    // The last delay asked for is 60000 ms, one minute. The timer is manual, so nothing happens
    // until it is fired.
    EXPECT_EQ(clipboardTimer->delays.back(), std::chrono::milliseconds(60000));
    // The dialog is closed before the timer fires: the clipboard must be emptied even when the
    // dialog that filled it is gone.
    answer(u"temporaryPasswordDialog"_s, u"done"_s);
    clipboardTimer->fire();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    settle();
    // The row now shows the pending password.
    EXPECT_TRUE(member(u"Marc Dupuis"_s).tempPasswordExpiresAt.has_value());

    // By e-mail: the snack alone.
    launch(team->generatePassword(member(u"Marc Dupuis"_s), temp_password::Delivery::email), u"test"_s);
    answer(u"passwordConfirm"_s, u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(team) != nullptr; }));
    settle();
    const auto* again = window->findChild<WideAlertDialog*>(u"temporaryPasswordDialog"_s);
    // Either state will do, deleted or merely hidden, as long as the password is not on view.
    EXPECT_TRUE(!again || !again->isVisible());
}

TEST_F(TeamScreenTest, AddsMembersAndAssignsDossiersBothWays)
{
    signIn(seed().admin.email);
    openTeam();
    // Joins the texts of all the labels in the bar and gives an empty text when there is no bar,
    // so it can be asked again and again while waiting.
    const auto barText = [&] {
        const MessageBar* bar = MessageBar::current(team);
        QString text;
        for (const QLabel* l : bar ? bar->findChildren<QLabel*>() : QList<QLabel*>())
            text += l->text();
        return text;
    };
    // A new account (201), then an account that exists already elsewhere.
    const struct {
        const char* email;
        const char* key;
    } cases[] = {{"nora.petit@fidu-delvaux.test", "team.member_added"},
                 {"sophie.martin@boulangerie-martin.test", "team.member_attached"}};
    // Both passes fill in the same form with the same name; only the e-mail differs. The message
    // shows which of the two the service did.
    for (const auto& c : cases) {
        launch(team->addMember(), u"test"_s);
        auto* form = dialog(u"memberDialog"_s);
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->findChild<QLineEdit*>(u"email"_s), QString::fromLatin1(c.email));
        QTest::keyClicks(form->findChild<QLineEdit*>(u"name"_s), u"Nora Petit"_s);
        if (std::string_view(c.key) == "team.member_added")
            shoot(u"member-add"_s);
        QTest::mouseClick(form->findChild<QPushButton*>(u"save"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return barText() == Strings::of(QString::fromLatin1(c.key)); })) << c.key;
        settle();
        // Takes the first message away, so the second pass waits for a bar of its own.
        MessageBar::hideCurrent(team);
    }
    // The first POST in the log is the new account. Nothing was typed as a password and nothing
    // ticked, so there is no password key and the list of dossiers is empty.
    const Json added = Json::parse(writes("POST", firmPath() + "/members").front().body);
    EXPECT_EQ(added, Json::parse(R"({"email":"nora.petit@fidu-delvaux.test","name":"Nora Petit","role":"encoder",
                                     "company_tokens":[]})"));

    // A member's dossiers: the first dossier ticked, with the one role.
    const FirmCompany first = team->query()->value()->companies.front();
    const FirmMember nadia = member(u"Nadia Verbeke"_s);
    launch(team->assignCompanies(nadia), u"test"_s);
    auto* dossiers = dialog(u"memberCompaniesDialog"_s);
    ASSERT_NE(dossiers, nullptr);
    // Each row of the dialog is named after the dossier's token, so the right box is found
    // whatever the order of the rows.
    QTest::mouseClick(dossiers->findChild<QWidget*>(u"company_"_s + first.publicToken)->findChild<QCheckBox*>(),
                      Qt::LeftButton);
    answer(u"memberCompaniesDialog"_s, u"save"_s);
    const std::string nadiaPath = firmPath() + "/members/" + std::to_string(nadia.id) + "/companies";
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PUT", nadiaPath).size() == 1u; }));
    EXPECT_EQ(Json::parse(writes("PUT", nadiaPath)[0].body),
              (Json{{"company_tokens", Json::array({first.publicToken.toStdString()})}, {"role", "encoder"}}));
    settle();

    // A dossier's members: Nadia's entry comes back, Luc ticked as encoder after it.
    const FirmMember luc = member(u"Luc Lambert"_s);
    // Looked up in the firm as read after the save. The copy in first dates from before it and
    // would lack the member just assigned.
    FirmCompany again;
    for (const FirmCompany& c : team->query()->value()->companies)
        if (c.publicToken == first.publicToken)
            again = c;
    launch(team->assignMembers(again), u"test"_s);
    auto* people = dialog(u"companyMembersDialog"_s);
    ASSERT_NE(people, nullptr);
    QTest::mouseClick(people->findChild<QWidget*>(u"member_"_s + QString::number(luc.id))->findChild<QCheckBox*>(),
                      Qt::LeftButton);
    answer(u"companyMembersDialog"_s, u"save"_s);
    const std::string dossierPath = firmPath() + "/companies/" + first.publicToken.toStdString() + "/members";
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PUT", dossierPath).size() == 1u; }));
    const Json sent = Json::parse(writes("PUT", dossierPath)[0].body).at("members");
    // back() needs at least one entry, so an empty list has to stop the test here.
    ASSERT_FALSE(sent.empty());
    // Last in the list, since newly ticked people go after those the dossier already had.
    EXPECT_EQ(sent.back(), (Json{{"user_id", luc.id}, {"role", "encoder"}}));
    settle();
    EXPECT_TRUE(team->busy().isNone());
}

TEST_F(TeamScreenTest, AnEmailThatFailedShowsThePasswordToPassOn)
{
    signIn(seed().admin.email);
    openTeam();
    const FirmMember marc = member(u"Marc Dupuis"_s);
    kvts::ForcedAnswer failed;
    failed.status = 200;
    // The service answers with success and a password, yet says the e-mail was not sent. The
    // dialog must open although delivery by e-mail was asked for, or the password would reach
    // nobody.
    failed.body = Json{{"email_sent", false},
                       {"password", "Kv12-3456-7890"},
                       {"delivery", "email"},
                       {"member", {{"id", marc.id}, {"name", "Marc Dupuis"}}}};
    service().forceAnswer(firmPath() + "/members/" + std::to_string(marc.id) + "/password", failed, 1);
    launch(team->generatePassword(marc, temp_password::Delivery::email), u"test"_s);
    answer(u"passwordConfirm"_s, u"confirm"_s);
    auto* shown = dialog(u"temporaryPasswordDialog"_s);
    ASSERT_NE(shown, nullptr);
    // The danger tone and the emailFailed label set this apart from a password that was asked for
    // on screen.
    EXPECT_EQ(shown->tone(), DialogTone::danger);
    EXPECT_NE(shown->findChild<QLabel*>(u"emailFailed"_s), nullptr);
    EXPECT_EQ(shown->findChild<QLabel*>(u"password"_s)->text(), u"Kv12-3456-7890"_s);
    // No expiry in the answer: no expiry line.
    EXPECT_EQ(shown->findChild<QLabel*>(u"expires"_s), nullptr);
    shoot(u"password-email-failed"_s);
    answer(u"temporaryPasswordDialog"_s, u"done"_s);
    settle();
}

TEST_F(TeamScreenTest, ACollaboratorSeesTheTeamReadOnly)
{
    signIn(seed().collaborator.email);
    openTeam();
    // The hint is present and the button to add a member is not built at all, rather than being
    // disabled.
    EXPECT_NE(team->findChild<QWidget*>(u"readonlyHint"_s), nullptr);
    EXPECT_EQ(team->findChild<QWidget*>(u"addMember"_s), nullptr);
    // No row offers a button, and the keyboard passes the list by.
    for (const TeamList* list : team->findChildren<TeamList*>()) {
        for (int row = 0; row < list->rows(); ++row)
            EXPECT_TRUE(list->slotsOf(row).empty()) << row;
        // Without a focus policy the list is skipped by Tab, so the keyboard never stops on rows
        // that have nothing to press.
        EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    }
    team->setTab(1);
    settle();
    ASSERT_NE(team->findChild<TeamList*>(u"dossierRows"_s), nullptr);
    // The list of dossiers is made when its tab is shown, hence the switch before this check. It
    // offers the reader no button either.
    EXPECT_TRUE(team->findChild<TeamList*>(u"dossierRows"_s)->slotsOf(0).empty());
    team->setTab(0);
    settle();
    shoot(u"readonly"_s);

    auto* settings = new FirmSettingsScreen(*api, scope(), firm());
    nav->open(RouteKind::page, settings, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return settings->query()->value().has_value(); }));
    settle();
    EXPECT_NE(settings->findChild<QWidget*>(u"readonlyBadge"_s), nullptr);
    // Both buttons are absent from the screen, not just switched off.
    EXPECT_EQ(settings->findChild<QWidget*>(u"save"_s), nullptr);
    EXPECT_EQ(settings->findChild<QWidget*>(u"sync"_s), nullptr);
    shoot(u"settings-readonly"_s);
}

TEST_F(TeamScreenTest, FirmSettingsSendAForeignCountryAndLanguageBackUnchanged)
{
    signIn("giulia.rossi@studio-rossi.test");
    // A firm other than the seed's own, so firm() and firmPath() do not apply and the path is put
    // together again below.
    auto* settings = new FirmSettingsScreen(*api, scope(), QString::fromStdString(kvts::derivedToken("firm", 90)));
    nav->open(RouteKind::page, settings, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return settings->query()->value().has_value(); }));
    settle();
    EXPECT_EQ(settings->form().country(), u"IT"_s);
    EXPECT_EQ(settings->form().language(), u"es"_s);
    shoot(u"settings"_s);
    // Saved without touching a field: what is sent is what the form made of the firm it read.
    launch(settings->save(), u"test"_s);
    const std::string path = "/v1/firms/" + kvts::derivedToken("firm", 90);
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PATCH", path).size() == 1u; }));
    const Json body = Json::parse(writes("PATCH", path)[0].body);
    EXPECT_EQ(body["country_code"], "IT");
    EXPECT_EQ(body["locale"], "es");
    // A firm without an e-mail sends null under the key, not an empty text.
    EXPECT_EQ(body["email"], nullptr);
    settle();
    EXPECT_FALSE(settings->saving());
}

TEST_F(TeamScreenTest, FirmSettingsSaveSyncAndTellWhatWentWrong)
{
    signIn(seed().admin.email);
    auto* settings = new FirmSettingsScreen(*api, scope(), firm());
    nav->open(RouteKind::page, settings, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return settings->query()->value().has_value(); }));
    settle();
    shoot(u"settings-manager"_s);

    // A refusal's field errors go under their fields, those of the firm under the form.
    kvts::ForcedAnswer refused;
    refused.status = 422;
    // The errors are keyed by field with a list of texts each. "firm" is not an input on the form,
    // so its text has to find a place elsewhere.
    refused.body = Json{{"message", "Invalid."}, {"errors", {{"firm", {"Locked by Brevalund."}}}}};
    // The forced answer is given for a path and names no method. The screen's own read uses the
    // firm too, so it must be over before this line, which settle() above sees to.
    service().forceAnswer(firmPath(), refused, 1);
    launch(settings->save(), u"test"_s);
    // Waits for both: the call has ended and the errors have reached the form.
    ASSERT_TRUE(kvtest::runUntil([&] { return !settings->saving() && !settings->form().errors.empty(); }));
    EXPECT_EQ(settings->form().errorText(u"firm"_s), u"Locked by Brevalund."_s);
    // An error of the firm must not spill over to a field that had none.
    EXPECT_TRUE(settings->form().errorText(u"name"_s).isEmpty());
    settle();

    launch(settings->sync(), u"test"_s);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return writes("POST", firmPath() + "/sync").size() == 1u && !settings->syncing(); }));
    settle();
    // A sync the service merges into one already running is told as a failure.
    kvts::ForcedAnswer coalesced;
    coalesced.status = 200;
    // The status is 200, so it is the coalesced field alone that makes this a failure.
    coalesced.body = Json{{"coalesced", "in_progress"}};
    service().forceAnswer(firmPath() + "/sync", coalesced, 1);
    launch(settings->sync(), u"test"_s);
    auto* failed = dialog(u"syncFailed"_s);
    ASSERT_NE(failed, nullptr);
    bool saysInProgress = false;
    // The text may stand in any label of the dialog, so all of them are looked through.
    for (const QLabel* l : failed->findChildren<QLabel*>())
        saysInProgress = saysInProgress || l->text() == Strings::of(u"sync.in_progress"_s);
    EXPECT_TRUE(saysInProgress);
    answer(u"syncFailed"_s, u"close"_s);
    settle();
    EXPECT_FALSE(settings->syncing());
}

// The firm's save and sync, pressed from the keyboard, are off while their call runs: refused, the
// keyboard is back on the one pressed, once the sync's notice of its failure is closed too,
// rather than on the page's next control.
TEST_F(TeamScreenTest, FirmSettingsButtonsGetTheKeyboardBackAfterARefusal)
{
    signIn(seed().admin.email);
    auto* settings = new FirmSettingsScreen(*api, scope(), firm());
    nav->open(RouteKind::page, settings, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return settings->query()->value().has_value(); }));
    settle();
    const struct Case {
        const char* name;
        QString button;
        std::string path;
        QString notice; // the dialog the failure opens, closed as the user would
    } cases[] = {
        {"a refused save", u"save"_s, firmPath(), {}},
        {"a failed sync", u"sync"_s, firmPath() + "/sync", u"syncFailed"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = settings->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        service().forceAnswer(c.path, {.status = 422, .message = "Refusé."}, 1);
        // Counted before the press, as the page has already asked for the firm's path when it was
        // loaded.
        const std::size_t before = service().requestsTo(c.path).size();
        // The press has to come from the keyboard, because what is checked is where the focus goes
        // once the button is enabled again.
        ASSERT_TRUE(kvtest::pressFromKeyboard(button));
        ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(c.path).size() > before; }));
        // While the notice is open it holds the keyboard, so it has to be closed before the focus
        // is checked. A refused save opens none.
        if (!c.notice.isEmpty()) {
            ASSERT_NE(dialog(c.notice), nullptr);
            answer(c.notice, u"close"_s);
        }
        // One wait serves both cases, as the flag of the call that was not made is false anyway.
        ASSERT_TRUE(kvtest::runUntil([&] { return !settings->saving() && !settings->syncing(); }));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
    }
}

TEST_F(TeamScreenTest, PicturesOfTheNarrowLayouts)
{
    // Nearly all this test does is save pictures, so without a directory for them it is skipped.
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    signIn(seed().admin.email);
    // Narrower than 740, the first width the rules call wide, so the members take their compact
    // layout.
    window->resize(700, 860);
    openTeam();
    team->resize(700, 860);
    settle();
    shoot(u"members-compact"_s);
    launch(team->assignCompanies(member(u"Jan Peeters"_s)), u"test"_s);
    ASSERT_NE(dialog(u"memberCompaniesDialog"_s), nullptr);
    shoot(u"member-dossiers"_s);
    answer(u"memberCompaniesDialog"_s, u"cancel"_s);
    settle();
    launch(team->editMember(member(u"Jan Peeters"_s)), u"test"_s);
    ASSERT_NE(dialog(u"memberDialog"_s), nullptr);
    shoot(u"member-edit"_s);
    answer(u"memberDialog"_s, u"cancel"_s);
    settle();
    launch(team->assignMembers(team->query()->value()->companies.front()), u"test"_s);
    ASSERT_NE(dialog(u"companyMembersDialog"_s), nullptr);
    shoot(u"dossier-members"_s);
    answer(u"companyMembersDialog"_s, u"cancel"_s);
    settle();

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The section stands on a page of its own, with no callback for accepted requests, and its
    // poll follows the fake clock.
    column->addWidget(new LinkRequestsSection(*api, scope(), firm(), {}, clock.factory()));
    column->addStretch(1);
    window->resize(520, 700);
    nav->open(RouteKind::page, page, {});
    settle();
    shoot(u"link-requests-narrow"_s);
}

TEST_F(TeamScreenTest, LinkRequestsCountFollowsTheDecisions)
{
    signIn(seed().admin.email);
    Session* session = sessions->current();
    ASSERT_NE(session, nullptr);
    // Counts the calls of the section's callback, which is to run for an accepted request.
    int linked = 0;
    // Above the dossiers, as the list places it.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* section = new LinkRequestsSection(
        *api, scope(), firm(), [&] { ++linked; }, clock.factory());
    column->addWidget(section);
    column->addStretch(1);
    nav->open(RouteKind::page, page, {});
    // The test service starts with three open requests; the other tests of this section wait for
    // the same count before they act.
    ASSERT_TRUE(kvtest::runUntil([&] { return section->requests().count() == 3; }));
    // The count kept with the session, which others can read without this section, must agree with
    // the list on the page.
    EXPECT_EQ(LinkRequests::pendingOf(*session).value(), 3);
    settle();
    shoot(u"link-requests"_s);

    launch(section->decide(section->requests().requests().front(), true), u"test"_s);
    answer(u"lrAcceptQuestion"_s, u"confirm"_s);
    // The accepted request leaves the list, and the session's count goes down with it. The
    // callback has run once.
    ASSERT_TRUE(kvtest::runUntil([&] { return section->requests().count() == 2; }));
    EXPECT_EQ(LinkRequests::pendingOf(*session).value(), 2);
    EXPECT_EQ(linked, 1);

    // Cancelled: nothing sent.
    const auto before = writes("POST", firmPath() + "/link-requests").size();
    launch(section->decide(section->requests().requests().front(), false), u"test"_s);
    answer(u"lrRejectQuestion"_s, u"cancel"_s);
    settle();
    EXPECT_EQ(writes("POST", firmPath() + "/link-requests").size(), before);
    // The marker must be cleared after a cancelled question as well, or the section would stay
    // busy.
    EXPECT_TRUE(section->busyToken().isEmpty());
}

TEST_F(TeamScreenTest, TheKeyboardKeepsItsPlaceInTheLinkRequestsMadeAgain)
{
    signIn(seed().admin.email);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* section = new LinkRequestsSection(*api, scope(), firm(), {}, clock.factory());
    column->addWidget(section);
    column->addStretch(1);
    nav->open(RouteKind::page, page, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return section->requests().count() == 3; }));
    settle();
    // A widget has the keyboard focus only in an active window, so without this the waits on
    // hasFocus() would run out.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Read at the time of the call, so the same index may name another request once a decision has
    // shortened the list.
    const auto tokenAt = [&](std::size_t i) { return section->requests().requests().at(i).token; };
    // Finds a button by its request and not by its position. A hidden row counts as absent, so a
    // row on its way out is not taken for the current one.
    const auto control = [&](const QString& token, const QString& name) -> QPushButton* {
        auto* row = section->findChild<QWidget*>(u"request_"_s + token);
        return row && !row->isHidden() ? row->findChild<QPushButton*>(name) : nullptr;
    };
    int rebuilds = 0;
    // The connection is cut when the test body ends. The section lives on until TearDown, and the
    // lambda refers to a local counter.
    const kvtest::ScopedConnection listening =
        QObject::connect(section, &LinkRequestsSection::rebuilt, section, [&] { ++rebuilds; });

    // The poll makes the rows again under the keyboard; a decision takes its row away and the
    // keyboard goes on to the same button of the request that comes in its place.
    struct Case {
        const char* what;
        // Fixed while three requests are listed, whereas after() is asked only once act() is done.
        // With A, B and C: the poll starts and ends on B; accepting A leaves B and C, and the
        // focus goes to B; refusing C leaves B, the nearest one left.
        QString token;
        QString button;
        std::function<void()> act;
        std::function<QString()> after;
    };
    const Case cases[] = {
        {"poll", tokenAt(1), u"reject"_s,
         [&] {
             // The clock is moved by one interval, and the signal says when the rows have been
             // made again.
             const int before = rebuilds;
             clock.advance(std::chrono::seconds(link_requests::kPollSeconds));
             ASSERT_TRUE(kvtest::runUntil([&] { return rebuilds > before; }));
         },
         [&] { return tokenAt(1); }},
        {"accepted", tokenAt(0), u"accept"_s,
         [&] {
             // Space goes to the focused button itself, so the question opens with the keyboard on
             // it, as for a user.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             answer(u"lrAcceptQuestion"_s, u"confirm"_s);
             ASSERT_TRUE(kvtest::runUntil([&] { return section->requests().count() == 2; }));
         },
         [&] { return tokenAt(0); }},
        {"the last refused", tokenAt(2), u"reject"_s,
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             answer(u"lrRejectQuestion"_s, u"confirm"_s);
             ASSERT_TRUE(kvtest::runUntil([&] { return section->requests().count() == 1; }));
         },
         [&] { return tokenAt(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The button may be deleted when the rows are made again. QPointer then turns null instead
        // of pointing at freed memory.
        QPointer<QPushButton> button = control(c.token, c.button);
        ASSERT_NE(button, nullptr);
        button->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return button && button->hasFocus(); }));
        c.act();
        settle();
        QPushButton* want = control(c.after(), c.button);
        ASSERT_NE(want, nullptr);
        // The new button must be another object, otherwise the focus would merely have stayed and
        // the case would show nothing.
        EXPECT_NE(want, button.data()) << "the rows were not made again";
        EXPECT_EQ(QApplication::focusWidget(), want)
            << "the keyboard went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nowhere");
    }
}

TEST_F(TeamScreenTest, ListsKeptAcrossTabSwitchesShowAChangeMadeOnTheOtherTab)
{
    signIn(seed().admin.email);
    openTeam();
    // Both tabs seen, then a member switched off from the dossiers tab.
    for (int tab : {1, 0, 1}) {
        // Going to 1, 0 and 1 makes both lists and ends on the dossiers, so the members' list is
        // out of sight when the change is made.
        team->setTab(tab);
        settle();
    }
    const FirmMember jan = member(u"Jan Peeters"_s);
    const std::string janPath = firmPath() + "/members/" + std::to_string(jan.id);
    // Uses the action directly, as the members' own switch is not on view from this tab.
    launch(team->toggleMember(jan, false), u"test"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return writes("PATCH", janPath).size() == 1u; }));
    settle();
    team->setTab(0);
    settle();
    const auto lists = team->findChildren<TeamList*>(u"memberRows"_s);
    // Exactly one list: coming back must use the list that was kept or replace it, not put a
    // second beside it.
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists.front()->isVisible());
    const int row = lists.front()->rowOfMember(jan.id);
    ASSERT_GE(row, 0);
    // The text drawn in the row must show the change, not only the firm's data behind it.
    EXPECT_EQ(lists.front()->statusText(row), Strings::of(u"team.inactive"_s));
    EXPECT_NE(team->findChild<QWidget*>(u"addMember"_s), nullptr) << "the members' tab row";
}

TEST_F(TeamScreenTest, ADemonstrationAsksNothingOfTheLinkRequests)
{
    signIn(seed().admin.email);
    Session* session = sessions->current();
    ASSERT_NE(session, nullptr);
    // Set before the section is built, since its first load would otherwise go out.
    session->demo().active.set(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* section = new LinkRequestsSection(*api, scope(), firm(), {}, clock.factory());
    column->addWidget(section);
    nav->open(RouteKind::page, page, {});
    settle();
    // The first load and two polls later.
    clock.advance(std::chrono::seconds(2 * link_requests::kPollSeconds));
    settle();
    // The log of the service is the proof: neither the load nor a poll may have sent anything, and
    // both counts stay at zero.
    EXPECT_TRUE(service().requestsTo(firmPath() + "/link-requests").empty());
    EXPECT_EQ(section->requests().count(), 0);
    EXPECT_EQ(LinkRequests::pendingOf(*session).value(), 0);
}

TEST_F(TeamScreenTest, AfterAnotherSignInTheBellCountsTheNewAccountsRequestsOnly)
{
    signIn(seed().admin.email);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* section = new LinkRequestsSection(*api, scope(), firm(), {}, clock.factory());
    column->addWidget(section);
    nav->open(RouteKind::page, page, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return section->requests().count() == 3; }));

    // A poll whose answer is held back while Claire signs out and Jan signs in.
    const std::string path = firmPath() + "/link-requests";
    // The first load is already in the log, so one request more than this shows that the poll has
    // gone out.
    const std::size_t asked = service().requestsTo(path).size();
    // The answer is held until both accounts have changed places; it then belongs to a session
    // that has ended.
    service().holdAnswers(path, std::chrono::minutes(5), 1);
    clock.advance(std::chrono::seconds(link_requests::kPollSeconds));
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path).size() > asked; }));
    kvtest::run(api->logout());
    // Signing out leaves no session, so the one read after the login below is surely the new
    // account's.
    ASSERT_EQ(sessions->current(), nullptr);
    ASSERT_TRUE(kvtest::run(api->login(QString::fromStdString(seed().collaborator.email),
                                       QString::fromStdString(service().options().seed.password)))
                    .value.has_value());
    Session* jan = sessions->current();
    ASSERT_NE(jan, nullptr);
    // The late answer arrives only now, with the second account signed in. Written to the current
    // session, its requests would show up in the wrong count.
    service().releaseDelays();
    settle();
    EXPECT_EQ(LinkRequests::pendingOf(*jan).value(), 0) << "Claire's requests stay with her session";
}

} // namespace
