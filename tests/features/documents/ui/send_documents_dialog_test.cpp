// The e-mail dialog against the test service: a document sent with typed recipients (what the
// service received, the sentence in the window), a link whose expiry shows in the user's zone,
// refusals under "to.1" and "cc.0" (the copies opening for theirs), the 403, a lost
// connection that leaves the form usable, suggestions picked from the dossier's parties,
// Backspace, and pictures of the dialog with suggestions and with a field error.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "features/documents/ui/documents_doors.h"
#include "features/documents/ui/send_documents_dialog.h"
#include "features/documents/ui/send_documents_recipients_field.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "session/session.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Opens the dialog through showSendDocumentsDialog in a navigator window, types and clicks in it
// as a user would, and compares the requests logged by the test service with what the dialog and
// the view's message bar show. open() launches a coroutine that stays suspended while the dialog
// is up and stores its answer in result, so an empty result means that the dialog has not
// finished. sendAndWait() returns once the answer is handled or result is set. A test that needs
// another dossier or account must choose it before open(), which hands both to the dialog.
class SendMailDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        connect(adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 900));
        view = new QWidget;
        view->setObjectName(u"documentsView"_s);
        nav->open(RouteKind::page, view, {});
        // Ends the page's opening animation at once, so that the dialog opens over a settled
        // window.
        nav->finishAnimations();
    }
    void TearDown() override
    {
        // The window goes first, while the client and the session given to the dialog still exist.
        // Then requests in flight and pending events get their turn.
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        // The language is shared by the whole process, so it does not stay in English after the
        // test.
        AppLocale::instance().code.set(u"fr"_s);
    }

    // Calling it again replaces the client and the session together, because the session is built
    // on the client.
    void connect(const QString& token)
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, token);
        session = std::make_unique<Session>(*api);
        // Brussels is one or two hours ahead of UTC, so a late evening in UTC is already the next
        // day there, in winter and in summer.
        session->userTime().configure(u"Europe/Brussels"_s);
    }

    // The dossier the dialog mails from: the first one unless a test picks another.
    const kvts::SeedDossier& dossier() const
    {
        // The looked-up dossier is dereferenced directly, so dossierToken must be empty or the
        // token of a seeded dossier.
        return dossierToken.empty() ? seed().dossiers.at(0) : *seed().dossier(dossierToken);
    }
    QString company() const { return QString::fromStdString(dossier().publicToken); }
    std::string mailPath() const { return "/v1/companies/" + dossier().publicToken + "/mail/documents"; }

    // A document of the first dossier, read from the service.
    std::int64_t someDocument()
    {
        // The query goes through dossier(), so it follows dossierToken when a test sets it. Taking
        // the lowest id gives the same document at each call, which lets a test compare it with
        // the ids that were sent.
        return service().withDatabase([&](kvts::Database& db) {
            auto q = db.prepare("SELECT id FROM documents WHERE company_id = ? ORDER BY id LIMIT 1;");
            q.with(dossier().id).step();
            return q.integer(0);
        });
    }

    // Opens the dialog through the documents tab's door, for one document unless told otherwise,
    // and waits for its contacts.
    SendDocumentsDialog* open(std::vector<std::int64_t> ids = {-1})
    {
        // The list {-1} stands for "no ids given". An explicit empty list is left empty, which is
        // how a test opens the dialog with nothing to send.
        if (ids == std::vector<std::int64_t>{-1})
            ids = {someDocument()};
        Company c;
        c.publicToken = company();
        // The coroutine is launched and not awaited: it would return only when the dialog closes,
        // and the test has to work in the dialog before that.
        launch(runDoor(c, ids), u"test mail"_s);
        SendDocumentsDialog* dialog = kvtest::topmostOf<SendDocumentsDialog>(window.get(), nav);
        if (dialog)
            kvtest::runUntil([dialog] { return !dialog->contacts().empty(); });
        return dialog;
    }

    QCoro::Task<void> runDoor(Company c, std::vector<std::int64_t> ids)
    {
        QStringList items{u"Invoice INV-7 · Acme"_s};
        std::optional<QString> subject = u"Invoice INV-7"_s;
        // Resumes when the dialog is finished: true after a successful send, false after Cancel.
        const bool sent = co_await showSendDocumentsDialog(view, *api, session.get(), std::move(c), std::move(items),
                                                           std::move(subject), std::move(ids));
        result = sent;
    }

    void type(QWidget* target, const QString& text) { QTest::keyClicks(target, text); }

    void sendAndWait(SendDocumentsDialog* dialog)
    {
        // Counted before the click, so that a second send waits for its own request: with one
        // already logged, the wait needs two.
        const std::size_t before = service().requestsTo(mailPath()).size();
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        // A logged request alone is not enough, since the dialog is still sending until the answer
        // has been handled. A successful send may also end the wait through result. If the wait
        // fails, ASSERT leaves this helper only and the test goes on.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return (service().requestsTo(mailPath()).size() > before && !dialog->sending()) || result.has_value();
        }));
        kvtest::drainEvents();
    }

    QString barText() const
    {
        // The bar is searched from the view behind the dialog, because a successful send is
        // reported there once the dialog has closed.
        MessageBar* bar = MessageBar::current(view);
        return bar ? bar->text() : QString();
    }

    void shoot(const QString& name)
    {
        // Without a picture folder nothing is drawn or written.
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        // Animations and pending events are finished first, so that the picture does not catch a
        // half-open dialog.
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/documents-mail-"_s + name + u".png"_s);
    }

    // Declaration order matters: the device is built from the vault and the preferences, the
    // client from all three and the session from the client. Destruction runs the other way.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    // The signed-in user's, whose time zone dates the links.
    std::unique_ptr<Session> session;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* view = nullptr;
    std::optional<bool> result;
    std::string dossierToken;
};

TEST_F(SendMailDialogTest, SendsTypedRecipientsAndReportsInTheWindow)
{
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->subjectField()->text(), u"Invoice INV-7"_s);
    // Both the semicolon and the space end an address and turn it into a recipient. Nothing
    // follows bob's address, so it stays as text in the input. The capital in Marc is kept.
    type(dialog->toField()->input(), u"anne@example.be; Marc@Example.be bob@example.be"_s);
    EXPECT_EQ(dialog->to(), (QStringList{u"anne@example.be"_s, u"Marc@Example.be"_s}));
    EXPECT_EQ(dialog->toField()->input()->text(), u"bob@example.be"_s) << "the last address is still being typed";
    // The spaces around the subject, and around the message below, must be gone from the body that
    // is sent.
    dialog->subjectField()->edit()->setText(u"  Invoice INV-7  "_s);
    type(dialog->messageEdit(), u"  Here is the invoice.  "_s);

    sendAndWait(dialog);
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // Three counts the address that was still in the input when Send was clicked.
    EXPECT_EQ(barText(), u"Email sent to 3 recipients."_s);

    const auto sent = service().requestsTo(mailPath());
    ASSERT_EQ(sent.size(), 1u);
    const kvts::Json body = sent.front().jsonBody();
    EXPECT_EQ(body.at("to"), kvts::Json::array({"anne@example.be", "Marc@Example.be", "bob@example.be"}))
        << "the address left in the input is sent too";
    // Copies that were never opened are left out of the body altogether, not sent as an empty
    // list.
    EXPECT_FALSE(body.contains("cc"));
    EXPECT_EQ(body.at("subject"), "Invoice INV-7");
    EXPECT_EQ(body.at("message"), "Here is the invoice.");
    EXPECT_EQ(body.at("document_ids"), kvts::Json::array({someDocument()}));
    EXPECT_EQ(body.at("as_link"), false);
    EXPECT_FALSE(body.contains("export"));
}

TEST_F(SendMailDialogTest, ALinkShowsItsExpiryInTheUsersZone)
{
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    type(dialog->toField()->input(), u"anne@example.be"_s);
    type(dialog->messageEdit(), u"The link"_s);
    QTest::mouseClick(dialog->linkSwitch(), Qt::LeftButton);
    EXPECT_TRUE(dialog->attachments()->findChild<QLabel*>(u"mailAttachmentLink"_s));
    // The service sets the expiry seven days on at 23:30 UTC: the next day in Brussels.
    const QDate before = QDateTime::currentDateTimeUtc().date();
    sendAndWait(dialog);
    // The UTC day is read before and after the send, because midnight may pass in between; the
    // sentence may match either day.
    const QDate after = QDateTime::currentDateTimeUtc().date();
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    // Eight days, not seven: a link sent on 1 March UTC expires on 8 March at 23:30 UTC, which is
    // 00:30 on 9 March in Brussels.
    const auto shown = [](QDate utcDay) -> QString {
        return u"Download link sent to 1 recipient; it expires on "_s + utcDay.addDays(8).toString(u"dd/MM/yyyy"_s)
               + u'.';
    };
    EXPECT_TRUE(barText() == shown(before) || barText() == shown(after)) << barText().toStdString();
    const auto sent = service().requestsTo(mailPath());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().jsonBody().at("as_link"), true);
}

TEST_F(SendMailDialogTest, RefusedAddressesShowUnderTheirFields)
{
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The space at the end turns the second address into a recipient too. One address is accepted
    // and one refused, so the message has to name the right one.
    type(dialog->toField()->input(), u"anne@example.be, nobody@bounce.test "_s);
    QTest::mouseClick(dialog->addCcButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->ccField());
    type(dialog->ccField()->input(), u"copy@bounce.test "_s);
    type(dialog->messageEdit(), u"Hello"_s);
    sendAndWait(dialog);

    EXPECT_FALSE(result.has_value()) << "the dialog stays open";
    EXPECT_FALSE(dialog->sending());
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    EXPECT_TRUE(dialog->toField()->shownError().contains(u"nobody@bounce.test"_s));
    EXPECT_TRUE(dialog->ccField()->shownError().contains(u"copy@bounce.test"_s));
    // Errors that found their field are not repeated in the dialog's general line.
    EXPECT_TRUE(dialog->errorLabel()->isHidden());

    // Removing the refused copy clears its message, and the form sends again.
    dialog->ccField()->removeButtons().front()->click();
    EXPECT_TRUE(dialog->ccField()->shownError().isEmpty());
    // Each field clears its own message: correcting the copies leaves the refusal under the
    // recipients.
    EXPECT_FALSE(dialog->toField()->shownError().isEmpty());
}

TEST_F(SendMailDialogTest, ACopyRefusedWhileHiddenOpensTheCopies)
{
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The answer names copy 0 although the copies were never opened, so the dialog has to open
    // that field to show the message. "attachments" has no field of its own here, and its message
    // goes to the general line.
    service().forceAnswer(
        mailPath(),
        {.status = 422,
         .body =
             kvts::Json{{"message", "Invalid."},
                        {"errors", {{"cc.0", {"The firm's copy address bounces."}}, {"attachments", {"Too large."}}}}}},
        1);
    type(dialog->toField()->input(), u"anne@example.be"_s);
    type(dialog->messageEdit(), u"Hello"_s);
    sendAndWait(dialog);
    ASSERT_TRUE(dialog->ccField());
    EXPECT_TRUE(dialog->ccField()->isVisible());
    EXPECT_EQ(dialog->ccField()->shownError(), u"The firm's copy address bounces."_s);
    EXPECT_EQ(dialog->errorLabel()->text(), u"Too large."_s);
}

TEST_F(SendMailDialogTest, TheDemoAccountIsRefused)
{
    // The demo account reviews dossiers of its own.
    dossierToken = seed().demoDossiers.at(0);
    // The client made in SetUp carries the admin's token, so it is replaced by one signed in as
    // the demo user before the dialog opens.
    connect(tokenFor(seed().demoUser.email));
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    type(dialog->toField()->input(), u"anne@example.be"_s);
    type(dialog->messageEdit(), u"Hello"_s);
    sendAndWait(dialog);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(dialog->errorLabel()->text(), u"You are not allowed to send documents by email."_s);
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
}

TEST_F(SendMailDialogTest, AFailedSendEndsWithItsMessageAndTheFormStaysUsable)
{
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The failure is forced for one request only, so the second send below gets the service's
    // normal answer.
    service().forceAnswer(mailPath(), {.status = 500, .message = "The mail server is <b>down</b>."}, 1);
    type(dialog->toField()->input(), u"anne@example.be"_s);
    type(dialog->messageEdit(), u"Hello"_s);
    sendAndWait(dialog);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(dialog->sending());
    EXPECT_EQ(dialog->errorLabel()->text(), u"The mail server is <b>down</b>."_s);
    // QLabel's default format detects markup and would show "down" in bold without its tags.
    EXPECT_EQ(dialog->errorLabel()->textFormat(), Qt::PlainText) << "the service's text is shown as it is";
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    EXPECT_TRUE(dialog->toField()->isEnabled());
    EXPECT_EQ(dialog->to(), QStringList{u"anne@example.be"_s}) << "everything entered stays";

    // Nothing is typed again: the second send relies on what the form kept.
    sendAndWait(dialog);
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(SendMailDialogTest, ChecksStopBeforeAnyRequest)
{
    SendDocumentsDialog* dialog = open({});
    ASSERT_TRUE(dialog);
    // One click reports the missing recipient, message and document together, so the checks do not
    // end at the first problem.
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(dialog->toField()->shownError(), u"Add at least one recipient."_s);
    EXPECT_EQ(dialog->messageError()->text(), u"Write a message."_s);
    EXPECT_EQ(dialog->errorLabel()->text(), u"There is nothing to send."_s);

    // An invalid address pending in the input speaks for itself.
    type(dialog->toField()->input(), u"anne"_s);
    // No separator follows "anne", so it is checked only at the send, and its own message takes
    // the place of the one about a missing recipient.
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(dialog->toField()->shownError(), u"“anne” is not a valid email address."_s);
    // Covers both clicks: neither got as far as the service.
    EXPECT_TRUE(service().requestsTo(mailPath()).empty());

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(SendMailDialogTest, SuggestionsAndBackspace)
{
    // The large inbox dossier has more parties with an address than six.
    dossierToken = seed().dossiers.back().publicToken;
    SendDocumentsDialog* dialog = open();
    ASSERT_TRUE(dialog);
    SendDocumentsRecipientsField* to = dialog->toField();
    to->input()->setFocus();
    type(to->input(), u"compta"_s);
    // Six is the most the list shows, even when more parties match.
    ASSERT_EQ(to->suggestionRows().size(), 6);
    to->suggestionRows().front()->click();
    ASSERT_EQ(dialog->to().size(), 1);
    EXPECT_TRUE(dialog->to().front().startsWith(u"compta@"_s));
    // Picking a suggestion replaces the typed text instead of adding to it, and closes the list.
    EXPECT_TRUE(to->input()->text().isEmpty());
    EXPECT_TRUE(to->suggestionsList()->isHidden());

    type(to->input(), u"x@y.be "_s);
    ASSERT_EQ(dialog->to().size(), 2);
    QTest::keyClick(to->input(), Qt::Key_Backspace);
    EXPECT_EQ(dialog->to().size(), 1);
    QTest::keyClick(to->input(), Qt::Key_Backspace);
    EXPECT_TRUE(dialog->to().isEmpty());
}

TEST_F(SendMailDialogTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // The first theme ends with Cancel and leaves false in result. Kept, it would end the next
        // sendAndWait() before any answer came.
        result.reset();
        SendDocumentsDialog* dialog = open();
        ASSERT_TRUE(dialog);
        type(dialog->toField()->input(), u"anne@example.be "_s);
        dialog->toField()->input()->setFocus();
        type(dialog->toField()->input(), u"compta"_s);
        shoot(u"suggestions-"_s + theme);

        // Otherwise the refused address would be typed right after "compta" and form another one.
        dialog->toField()->input()->clear();
        type(dialog->toField()->input(), u"nobody@bounce.test "_s);
        type(dialog->messageEdit(), u"Please find the invoice attached."_s);
        sendAndWait(dialog);
        shoot(u"field-error-"_s + theme);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
        // Waits until only the page is left, so that the next open() does not find the dialog that
        // is still closing.
        kvtest::runUntil([&] { return nav->depth() == 1; });
    }
}

} // namespace
