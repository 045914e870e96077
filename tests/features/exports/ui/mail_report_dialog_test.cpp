// The mail report dialog against the test service, its preview's waits on a manual debounce:
// one preview request after a burst of typing and 50 ms after a choice, an overtaken error
// dropped, the preview and send bodies, the send's outcomes (some failed, 403, demo, field
// errors, a role that may not send), the history asked once, the door the views open it
// through, and pictures of the dialog wide and narrow in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "documents/mail_report_switches.h"
#include "features/exports/ui/mail_report_dialog.h"
#include "features/exports/ui/mail_reports_feature.h"
#include "features/vat/logic/vat_period_rules.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/mail_reports.h"
#include "services/endpoints/vat.h"
#include "services/http/http_client.h"
#include "shell/feature_registry.h"
#include "shell/mail_report_door.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/text_limit_check.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kv;

namespace {

// Runs each test against a fresh window holding one page, with the dialog opened above it by
// open(). The usual path is open(), then firePreview() to let the waiting preview go, then clicks
// or keys, then a wait on `result`, which run() fills when the dialog ends. The request helpers
// read what the service received, so a test can check the bodies sent and not just what the screen
// shows.
class MailReportDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Set before any widget is built, since several tests compare English texts such as "T1
        // 2025 · to prepare".
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1300, 900));
        view = new QWidget;
        view->setObjectName(u"reportsView"_s);
        // The page is the one route under the dialog, so nav->depth() is 1 again once the dialog
        // is gone; the tests that open several dialogs in a row wait for that.
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
    }
    void TearDown() override
    {
        // The window goes first, and the dialog with it; the requests still under way are then
        // waited for while the client and the fixture are alive, so that no late answer arrives
        // during their destruction. From here on `nav`, `view` and `debounce` must not be used.
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        // Back to default switches, so that a refusal or a demo mode set by one test is not
        // carried into another. The language is likewise a setting of the whole process.
        service().withDatabase([](kvts::Database& db) { kvts::setMailReportSwitches(db, {}); });
        AppLocale::instance().code.set(u"fr"_s);
    }

    // The history is read from this path itself; the preview and the send are paths below it,
    // counted apart from it.
    std::string reportsPath() const { return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/mail-reports"; }
    std::string previewPath() const { return reportsPath() + "/preview"; }
    std::string sendPath() const { return reportsPath() + "/send"; }
    std::size_t previews() { return service().requestsTo(previewPath()).size(); }
    // Needs at least one request to `path` already received: back() on an empty list is undefined.
    // Tests call it after a wait that proves the request arrived.
    Json lastBody(const std::string& path) { return Json::parse(service().requestsTo(path).back().body); }

    // Takes effect on the requests answered from now on, so a test sets it before the step it
    // should change. The whole set is replaced, not merged: a switch left out returns to its
    // default.
    void switches(kvts::MailReportSwitches s)
    {
        service().withDatabase([&](kvts::Database& db) { kvts::setMailReportSwitches(db, s); });
    }

    // Opens the dialog over the page and waits until it has loaded; its previews wait on
    // `debounce`, which the test fires.
    MailReportDialog* open(mailreport::Opening opening = {})
    {
        Company company;
        company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
        company.name = u"Boulangerie Dupont SRL"_s;
        // Made here so the test keeps a pointer to it, but owned by the dialog from the moment it
        // asks for its timer. `debounce` is then only an observer, valid as long as the dialog,
        // and each open() replaces it.
        debounce = new kvtest::ManualDebounce;
        MailReportTiming timing;
        // Gives the timer away once: the exchange empties the captured pointer, so a second call
        // would return null instead of a second owner of the same object. The lambda is mutable
        // because it changes its own copy.
        timing.debounces = [d = debounce]() mutable {
            return std::unique_ptr<DebounceTimer>(std::exchange(d, nullptr));
        };
        // A fixed moment, 12 May 2026 at 10:00, so that nothing the dialog derives from today
        // depends on the day the tests run.
        timing.now = [] { return QDateTime(QDate(2026, 5, 12), QTime(10, 0)); };
        // Emptied before the launch: a value found later can then only come from this dialog, even
        // when a test opens several.
        result.reset();
        launch(run(company, std::move(opening), std::move(timing)), u"test mail report"_s);
        // Null when no such dialog is on top. It is handed back as it is, which is why the tests
        // assert the pointer before using it.
        MailReportDialog* dialog = kvtest::topmostOf<MailReportDialog>(window.get(), nav);
        if (dialog)
            kvtest::runUntil([dialog] { return !dialog->loading(); });
        return dialog;
    }

    // Stays suspended for as long as the dialog is open, well after open() has returned. The
    // arguments are therefore taken by value, to live in the coroutine's own frame; references to
    // the locals of open() would dangle.
    QCoro::Task<void> run(Company company, mailreport::Opening opening, MailReportTiming timing)
    {
        const bool sent =
            co_await showMailReport(view, *api, std::move(company), std::move(opening), std::move(timing));
        // Written last, so result.has_value() means the dialog has ended: true after a send, false
        // when it was left without one.
        result = sent;
    }

    // Fires the pending preview and waits for its answer.
    void firePreview(MailReportDialog* dialog)
    {
        // Both counts are read before firing. Waiting for previewLoading() to be false is not
        // enough by itself, as it may still be false from before the request started; the new
        // request and the higher sequence number must be seen first.
        const std::size_t before = previews();
        const int seq = dialog->previewSeq();
        // A failed assertion leaves this helper, not the test that called it. A preview must be
        // waiting here: with a form that is not ready, such as a free text without subject, the
        // debounce is not started.
        ASSERT_TRUE(debounce->pending());
        debounce->fire();
        ASSERT_TRUE(kvtest::runUntil([&] { return previews() > before && dialog->previewSeq() > seq; }));
        ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->previewLoading(); }));
        kvtest::drainEvents();
    }

    QCheckBox* recipientBox(MailReportDialog* dialog, int index)
    {
        // The boxes are named after the recipient's id, so the index follows the form's list and
        // not the order of the widgets. An index past the end throws from at(); a recipient
        // without a box on screen gives null.
        const QString id = json::textOf(dialog->form().recipients().at(std::size_t(index)).at("id"));
        return dialog->findChild<QCheckBox*>(u"mailRecipient_"_s + id);
    }

    // Presses Send and answers the confirmation; false when none came.
    bool sendConfirmed(MailReportDialog* dialog)
    {
        // Returns as soon as the confirmation's button is pressed, without waiting for the send to
        // be answered; the caller waits for `result` or for sending() to end. On false, the title
        // and lines of an earlier confirmation are left in place.
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"mailReportSend"_s), Qt::LeftButton);
        AlertDialog* confirm = kvtest::topmostOf<AlertDialog>(window.get(), nav);
        if (!confirm || confirm->objectName() != u"mailReportConfirm"_s)
            return false;
        // The title has no name to be found by here: it is taken to be the first label of the
        // confirmation, so a label placed before it would be read instead.
        confirmTitle =
            confirm->findChildren<QLabel*>().isEmpty() ? QString() : confirm->findChildren<QLabel*>()[0]->text();
        confirmLines.clear();
        // One label per line, all sharing one object name, so findChildren collects the addresses
        // and the copy in one list.
        for (QLabel* line : confirm->findChildren<QLabel*>(u"mailReportConfirmLine"_s))
            confirmLines.append(line->text());
        QTest::mouseClick(confirm->findChild<QPushButton*>(u"mailReportConfirmSend"_s), Qt::LeftButton);
        return true;
    }

    QString footer(MailReportDialog* dialog) { return dialog->findChild<QLabel*>(u"mailReportFooterText"_s)->text(); }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Declared after `vault` and `prefs`, which it is built from: members are initialised in the
    // order of their declaration.
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    // Declared after `api`, so that the widgets using the client are destroyed before it even if
    // TearDown has not reset the window.
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* view = nullptr;
    kvtest::ManualDebounce* debounce = nullptr;
    // Empty while the dialog is open.
    std::optional<bool> result;
    QString confirmTitle;
    QStringList confirmLines;
};

TEST_F(MailReportDialogTest, OneRequestAfterABurstOfTypingAndFiftyMillisecondsAfterAChoice)
{
    // Opening counts as a choice: the first template is ready without further input, so the wait
    // started is the short one of 50 ms.
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The first template is asked for at once.
    EXPECT_EQ(dialog->form().templateKey(), u"vat_summary"_s);
    EXPECT_EQ(debounce->delays, (std::vector<std::chrono::milliseconds>{50ms}));
    firePreview(dialog);
    EXPECT_EQ(previews(), 1u);
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(u"mailReportPreviewText"_s)->toPlainText(),
              u"Hello,\n\nVAT summary\n"_s);

    // Every keystroke waits 700 ms again; nothing leaves before the pause ends.
    debounce->delays.clear();
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"mailReportMessage"_s), u"Hello"_s);
    // Five letters, five restarts of 700 ms, and one request in the end: the count goes from 1 to
    // 2 and the body holds the whole word, not its first letter.
    EXPECT_EQ(debounce->delays, std::vector<std::chrono::milliseconds>(5, 700ms));
    kvtest::drainEvents();
    EXPECT_EQ(previews(), 1u);
    firePreview(dialog);
    EXPECT_EQ(previews(), 2u);
    EXPECT_EQ(lastBody(previewPath()).at("message"), "Hello");

    // Ticking a person waits for the pause; a choice of language only 50 ms.
    debounce->delays.clear();
    // Two changes before a single fire. The second restarts the same wait, so the 700 ms and 50 ms
    // entries lead to one request, the third, which already carries the new language.
    recipientBox(dialog, 0)->click();
    auto* language = dialog->findChild<SelectField*>(u"mailReportLanguage"_s);
    // Emits what the field emits when a language is picked, without opening its list.
    Q_EMIT language->changeRequested(u"nl"_s);
    EXPECT_EQ(debounce->delays, (std::vector<std::chrono::milliseconds>{700ms, 50ms}));
    firePreview(dialog);
    EXPECT_EQ(previews(), 3u);
    EXPECT_EQ(lastBody(previewPath()).at("locale"), "nl");

    // Typed addresses, the copy and the search leave the preview alone.
    debounce->delays.clear();
    auto* typed = dialog->findChild<QLineEdit*>(u"mailReportTyped"_s);
    // None of these changes appears in the preview, so not a single wait may be recorded since the
    // clear above. The search "zz" matches no one, which also shows the empty list's message.
    QTest::keyClicks(typed, u"extra@example.com"_s);
    QTest::keyClick(typed, Qt::Key_Return);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"mailReportSearch"_s), u"zz"_s);
    EXPECT_TRUE(debounce->delays.empty());
    EXPECT_TRUE(dialog->findChild<QLabel*>(u"mailReportNoRecipients"_s)->isVisible());
}

TEST_F(MailReportDialogTest, APeriodsStateIsTheOneTheVatTabShows)
{
    // The VAT tab holds no return yet for the first two quarters of 2025, only their computed
    // figures; the mail service's list says the first one was filed.
    const QString token = QString::fromStdString(seed().dossiers.at(0).publicToken);
    // Asked directly, without the dialog, to establish the premise: if the test data gave these
    // quarters a real return, the comparison below would prove nothing.
    const auto year = kvtest::run(api->vat().vatYear(DossierToken{token}, 2025));
    ASSERT_TRUE(year.value.has_value());
    for (const std::int64_t period : {1, 2}) {
        const std::optional<VatPeriodStatus> shown = vatPeriodStatusIn(*year.value, period);
        ASSERT_TRUE(shown == VatPeriodStatus::preview || shown == VatPeriodStatus::future) << period;
    }

    MailReportDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->form().templateKey(), u"vat_summary"_s);
    auto* periods = dialog->findChild<SelectField*>(u"mailReportPeriod"_s);
    ASSERT_NE(periods, nullptr);
    QStringList labels;
    for (const SelectItem& item : periods->items())
        labels << item.label;
    // Both quarters read "to prepare", although the mail service calls the first one filed: the
    // state computed from the VAT year wins over the state in the list.
    EXPECT_EQ(labels, (QStringList{u"T1 2025 · to prepare"_s, u"T2 2025 · to prepare"_s}));

    // A year the service cannot give leaves the mail service's word.
    window.reset();
    // The requests of the first dialog must be over before the refusal is set up, or one of them
    // could use up the single 403 meant for the second dialog.
    kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
    nav = kvtest::showNavigatorWindow(window, QSize(1300, 900));
    view = new QWidget;
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    // Refused once, and only for the VAT returns: the dialog must still load, with the first
    // quarter now "filed" as the mail service says.
    service().forceStatus("/v1/companies/" + token.toStdString() + "/vat-declarations", 403, 1);
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    labels.clear();
    for (const SelectItem& item : dialog->findChild<SelectField*>(u"mailReportPeriod"_s)->items())
        labels << item.label;
    EXPECT_EQ(labels, (QStringList{u"T1 2025 · filed"_s, u"T2 2025 · to prepare"_s}));
}

TEST_F(MailReportDialogTest, AFreeTextWithoutSubjectAsksNothingAndSaysWhatIsMissing)
{
    mailreport::Opening opening;
    opening.reportTemplate = u"custom"_s;
    MailReportDialog* dialog = open(opening);
    ASSERT_TRUE(dialog);
    // Not ready: no debounce started, nothing asked.
    EXPECT_FALSE(debounce->pending());
    EXPECT_EQ(dialog->findChild<QLabel*>(u"mailReportPreviewState"_s)->text(), Strings::of(u"mailrep.required"_s));
    // A subject alone is not enough; the free text needs its body too. The wait starts with the
    // first letter of the body, at the 700 ms of typing.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"mailReportSubject"_s), u"Closing"_s);
    EXPECT_FALSE(debounce->pending());
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"mailReportBody"_s), u"See you"_s);
    EXPECT_EQ(debounce->delays.back(), 700ms);
    firePreview(dialog);
    EXPECT_EQ(previews(), 1u);
    // Compared as a whole object, so an extra parameter left over from another template would fail
    // here.
    EXPECT_EQ(lastBody(previewPath()).at("params"), Json({{"subject", "Closing"}, {"body", "See you"}}));
}

// At the 5,000 characters of a long text, what comes in is cut, never what was typed before:
// a paste in the middle keeps both ends of the text and as much of the paste as fits.
TEST_F(MailReportDialogTest, AnOverflowingPasteLosesItsOwnEndNotTheTextTypedBefore)
{
    // The free text template is the one that shows the body field, whose limit is checked here.
    mailreport::Opening opening;
    opening.reportTemplate = u"custom"_s;
    MailReportDialog* dialog = open(opening);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(kvtest::pasteInTheMiddleIsCut(dialog->findChild<QPlainTextEdit*>(u"mailReportBody"_s)));
}

TEST_F(MailReportDialogTest, AnOvertakenAnswerIsDroppedEvenAnError)
{
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The first preview is held back, then fails; the second answers at once.
    service().addDelay(previewPath(), 1min, 1);
    // Both the delay and the refusal are for one request: they fall on the first preview, and the
    // second is answered normally.
    service().forceAnswer(previewPath(), {.status = 422, .message = "Too late"}, 1);
    // Fired by hand, as firePreview() would wait for the end of a preview that is being held back.
    // The wait for its arrival matters: it makes sure the first request has taken the delay and
    // the 422 before the second leaves.
    debounce->fire();
    ASSERT_TRUE(kvtest::runUntil([&] { return previews() == 1; }));
    Q_EMIT dialog->findChild<SelectField*>(u"mailReportLanguage"_s)->changeRequested(u"de"_s);
    firePreview(dialog);
    ASSERT_TRUE(dialog->previewData().has_value());
    // Lets the held 422 through after the newer answer is already shown. The dialog must recognise
    // it as overtaken and count it; waiting for that count proves the late answer was really
    // handled, and not just still on its way.
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->overtakenPreviews() == 1; }));
    kvtest::drainEvents();
    // An error that got through would hide the preview text and show "Too late" in its place.
    EXPECT_FALSE(dialog->previewError().has_value());
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>(u"mailReportPreviewText"_s)->isVisibleTo(dialog));
    EXPECT_EQ(previews(), 2u);
}

TEST_F(MailReportDialogTest, APreviewRefusedShowsItsFieldMessagesAndTheLastSubjectStays)
{
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // A first preview that succeeds, so there is a subject to keep when the next one is refused.
    firePreview(dialog);
    kvts::MailReportSwitches s;
    s.previewErrors = {{"period", Json::array({"Choose a period.", "It must be open."})}};
    switches(s);
    // Asking again by the button counts as a choice, hence 50 ms and not the 700 ms of typing.
    QTest::mouseClick(dialog->findChild<QWidget*>(u"mailReportRefresh"_s), Qt::LeftButton);
    EXPECT_EQ(debounce->delays.back(), 50ms);
    // Waits for the error itself and not through firePreview(), since the refusal is what this
    // test is after.
    debounce->fire();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->previewError().has_value(); }));
    // The messages of one field are joined by line breaks, without the field's name.
    EXPECT_EQ(*dialog->previewError(), u"Choose a period.\nIt must be open."_s);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"mailReportPreviewState"_s)->text(),
              Strings::of(u"mailrep.preview_error"_s, {{u"error"_s, u"Choose a period.\nIt must be open."_s}}));
    // Still the subject of the first preview: a refusal replaces the text but not the last known
    // subject.
    EXPECT_EQ(dialog->findChild<QLabel*>(u"mailReportPreviewSubject"_s)->text(), u"VAT summary"_s);
}

TEST_F(MailReportDialogTest, TheSendBodyAndTheConfirmationCountEveryone)
{
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    firePreview(dialog);
    ASSERT_GE(dialog->form().recipients().size(), 2u);
    // Only the copy: no one to send to.
    Q_EMIT dialog->findChild<SwitchTile*>(u"mailReportCcMe"_s)->toggleRequested(true);
    // A copy to oneself does not count as a recipient: the press leads to a message in the footer
    // and to no request.
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"mailReportSend"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(footer(dialog), Strings::of(u"mailrep.choose_recipient"_s));
    EXPECT_TRUE(service().requestsTo(sendPath()).empty());

    recipientBox(dialog, 1)->click();
    recipientBox(dialog, 0)->click();
    auto* typed = dialog->findChild<QLineEdit*>(u"mailReportTyped"_s);
    QTest::keyClicks(typed, u"  Guest@Example.COM "_s);
    QTest::keyClick(typed, Qt::Key_Return);
    // The ticks have left a preview waiting. Its body must not name the recipients or the copy,
    // which belong to the send alone.
    firePreview(dialog);
    const Json preview = lastBody(previewPath());
    EXPECT_FALSE(preview.contains("recipients"));
    EXPECT_FALSE(preview.contains("cc_me"));

    ASSERT_TRUE(sendConfirmed(dialog));
    // Four is two people ticked, one address typed and the copy. The body and the final message
    // count three, because the copy travels apart, as cc_me.
    EXPECT_EQ(confirmTitle, Strings::plural(u"mailrep.confirm_title"_s, 4, {{u"count"_s, u"4"_s}}));
    EXPECT_EQ(confirmLines.size(), 4) << confirmLines.join(u" | "_s).toStdString(); // three addresses and the copy
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const Json sent = lastBody(sendPath());
    EXPECT_FALSE(sent.contains("preview_name"));
    EXPECT_EQ(sent.at("recipients").size(), 3u);
    EXPECT_EQ(sent.at("recipients").back(), "guest@example.com");
    EXPECT_EQ(sent.at("cc_me"), true);
    // Looked up from the page and not from the dialog, which has closed by now.
    MessageBar* bar = MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::plural(u"mailrep.sent"_s, 3, {{u"count"_s, u"3"_s}}));
    EXPECT_EQ(bar->colour(), kSavedBarColour);
}

TEST_F(MailReportDialogTest, WhatASendEndsWith)
{
    kvts::MailReportSwitches someFailed;
    someFailed.failed = 1;
    kvts::MailReportSwitches forbidden;
    forbidden.sendStatus = 403;
    kvts::MailReportSwitches demo;
    demo.demoMode = true;
    kvts::MailReportSwitches invalid;
    // The address is the one typed below, as a service would name it in a refusal.
    invalid.sendErrors = {{"recipients", Json::array({"guest@example.com bounced before."})}};
    // `closes` separates the two endings: a send that went out, even in part, closes the dialog
    // and speaks through the window's message bar; a refused one keeps the dialog open and speaks
    // in its footer.
    const struct {
        const char* why;
        kvts::MailReportSwitches switches;
        bool closes;
        QString text; // of the window's message, or under the form
    } cases[] = {
        {"three sent, one failed", someFailed, true,
         Strings::plural(u"mailrep.sent"_s, 3, {{u"count"_s, u"3"_s}}) + u' '
             + Strings::plural(u"mailrep.failed_some"_s, 1, {{u"count"_s, u"1"_s}})},
        {"403", forbidden, false, Strings::of(u"mailrep.forbidden"_s)},
        {"demo", demo, false, Strings::of(u"mailrep.demo"_s)},
        {"field errors", invalid, false, u"guest@example.com bounced before."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Before the dialog opens, so that its load and its send both run under the same switches.
        switches(c.switches);
        MailReportDialog* dialog = open();
        ASSERT_TRUE(dialog);
        firePreview(dialog);
        // Three ticked and one typed make four addresses. With one failing, the message says three
        // sent and one failed, in that order, separated by a space.
        for (int i = 0; i < 3; ++i)
            recipientBox(dialog, i)->click();
        auto* typed = dialog->findChild<QLineEdit*>(u"mailReportTyped"_s);
        QTest::keyClicks(typed, u"guest@example.com"_s);
        QTest::keyClick(typed, Qt::Key_Return);
        // The service keeps the requests of the earlier cases, so the send is recognised by the
        // count going up.
        const std::size_t before = service().requestsTo(sendPath()).size();
        ASSERT_TRUE(sendConfirmed(dialog));
        // Ends in either of the two ways. sending() alone would not do: it may be false before the
        // send has begun, so the request must have arrived as well.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return result.has_value() || (service().requestsTo(sendPath()).size() > before && !dialog->sending());
        }));
        kvtest::drainEvents();
        if (c.closes) {
            ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
            EXPECT_TRUE(*result);
            MessageBar* bar = MessageBar::current(view);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->text(), c.text);
            // A partial success is shown in the warning colour, where a full one has the colour of
            // a saved change.
            EXPECT_EQ(bar->colour(), kWarningBarColour);
            continue;
        }
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(footer(dialog), c.text);
        // Everything stays as it was, to be sent again.
        EXPECT_TRUE(dialog->findChild<QPushButton*>(u"mailReportSend"_s)->isEnabled());
        // The typed address is still there after the refusal; losing it would force the user to
        // enter it again.
        EXPECT_EQ(dialog->form().typed(), QStringList{u"guest@example.com"_s});
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"mailReportCancel"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
        // The next case looks for the topmost dialog, so this one must have left the navigator
        // first.
        kvtest::runUntil([&] { return nav->depth() == 1; });
    }
}

// The chips, the parameters and the buttons of the form are made again or turned off as they
// act: the keyboard stays on the control used, goes to the one taking its place, or to its
// neighbour; a chip taken away hands it to the chip now in its place, to the one now last, or
// to the search once no chip is left.
TEST_F(MailReportDialogTest, TheKeyboardStaysWhereTheFormWasUsed)
{
    // Qt reports a focus widget only for the active window; without this wait the focus checks
    // below would see nothing.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // The crosses of the chips, in their order.
    const auto crosses = [](MailReportDialog* dialog) {
        // Hidden crosses are left out: a chip taken away may linger among the children until it is
        // deleted, and would shift the indexes.
        QList<QToolButton*> out;
        for (QToolButton* cross : dialog->findChild<QWidget*>(u"mailReportChips"_s)->findChildren<QToolButton*>())
            if (cross->isVisibleTo(dialog))
                out.append(cross);
        return out;
    };
    const auto cross = [&](int index) {
        return [&crosses, index](MailReportDialog* dialog) -> QWidget* {
            const QList<QToolButton*> all = crosses(dialog);
            // A negative index counts from the end: with three crosses, -1 gives index 2, the
            // last. Out of range, value() gives null instead of failing, and the assertion in the
            // loop catches it.
            return index < 0 ? all.value(all.size() + index) : all.value(index);
        };
    };
    const auto named = [](const QString& name) {
        // The one shown: one made again may stand beside its predecessor until that is deleted.
        return [name](MailReportDialog* dialog) -> QWidget* {
            for (QWidget* w : dialog->findChildren<QWidget*>(name))
                if (w->isVisibleTo(dialog))
                    return w;
            return nullptr;
        };
    };
    // Space and not a mouse click, as the point is where the keyboard goes after being used.
    const auto press = [](MailReportDialog*, QWidget* w) { QTest::keyClick(w, Qt::Key_Space); };
    kvts::MailReportSwitches refused;
    refused.sendStatus = 403;
    struct Case {
        const char* name;
        kvts::MailReportSwitches switches;
        QString templateKey; // empty: the first
        int ticked;          // the first recipients ticked, one chip each
        QString typed;
        // The widget is looked up by a function, not stored, because acting on the form may build
        // it anew: `control` is called before the act and `lands` after it.
        std::function<QWidget*(MailReportDialog*)> control;
        std::function<void(MailReportDialog*, QWidget*)> act;
        std::function<QWidget*(MailReportDialog*)> lands;
    };
    // With three chips, removing index 1 leaves two, and index 1 is now the former third: the one
    // that took its place. Removing the last, index 2, makes -1 mean index 1, the new last. With
    // one chip there is no neighbour left, so the search takes over.
    const std::vector<Case> cases = {
        {"a chip amid others taken away", {}, {}, 3, {}, cross(1), press, cross(1)},
        {"the last chip taken away", {}, {}, 3, {}, cross(-1), press, cross(-1)},
        {"a typed address taken away", {}, {}, 2, u"guest@example.com"_s, cross(-1), press, cross(-1)},
        {"the only chip taken away", {}, {}, 1, {}, cross(0), press, named(u"mailReportSearch"_s)},
        {"the preview asked again",
         {},
         {},
         0,
         {},
         named(u"mailReportRefresh"_s),
         [&](MailReportDialog* dialog, QWidget* w) {
             press(dialog, w);
             // The press only starts the wait; the preview has to be answered too, since that is
             // when the button could lose the keyboard.
             firePreview(dialog);
         },
         named(u"mailReportRefresh"_s)},
        {"the day of the unpaid invoices chosen",
         {},
         u"unpaid"_s,
         0,
         {},
         named(u"mailReportAsOf"_s),
         [&](MailReportDialog* dialog, QWidget* w) {
             press(dialog, w);
             DatePickerDialog* picker = kvtest::topmostOf<DatePickerDialog>(window.get(), nav);
             ASSERT_TRUE(picker);
             // Accepts the day already proposed. The wait then lasts until the dialog is on top
             // again, as the keyboard cannot be judged while the picker is still above it.
             picker->confirm();
             ASSERT_TRUE(kvtest::runUntil([&] { return nav->routeOf(dialog) == nav->topmost(); }));
         },
         named(u"mailReportAsOf"_s)},
        {"a send refused",
         refused,
         {},
         1,
         {},
         named(u"mailReportSend"_s),
         [&](MailReportDialog* dialog, QWidget* w) {
             // Written out instead of using sendConfirmed(), whose mouse clicks would not follow
             // the keyboard through the confirmation.
             const std::size_t before = service().requestsTo(sendPath()).size();
             press(dialog, w);
             AlertDialog* confirm = kvtest::topmostOf<AlertDialog>(window.get(), nav);
             ASSERT_TRUE(confirm);
             QTest::keyClick(confirm->findChild<QPushButton*>(u"mailReportConfirmSend"_s), Qt::Key_Space);
             ASSERT_TRUE(kvtest::runUntil(
                 [&] { return service().requestsTo(sendPath()).size() > before && !dialog->sending(); }));
         },
         named(u"mailReportSend"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switches(c.switches);
        MailReportDialog* dialog = open();
        ASSERT_TRUE(dialog);
        firePreview(dialog);
        if (!c.templateKey.isEmpty()) {
            // Another template asks for a preview of its own, which must be answered before the
            // control is looked up, so that no late rebuild of the form interferes.
            dialog->chooseTemplate(c.templateKey);
            firePreview(dialog);
        }
        for (int i = 0; i < c.ticked; ++i)
            recipientBox(dialog, i)->click();
        if (!c.typed.isEmpty()) {
            auto* typed = dialog->findChild<QLineEdit*>(u"mailReportTyped"_s);
            QTest::keyClicks(typed, c.typed);
            QTest::keyClick(typed, Qt::Key_Return);
        }
        kvtest::drainEvents();
        // A guarded pointer, because the act may delete this widget: it then becomes null instead
        // of dangling.
        QPointer<QWidget> used = c.control(dialog);
        ASSERT_TRUE(used && used->isVisible());
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        c.act(dialog, used);
        kvtest::drainEvents();
        // Read after the pending events are handled, so that deferred deletions and focus changes
        // have had their turn.
        QWidget* now = QApplication::focusWidget();
        QWidget* expected = c.lands(dialog);
        ASSERT_TRUE(expected);
        EXPECT_EQ(now, expected) << "the keyboard went to "
                                 << (now ? now->metaObject()->className() + std::string(" ")
                                               + now->objectName().toStdString()
                                         : std::string("nowhere"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"mailReportCancel"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
        kvtest::runUntil([&] { return nav->depth() == 1; });
    }
}

// A failed load shows its retry in place of the form or the history: the keyboard on the retry
// waits through the load it asks for, then goes to the retry of a new failure, or to the tabs
// above once the form or the history shows.
TEST_F(MailReportDialogTest, TheRetriesHandTheKeyboardOn)
{
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Looks at visible buttons only, as the form and the history use the same name for their retry
    // and an old one may remain hidden.
    const auto retryIn = [](QWidget* dialog) -> QWidget* {
        for (QWidget* retry : dialog->findChildren<QWidget*>(u"mailReportRetry"_s))
            if (retry->isVisibleTo(dialog))
                return retry;
        return nullptr;
    };
    const struct Case {
        const char* what;
        bool history; // else the form's load
        // Counts the first load too: 2 makes the load and its retry both fail, 1 lets the retry
        // succeed. Each case thus uses up its own failures and leaves none to the next.
        int failures;
        bool toTheTabs; // else to the new failure's retry
    } cases[] = {
        {"the form's retry failing again", false, 2, false},
        {"the form's retry that worked", false, 1, true},
        {"the history's retry failing again", true, 2, false},
        {"the history's retry that worked", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form's load is made to fail through its templates, the history through its own path;
        // the two do not disturb each other.
        const std::string path = c.history ? reportsPath() : reportsPath() + "/templates";
        service().forceStatus(path, 500, c.failures);
        MailReportDialog* dialog = open();
        ASSERT_TRUE(dialog);
        if (c.history)
            dialog->showTab(1);
        ASSERT_TRUE(kvtest::runUntil([&] { return retryIn(dialog) != nullptr; }));
        kvtest::drainEvents();
        QPointer<QWidget> retry = retryIn(dialog);
        retry->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == retry; }));
        const std::size_t before = service().requestsTo(path).size();
        QTest::keyClick(retry, Qt::Key_Space);
        // The new request must have arrived before the state is read, or the wait would end on the
        // old failure. For the history it then ends on either outcome, the list loaded or a retry
        // shown.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return service().requestsTo(path).size() > before && !dialog->loading()
                   && (c.history ? dialog->historyLoaded() || retryIn(dialog) : true);
        }));
        kvtest::drainEvents();
        QWidget* expected = c.toTheTabs ? dialog->findChild<QWidget*>(u"mailReportTabs"_s) : retryIn(dialog);
        ASSERT_TRUE(expected);
        QWidget* now = QApplication::focusWidget();
        // The tabs are a container and the keyboard may sit on one tab inside it. isAncestorOf()
        // is false for the widget itself, hence the separate comparison.
        EXPECT_TRUE(now == expected || (now && expected->isAncestorOf(now)))
            << "the keyboard went to "
            << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                    : std::string("nowhere"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"mailReportCancel"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
        kvtest::runUntil([&] { return nav->depth() == 1; });
    }
}

TEST_F(MailReportDialogTest, ARoleThatMayNotSendStillChoosesAndPreviews)
{
    kvts::MailReportSwitches s;
    // Set before opening, so that the dialog loads with the permission already withdrawn.
    s.canSend = false;
    switches(s);
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->findChild<QLabel*>(u"mailReportForbidden"_s)->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->findChild<QPushButton*>(u"mailReportSend"_s)->isEnabled());
    // The missing permission blocks the send alone: the preview is still asked and answered.
    firePreview(dialog);
    EXPECT_TRUE(dialog->previewData().has_value());
}

TEST_F(MailReportDialogTest, TheHistoryIsAskedOnceAndAgainOnlyAfterAFailure)
{
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    const std::string historyPath = reportsPath();
    // Set after the dialog has loaded and before the tab is shown. The count of 1 below shows that
    // opening the dialog did not ask for the history.
    service().forceStatus(historyPath, 500, 1);
    dialog->showTab(1);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->findChild<QWidget*>(u"mailReportRetry"_s) != nullptr; }));
    EXPECT_EQ(service().requestsTo(historyPath).size(), 1u);
    // Leaving and reopening the tab after a failure asks again.
    dialog->showTab(0);
    dialog->showTab(1);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->historyLoaded(); }));
    // One failed request and one that worked.
    EXPECT_EQ(service().requestsTo(historyPath).size(), 2u);
    kvtest::drainEvents();
    EXPECT_TRUE(dialog->findChild<QLabel*>(u"mailReportHistoryEmpty"_s));
    dialog->showTab(0);
    dialog->showTab(1);
    kvtest::drainEvents();
    // Still 2: an empty history counts as loaded, so coming back to the tab does not ask again.
    EXPECT_EQ(service().requestsTo(historyPath).size(), 2u);
    EXPECT_EQ(service().requestsTo(historyPath).back().queryValue("per_page"), "50");
}

TEST_F(MailReportDialogTest, TheViewsDoorOpensTheDialogWithTheirTemplate)
{
    FeatureRegistry registry;
    FeatureRegistry::attach(window.get(), &registry);
    // Nobody provides it: the stand-in page, which never sends.
    std::optional<bool> sent;
    Company company;
    company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
    // Kept in a variable until both dialogs have ended: a coroutine lambda reads its captures from
    // the lambda object, which must outlive the coroutine.
    const auto door = [&](MailReportRequest request) -> QCoro::Task<void> {
        const bool done = co_await showMailReportDialog(view, *api, std::move(request));
        sent = done;
    };
    launch(door(MailReportRequest{.company = company}), u"test door"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->name() == u"MailReportDialog"_s; }));
    EXPECT_FALSE(window->findChild<MailReportDialog*>());
    nav->topmost()->close();
    ASSERT_TRUE(kvtest::runUntil([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);

    // The same door, opened the same way, now leads to the real dialog: the registry is consulted
    // at each opening.
    registerMailReports(registry);
    sent.reset();
    launch(door(MailReportRequest{.company = company, .reportTemplate = u"documents"_s, .documentIds = {4, 5}}),
           u"test door"_s);
    MailReportDialog* dialog = kvtest::topmostOf<MailReportDialog>(window.get(), nav);
    ASSERT_TRUE(dialog);
    // This dialog does not come from open(), so `debounce` is not set and firePreview() cannot be
    // used here.
    ASSERT_TRUE(kvtest::runUntil([dialog] { return !dialog->loading(); }));
    EXPECT_EQ(dialog->form().templateKey(), u"documents"_s);
    // Two document ids were passed, 4 and 5; the label shows how many there are.
    EXPECT_EQ(dialog->findChild<QLabel*>(u"mailReportDocuments"_s)->text(),
              Strings::plural(u"mailrep.documents_selected"_s, 2, {{u"count"_s, u"2"_s}}));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::runUntil([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);
    // The registry is local to this test and would be destroyed before TearDown resets the window,
    // leaving the window with a dangling pointer.
    FeatureRegistry::attach(window.get(), nullptr);
}

TEST_F(MailReportDialogTest, WideFrom980)
{
    MailReportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // The window is 1300 wide, above the limit, and the dialog takes 1160 of it.
    EXPECT_TRUE(dialog->wide());
    EXPECT_EQ(dialog->width(), 1160);
    // One pixel under the limit of 980. The dialog must change its layout while open, not just
    // when it is built.
    window->resize(979, 700);
    kvtest::runUntil([&] { return !dialog->wide(); });
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->wide());
    EXPECT_EQ(dialog->width(), 640);
    EXPECT_TRUE(dialog->findChild<QWidget*>(u"mailReportScroll"_s));
}

TEST_F(MailReportDialogTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shotDir());
    // Two reports mailed earlier, one of them partly, for the history.
    const QString token = QString::fromStdString(seed().dossiers.at(0).publicToken);
    // Sent through the client directly, since only the history they leave matters here. The body
    // has the same keys the dialog sends.
    ASSERT_TRUE(kvtest::run(api->mailReports().mailReportSend(DossierToken{token},
                                                              {{"template", "vat_summary"},
                                                               {"params", Json::object()},
                                                               {"recipients", Json::array({"anne@client.be"})},
                                                               {"cc_me", false}}))
                    .value);
    kvts::MailReportSwitches partly;
    partly.failed = 1;
    switches(partly);
    ASSERT_TRUE(kvtest::run(api->mailReports().mailReportSend(
                                DossierToken{token}, {{"template", "unpaid"},
                                                      {"params", Json::object()},
                                                      {"recipients", Json::array({"anne@client.be", "bart@client.be"})},
                                                      {"cc_me", false}}))
                    .value);
    // Back to the defaults before the pictures are taken, so the dialogs are drawn without the
    // failure set above.
    switches({});
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // One size on each side of the 980 limit, so both layouts are drawn in each theme.
        for (const QSize size : {QSize(1300, 900), QSize(900, 900)}) {
            useTheme(theme);
            window->resize(size);
            MailReportDialog* dialog = open();
            ASSERT_TRUE(dialog);
            firePreview(dialog);
            recipientBox(dialog, 0)->click();
            auto* typed = dialog->findChild<QLineEdit*>(u"mailReportTyped"_s);
            QTest::keyClicks(typed, u"guest@example.com"_s);
            QTest::keyClick(typed, Qt::Key_Return);
            // A text that is no address, entered after a valid one, so that the picture also shows
            // how the form responds to it.
            QTest::keyClicks(typed, u"not-valid"_s);
            QTest::keyClick(typed, Qt::Key_Return);
            kvtest::drainEvents();
            const QString name = (size.width() >= 980 ? u"wide-"_s : u"narrow-"_s) + theme;
            kvtest::savePicture(window->grab(), shotDir() + u"/mail-report-"_s + name + u".png"_s);
            // The history is pictured in the wide layout only, which gives six pictures: four of
            // the form and two of the history.
            if (size.width() >= 980) {
                dialog->showTab(1);
                kvtest::runUntil([&] { return dialog->historyLoaded(); });
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), shotDir() + u"/mail-report-history-"_s + theme + u".png"_s);
            }
            // Each round closes its own dialog and waits until the page is alone again; the next
            // one would otherwise be drawn above it.
            QTest::keyClick(dialog, Qt::Key_Escape);
            ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
            kvtest::runUntil([&] { return nav->depth() == 1; });
        }
    }
    useTheme(u"papier"_s);
}

} // namespace
