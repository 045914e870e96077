// The sibling product's views against the in-process test service: the client's invitation
// (its dialog kept while sending, a refusal, the withdrawal), a document's history, the
// document-sharing card, the inventory with its filters and CSV, and the payroll with its
// documents; with KV_SHOT_DIR set, pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "features/documents/ui/documents_doors.h"
#include "features/integrations/ui/integrations_feature.h"
#include "features/integrations/ui/partner/brevalund_activation.h"
#include "features/integrations/ui/partner/brevalund_document_history.h"
#include "features/integrations/ui/partner/brevalund_inventory_view.h"
#include "features/integrations/ui/partner/brevalund_payroll_view.h"
#include "features/integrations/ui/partner/carrowby_settings_card.h"
#include "features/integrations/ui/partner/inventory_rows.h"
#include "features/workspace/logic/sibling_activation_entry.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/document_preview_panel.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/integrations.h"
#include "services/endpoints/zorv.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The dossier linked to the sibling product, and one that is not.
constexpr std::size_t kLinked = 3;
constexpr std::size_t kManual = 0;

// Each test opens its views as pages of a real navigator in a real window, with an ApiClient
// talking to the in-process service, and then checks both sides: what the view shows, and which
// requests the service received. The host side of the files channel is played by the fixture, so
// an export is answered at once, with no native dialog to wait for.
class PartnerViewsTest : public kvtest::TestServiceTest {
protected:
    // The language and the theme are set before any view is built, because the tests compare
    // French texts and start from the papier theme. A failed ASSERT here ends the set-up and skips
    // the test's body, but TearDown still runs.
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        // The last three characters of the fixture's address are cut off for the client, so this
        // line depends on how that address ends.
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1280, 900));
        ASSERT_TRUE(folder.isValid());
        // The saver is one shared instance that outlives each test, while the messenger, the
        // preferences and the desktop handed to it are members of the fixture. TearDown has to
        // take each of them back.
        FileSaver& saver = FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        ASSERT_TRUE(previews.isValid());
        saver.setPreviewFolder(previews.path());
        // Answers the saver's questions to the host. Each save dialog adds the proposed name to
        // `offered` and is answered with the same path, chosen.csv in the test's folder, so the
        // count of `offered` is the count of dialogs, and a test reads the saved file back from
        // that one place.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s) {
                offered << call.arguments.toMap().value(u"fileName"_s).toString();
                return ChannelResult::success(folder.filePath(u"chosen.csv"_s));
            }
            // Any other method is reported as not implemented, so nothing but the save dialog gets
            // a result from this host.
            return ChannelResult::notImplemented();
        }));
    }
    // The window goes first, and the drain lets deferred deletions run while the client and the
    // saver's helpers still exist. Only then is the saver detached; left attached, the shared
    // instance would keep pointers to members destroyed right after this.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
        FileSaver::instance().setPreviewFolder(QString());
    }

    // Reads the dossier from the service and, as a side effect, makes it the current one: `token`
    // is what path() and count() build on. A failed read is recorded as a failure but does not
    // stop the test, which goes on with an empty Company.
    Company company(std::size_t index)
    {
        token = QString::fromStdString(seed().dossiers.at(index).publicToken);
        const auto read = kvtest::run(api->companies().company(DossierToken{token}));
        EXPECT_TRUE(read.value.has_value());
        return read.value.value_or(Company{});
    }
    // Goes through company(), so it also changes the current token. After scope(kManual), path()
    // and count() speak of the unlinked dossier, which is why the tests ask for that scope after
    // their last count.
    DossierScope scope(std::size_t index)
    {
        DossierScope s;
        s.company = company(index);
        s.token = DossierToken{s.company.publicToken};
        return s;
    }
    // Opens the widget as a page on top of those already open and settles the animations and
    // pending events, so the caller can look at it at once. It returns the pointer it was given,
    // which keeps the view's own type for the caller.
    template <typename T>
    T* show(T* page)
    {
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
        kvtest::drainEvents();
        return page;
    }
    // The caller checks for null where the dialog may not have opened.
    template <typename T>
    T* dialog()
    {
        return kvtest::topmostOf<T>(window.get(), nav);
    }
    // The first widget of that name the user sees in `root`, or none.
    template <typename T>
    static T* shown(QWidget* root, const QString& name)
    {
        // isVisibleTo asks whether the widget would show if `root` did, so only hiding between the
        // two counts. Several widgets may bear one name, and a hidden one is passed over in favour
        // of a later visible one.
        for (T* w : root->findChildren<T*>(name))
            if (w->isVisibleTo(root))
                return w;
        return nullptr;
    }
    // Needs a token, so company(), scope() or group() must have run first. A test that prepares an
    // answer or a delay before opening its view calls company(kLinked) for that reason alone.
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    // Counts the requests to that path since the test began, reads and writes alike: loading the
    // sharing card and then saving it makes two for "/carrowby".
    std::size_t count(const std::string& tail) { return service().requestsTo(path(tail)).size(); }
    // No bar reads as an empty text, so a test can wait for a message with !barText().isEmpty().
    QString barText() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    // Opens the linked dossier's activation group and returns it once its first state is in. A
    // refused read also fills the record, so this wait ends for a failing service as well. The
    // token is left on the linked dossier.
    BrevalundActivationGroup* group()
    {
        // As the compliance view holds it: in a column of its groups, at its own height.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* made = new BrevalundActivationGroup(*api, scope(kLinked));
        made->setMaximumWidth(560);
        column->addWidget(made);
        column->addStretch(1);
        show(page);
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(kvtest::runUntil([&] { return made->record().has_value(); }));
        kvtest::drainEvents();
        return made;
    }
    // Presses the group's button and returns the dialog it opened, or null if none came up. The
    // group must be offering the button: its absence is reported here, but the click follows
    // regardless.
    InvitationDialog* openInvitation(BrevalundActivationGroup* g)
    {
        EXPECT_NE(g->sendButton(), nullptr);
        g->sendButton()->click();
        return dialog<InvitationDialog>();
    }

    // The order of these members matters. The identity is built from the store and the
    // preferences, and the channel from the messenger, so each must come after what it uses;
    // destruction runs the other way, with the window before the client its views were given.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    // Public token of the dossier last read by company(); empty until then.
    QString token;
    QTemporaryDir folder;
    // Kept apart from the folder of saved files, so a preview's temporary copy can be recognised
    // by where it lies.
    QTemporaryDir previews;
    // One entry for each save dialog asked for, in order, holding the file name proposed to the
    // user.
    QStringList offered;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
};

// The answer to the send is held back, which keeps the dialog in its sending state for as long as
// the test needs. The test tries to dismiss it, then releases the answer and expects it to close
// by itself.
TEST_F(PartnerViewsTest, WhileSendingTheInvitationEscapeAndTheBackdropDoNothing)
{
    BrevalundActivationGroup* g = group();
    EXPECT_EQ(g->sendButton()->text(), Strings::of(u"rqa.send"_s));
    InvitationDialog* invite = openInvitation(g);
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(invite->emailField()->text(), u"gerant@desmet.test"_s);
    // The last argument limits the delay to one request. The minute is never waited out, since
    // releaseDelays() lets the answer go as soon as the checks are done.
    service().addDelay(path("/brevalund-activation/send"), std::chrono::minutes(1), 1);
    invite->findChild<QPushButton*>(u"sendNow"_s)->click();
    // Waiting for the request to arrive proves that the send is under way; checking right after
    // the click could look at the dialog too early.
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/brevalund-activation/send") == 1; }));
    EXPECT_TRUE(invite->isSending());

    // Escape and a click beside the card: the client is being mailed, the dialog stays to hear it.
    QTest::keyClick(invite, Qt::Key_Escape);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(4, 4));
    kvtest::drainEvents();
    QPointer<InvitationDialog> still(invite);
    ASSERT_FALSE(still.isNull());
    // Being alive is not enough: the dialog must also still be the top route, not one already on
    // its way out.
    EXPECT_EQ(nav->routeOf(invite), nav->topmost());
    EXPECT_FALSE(invite->findChild<QPushButton*>(u"cancel"_s)->isEnabled());

    service().releaseDelays();
    // The QPointer turns null when the dialog is destroyed, which is how the tests learn that an
    // invitation went through.
    ASSERT_TRUE(kvtest::runUntil([&] { return still.isNull(); }));
    kvtest::drainEvents();
    EXPECT_EQ(barText(), u"Invitation envoyée à gerant@desmet.test."_s);
    EXPECT_EQ(json::textOf(json::at(*g->record(), "step")), u"sent"_s);
    // The button is asked for again because the row was rebuilt by the answer; a pointer taken
    // before the send may no longer be valid.
    ASSERT_NE(g->sendButton(), nullptr);
    EXPECT_EQ(g->sendButton()->text(), Strings::of(u"rqa.resend"_s)) << "a link now exists";
    EXPECT_EQ(count("/brevalund-activation/send"), 1u);
}

// Three sends follow one another: one stopped by the form, one refused by the service, one
// accepted. Only the last two reach the service.
TEST_F(PartnerViewsTest, AnInvitationGoesTrimmedInItsLanguageAndARefusalKeepsTheInputs)
{
    BrevalundActivationGroup* g = group();
    InvitationDialog* invite = openInvitation(g);
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(invite->locale(), u"nl"_s);

    // Refused by the form first: nothing leaves.
    invite->emailField()->edit()->setText(u"gerant@desmet"_s);
    invite->findChild<QPushButton*>(u"sendNow"_s)->click();
    kvtest::drainEvents();
    // "gerant@desmet" has an at sign but no dot after it, and that is enough for the form to
    // refuse it.
    EXPECT_EQ(invite->emailField()->error(), Strings::of(u"rqa.email_invalid"_s));
    EXPECT_EQ(count("/brevalund-activation/send"), 0u);

    // Refused by the service: the message under the form, the inputs as they were.
    service().forceAnswer(path("/brevalund-activation/send"),
                          {.status = 422, .message = std::string("Ce client a déjà un compte Brevalund.")}, 1);
    invite->emailField()->edit()->setText(u"  patron@desmet.test "_s);
    // The signal is emitted directly, as the control would on a choice, so the test does not
    // depend on where the segments are drawn.
    Q_EMIT invite->languages()->changeRequested(u"en"_s);
    invite->findChild<QPushButton*>(u"sendNow"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return invite->errorLabel()->isVisibleTo(invite); }));
    EXPECT_EQ(invite->errorLabel()->text(), u"Ce client a déjà un compte Brevalund."_s);
    // The spaces are still in the field after the refusal. Trimming applies to what is sent, not
    // to what the user sees.
    EXPECT_EQ(invite->emailField()->text(), u"  patron@desmet.test "_s);
    EXPECT_EQ(invite->locale(), u"en"_s);
    EXPECT_FALSE(invite->isSending());

    // Nothing is edited before the second click, so an accepted send shows that the kept inputs
    // can go out again as they are. The forced refusal was good for one answer only.
    QPointer<InvitationDialog> still(invite);
    invite->findChild<QPushButton*>(u"sendNow"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return still.isNull(); }));
    const auto sent = service().requestsTo(path("/brevalund-activation/send"));
    ASSERT_EQ(sent.size(), 2u);
    // Parsed JSON is compared, so the order of the keys does not matter, while an additional key
    // would fail. The address has lost its spaces and the locale is the one chosen before the
    // refusal.
    EXPECT_EQ(Json::parse(sent.back().body), (Json{{"email", "patron@desmet.test"}, {"locale", "en"}}));
}

// The revoke button exists only once an invitation has been sent, so the test first sends one with
// the dialog's own values.
TEST_F(PartnerViewsTest, AWithdrawalIsConfirmedFirstAndACancelSendsNothing)
{
    BrevalundActivationGroup* g = group();
    QPointer<InvitationDialog> invite(openInvitation(g));
    invite->findChild<QPushButton*>(u"sendNow"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return invite.isNull(); }));
    kvtest::drainEvents();
    ASSERT_NE(g->revokeButton(), nullptr);

    g->revokeButton()->click();
    auto* confirm = dialog<AlertDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>(u"cancel"_s)->click();
    kvtest::drainEvents();
    // Cancelling must leave the group ready for use, or the second attempt below could not start.
    EXPECT_FALSE(g->isBusy());
    EXPECT_EQ(count("/brevalund-activation/revoke"), 0u);

    // Holding the answer keeps the group busy long enough to see both of its buttons disabled.
    service().addDelay(path("/brevalund-activation/revoke"), std::chrono::minutes(1), 1);
    g->revokeButton()->click();
    dialog<AlertDialog>()->findChild<QPushButton*>(u"confirm"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/brevalund-activation/revoke") == 1; }));
    kvtest::drainEvents();
    EXPECT_TRUE(g->isBusy());
    EXPECT_FALSE(g->sendButton()->isEnabled());
    EXPECT_FALSE(g->revokeButton()->isEnabled());
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return !g->isBusy(); }));
    EXPECT_EQ(json::textOf(json::at(*g->record(), "step")), u"revoked"_s);
    EXPECT_EQ(barText(), u"Invitation retirée."_s);
    // With the invitation withdrawn there is nothing left to revoke, so the button is gone, not
    // merely disabled.
    EXPECT_EQ(g->revokeButton(), nullptr);
}

// The activation's row is made again for every answer and busy turn: the keyboard stays on the
// invitation's button once the invitation is sent, and a withdrawal, whose button goes with it,
// hands the keyboard to the invitation's button.
TEST_F(PartnerViewsTest, TheActivationsButtonsKeepTheKeyboard)
{
    BrevalundActivationGroup* g = group();
    // QApplication::focusWidget() is null while the application has no active window, so the focus
    // checks below mean something only after the window is active.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Turns a widget into its class and object name for the failure messages, since a bare pointer
    // would not say where the focus went.
    const auto described = [](QWidget* w) {
        return w ? w->metaObject()->className() + std::string(" ") + w->objectName().toStdString()
                 : std::string("nowhere");
    };
    QPushButton* send = g->sendButton();
    send->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == send; }));
    QTest::keyClick(send, Qt::Key_Space);
    QPointer<InvitationDialog> invite(dialog<InvitationDialog>());
    ASSERT_TRUE(invite);
    invite->findChild<QPushButton*>(u"sendNow"_s)->click();
    // Both conditions are needed: the dialog being gone says the send succeeded, the revoke button
    // that the row has been rebuilt with the new state.
    ASSERT_TRUE(kvtest::runUntil([&] { return invite.isNull() && g->revokeButton(); }));
    nav->finishAnimations();
    kvtest::drainEvents();
    // Compared with the button as it is now, not with `send`, which belonged to the row before it
    // was rebuilt.
    EXPECT_EQ(QApplication::focusWidget(), g->sendButton())
        << "after the invitation the keyboard went to " << described(QApplication::focusWidget());

    QPushButton* revoke = g->revokeButton();
    revoke->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == revoke; }));
    QTest::keyClick(revoke, Qt::Key_Space);
    dialog<AlertDialog>()->findChild<QPushButton*>(u"confirm"_s)->click();
    // The group is also idle before the request leaves, so !isBusy() alone could be true too soon.
    // The count makes sure the withdrawal has reached the service.
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/brevalund-activation/revoke") == 1 && !g->isBusy(); }));
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_EQ(g->revokeButton(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), g->sendButton())
        << "after the withdrawal the keyboard went to " << described(QApplication::focusWidget());
}

// The failed read still gives the group a record, one whose "available" is false. There is then no
// button to send with, and the failure raises no message bar over the rest of the view.
TEST_F(PartnerViewsTest, AnUnreadableStateIsTheUnavailableRowAndADemonstrationHasNoGroup)
{
    company(kLinked);
    service().forceAnswer(path("/brevalund-activation"),
                          {.status = 500, .message = std::string("Brevalund hors ligne")}, 1);
    BrevalundActivationGroup* g = group();
    EXPECT_FALSE(json::at(*g->record(), "available")->get<bool>());
    EXPECT_EQ(g->sendButton(), nullptr);
    EXPECT_EQ(MessageBar::current(window.get()), nullptr);
    // Comes last because scope(kManual) moves the token to the other dossier.
    EXPECT_FALSE(BrevalundActivationGroup::offeredFor(scope(kManual)));
}

// Two loads overlap: the first is held at the service, the refresh overtakes it. The refresh must
// end the loading and fill the rows by itself, without waiting for the older answer.
TEST_F(PartnerViewsTest, TheHistoryFollowsTheNewestLoadAndNeverShowsTheServicesWords)
{
    company(kLinked);
    const std::int64_t document = books(kLinked).documents.at(2);
    const std::string history = "/documents/" + std::to_string(document) + "/brevalund-history";
    service().addDelay(path(history), std::chrono::minutes(1), 1);
    auto* view = new BrevalundDocumentHistory(*api, DossierToken{token}, document, u"FA-2025-001"_s);
    view->resize(720, 640);
    show(view);
    // The first load must have reached the service before the refresh is pressed. Otherwise the
    // single delay could fall on the refresh, and the order under test would be reversed.
    ASSERT_TRUE(kvtest::runUntil([&] { return count(history) == 1; }));
    // The refresh is answered first; the held answer, when it comes, is no longer shown.
    view->findChild<QToolButton*>(u"historyRefresh"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::drainEvents();
    const int rows = static_cast<int>(view->findChildren<QWidget*>(u"historyRow"_s).size());
    // Used only in the failure message: if the rows are not there, the notice shown in their place
    // tells why.
    auto* shown = view->findChild<QLabel*>(u"noticeText"_s);
    EXPECT_EQ(rows, 8) << (shown ? shown->text().toStdString() : std::string());
    service().releaseDelays();
    kvtest::drainEvents();
    // The late answer of the first load must not put the view back into loading.
    EXPECT_FALSE(view->isLoading());

    // The forced message is the kind of technical text a user must not read. The notice has to be
    // the application's own sentence, compared in full below.
    service().forceAnswer(path(history), {.status = 500, .message = std::string("SQLSTATE[HY000] Brevalund timeout")},
                          1);
    view->refresh();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::drainEvents();
    auto* notice = view->findChild<QLabel*>(u"noticeText"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), Strings::of(u"rqhist.unavailable"_s));
}

// Starts from the two rules the service holds and adds a third with a bad address. The first save
// is refused; the second, with that address blanked, goes through. In both cases the card keeps
// three rows.
TEST_F(PartnerViewsTest, TheSharingCardSavesTheFormAndARefusalKeepsEveryEntry)
{
    company(kLinked);
    auto* card = show(new CarrowbySettingsCard(*api, DossierToken{token}));
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->isLoading(); }));
    kvtest::drainEvents();
    partner::CarrowbySettings read = card->settings();
    ASSERT_EQ(read.rules.size(), 2u);
    EXPECT_EQ(read.days, 14);
    EXPECT_EQ(read.rules[0].types, (QStringList{u"invoices"_s, u"receipts"_s}));

    card->findChild<QPushButton*>(u"carrowbyAdd"_s)->click();
    kvtest::drainEvents();
    ASSERT_NE(card->emailEdit(2), nullptr);
    card->emailEdit(2)->setText(u"pas-une-adresse"_s);
    card->emailEdit(0)->setText(u" compta@vandamme-fidu.test  "_s);
    card->findChild<QPushButton*>(u"carrowbySave"_s)->click();
    // The loading made the first request to this path and the save makes the second. Without the
    // count the wait could end before the save has begun, as isSaving() is false then too.
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->isSaving() && count("/carrowby") >= 2; }));
    kvtest::drainEvents();
    // The message names the faulty address, so the user can find it among several rules.
    EXPECT_TRUE(barText().contains(u"pas-une-adresse"_s)) << barText().toStdString();
    EXPECT_EQ(card->emailEdit(2)->text(), u"pas-une-adresse"_s) << "what was typed stays";
    EXPECT_EQ(card->settings().rules.size(), 3u);

    // An address of spaces alone counts as empty, so its rule is left out of what is sent instead
    // of being refused.
    card->emailEdit(2)->setText(u"   "_s);
    card->findChild<QPushButton*>(u"carrowbySave"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return barText() == Strings::of(u"carrowby.saved"_s); }));
    const auto puts = service().requestsTo(path("/carrowby"));
    const Json body = Json::parse(puts.back().body);
    EXPECT_EQ(body.at("email_rules").size(), 2u) << "the empty address is left out";
    // The address typed with a space before it and two after it is sent without them.
    EXPECT_EQ(body.at("email_rules").at(0).at("email"), "compta@vandamme-fidu.test");
    EXPECT_EQ(body.at("auto_send_days"), 14);
    EXPECT_EQ(card->settings().rules.size(), 3u) << "and stays on screen";
}

// Adding or removing a recipient from the keyboard makes the form again. An added one hands the
// keyboard to its address, to be typed; a removed one to the removal of the rule taking its
// place, of the rule now last, or once none is left to the adding button.
TEST_F(PartnerViewsTest, TheSharingCardKeepsTheKeyboardAsRulesComeAndGo)
{
    company(kLinked);
    auto* card = show(new CarrowbySettingsCard(*api, DossierToken{token}));
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->isLoading(); }));
    kvtest::drainEvents();
    ASSERT_EQ(card->settings().rules.size(), 2u);
    // The window must be active, or no widget of it could hold the focus the steps below look for.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // The form made again leaves its old parts to a later delete: the shown ones count.
    const auto shown = [&](const QString& name) {
        QList<QWidget*> out;
        for (QWidget* w : card->findChildren<QWidget*>(name))
            if (w->isVisible())
                out << w;
        return out;
    };
    // One key press and what must follow. The two indexes count among the visible widgets of that
    // name, so `pressedAt` 1 with "carrowbyRemove" is the removal of the second rule on screen.
    struct Step {
        const char* name;
        QString pressed;
        int pressedAt;
        std::size_t rulesAfter;
        QString expected; // the address field of a rule, its removal, or the adding button
        int expectedAt;
    };
    // The steps build on each other from two rules: 2 → 3 → 2 → 1 → 0. In the third, the last of
    // two rules is removed, so no rule takes its place and the focus goes up to index 0. In the
    // fourth nothing is left to remove, and the adding button gets it.
    const std::vector<Step> steps = {
        {"added", u"carrowbyAdd"_s, 0, 3, u"carrowbyEmail"_s, 2},
        {"first removed", u"carrowbyRemove"_s, 0, 2, u"carrowbyRemove"_s, 0},
        {"last removed", u"carrowbyRemove"_s, 1, 1, u"carrowbyRemove"_s, 0},
        {"only one removed", u"carrowbyRemove"_s, 0, 0, u"carrowbyAdd"_s, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Guards the indexing on the next line: a list that is too short fails the step instead of
        // reading past its end.
        ASSERT_GT(shown(step.pressed).size(), step.pressedAt);
        QPointer<QWidget> pressed = shown(step.pressed)[step.pressedAt];
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == pressed; }));
        QTest::keyClick(pressed, Qt::Key_Space);
        // Waits for the new count and also for the pressed button to be destroyed. While the old
        // form still exists, the focus could be read before the rebuilt one has taken it.
        ASSERT_TRUE(kvtest::runUntil([&] { return card->settings().rules.size() == step.rulesAfter && !pressed; }));
        kvtest::drainEvents();
        ASSERT_GT(shown(step.expected).size(), step.expectedAt);
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, shown(step.expected)[step.expectedAt])
            << "the keyboard went to "
            << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                    : std::string("nowhere"));
    }
}

// The card stands in the dossier's settings, open across a language change: its words follow,
// and an address being typed stays.
TEST_F(PartnerViewsTest, TheSharingCardFollowsALanguageChangeAndKeepsWhatWasTyped)
{
    company(kLinked);
    auto* card = show(new CarrowbySettingsCard(*api, DossierToken{token}));
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->isLoading(); }));
    kvtest::drainEvents();
    // Typed but not saved, so the card itself has to carry the text over when it is made again.
    // The service knows nothing of it.
    card->emailEdit(0)->setText(u"tapee@vandamme-fidu.test"_s);
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    // Hidden labels of the former card may still be children, so only a visible one with the Dutch
    // title counts.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisibleTo(l->window()) && l->text() == Strings::of(u"carrowby.title"_s);
    }));
    // The newest: the card made again leaves its old parts to a later delete.
    EXPECT_EQ(card->findChildren<QPushButton*>(u"carrowbySave"_s).last()->text(), Strings::of(u"common.save"_s));
    EXPECT_EQ(card->emailEdit(0)->text(), u"tapee@vandamme-fidu.test"_s);
    EXPECT_EQ(count("/carrowby"), 1u) << "nothing is read again";
    // The locale is shared by the whole process. SetUp sets French as well, so a test that stops
    // before this line does not leave Dutch to the next one of this fixture.
    AppLocale::instance().code.set(u"fr"_s);
}

// Each change of a filter is checked by the number of requests and the parameters of the newest
// one, so a needless reload is caught as well as a wrong one. The exports then go through four
// kinds of answer: an encoded name, a plain name, a hostile name and an empty file.
TEST_F(PartnerViewsTest, TheInventoryFiltersByMethodAndWarehouseAndExportsTheServedFile)
{
    // Given 14 May 2025, the view values the stock at 31 December 2024, the last day of the year
    // before.
    auto* view = show(new BrevalundInventoryView(*api, company(kLinked), QDate(2025, 5, 14)));
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->valuationDate(), QDate(2024, 12, 31));
    auto first = service().requestsTo(path("/brevalund/inventory"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first.front().hasQueryKey("warehouse_id")) << "all warehouses send none";
    EXPECT_EQ(first.front().queryValue("date"), "2024-12-31");
    EXPECT_EQ(view->warehouses().size(), 2u) << "the unreadable id is left out";
    EXPECT_EQ(view->rows()->rowCount(), 8);

    // The selected method sends nothing; the other reloads.
    auto* methods = view->findChild<SegmentedControl*>(u"inventoryMethod"_s);
    Q_EMIT methods->changeRequested(u"wac"_s);
    // Draining gives an unwanted request the chance to leave, so that the unchanged count means
    // something.
    kvtest::drainEvents();
    EXPECT_EQ(count("/brevalund/inventory"), 1u);
    Q_EMIT methods->changeRequested(u"last"_s);
    // The count shows that the reload started and isLoading() that it ended; either one alone
    // could be true too early.
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/brevalund/inventory") == 2 && !view->isLoading(); }));
    EXPECT_EQ(service().requestsTo(path("/brevalund/inventory")).back().queryValue("method"), "last");

    view->setWarehouse(2);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/brevalund/inventory") == 3 && !view->isLoading(); }));
    EXPECT_EQ(service().requestsTo(path("/brevalund/inventory")).back().queryValue("warehouse_id"), "2");

    // The search keeps the lines in memory.
    view->findChild<QLineEdit*>(u"inventorySearch"_s)->setText(u"MALT"_s);
    kvtest::drainEvents();
    // The search text is in capitals and leaves one of the lines, while the request count stays at
    // three: the filter works on what was already loaded.
    EXPECT_EQ(view->rows()->rowCount(), 1);
    EXPECT_EQ(count("/brevalund/inventory"), 3u);

    // The name the service gives in UTF-8 is the one offered.
    kvtest::run(view->exportCsv());
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.back(), u"Stock Brugge 2024-12-31 – dernier prix.csv"_s);
    // Warehouse 2's file is served under a plain name; its bytes arrive as sent.
    view->setMethod(u"wac"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::run(view->exportCsv());
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered.back(), u"stock-roeselare-2024-12-31.csv"_s);
    const auto csv = service().requestsTo(path("/brevalund/inventory.csv"));
    ASSERT_EQ(csv.size(), 2u);
    QFile saved(folder.filePath(u"chosen.csv"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().isEmpty());

    // A hostile name is cleaned before the dialog sees it.
    view->setWarehouse(1);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::run(view->exportCsv());
    ASSERT_EQ(offered.size(), 3);
    // A slash could lead the file into another folder and a leading dot could hide it, so the
    // proposed name must have neither.
    EXPECT_FALSE(offered.back().contains(u'/'));
    EXPECT_FALSE(offered.back().startsWith(u'.'));

    // An empty file is the service's refusal, in the message bar.
    view->setValuationDate(QDate(2000, 1, 1));
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::run(view->exportCsv());
    EXPECT_EQ(barText(), Strings::of(u"exports.error_empty"_s));
    // Still three: the refusal comes before the save dialog, so the user is not asked for a place
    // for a file with nothing in it.
    EXPECT_EQ(offered.size(), 3);
    EXPECT_FALSE(view->isExporting());
}

// First the saved file is compared with a direct download of the same valuation. Then an export is
// held at the service while its page is closed, and its answer must come to nothing.
TEST_F(PartnerViewsTest, TheCsvCarriesTheServedBytesAndLeavingMeanwhileOffersNothing)
{
    auto* view = show(new BrevalundInventoryView(*api, company(kLinked), QDate(2025, 5, 14)));
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::run(view->exportCsv());
    ASSERT_EQ(offered.size(), 1);
    // Without a name from the service, the view makes its own from a fixed beginning and the
    // valuation date.
    EXPECT_EQ(offered.back(), u"inventaire-brevalund-2024-12-31.csv"_s) << "no name served";
    QFile saved(folder.filePath(u"chosen.csv"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Fetched again alongside: the same valuation gives the same bytes.
    const auto direct = kvtest::run(
        api->integrations().downloadBrevalundInventoryCsv(DossierToken{token}, QDate(2024, 12, 31), u"wac"_s));
    ASSERT_TRUE(direct.value.has_value());
    // Equal digests stand for equal bytes, and a difference is reported as two short values
    // instead of two whole files.
    EXPECT_EQ(QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(direct.value->bytes, QCryptographicHash::Sha256));

    service().addDelay(path("/brevalund/inventory.csv"), std::chrono::minutes(1), 1);
    view->findChild<QPushButton*>(u"inventoryExport"_s)->click();
    // The third request: the first export made one, the direct download another.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path("/brevalund/inventory.csv")).size() == 3; }));
    EXPECT_TRUE(view->isExporting());
    EXPECT_FALSE(view->findChild<QPushButton*>(u"inventoryExport"_s)->isEnabled());
    // The page is closed and fully gone before the answer is released, so the export resumes with
    // no view left. `view` must not be used from here on.
    nav->topmost()->close();
    nav->finishAnimations();
    kvtest::drainEvents();
    service().releaseDelays();
    kvtest::drainEvents();
    EXPECT_EQ(offered.size(), 1) << "no save dialog once the tab is gone";
}

// Follows one payslip from its button through the preview to its closing, then a company document
// whose file the service refuses. In both cases the button must be usable again at the end.
TEST_F(PartnerViewsTest, ThePayrollOpensADocumentAndAFailedFileFreesItsButton)
{
    auto* view = show(new BrevalundPayrollView(*api, company(kLinked), 2025));
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
    kvtest::drainEvents();
    EXPECT_EQ(service().requestsTo(path("/brevalund/payroll")).back().queryValue("year"), "2025");
    auto* hidden = view->findChild<QLabel*>(u"payrollHiddenText"_s);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->text().startsWith(u"3 "_s));
    EXPECT_EQ(view->openButton(u"payslip"_s, 25021), nullptr) << "that payslip has no PDF";

    QPushButton* payslip = view->openButton(u"payslip"_s, 25011);
    ASSERT_NE(payslip, nullptr);
    payslip->click();
    // The bytes are already in the preview's request when it opens; the file on disk is made
    // afterwards, which is why its path is waited for below.
    auto* preview = dialog<DocumentPreviewPanel>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->request().fileName, u"fiche-de-paie-25011.pdf"_s);
    EXPECT_TRUE(preview->request().bytes->startsWith("%PDF"));
    EXPECT_EQ(preview->request().subtitle, Strings::of(u"rqpay.read_only"_s));
    // Its copy for the viewer is private, and goes with the preview.
    ASSERT_TRUE(kvtest::runUntil([&] { return preview->localPath().has_value(); }));
    const QString copy = *preview->localPath();
    EXPECT_TRUE(copy.startsWith(previews.path()));
    // The mask keeps the reading and writing rights of the group and of others. None may be left,
    // since a payslip is personal.
    EXPECT_EQ(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // The document being opened is known by its kind and number, joined by a hyphen. It stays set
    // while the preview is open, which keeps the button disabled and prevents a second preview of
    // the same payslip.
    EXPECT_EQ(view->opening(), u"payslip-25011"_s);
    EXPECT_FALSE(view->openButton(u"payslip"_s, 25011)->isEnabled());
    preview->closeButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->opening().isEmpty(); }));
    ASSERT_TRUE(kvtest::runUntil([&] { return !QFile::exists(copy); })) << "the copy outlived its preview";
    EXPECT_TRUE(view->openButton(u"payslip"_s, 25011)->isEnabled());

    // The refusal is forced on the path of this one file, so the payroll list already on screen is
    // not touched.
    service().forceAnswer(path("/brevalund/payroll/company/20251/file"),
                          {.status = 404, .message = std::string("Document introuvable dans Brevalund.")}, 1);
    view->openButton(u"company"_s, 20251)->click();
    // opening() empties when the attempt ends, and the message is what the user gets instead of a
    // preview. Waiting for both avoids reading the bar before it is filled.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->opening().isEmpty() && !barText().isEmpty(); }));
    // Here the service's own sentence is shown, unlike in the document history, which replaces it
    // with a fixed text.
    EXPECT_EQ(barText(), u"Document introuvable dans Brevalund."_s);
    EXPECT_TRUE(view->openButton(u"company"_s, 20251)->isEnabled());
}

// Both views must finish loading and explain themselves with a notice; an unlinked dossier is an
// ordinary state, not an error.
TEST_F(PartnerViewsTest, ADossierOfAnotherSourceIsNotLinked)
{
    auto* inventory = show(new BrevalundInventoryView(*api, company(kManual), QDate(2025, 5, 14)));
    ASSERT_TRUE(kvtest::runUntil([&] { return !inventory->isLoading(); }));
    kvtest::drainEvents();
    EXPECT_EQ(inventory->findChild<QLabel*>(u"noticeText"_s)->text(), Strings::of(u"rqinv.not_linked"_s));
    auto* payroll = show(new BrevalundPayrollView(*api, company(kManual), 2025));
    ASSERT_TRUE(kvtest::runUntil([&] { return !payroll->isLoading(); }));
    kvtest::drainEvents();
    EXPECT_EQ(payroll->findChild<QLabel*>(u"noticeText"_s)->text(), Strings::of(u"rqpay.not_linked"_s));
}

// Uses the views as another feature would, through the registry attached to the window and a plain
// widget as the place to look from, never by building them directly.
TEST_F(PartnerViewsTest, TheOtherFeaturesFindTheViewsThroughTheRegistry)
{
    // The test registry is shared, so it is emptied before and after: the registrations of one
    // test must not answer for another.
    FeatureRegistry& registry = kvtest::testRegistry();
    registry.clear();
    registerIntegrationsFeature(registry);
    FeatureRegistry::attach(window.get(), &registry);
    // Called for the token, which the door below is given.
    company(kLinked);

    // The documents' door opens the integrations' history, no longer its stand-in.
    const std::int64_t document = books(kLinked).documents.at(2);
    auto* host = show(new QWidget);
    // Launched and not waited for, so the test can go on to the dialog, check it and close it.
    launch(showBrevalundDocumentHistory(host, *api, DossierToken{token}, document, u"FA-2025-001"_s),
           u"history door"_s);
    auto* history = dialog<BrevalundDocumentHistory>();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return !history->isLoading(); }));
    history->findChild<QToolButton*>(u"historyClose"_s)->click();
    nav->finishAnimations();
    kvtest::drainEvents();

    // The compliance view's group, only for the linked dossier outside a demonstration.
    const auto* activation = FeatureRegistry::find<SiblingActivation>(host);
    ASSERT_NE(activation, nullptr);
    QWidget* group = activation->group(host, *api, scope(kLinked));
    EXPECT_NE(qobject_cast<BrevalundActivationGroup*>(group), nullptr);
    // Has to precede the next line: scope(kManual) changes the token, and count() would then look
    // at the other dossier's path.
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/brevalund-activation") >= 1; }));
    EXPECT_EQ(activation->group(host, *api, scope(kManual)), nullptr);
    EXPECT_TRUE(registry.hasSettingsSections());
    // Detached before it is emptied, so the window does not keep looking into a registry with
    // nothing registered.
    FeatureRegistry::attach(window.get(), nullptr);
    registry.clear();
}

// A window narrower than a desktop's shows the stock lines and the payslips as tiles (no search
// field, no ONSS or employer cost), and the table again once it is wide; 719 is the last narrow
// width.
TEST_F(PartnerViewsTest, ANarrowWindowShowsTilesAndAWideOneTheTables)
{
    auto* inventory = show(new BrevalundInventoryView(*api, company(kLinked), QDate(2025, 5, 14)));
    ASSERT_TRUE(kvtest::runUntil([&] { return !inventory->isLoading(); }));
    struct Case {
        int width;
        bool phone;
    };
    // Crosses the limit in both directions, not just once: 719 is narrow, 720 is wide, 719 is
    // narrow again and 1280 wide. A layout that changes only the first time would fail at the
    // third width.
    for (const Case c : {Case{719, true}, Case{720, false}, Case{719, true}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 900);
        kvtest::drainEvents();
        EXPECT_EQ(inventory->isPhone(), c.phone);
        const auto* tiles = shown<QListView>(inventory, u"inventoryTiles"_s);
        const auto* table = shown<QTableView>(inventory, u"inventoryTable"_s);
        EXPECT_EQ(tiles != nullptr, c.phone);
        EXPECT_EQ(table != nullptr, !c.phone);
        EXPECT_EQ(inventory->findChild<QLineEdit*>(u"inventorySearch"_s)->isVisibleTo(inventory), !c.phone);
        if (tiles) {
            // Both layouts show the same lines, so a tile left out or doubled would show as a
            // difference from the shared rows.
            EXPECT_EQ(tiles->model()->rowCount(), inventory->rows()->rowCount());
        }
    }
    nav->topmost()->close();
    nav->finishAnimations();

    auto* payroll = show(new BrevalundPayrollView(*api, company(kLinked), 2025));
    ASSERT_TRUE(kvtest::runUntil([&] { return !payroll->isLoading(); }));
    // Starts wide, so the payroll is first seen with its table, then goes to tiles and back.
    for (const Case c : {Case{1280, false}, Case{719, true}, Case{1024, false}}) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 900);
        kvtest::drainEvents();
        EXPECT_EQ(payroll->isPhone(), c.phone);
        const QWidget* tile = shown<QWidget>(payroll, u"payslipTile"_s);
        EXPECT_EQ(tile != nullptr, c.phone);
        EXPECT_EQ(shown<QLabel>(payroll, u"payslipOnss"_s) == nullptr, c.phone);
        if (tile) {
            const QLabel* summary = tile->findChild<QLabel*>(u"payslipSummary"_s);
            ASSERT_NE(summary, nullptr);
            // On a tile the amounts are gathered in one summary line, which begins with the label
            // of the gross pay.
            EXPECT_TRUE(summary->text().startsWith(Strings::of(u"rqpay.col_gross"_s))) << summary->text().toStdString();
        }
    }
}

// A theme chosen while a partner's view is open leaves no colour of the former theme on it: the
// inventory, the payroll, the activation group, a document's history and the sharing card.
TEST_F(PartnerViewsTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    const std::int64_t document = books(kLinked).documents.at(2);
    // `open` builds the view only when called, after the starting theme has been set, and returns
    // the widget whose colours are examined.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
    };
    // The order counts: the history and the sharing card use the current token without reading a
    // dossier themselves, so they rely on the inventory, payroll and activation entries before
    // them having set it to the linked one.
    const std::vector<Screen> screens{
        {"inventory",
         [&]() -> QWidget* {
             auto* view = show(new BrevalundInventoryView(*api, company(kLinked), QDate(2025, 5, 14)));
             EXPECT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
             return view;
         }},
        {"payroll",
         [&]() -> QWidget* {
             auto* view = show(new BrevalundPayrollView(*api, company(kLinked), 2025));
             EXPECT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
             return view;
         }},
        {"activation", [&]() -> QWidget* { return group()->parentWidget(); }},
        {"history",
         [&]() -> QWidget* {
             auto* view = new BrevalundDocumentHistory(*api, DossierToken{token}, document, u"FA-2025-001"_s);
             view->resize(720, 640);
             show(view);
             EXPECT_TRUE(kvtest::runUntil([&] { return !view->isLoading(); }));
             return view;
         }},
        {"sharing card", [&]() -> QWidget* {
             auto* card = show(new CarrowbySettingsCard(*api, DossierToken{token}));
             EXPECT_TRUE(kvtest::runUntil([&] { return !card->isLoading(); }));
             return card;
         }}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // The round before ended in the encre theme, so the starting theme is set again before the
        // next view is built.
        useTheme(u"papier"_s);
        QWidget* root = screen.open();
        ASSERT_NE(root, nullptr);
        kvtest::drainEvents();
        // The change of theme is made inside keptAfter, which can then compare the colours before
        // and after. An empty list means none was kept, and otherwise the failure prints the
        // entries.
        EXPECT_EQ(kvtest::keptAfter(root, [&] { useTheme(u"encre"_s); }), QStringList());
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            // Spaces in the name become hyphens: "sharing card" gives
            // partner-sharing-card-papier-then-encre.png.
            kvtest::savePicture(window->grab(), dir + u"/partner-"_s
                                                    + QString::fromLatin1(screen.name).replace(u' ', u'-')
                                                    + u"-papier-then-encre.png"_s);
        }
        // Each view is closed before the next one opens, so the views do not pile up under one
        // another and take part in later theme changes.
        nav->topmost()->close();
        nav->finishAnimations();
    }
    useTheme(u"papier"_s);
}

// Takes the views through their main states once for each theme. Beyond the waits it checks
// little; its result is the pictures, and without a folder for them it is skipped.
TEST_F(PartnerViewsTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const std::int64_t document = books(kLinked).documents.at(2);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Hides the message bar first, since one left by an earlier action would cover part of the
        // picture. The name and the theme make up the file name, as in
        // partner-inventory-narrow-papier.png.
        const auto save = [&](const QString& name) {
            MessageBar::hideCurrent(window.get());
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/partner-"_s + name + u"-"_s + theme + u".png"_s);
        };
        auto* inventory = show(new BrevalundInventoryView(*api, company(kLinked), QDate(2025, 5, 14)));
        ASSERT_TRUE(kvtest::runUntil([&] { return !inventory->isLoading(); }));
        save(u"inventory"_s);
        window->resize(719, 900);
        kvtest::drainEvents();
        save(u"inventory-narrow"_s);
        // Back to the wide window, or the pictures that follow would be taken in the narrow
        // layout.
        window->resize(1280, 900);
        kvtest::drainEvents();
        inventory->findChild<QLineEdit*>(u"inventorySearch"_s)->setText(u"rien"_s);
        save(u"inventory-no-match"_s);
        inventory->findChild<QLineEdit*>(u"inventorySearch"_s)->clear();
        // A date with no stock gives the empty state. The search was cleared just before, so that
        // this is not taken for a search without a match.
        inventory->setValuationDate(QDate(2019, 12, 31));
        ASSERT_TRUE(kvtest::runUntil([&] { return !inventory->isLoading(); }));
        save(u"inventory-empty"_s);
        nav->topmost()->close();
        nav->finishAnimations();
        auto* unlinked = show(new BrevalundInventoryView(*api, company(kManual), QDate(2025, 5, 14)));
        ASSERT_TRUE(kvtest::runUntil([&] { return !unlinked->isLoading(); }));
        save(u"inventory-not-linked"_s);
        nav->topmost()->close();
        nav->finishAnimations();

        // Reading the linked dossier again also brings the token back from the unlinked one used
        // for the picture before.
        auto* payroll = show(new BrevalundPayrollView(*api, company(kLinked), 2025));
        ASSERT_TRUE(kvtest::runUntil([&] { return !payroll->isLoading(); }));
        save(u"payroll"_s);
        window->resize(719, 900);
        kvtest::drainEvents();
        save(u"payroll-narrow"_s);
        window->resize(1280, 900);
        kvtest::drainEvents();
        nav->topmost()->close();
        nav->finishAnimations();

        BrevalundActivationGroup* g = group();
        save(u"activation-none"_s);
        InvitationDialog* invite = openInvitation(g);
        // Only the first send is refused, so one dialog gives both pictures: the error under the
        // form, then, after a second click, the group with its invitation sent.
        service().forceAnswer(path("/brevalund-activation/send"),
                              {.status = 422, .message = std::string("Ce client a déjà un compte Brevalund.")}, 1);
        invite->findChild<QPushButton*>(u"sendNow"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return invite->errorLabel()->isVisibleTo(invite); }));
        save(u"invitation-error"_s);
        QPointer<InvitationDialog> open(invite);
        invite->findChild<QPushButton*>(u"sendNow"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return open.isNull(); }));
        save(u"activation-sent"_s);
        nav->topmost()->close();
        nav->finishAnimations();
        // Back to no invitation for the next theme.
        kvtest::run(api->zorv().revokeBrevalundActivation(DossierToken{token}));

        // Uses the token left by group(), which is that of the linked dossier the document belongs
        // to.
        auto* history = new BrevalundDocumentHistory(*api, DossierToken{token}, document, u"FA-2025-001"_s);
        history->resize(720, 640);
        show(history);
        ASSERT_TRUE(kvtest::runUntil([&] { return !history->isLoading(); }));
        save(u"history"_s);
        nav->topmost()->close();
        nav->finishAnimations();

        auto* card = show(new CarrowbySettingsCard(*api, DossierToken{token}));
        ASSERT_TRUE(kvtest::runUntil([&] { return !card->isLoading(); }));
        save(u"carrowby"_s);
        nav->topmost()->close();
        nav->finishAnimations();
    }
}

} // namespace
