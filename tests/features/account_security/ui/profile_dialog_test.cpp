// The profile dialog against the test service: the checks before a save (nothing sent), the
// save that becomes the signed-in user, a refusal and an unreadable answer under the phone
// field; the photo set, removed and refused; a demo user who may change nothing; the account
// menu's way to it and the rows it places after the language; the edit button beside the title,
// the version card while reading, the blocks passing into each other. Pictures in both themes.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "features/account_security/ui/profile_dialog.h"
#include "features/help/ui/about_panel.h"
#include "features/help/ui/help_services.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/file_dialogs.h"
#include "kit/fields/phone_field.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "session/user_photo.h"
#include "shell/account_menu.h"
#include "support/chosen_files.h"
#include "support/features.h"
#include "support/kept_colours.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using kvtest::ChosenFiles;

// Runs the real dialog and `ApiClient` against the test service, so a test can check what was sent
// as well as what is shown. Ownership runs one way: the session refers to the client, and the
// dialog to both, so they are taken down as window, session, client.
class ProfileDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity, adminToken());
        launch([client = api.get()]() -> QCoro::Task<void> { co_await client->me(); }, u"test sign-in"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return api->user().has_value(); }));
        // Set again once the user has arrived, so that the texts compared are English whatever
        // signing in did to the locale.
        AppLocale::instance().code.set(u"en"_s);
        session = std::make_unique<Session>(*api, api->user());
        nav = kvtest::showNavigatorWindow(window, QSize(760, 760));
        home = new QWidget;
        nav->open(RouteKind::page, home, {});
        nav->finishAnimations();
        // A real image file, because the photo tests hand its path to the dialog as the user's
        // choice.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        photoPath = folder.filePath(u"me.png"_s);
        ASSERT_TRUE(picture.save(photoPath));
    }
    void TearDown() override
    {
        // Requests still on their way are allowed to end while the client, the session and the
        // dialog they report to exist. Only then is the window destroyed, followed by the session
        // it was using.
        kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
        window.reset();
        kvtest::drainEvents();
        session.reset();
        // The registry is shared between tests, and one of them registers an entry that refers to
        // a local variable. Left in place, that entry would point to a variable that no longer
        // exists.
        kvtest::testRegistry().clear();
        AppLocale::instance().code.set(u"en"_s);
    }

    ProfileDialog* open(std::function<void(QWidget*)> openSecurity = {})
    {
        ProfileDialogOptions options;
        options.session = session.get();
        options.files = &files;
        options.openSecurity = std::move(openSecurity);
        launch(showProfileDialog(home, *api, std::move(options)), u"test profile"_s);
        ProfileDialog* dialog = nullptr;
        // Finding the dialog by name is not enough: it must also be the topmost route, so that
        // clicks and focus reach it. The coroutine started above is not awaited, since it
        // accompanies the dialog for as long as that is open.
        kvtest::runUntil([&] {
            dialog = window->findChild<ProfileDialog*>(u"profileDialog"_s);
            return dialog && nav->routeOf(dialog) == nav->topmost();
        });
        nav->finishAnimations();
        kvtest::drainEvents();
        return dialog;
    }
    // Looks up by type and object name together; a widget with the right name but another type
    // gives null. Without a type given, it looks for a push button.
    template <typename T = QPushButton>
    T* find(ProfileDialog* dialog, const QString& name)
    {
        return dialog->findChild<T*>(name);
    }
    // Empty when the label is missing and also when it is hidden, so a text left in a hidden label
    // does not count as an error shown.
    QString nameError(ProfileDialog* dialog)
    {
        auto* error = find<QLabel>(dialog, u"profileNameFieldError"_s);
        return error && error->isVisibleTo(dialog) ? error->text() : QString();
    }
    QString phoneError(ProfileDialog* dialog) { return dialog->phoneError().value_or(QString()); }
    // Signs in again as `email`, with a session of its own.
    void signInAs(const std::string& email)
    {
        // The session refers to the client that is replaced next, so it goes first. A dialog
        // opened earlier would keep the old pointers; call this before `open()`.
        session.reset();
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity,
                                          tokenFor(email));
        launch([client = api.get()]() -> QCoro::Task<void> { co_await client->me(); }, u"test sign-in"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return api->user().has_value(); }));
        AppLocale::instance().code.set(u"en"_s);
        session = std::make_unique<Session>(*api, api->user());
    }
    void typeName(ProfileDialog* dialog, const QString& text)
    {
        QLineEdit* edit = find<QLineEdit>(dialog, u"profileNameField"_s);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Types into the editor inside the phone field and leaves the country as it is, so the text is
    // a number without its country prefix, such as 470123456.
    void typePhone(ProfileDialog* dialog, const QString& text)
    {
        QLineEdit* edit = find<InternationalPhoneField>(dialog, u"profilePhoneField"_s)->editor();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Emptied from the keyboard, as the user would.
    void clearPhone(ProfileDialog* dialog)
    {
        QLineEdit* edit = find<InternationalPhoneField>(dialog, u"profilePhoneField"_s)->editor();
        edit->setFocus();
        // Select all and Backspace arrive as key events, so the field sees an edit by the user,
        // which a call to `clear()` would not be.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    // Only the PUTs to this path, as other methods may use it too. It covers what was logged since
    // the last `clearRequests()`, so tests clear the log just before saving.
    std::vector<kvts::LoggedRequest> profilePuts()
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requestsTo("/v1/me/profile"))
            if (r.method == "PUT")
                out.push_back(r);
        return out;
    }
    // Reads the message and hides it, so that a later wait for a message is not satisfied by this
    // one. Empty when none appeared.
    QString takeSnack()
    {
        MessageBar* bar = nullptr;
        kvtest::runUntil([&] { return (bar = MessageBar::current(window.get())) != nullptr; });
        const QString text = bar ? bar->text() : QString();
        MessageBar::hideCurrent(window.get());
        return text;
    }
    std::optional<QString> photo() { return UserPhoto::of(*session).url.value(); }
    // The window's features, the help's version card among them, its versions asked of the
    // test service.
    void withTheHelp()
    {
        kvtest::registerFeatures();
        // The features are registered before the registry is attached to the window, and both come
        // before a dialog opens. The version source is then replaced, so the card asks the test
        // service for its versions.
        FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
        const auto* help = kvtest::testRegistry().find<HelpServices>();
        ASSERT_TRUE(help && help->runtime);
        help->runtime->setVersions(std::make_unique<OnlineVersions>(QUrl(QString::fromStdString(service().rootUrl()))));
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity identity{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<Session> session;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* home = nullptr;
    ChosenFiles files;
    QTemporaryDir folder;
    QString photoPath;
};

TEST_F(ProfileDialogTest, TheChecksHoldASaveBackAndEachFailureShowsUnderThePhone)
{
    struct Case {
        const char* what;
        QString name;
        std::optional<QString> phone; // typed; none: the field cleared
        std::optional<kvts::ForcedAnswer> answer;
        bool sent;
        bool nameRefused;
        bool phoneRefused;
    };
    // The first three rows fail in the dialog and must send nothing: "  A  " is one letter once
    // trimmed, and "12" is too short for a phone, while the two letters of "Al" pass. The last two
    // pass these checks and fail by the service's answer, which is shown under the phone.
    const std::vector<Case> cases{
        {"one letter in spaces", u"  A  "_s, std::nullopt, std::nullopt, false, true, false},
        {"a phone too short", u"Al"_s, u"12"_s, std::nullopt, false, false, true},
        {"both", u"A"_s, u"12"_s, std::nullopt, false, true, true},
        {"the service refuses", u"Alice Martin"_s, std::nullopt,
         kvts::ForcedAnswer{.status = 422, .message = "The phone is taken."}, true, false, true},
        {"an unreadable answer", u"Alice Martin"_s, std::nullopt,
         kvts::ForcedAnswer{.status = 200, .body = kvts::Json::array()}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileDialog* dialog = open();
        ASSERT_NE(dialog, nullptr);
        find(dialog, u"profileEdit"_s)->click();
        ASSERT_TRUE(dialog->editing());
        typeName(dialog, c.name);
        if (c.phone)
            typePhone(dialog, *c.phone);
        else
            clearPhone(dialog);
        // Forced for one request only, so it is used up by this case's save and does not reach the
        // next case.
        if (c.answer)
            service().forceAnswer("/v1/me/profile", *c.answer, 1);
        service().clearRequests();
        find(dialog, u"profileSave"_s)->click();
        // A save held back by the checks is never under way, so this wait ends at once; for the
        // others it lasts until the answer has been handled.
        ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->saving(); }));
        kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
        EXPECT_EQ(profilePuts().size(), c.sent ? 1u : 0u);
        EXPECT_TRUE(dialog->editing());
        EXPECT_EQ(!nameError(dialog).isEmpty(), c.nameRefused) << nameError(dialog).toStdString();
        EXPECT_EQ(!phoneError(dialog).isEmpty(), c.phoneRefused) << phoneError(dialog).toStdString();
        if (c.answer && c.answer->status == 422) {
            EXPECT_EQ(phoneError(dialog), u"The phone is taken."_s);
        }
        // The form stays usable: nothing spins, the save may be asked again.
        EXPECT_TRUE(find(dialog, u"profileSave"_s)->isEnabled());
        // The spinner belongs to the button and is expected to exist even when idle, so it is its
        // visibility that counts.
        EXPECT_FALSE(find<QWidget>(dialog, u"profileSave"_s)->findChild<Spinner*>()->isVisible());
        if (c.sent && !profilePuts().empty()) {
            const kvts::Json body = kvts::Json::parse(profilePuts().front().body);
            // A cleared phone goes out as null, together with its country, and not as an empty
            // string.
            EXPECT_TRUE(body["phone"].is_null());
            EXPECT_TRUE(body["phone_country"].is_null());
        }
        // Closes the dialog without a result, so the next case starts with a fresh form free of
        // this one's errors.
        dialog->finish(std::nullopt);
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// Save, pressed from the keyboard, is off while the profile goes: failed, the keyboard is back on
// it rather than on the dialog's next control.
TEST_F(ProfileDialogTest, SaveGetsTheKeyboardBackAfterAFailure)
{
    ProfileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    find(dialog, u"profileEdit"_s)->click();
    ASSERT_TRUE(dialog->editing());
    typeName(dialog, u"Alice Dupont"_s);
    clearPhone(dialog);
    service().forceAnswer("/v1/me/profile", {.status = 422, .message = "Refusé."}, 1);
    service().clearRequests();
    QPushButton* save = find(dialog, u"profileSave"_s);
    // Pressed through the keyboard because the button must hold the focus when the save begins;
    // `click()` would not put it there.
    ASSERT_TRUE(kvtest::pressFromKeyboard(save));
    // Both conditions are needed: `saving()` is false before the save starts as well, so the
    // arrived PUT shows that there was a save to end.
    ASSERT_TRUE(kvtest::runUntil([&] { return !profilePuts().empty() && !dialog->saving(); }));
    kvtest::drainEvents();
    // Qt moves the focus on when the focused widget is disabled. Finding it on the button again
    // means it was put back after the failure, and not merely left there.
    EXPECT_EQ(QApplication::focusWidget(), save) << "the keyboard went to " << kvtest::keyboardPlace();
}

// A theme chosen while the profile is open leaves no colour of the former theme on it: its name,
// address, badges and rule take the theme in force.
TEST_F(ProfileDialogTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    ProfileDialog* dialog = open();
    kvtest::drainEvents();
    // The theme changes inside the callback, with the dialog open, and the list names what still
    // has a former colour. It must be empty.
    EXPECT_EQ(kvtest::keptAfter(dialog, [&] { useTheme(u"encre"_s); }), QStringList());
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(window->grab(), dir + u"/security-profile-papier-then-encre.png"_s);
    }
    useTheme(u"papier"_s);
}

TEST_F(ProfileDialogTest, ASavedProfileBecomesTheSignedInUserAndReadsBackFormatted)
{
    ProfileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    find(dialog, u"profileEdit"_s)->click();
    typeName(dialog, u"  Alice Martin "_s);
    typePhone(dialog, u"470123456"_s);
    service().clearRequests();
    find(dialog, u"profileSave"_s)->click();
    // Leaving the editing mode is the sign of success here, since a failed save keeps the form
    // open.
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->editing(); }));
    EXPECT_EQ(takeSnack(), Strings::of(u"pf.saved"_s));
    ASSERT_EQ(profilePuts().size(), 1u);
    const kvts::Json body = kvts::Json::parse(profilePuts().front().body);
    EXPECT_EQ(body["name"], "Alice Martin");
    // The typed 470123456 is sent with its prefix and without spaces, and the country goes
    // separately as BE. The reading view groups the same number as +32 470 12 34 56.
    EXPECT_EQ(body["phone"], "+32470123456");
    EXPECT_EQ(body["phone_country"], "BE");
    ASSERT_TRUE(api->user());
    // The client's own user has changed too, not just the label in the dialog, so whatever reads
    // the user from the client gets the new name.
    EXPECT_EQ(api->user()->name, u"Alice Martin"_s);
    EXPECT_EQ(find<QLabel>(dialog, u"profileName"_s)->text(), u"Alice Martin"_s);
    EXPECT_EQ(find<QLabel>(dialog, u"profilePhone"_s)->text(), u"+32 470 12 34 56"_s);
    EXPECT_NE(find<QWidget>(dialog, u"profilePhoneFlag"_s), nullptr);
}

TEST_F(ProfileDialogTest, ThePhotoIsSetRemovedAndARefusalKeepsIt)
{
    ProfileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(find(dialog, u"profileRemovePhoto"_s)->isVisible());
    // Cancelled: nothing asked.
    files.next.reset();
    find<QAbstractButton>(dialog, u"profilePhoto"_s)->click();
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo("/v1/messenger/avatar").empty());

    files.next = photoPath;
    find<QAbstractButton>(dialog, u"profilePhoto"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return photo().has_value() && !dialog->photoBusy(); }));
    EXPECT_TRUE(find(dialog, u"profileRemovePhoto"_s)->isVisible());
    // Kept to compare with after each failed removal: the photo must be the same one, not just any
    // photo.
    const QString set = *photo();

    struct Case {
        const char* what;
        kvts::ForcedAnswer answer;
    };
    for (const Case& c : std::vector<Case>{
             {"refused", {.status = 422, .message = "No."}},
             {"unreadable", {.status = 200, .body = kvts::Json::array()}},
         }) {
        SCOPED_TRACE(c.what);
        service().forceAnswer("/v1/messenger/avatar", c.answer, 1);
        find(dialog, u"profileRemovePhoto"_s)->click();
        // Waiting for the message as well as the end of the work avoids passing before the removal
        // has begun. `takeSnack()` then hides it, so the second case has to produce its own.
        ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->photoBusy() && MessageBar::current(window.get()); }));
        EXPECT_FALSE(takeSnack().isEmpty());
        EXPECT_EQ(photo(), set) << "a removal that failed took the photo away";
        EXPECT_FALSE(find<ProfilePhotoButton>(dialog, u"profilePhoto"_s)->isBusy());
    }
    // Both forced answers are used up by now, so this removal reaches the service's normal
    // handling and succeeds.
    find(dialog, u"profileRemovePhoto"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !photo().has_value() && !dialog->photoBusy(); }));
    EXPECT_FALSE(find(dialog, u"profileRemovePhoto"_s)->isVisible());
}

TEST_F(ProfileDialogTest, ADemoUserChangesNothing)
{
    signInAs(seed().demoUser.email);
    ASSERT_TRUE(api->user()->isDemo);
    // A picture stands ready to be chosen, so if the click were honoured an upload could follow.
    // Only the demo user's status holds it back.
    files.next = photoPath;
    ProfileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(find(dialog, u"profileEdit"_s)->isVisible());
    EXPECT_FALSE(find<ProfilePhotoButton>(dialog, u"profilePhoto"_s)->showsBadge());
    EXPECT_TRUE(find<QLabel>(dialog, u"profileDemo"_s)->isVisible());
    find<QAbstractButton>(dialog, u"profilePhoto"_s)->click();
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->photoBusy());
    EXPECT_TRUE(service().requestsTo("/v1/messenger/avatar").empty());
}

TEST_F(ProfileDialogTest, TheSecurityButtonClosesTheDialogThenOpensThePage)
{
    int opened = 0;
    ProfileDialog* dialog = open([&](QWidget* from) {
        EXPECT_NE(from, nullptr);
        ++opened;
    });
    ASSERT_NE(dialog, nullptr);
    // Becomes null when the dialog is destroyed, which lets the test wait for its end without
    // touching a deleted object.
    QPointer<ProfileDialog> alive(dialog);
    find(dialog, u"profileOpenSecurity"_s)->click();
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return !alive; }));
    EXPECT_EQ(opened, 1);
}

TEST_F(ProfileDialogTest, TheAccountMenuOpensTheProfileAndListsTheInterfacesRowsAfterTheLanguage)
{
    kvtest::registerFeatures();
    int appearance = 0;
    // The callback refers to the local counter, so the entry is usable only during this test;
    // `TearDown` clears the registry.
    kvtest::testRegistry().provide(AppearanceEntry{.show = [&](QWidget*) { ++appearance; }});
    FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    auto* page = new QWidget;
    auto* button = new AccountMenuButton(*api, std::nullopt, 32, page);
    button->setSession(session.get());
    nav->open(RouteKind::page, page, {});
    nav->finishAnimations();
    const auto openMenu = [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        nav->finishAnimations();
        kvtest::drainEvents();
        return button->menu();
    };
    AccountMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> order;
    // Children are listed in the order they were added, and that order is taken as the order of
    // the rows. Anything that is not an entry is left out.
    for (QObject* child : menu->children())
        if (auto* entry = qobject_cast<AccountMenuEntry*>(child))
            order.push_back(entry->objectName());
    // The position of a name, or `order.size()` when it is absent. A result must therefore be
    // compared with the size before it says anything about the order, as the loop below does for
    // the rows that may not be there.
    const auto at = [&](const QString& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    ASSERT_LT(at(u"profile"_s), static_cast<long>(order.size()));
    EXPECT_EQ(at(u"profile"_s), 0) << "the profile comes first";
    EXPECT_LT(at(u"security"_s), at(u"language"_s));
    for (const QString& after : {u"appearance"_s, u"apiKeys"_s, u"assistant"_s}) {
        SCOPED_TRACE(after.toStdString());
        if (at(after) < static_cast<long>(order.size())) {
            EXPECT_GT(at(after), at(u"language"_s));
            EXPECT_LT(at(after), at(u"logout"_s));
        }
    }
    EXPECT_EQ(menu->entry(u"profile"_s)->text(), Strings::of(u"hdr.profile"_s));
    QTest::mouseClick(menu->entry(u"appearance"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(appearance, 1);

    // Choosing an entry ended the first menu's use, so the button is clicked again and the pointer
    // replaced before another entry is looked up.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->entry(u"profile"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<ProfileDialog*>(u"profileDialog"_s) != nullptr; }));
}

// The edit button stands in the title's row, above the photo; the help's version card shows
// under the rows while reading; reading and editing pass into each other, at once under
// reduced motion.
TEST_F(ProfileDialogTest, TheEditButtonSitsByTheTitleAndTheBlocksCrossFade)
{
    withTheHelp();
    // Both settings run through the same steps. With reduced motion the blocks change at once;
    // otherwise the old one must still be visible while it fades.
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        useTheme(u"papier"_s, reduced);
        ProfileDialog* dialog = open();
        ASSERT_NE(dialog, nullptr);
        QPushButton* edit = find(dialog, u"profileEdit"_s);
        QWidget* photo = find<QWidget>(dialog, u"profilePhoto"_s);
        ASSERT_TRUE(edit && photo && edit->isVisible());
        // Both points are mapped into the dialog's coordinates, since the two widgets need not
        // share a parent. The button's lower edge must lie above the photo's upper edge.
        EXPECT_LT(edit->mapTo(dialog, QPoint(0, edit->height())).y(), photo->mapTo(dialog, QPoint()).y());
        auto* card = find<VersionCard>(dialog, u"profileVersionCard"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isVisible());

        QWidget* reading = find<QWidget>(dialog, u"profileReading"_s);
        QWidget* editing = find<QWidget>(dialog, u"profileEditing"_s);
        edit->click();
        EXPECT_TRUE(editing->isVisible());
        EXPECT_FALSE(card->isVisible());
        EXPECT_FALSE(edit->isVisible());
        // Checked straight after the click, before any event is processed, so a running fade
        // cannot have ended yet.
        EXPECT_EQ(dialog->crossFading(), !reduced);
        EXPECT_EQ(reading->isVisible(), !reduced) << "the reading block fades out over the new one";
        ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->crossFading(); }));
        EXPECT_FALSE(reading->isVisible());
        EXPECT_TRUE(editing->isVisible());
        // An opacity effect still enabled after the fade would keep the form drawn through it.
        // Either no effect or a disabled one is accepted.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(editing->graphicsEffect());
        EXPECT_TRUE(!effect || !effect->isEnabled()) << "no fade left drawing the form";

        // Cancelling fades the other way, and the reading block, hidden a moment ago, must be back
        // along with the version card.
        find(dialog, u"profileCancel"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->crossFading(); }));
        EXPECT_TRUE(reading->isVisible());
        EXPECT_FALSE(editing->isVisible());
        EXPECT_TRUE(card->isVisible());
        find(dialog, u"profileClose"_s)->click();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
    useTheme(u"papier"_s);
}

TEST_F(ProfileDialogTest, PicturesOfReadingAndOfEditingWithAPhoneError)
{
    // With the help's version card, as the program shows it.
    withTheHelp();
    bool stored = false;
    // The phone is stored through the client before the dialog opens, so the reading picture has a
    // number to show. The coroutine refers to local variables, and waiting for `stored` keeps them
    // in place until it has used them.
    launch(
        [&]() -> QCoro::Task<void> {
            (void)co_await api->updateProfile(api->user()->name, u"+32470123456"_s, u"BE"_s);
            stored = true;
        },
        u"test phone"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return stored; }));
    ProfileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const auto settle = [this] {
        nav->finishAnimations();
        kvtest::drainEvents();
    };
    kvtest::shootInThemes(window.get(), u"profile"_s, u"reading"_s, settle);
    find(dialog, u"profileEdit"_s)->click();
    typePhone(dialog, u"12"_s);
    find(dialog, u"profileSave"_s)->click();
    // Read with no wait in between: "12" is refused by the dialog's own check during the click, so
    // there is no answer from the service to wait for.
    ASSERT_FALSE(phoneError(dialog).isEmpty());
    kvtest::shootInThemes(window.get(), u"profile"_s, u"editing-phone-error"_s, settle);
}

} // namespace
