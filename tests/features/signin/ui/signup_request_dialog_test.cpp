// The sign-up request dialog: the request body's keys and order, the city of a picked entry,
// and the dialog against the test service's directory with the search's wait in the test's hands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "features/signin/ui/login_screen.h"
#include "features/signin/ui/signup_request_dialog.h"
#include "kit/fields/lookup_kit.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/device_identity.h"
#include "security/device_owner_check.h"
#include "services/api_client.h"
#include "session/session_keeper.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::signup::Form;

namespace {

// Tests sign-up in two layers: plain tables for the functions that build the request body and the
// city text, then tests that drive the dialog in a window against the in-process service. The
// fixture gives the dialog a debounce that runs only when the test calls fire() and keeps a raw
// pointer to it, so openDialog() has to come before any use of that pointer. Input goes through
// the widgets, and results are read back from the visible rows, the labels and the requests the
// service has logged.
std::vector<std::string> keysOf(const Json& body)
{
    std::vector<std::string> keys;
    for (const auto& item : body.items())
        keys.push_back(item.key());
    return keys;
}

TEST(SignupRequestBody, KeysInOrderAndBlanksLeftOut)
{
    // The form has no language field, so the "fr" expected in the first body can only come from
    // this picked entry.
    const Json lambert{{"id", 501}, {"name", "Fiduciaire Lambert"}, {"locale", "fr"}};
    struct Case {
        const char* name;
        Form form;
        std::optional<Json> picked;
        Json expected;
    };
    // The first case trims the ends of a text but keeps what is inside: "  Hello\nthere  " is sent
    // as "Hello\nthere". In the second, a tab, spaces and a lone line break all count as blank, so
    // five optional keys disappear. The id is copied with its own type, the number 501 or the text
    // "d-77", and an empty locale is left out like any other blank.
    const Case cases[] = {
        {"everything, picked",
         Form{u" Fiduciaire Lambert "_s, u"50.123.456"_s, u"Anne Lambert"_s, u" info@lambert.example"_s,
              u"+32 2 555 01 01"_s, u"1050 Ixelles"_s, u"  Hello\nthere  "_s},
         lambert,
         Json{{"directory_entry_id", 501},
              {"name", "Fiduciaire Lambert"},
              {"itaa_number", "50.123.456"},
              {"contact_name", "Anne Lambert"},
              {"email", "info@lambert.example"},
              {"phone", "+32 2 555 01 01"},
              {"city", "1050 Ixelles"},
              {"message", "Hello\nthere"},
              {"locale", "fr"}}},
        {"no pick, blank optional fields",
         Form{u"Cabinet"_s, u"  "_s, u"\t"_s, u"a@b.example"_s, u" "_s, QString(), u"\n"_s}, std::nullopt,
         Json{{"name", "Cabinet"}, {"email", "a@b.example"}}},
        {"picked without a locale; the id as received",
         Form{u"X"_s, QString(), QString(), u"x@y.example"_s, QString(), QString(), QString()},
         Json{{"id", "d-77"}, {"locale", ""}},
         Json{{"directory_entry_id", "d-77"}, {"name", "X"}, {"email", "x@y.example"}}},
        {"required fields are always sent, even empty", Form{}, std::nullopt, Json{{"name", ""}, {"email", ""}}},
    };
    for (const Case& c : cases) {
        const Json body = kv::signup::requestBody(c.form, c.picked);
        EXPECT_EQ(body, c.expected) << c.name;
        // The key lists are compared on their own as well, so a change of order fails with a
        // readable list of names.
        EXPECT_EQ(keysOf(body), keysOf(c.expected)) << c.name;
    }
}

TEST(SignupRequestBody, CityOfAPickedEntry)
{
    struct Case {
        Json entry;
        QString expected;
    };
    // Postal code and city are joined by one space, and a missing or null part leaves no space
    // behind: null and "Namur" give "Namur". A numeric postal code is written out, 4000 becoming
    // "4000", and an entry with neither part gives an empty text.
    const Case cases[] = {
        {Json{{"postal_code", "1050"}, {"city", "Ixelles"}}, u"1050 Ixelles"_s},
        {Json{{"postal_code", nullptr}, {"city", "Namur"}}, u"Namur"_s},
        {Json{{"city", " Liège "}}, u"Liège"_s},
        {Json{{"postal_code", 4000}}, u"4000"_s},
        {Json::object(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::signup::pickedCity(c.entry), c.expected) << c.entry.dump();
}

using kvtest::ManualDebounce;

// Stands for a computer that cannot check its owner: the check is reported as unavailable, and
// asking for it anyway is refused.
class AbsentOwnerCheck : public kv::DeviceOwnerCheck {
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<bool> authenticate(QString) override { co_return false; }
};

class SignupDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The locale is shared by the whole process, so every test sets it and does not inherit
        // what an earlier one left.
        kv::AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        // The session keeper is built on *api, so it has to go before the client it refers to is
        // replaced.
        sessions.reset();
        // The last three characters of the service address are cut off before the client gets it;
        // the requests still appear in the log under paths that begin with /v1.
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              std::nullopt);
        sessions = std::make_unique<kv::SessionKeeper>(*api);
        nav = kvtest::showNavigatorWindow(window, QSize(1024, 860));
    }
    void TearDown() override
    {
        // The window goes first, and the dialog with it. Requests still under way are then waited
        // for and queued events run while the client exists, so no late answer reaches a destroyed
        // fixture.
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
    }

    kv::SignupRequestDialog* openDialog()
    {
        kv::SignupRequestDialog::Options options;
        // The dialog owns the debounce it receives; the fixture only remembers its address. That
        // pointer is good for as long as the dialog keeps the object, and a test must not use it
        // after the dialog is gone.
        options.debounce = [this] {
            auto d = std::make_unique<ManualDebounce>();
            debounce = d.get();
            return d;
        };
        auto* dialog = new kv::SignupRequestDialog(*api, options);
        kv::DialogOptions dialogOptions;
        dialogOptions.name = u"signup-request"_s;
        // The task is stored in the fixture because the dialog stays open after this method
        // returns.
        route = nav->showDialog(dialog, dialogOptions);
        nav->finishAnimations();
        kvtest::drainEvents();
        return dialog;
    }
    // Sends one key event per character, so the dialog sees as many edits as there are letters.
    // The text is added to what the field already holds; a test that wants to replace it has to
    // clear the field first.
    void type(QWidget* root, const QString& name, const QString& text)
    {
        auto* edit = root->findChild<QLineEdit*>(name);
        ASSERT_TRUE(edit) << name.toStdString();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // The field must exist: the result of the lookup is used without a check.
    QString field(QWidget* root, const QString& name) { return root->findChild<QLineEdit*>(name)->text(); }
    // An empty result means that the label is missing, hidden or blank. isVisibleTo() looks at the
    // hidden state of the label and its parents up to root, so it does not depend on the window
    // being on screen.
    QString shown(QWidget* root, const QString& name)
    {
        auto* label = root->findChild<QLabel*>(name);
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }
    std::vector<kvts::LoggedRequest> searches() { return service().requestsTo("/v1/signup/fiduciaries"); }
    // Rows that still exist but are hidden are not counted, so an empty result means the user sees
    // no results.
    std::vector<kv::OptionRow*> rows(QWidget* dialog)
    {
        std::vector<kv::OptionRow*> out;
        for (auto* row : dialog->findChildren<kv::OptionRow*>(u"result"_s))
            if (row->isVisibleTo(dialog))
                out.push_back(row);
        return out;
    }
    // Does nothing unless KV_SHOT_DIR is set, so an ordinary run writes no files. The folder is
    // created on demand.
    void shoot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/"_s + name + u".png"_s);
    }

    // The order of these members matters. The identity is built from the store and the
    // preferences, and C++ destroys members in reverse, so the window, the sessions and the client
    // go before the objects they were given.
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    // The signed-in user's session follows the client, as the root view's does.
    std::unique_ptr<kv::SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
    std::optional<QCoro::Task<std::optional<QVariant>>> route;
    // Not owned, and null until the dialog has asked for its debounce.
    ManualDebounce* debounce = nullptr;
};

TEST_F(SignupDialogTest, TheSignInScreenLinkOpensTheDialog)
{
    kv::CredentialVault credentials{store, prefs};
    AbsentOwnerCheck owner;
    kv::LoginScreen::Options options;
    options.ownerCheck = &owner;
    options.vault = &credentials;
    options.resetLink = std::optional<kv::ResetLink>();
    auto* login = new kv::LoginScreen(*api, options);
    auto page = nav->pushPage(login, u"login"_s);
    nav->finishAnimations();
    kvtest::drainEvents();
    auto* link = login->findChild<QPushButton*>(u"signupLink"_s);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), kv::Strings::of(u"signup.link"_s));
    QTest::mouseClick(link, Qt::LeftButton);
    // Polled because the dialog need not be on top as soon as the click returns. The type of the
    // topmost route's content tells it from the sign-in page beneath.
    ASSERT_TRUE(kvtest::runUntil([&] {
        kv::Route* top = nav->topmost();
        return top && qobject_cast<kv::SignupRequestDialog*>(top->content());
    }));
}

TEST_F(SignupDialogTest, SearchWaitsPicksAndSends)
{
    auto* dialog = openDialog();
    ASSERT_TRUE(debounce);

    // One character (blanks around not counted): no search, no results.
    type(dialog, u"search"_s, u" F "_s);
    // Ends the wait by hand: the trimmed text is "F", a single character, so even a finished wait
    // must send nothing.
    debounce->fire();
    kvtest::drainEvents();
    EXPECT_TRUE(searches().empty());
    EXPECT_TRUE(rows(dialog).empty());

    // Several keystrokes restart the wait each time; one search with the final text.
    debounce->delays.clear();
    dialog->findChild<QLineEdit*>(u"search"_s)->clear();
    type(dialog, u"search"_s, u"lamb"_s);
    // Four letters, four starts: l, la, lam, lamb. The field was cleared after the list of delays,
    // so the count also shows that emptying the field starts no wait.
    EXPECT_EQ(debounce->delays.size(), 4u);
    EXPECT_EQ(debounce->delays.back(), std::chrono::milliseconds(350));
    EXPECT_TRUE(searches().empty());
    debounce->fire();
    ASSERT_TRUE(kvtest::runUntil([&] { return rows(dialog).size() == 1; }));
    ASSERT_EQ(searches().size(), 1u);
    EXPECT_EQ(searches()[0].queryValue("q"), std::optional<std::string>("lamb"));
    shoot(u"signup-results-papier"_s);

    // The pick fills the fields and starts no search.
    QTest::mouseClick(rows(dialog)[0], Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_TRUE(rows(dialog).empty());
    // The pick writes the entry's name into the search field. If that counted as typing, a wait
    // would now be pending and the list would open again.
    EXPECT_FALSE(debounce->pending());
    EXPECT_EQ(field(dialog, u"search"_s), u"Fiduciaire Lambert"_s);
    EXPECT_EQ(field(dialog, u"name"_s), u"Fiduciaire Lambert"_s);
    EXPECT_EQ(field(dialog, u"itaa"_s), u"50.123.456"_s);
    EXPECT_EQ(field(dialog, u"email"_s), u"info@lambert.example"_s);
    EXPECT_EQ(field(dialog, u"phone"_s), u"+32 2 555 01 01"_s);
    EXPECT_EQ(field(dialog, u"city"_s), u"1050 Ixelles"_s);

    type(dialog, u"contact"_s, u"Anne Lambert"_s);
    // A message of spaces only is dropped from the body, which is why the eight keys expected
    // below do not include "message".
    dialog->findChild<QPlainTextEdit*>(u"message"_s)->setPlainText(u"  "_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"submit"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->isSent(); }));
    const auto sent = service().requestsTo("/v1/signup/requests");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].jsonBody();
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"directory_entry_id", "name", "itaa_number", "contact_name",
                                                      "email", "phone", "city", "locale"}));
    EXPECT_EQ(body.at("directory_entry_id"), 501);
    // The interface runs in English here, so "fr" shows that the language of the picked entry is
    // sent and not that of the screen.
    EXPECT_EQ(body.at("locale"), "fr");
    EXPECT_TRUE(dialog->findChild<QPushButton*>(u"close"_s)->isVisible());
    EXPECT_FALSE(dialog->findChild<QPushButton*>(u"submit"_s)->isVisible());
    EXPECT_EQ(shown(dialog, u"sent"_s), kv::Strings::of(u"signup.sent"_s));
    shoot(u"signup-sent-papier"_s);
}

TEST_F(SignupDialogTest, MissingEmailRefusalsAndFailedSearches)
{
    auto* dialog = openDialog();

    // An entry without an e-mail empties the field; the request then stops at the check.
    type(dialog, u"search"_s, u"namur"_s);
    debounce->fire();
    ASSERT_TRUE(kvtest::runUntil([&] { return rows(dialog).size() == 1; }));
    // Typed before the pick on purpose: the pick must replace even this address with the entry's
    // empty one, so a request never mixes one firm with another's e-mail.
    type(dialog, u"email"_s, u"typed@before.example"_s);
    QTest::mouseClick(rows(dialog)[0], Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(field(dialog, u"email"_s), QString());
    EXPECT_EQ(field(dialog, u"city"_s), u"Namur"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"submit"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(shown(dialog, u"error"_s), kv::Strings::of(u"signup.required"_s));
    EXPECT_TRUE(service().requestsTo("/v1/signup/requests").empty());

    // The service refuses the address: its message in red, the fields kept, sendable again.
    type(dialog, u"email"_s, u"no-at-sign"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"submit"_s), Qt::LeftButton);
    // Both conditions are needed. The dialog is also idle before the click takes effect, and the
    // service logs the request before the dialog has dealt with the answer.
    ASSERT_TRUE(
        kvtest::runUntil([&] { return !dialog->isBusy() && service().requestsTo("/v1/signup/requests").size() == 1; }));
    kvtest::drainEvents();
    EXPECT_FALSE(shown(dialog, u"error"_s).isEmpty());
    // The text must differ from the dialog's own message about required fields, which shows that
    // it came with the refusal.
    EXPECT_NE(shown(dialog, u"error"_s), kv::Strings::of(u"signup.required"_s));
    // Plain text keeps any markup in the service's message from being rendered.
    EXPECT_EQ(dialog->findChild<QLabel*>(u"error"_s)->textFormat(), Qt::PlainText);
    EXPECT_FALSE(dialog->isSent());
    EXPECT_EQ(field(dialog, u"email"_s), u"no-at-sign"_s);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(u"submit"_s)->isEnabled());
    shoot(u"signup-error-papier"_s);

    // A failed search only empties the list.
    service().forceStatus("/v1/signup/fiduciaries", 500);
    dialog->findChild<QLineEdit*>(u"search"_s)->clear();
    type(dialog, u"search"_s, u"lambert"_s);
    debounce->fire();
    // The second search; the first was "namur". The count only proves that the request arrived, so
    // the answer is waited for separately before the list is checked.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo("/v1/signup/fiduciaries").size() == 2; }));
    kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
    kvtest::drainEvents();
    EXPECT_TRUE(rows(dialog).empty());
    // The data behind the list has to be empty too, not only the rows on screen.
    EXPECT_TRUE(dialog->results().empty());
}

TEST_F(SignupDialogTest, PicturesInTheDarkTheme)
{
    if (qEnvironmentVariable("KV_SHOT_DIR").isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    useTheme(u"encre"_s);
    auto* dialog = openDialog();
    type(dialog, u"search"_s, u"er"_s);
    debounce->fire();
    ASSERT_TRUE(kvtest::runUntil([&] { return rows(dialog).size() == 2; }));
    shoot(u"signup-results-encre"_s);
    QTest::mouseClick(rows(dialog)[0], Qt::LeftButton);
    kvtest::drainEvents();
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"submit"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->isSent(); }));
    shoot(u"signup-sent-encre"_s);
    useTheme(u"papier"_s);
}

} // namespace
