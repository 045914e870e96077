// The VAT returns tab against the in-process test service: a draft validated, filed, reopened
// and replaced as a user does it, a refused step showing the service's "status" error, the grid
// prompt, and the movements of a draft that lags its books (the mismatch, the search, a second
// sort, one entry opening at a time), the filing options saved from the detail, the return's PDF
// and its official XML saved (the amber reminder only once really saved), the header and the
// listing's head on a narrow window; with KV_SHOT_DIR set,
// pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fiduciary_feature.h"
#include "features/fiduciary/ui/vat_fidu_cards.h"
#include "features/fiduciary/ui/vat_filing_dialogs.h"
#include "features/third_parties/ui/entry_zoom_dialog.h"
#include "features/third_parties/ui/third_parties_feature.h"
#include "features/vat/ui/vat_movements_dialog.h"
#include "features/vat/ui/vat_movements_grid.h"
#include "features/vat/ui/vat_text_parts.h"
#include "features/vat/ui/vat_view.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/official_notices.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "shell/mail_report_door.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"
#include "vat/vat_returns.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Grid mode is a preference of the whole program: a test that turns it on turns it off again.
class GridModeOn {
public:
    // Holds grid mode on for exactly as long as the object lives. A gtest ASSERT that fails
    // returns from the test body, and the destructor still runs on that way out, so the mode
    // cannot leak into the next test. It ends on false whatever the mode was before.
    GridModeOn() { set(true); }
    ~GridModeOn() { set(false); }
    // Works on a copy of the whole preference state and writes it back with only gridMode changed,
    // so the other preferences keep their values. It is static so that a test can leave grid mode
    // half way through; the destructor then just sets false a second time.
    static void set(bool on)
    {
        AppPreferencesState state = AppPreferences::instance().state.value();
        state.gridMode = on;
        AppPreferences::instance().state.set(state);
    }
};

// Keeps what a dialog answered, once it has.
QCoro::Task<void> keepAnswer(std::optional<std::optional<bool>>* out, QCoro::Task<std::optional<bool>> shown)
{
    // The outer optional says whether the dialog has closed, the inner one what it answered. A
    // cancelled dialog therefore leaves a filled outer optional holding false, while a dialog
    // still open leaves the outer one empty. The caller's variable must outlive the coroutine,
    // which writes through the pointer only after the wait.
    std::optional<bool> answered = co_await std::move(shown);
    *out = answered;
}

// Puts a real VatView, inside a real navigator window, against the in-process service. A test
// calls open() first, which fills the token and the view, then drives the view by its methods or
// its buttons, waits with settled() or runUntil(), and checks the cards, the detail and the
// requests the service recorded. The file saver and the feature registry are wired to this
// fixture's own members, which is why TearDown has to unhook them.
class VatViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The language is fixed before the window is made, because many tests compare French
        // sentences word for word.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        // The last three characters of the fixture's base URL are dropped for the client, whereas
        // path() writes its "/v1" out in full, since it has to match the paths the service
        // records.
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        // Only these two features are registered. A test that needs another entry provides it on
        // the registry before it calls open(), as the mail test does.
        registry.clear();
        registerThirdPartiesFeature(registry);
        registerFiduciaryFeature(registry);
        FeatureRegistry::attach(window.get(), &registry);
        ASSERT_TRUE(folder.isValid());
        // The saver is shared by the whole program and is given pointers to members of this
        // fixture here. They have to be taken back in TearDown, before those members are gone.
        FileSaver& saver = FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        // Plays the host's side of the save dialog. A null answer stands for a user who declined,
        // and otherwise every save lands in the same "saved.bin" whatever name was proposed. Tests
        // that save twice must therefore remove the file in between. The flag is read at each
        // call, so a test can change it between two saves.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s)
                return cancelSave ? ChannelResult::success(QVariant())
                                  : ChannelResult::success(folder.filePath(u"saved.bin"_s));
            return ChannelResult::notImplemented();
        }));
    }
    // The order matters: the registry is detached while the window still exists, the window is
    // then destroyed with its view, and the events left over run while the client and the other
    // members are still alive. Only after that is the shared saver cut off from the members that
    // are about to go.
    void TearDown() override
    {
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
    }

    // Opens the VAT page of one seeded dossier on its fiscal year ending in 2025 and returns once
    // the year has been read. It returns void because gtest's ASSERT macros need that. It must
    // come before path(), period() and anything else that uses the token or the view.
    void open(const char* dossierName)
    {
        for (const auto& d : seed().dossiers)
            if (d.name == dossierName)
                token = QString::fromStdString(d.publicToken);
        // The company is read through the API as the program would, so that the scope handed to
        // the view carries the service's own fiscal years.
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(company.value.has_value());
        FiscalYear open2025;
        // The year is picked by the date it ends on, not by its position in the list, so a dossier
        // with several fiscal years still opens on 2025.
        for (const FiscalYear& y : company.value->fiscalYears)
            if (y.endsOn.date().year() == 2025)
                open2025 = y;
        DossierScope scope;
        scope.token = DossierToken{token};
        scope.company = *company.value;
        scope.fiscalYear = open2025;
        // The callback only counts. Tests read the counter to check that the view told its owner
        // that the journal entries had changed.
        view = new VatView(*api, std::move(scope), [this] { ++entriesChanged; });
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(settled());
    }
    // Waits for three things at once: the year has a value, it is not being read again, and no
    // period has an action running. A step ends with a fresh read of the year, so a check made
    // earlier could see the old cards. The selected return's detail is read separately and is not
    // covered, so tests that need it wait for it themselves.
    bool settled()
    {
        const bool ok = kvtest::runUntil([&] {
            return view->yearQuery().value().has_value() && !view->yearQuery().loading() && !view->busyPeriod();
        });
        kvtest::drainEvents();
        return ok;
    }
    // Counts from 1, so period(1) is the first card: the first quarter or January, depending on
    // the dossier. The year must have been read, and at() throws when there is no such period.
    // Call it again after each step instead of keeping the reference, as the value behind it is
    // read again.
    const VatPeriodCard& period(int n) const { return view->yearQuery().value()->periods.at(std::size_t(n - 1)); }
    // Looks inside the detail only, because a period's card can hold a button of the same name,
    // such as "vatRecompute". Null means either that no detail stands or that it lacks this
    // button, which lets the tests wait on the result while the detail is being read.
    QPushButton* detailButton(const QString& name)
    {
        auto* detail = view->findChild<QWidget*>(u"vatDetail"_s);
        return detail ? detail->findChild<QPushButton*>(name) : nullptr;
    }
    // Null as long as no dialog of that type is open, so the same call serves to wait for a dialog
    // and to reach it.
    template <typename T>
    T* dialog()
    {
        return kvtest::topmostOf<T>(window.get(), nav);
    }
    // Answers the dialog on top by pressing the named button. The text goes into whichever of the
    // two known fields the dialog has; a dialog with neither ignores it, and with the default
    // argument a field is emptied. The options dialog is cancelled through here as well, so it too
    // must be found as an AlertDialog.
    void answer(const QString& button, const QString& typed = {})
    {
        auto* top = dialog<AlertDialog>();
        ASSERT_NE(top, nullptr);
        if (auto* field = top->findChild<QLineEdit*>(u"vatTextField"_s))
            field->setText(typed);
        if (auto* field = top->findChild<QLineEdit*>(u"vatReplaceReference"_s))
            field->setText(typed);
        auto* b = top->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        kvtest::drainEvents();
    }
    // The path as the service records it: path("/vat-declarations") gives "/v1/companies/", the
    // token, then "/vat-declarations". It reads the token, so it is right only after open().
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    // Waits for a message bar and joins the text of all its labels with blanks. When none comes
    // the result is empty, so the caller's comparison fails and prints it instead of a null
    // pointer being followed. Comparing the whole result also shows that the bar says nothing
    // more.
    QString barText()
    {
        kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; });
        auto* bar = MessageBar::current(view);
        if (!bar)
            return {};
        QStringList texts;
        for (QLabel* l : bar->findChildren<QLabel*>())
            texts << l->text();
        return texts.join(u' ');
    }
    // Opens a grid's movements and waits until the dialog is there and its movements have been
    // read, since movements() is null until the answer comes. The coroutine is launched and not
    // awaited, because the dialog it opens has to be driven from the test meanwhile. Callers check
    // the pointer for null.
    VatMovementsDialog* openMovements(int periodNumber, const QString& grid)
    {
        launch(view->openGrid(period(periodNumber), grid), u"test grid"_s);
        VatMovementsDialog* movements = nullptr;
        kvtest::runUntil([&] {
            movements = dialog<VatMovementsDialog>();
            return movements && movements->movements();
        });
        kvtest::drainEvents();
        return movements;
    }

    // The order of these members counts. They are built from top to bottom and destroyed the other
    // way round: the identity refers to the store and the preferences, the client to all three,
    // and the method channel to the messenger, so each must stand after what it uses.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    FeatureRegistry registry;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    // Neither pointer is deleted here. Both are used only while the window lives, and TearDown
    // destroys the window first.
    Navigator* nav = nullptr;
    VatView* view = nullptr;
    QString token;
    int entriesChanged = 0;
    QTemporaryDir folder;
    bool cancelSave = false;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
};

// Takes the first quarter from draft to validated, to submitted and back to draft, each step
// starting from the state the one before left. By then that quarter is a draft again and has
// nothing to reopen, so the third one, seeded as validated, is used for that.
TEST_F(VatViewTest, ADraftIsValidatedFiledReplacedAndAValidatedOneReopened)
{
    open(kvts::kVatQuarterlyDossier);
    EXPECT_EQ(view->shownYear(), 2025);
    EXPECT_EQ(vatPeriodStatus(period(1)), VatPeriodStatus::draft);
    EXPECT_EQ(vatPeriodStatus(period(4)), VatPeriodStatus::preview);

    // Validate the draft of Q1 from its detail.
    view->select(1);
    // Selecting a period starts a read, so the button is waited for and not taken at once.
    ASSERT_TRUE(kvtest::runUntil([&] { return detailButton(u"vatValidate"_s) != nullptr; }));
    detailButton(u"vatValidate"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    answer(u"confirm"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(vatPeriodStatus(period(1)), VatPeriodStatus::validated);
    EXPECT_TRUE(barText().contains(u"validée"_s));
    EXPECT_EQ(entriesChanged, 1);
    // The year's card shows the new status; the loaded return must also have been read again, as
    // only then does it carry the entry that validation wrote.
    ASSERT_TRUE(view->detail().has_value());
    EXPECT_TRUE(view->detail()->journalEntry.has_value());

    // File it with a reference typed with blanks around it.
    ASSERT_TRUE(kvtest::runUntil([&] { return detailButton(u"vatSubmit"_s) != nullptr; }));
    detailButton(u"vatSubmit"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    // The blanks must be gone from what is stored: "  ACK-9 " has to come back from the service as
    // "ACK-9".
    answer(u"confirm"_s, u"  ACK-9 "_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(vatPeriodStatus(period(1)), VatPeriodStatus::submitted);
    EXPECT_EQ(period(1).declaration->submissionReference, u"ACK-9"_s);

    // Replace it: the filed reference is offered, and an emptied field still replaces.
    ASSERT_TRUE(kvtest::runUntil([&] { return detailButton(u"vatReplace"_s) != nullptr; }));
    detailButton(u"vatReplace"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    EXPECT_EQ(dialog<AlertDialog>()->findChild<QLineEdit*>(u"vatReplaceReference"_s)->text(), u"ACK-9"_s);
    answer(u"confirm"_s, QString());
    ASSERT_TRUE(settled());
    EXPECT_EQ(vatPeriodStatus(period(1)), VatPeriodStatus::draft);
    // An emptied field leaves the reference out of the request altogether. The body is an empty
    // object, not one carrying an empty string.
    EXPECT_EQ(service().requestsTo(path("/vat-declarations/20251/replace")).back().body, "{}");

    // Q3 is validated: reopening reverses its entry.
    view->select(3);
    ASSERT_TRUE(kvtest::runUntil([&] { return detailButton(u"vatReopen"_s) != nullptr; }));
    detailButton(u"vatReopen"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    answer(u"confirm"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(vatPeriodStatus(period(3)), VatPeriodStatus::draft);
    // Validation brought the count to 1. The filing, the replacement and the reopening together
    // add only two, so at least one of these steps leaves the journal entries alone and does not
    // call back.
    EXPECT_EQ(entriesChanged, 3);
}

TEST_F(VatViewTest, ARefusedStepShowsTheStatusErrorAndLeavesTheCardsAsTheyWere)
{
    open(kvts::kVatQuarterlyDossier);
    // The refusal is forced for one answer only. It carries a general message and a more precise
    // one under "status", so the test can tell which of the two the bar shows.
    service().forceAnswer(path("/vat-declarations/20251/validate"),
                          {.status = 422,
                           .body = kv::Json{{"message", "Données invalides."},
                                            {"errors", {{"status", {"La période est verrouillée."}}}}}},
                          1);
    // The action is launched, not awaited: it stops at its confirmation, and it is the test itself
    // that presses the button.
    launch(view->act(VatAction::validate, period(1)), u"test validate"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    answer(u"confirm"_s);
    // The comparison is exact: the general "Données invalides." must not appear beside the field's
    // own message.
    EXPECT_EQ(barText(), u"La période est verrouillée."_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(vatPeriodStatus(period(1)), VatPeriodStatus::draft);
}

TEST_F(VatViewTest, WhileAnActionRunsEveryActionIsOffButTheListingStillDownloads)
{
    open(kvts::kVatQuarterlyDossier);
    // The year's read and the new draft's request share this path. The hold is set after open()
    // has finished its reads, so the one answer it catches is meant to be the draft's. It also
    // differs from the listing's path, which keeps answering.
    service().holdAnswers(path("/vat-declarations"), std::chrono::minutes(1), 1);
    launch(view->act(VatAction::createDraft, period(4)), u"test draft"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->busyPeriod() == 4; }));
    kvtest::drainEvents();
    // Counts the buttons the loop really checked. Without the check after it, a renamed button
    // would leave the loop with nothing to look at and the test would pass without proving
    // anything.
    int actions = 0;
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->objectName().startsWith(u"vatCreateDraft"_s) || b->objectName() == u"vatValidate"_s
            || b->objectName() == u"vatXml"_s) {
            ++actions;
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        }
    EXPECT_GT(actions, 0);
    auto* listing = view->findChild<QPushButton*>(u"vatListingXml"_s);
    ASSERT_NE(listing, nullptr);
    EXPECT_TRUE(listing->isEnabled());
    // The click must lead to a real request while the draft's answer is still held, which says
    // more than the button merely looking enabled.
    listing->click();
    EXPECT_TRUE(kvtest::runUntil([&] {
        for (const auto& r : service().requestsTo(path("/vat-declarations/client-listing/2025")))
            if (r.method == "GET")
                return true;
        return false;
    }));
    // Only answers already held are let go: under load the draft's request can reach the
    // service after the listing's, and would then wait out its hold.
    ASSERT_TRUE(kvtest::runUntil([&] {
        for (const auto& r : service().requestsTo(path("/vat-declarations")))
            if (r.method == "POST")
                return true;
        return false;
    }));
    service().releaseDelays();
    ASSERT_TRUE(settled());
    EXPECT_EQ(vatPeriodStatus(period(4)), VatPeriodStatus::draft);
    // The period whose draft was just created becomes the selected one, without a separate choice
    // by the user.
    EXPECT_EQ(view->selectedPeriod(), 4);
}

// A return's answer belongs to the year it was asked in. While an action runs the year cannot
// be changed (its chips are off); a return's detail read for a year the user has since left is
// dropped when it comes, rather than shown under the same period of the new year.
TEST_F(VatViewTest, TheYearStaysWhileAnActionRunsAndADetailReadForAYearLeftIsDropped)
{
    open(kvts::kVatQuarterlyDossier);
    const int shown = view->shownYear();
    // The chip is looked up by name at each use, so the test never holds on to one that a change
    // of the page has replaced.
    const auto chip = [&](int year) { return view->findChild<QPushButton*>(u"vatYear"_s + QString::number(year)); };
    int otherYear = 0;
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->objectName().startsWith(u"vatYear"_s) && b->objectName() != u"vatYear"_s + QString::number(shown))
            otherYear = b->objectName().mid(7).toInt();
    // The year is what follows the seven letters of "vatYear": "vatYear2024" gives 2024. Zero
    // means that no second year was offered, and without one the rest of the test would prove
    // nothing.
    ASSERT_NE(otherYear, 0);

    service().holdAnswers(path("/vat-declarations"), std::chrono::minutes(1), 1);
    launch(view->act(VatAction::createDraft, period(4)), u"test draft"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->busyPeriod() == 4; }));
    kvtest::drainEvents();
    ASSERT_NE(chip(otherYear), nullptr);
    EXPECT_FALSE(chip(otherYear)->isEnabled());
    // Calls the view directly and so goes round the disabled chip: the view itself has to refuse
    // the change, as it can be asked for in other ways than by a click.
    view->changeYear(otherYear);
    EXPECT_EQ(view->shownYear(), shown) << "the year changed under a running action";
    ASSERT_TRUE(kvtest::runUntil([&] {
        for (const auto& r : service().requestsTo(path("/vat-declarations")))
            if (r.method == "POST")
                return true;
        return false;
    }));
    service().releaseDelays();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(chip(otherYear)->isEnabled());
    ASSERT_TRUE(period(4).declaration.has_value());
    // The id is copied out, since the card it comes from is replaced when the year is read again.
    const std::int64_t id = period(4).declaration->id;

    // The draft's detail is asked again, held, and the user moves to another year meanwhile.
    if (view->selectedPeriod() == 4)
        view->select(4);
    const std::string detailPath = path("/vat-declarations/" + std::to_string(id));
    // Only this return's detail is held. The other year's read uses another path and can finish
    // first, which is the order of answers the test is about.
    service().holdAnswers(detailPath, std::chrono::minutes(1), 1);
    view->select(4);
    ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(detailPath).empty(); }));
    // Leaves the year while the detail's answer is held, then waits for the new year to stand
    // before the late answer is let go.
    view->changeYear(otherYear);
    ASSERT_TRUE(settled());
    service().releaseDelays();
    // Waits until no request is left open, so the late answer has really reached the client.
    // Checked any earlier, an empty detail would only show that the answer had not come yet.
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    EXPECT_EQ(view->shownYear(), otherYear);
    EXPECT_FALSE(view->detail().has_value()) << "the year left's return was shown in " << otherYear;
}

TEST_F(VatViewTest, TheMailActionOpensTheReportDialogOnThePeriodsSummary)
{
    std::optional<MailReportRequest> asked;
    // The test's own entry takes the place of the report dialog: it keeps the request and answers
    // false at once, so no mail dialog has to be driven. It is provided before open(), and the
    // registry holds the closure, through which the coroutine reads its capture.
    registry.provide(MailReportEntry{[&asked](QWidget*, ApiClient&, MailReportRequest request) -> QCoro::Task<bool> {
        asked = std::move(request);
        co_return false;
    }});
    open(kvts::kVatQuarterlyDossier);
    launch(view->act(VatAction::mail, period(2)), u"test mail"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(asked->company.publicToken, token);
    EXPECT_EQ(asked->reportTemplate, std::optional(u"vat_summary"_s));
    // The summary is asked for by the year and the period's number within it, not by a return's
    // id.
    EXPECT_EQ(asked->params, (kv::Json{{"year", view->shownYear()}, {"period", period(2).period}}));
}

TEST_F(VatViewTest, TheGridPromptPadsAndRefusesUnknownGrids)
{
    open(kvts::kVatMonthlyDossier);
    view->move(1); // January, the first actionable period
    launch(view->promptGrid(), u"test prompt"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    // The blanks around the number are dropped before it is looked up: " 91 " is refused as "91",
    // and the message names it in that form.
    answer(u"confirm"_s, u" 91 "_s);
    EXPECT_TRUE(barText().contains(u"Grille inconnue : 91"_s));

    launch(view->promptGrid(), u"test prompt"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    // A single digit is padded to two. "3" must reach the service as grid "03", which is what the
    // path below checks.
    answer(u"confirm"_s, u"3"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<VatMovementsDialog>() != nullptr; }));
    // The dialog shows before its movements are asked for.
    EXPECT_TRUE(kvtest::runUntil(
        [&] { return !service().requestsTo(path("/vat-declarations/202501/grids/03/movements")).empty(); }));
}

// The field hints at a grid and Enter in it opens the grid typed, as the button does.
TEST_F(VatViewTest, TheGridPromptHintsAtAGridAndEnterOpensIt)
{
    open(kvts::kVatMonthlyDossier);
    view->move(1);
    launch(view->promptGrid(), u"test prompt"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<AlertDialog>() != nullptr; }));
    auto* field = dialog<AlertDialog>()->findChild<QLineEdit*>(u"vatTextField"_s);
    ASSERT_NE(field, nullptr);
    // The placeholder is a hint and not a value: the request that follows must be for the 54
    // typed, not for the 81 shown.
    EXPECT_EQ(field->placeholderText(), u"81"_s);
    field->setText(u"54"_s);
    // The key goes to the field itself and no button is pressed, so the field alone has to confirm
    // the prompt.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<VatMovementsDialog>() != nullptr; }));
    EXPECT_TRUE(kvtest::runUntil(
        [&] { return !service().requestsTo(path("/vat-declarations/202501/grids/54/movements")).empty(); }));
}

TEST_F(VatViewTest, MovementsOfALaggingDraftSearchSortAndOpenOneEntryAtATime)
{
    open(kvts::kVatMonthlyDossier);
    VatMovementsDialog* movements = openMovements(1, u"54"_s);
    ASSERT_NE(movements, nullptr);
    ASSERT_FALSE(movements->shown().empty());
    // The label exists only when the amount declared in the draft differs from the total of its
    // movements, so finding it is the check.
    EXPECT_NE(movements->findChild<QLabel*>(u"vatMovementsMismatch"_s), nullptr);

    // Sorting the same column twice reverses the order.
    const std::vector<std::size_t> byDate = movements->shown();
    // The first call chooses the base column in ascending order, and the second, on the same
    // column, turns it round.
    movements->sortBy(VatMovementColumn::base);
    movements->sortBy(VatMovementColumn::base);
    EXPECT_FALSE(movements->ascending());

    // A search keeps the matching rows and says so in the counter.
    const QString party = movements->movements()->movement(byDate.front()).label;
    auto* search = movements->findChild<QLineEdit*>(u"vatMovementsSearch"_s);
    QTest::keyClicks(search, party);
    kvtest::drainEvents();
    // At most as many, not fewer: every movement of the grid may carry the same label, and then
    // the search keeps them all.
    EXPECT_LE(movements->shown().size(), byDate.size());
    // The keys are added after the label already typed, so the search text becomes the label
    // followed by this. Nothing can match it, which gives the empty list the checks below need.
    QTest::keyClicks(search, u"§§ nothing like it"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(movements->shown().empty());
    EXPECT_FALSE(movements->findChild<QPushButton*>(u"vatMovementsCsv"_s)->isEnabled());
    // The full list has to be back before an entry is opened, as front() needs at least one row.
    search->clear();
    kvtest::drainEvents();

    // One entry at a time: while the first opens, the others are off; it shows in the zoom.
    launch(movements->openEntry(movements->shown().front()), u"test entry"_s);
    // Checked with no wait in between: the id must be set as soon as the opening is launched.
    // Otherwise a second click could slip in before the entry's answer arrives.
    EXPECT_TRUE(movements->openingEntryId().has_value());
    for (QToolButton* b : movements->findChildren<QToolButton*>(u"vatMovementOpen"_s))
        EXPECT_FALSE(b->isEnabled());
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<EntryZoomDialog>() != nullptr; }));
    dialog<EntryZoomDialog>()->findChild<QPushButton*>(u"close"_s)->click();
    // The id is cleared only after the zoom has closed, so the other rows stay off for as long as
    // the entry is on screen.
    ASSERT_TRUE(kvtest::runUntil([&] { return !movements->openingEntryId(); }));
}

// The movements' list is made again for every sort and every entry opened from it: the keyboard
// stays on the column title it pressed, and comes back to the row's button it opened an entry
// from once the entry is closed.
TEST_F(VatViewTest, TheMovementsKeepTheKeyboardOnTheTitleOrRowItUsed)
{
    open(kvts::kVatMonthlyDossier);
    VatMovementsDialog* movements = openMovements(1, u"54"_s);
    ASSERT_NE(movements, nullptr);
    ASSERT_FALSE(movements->shown().empty());
    // Qt reports no focus widget while the application has no active window, so the window is made
    // active before anything about the keyboard is checked.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Gives the open button of the first visible row, looked up anew each time because the rows do
    // not survive the change under test.
    const auto rowsOpen = [&]() -> QWidget* {
        for (QWidget* row : movements->findChildren<QWidget*>(u"vatMovementRow"_s))
            if (row->isVisible())
                return row->findChild<QWidget*>(u"vatMovementOpen"_s);
        return nullptr;
    };
    const QString sortBase = u"vatMovementsSort"_s + QString::number(int(VatMovementColumn::base));
    // One way of making the list again from the keyboard. control finds the widget by name as it
    // stands now, and act uses it; calling control again afterwards gives its successor.
    struct Case {
        const char* name;
        std::function<QWidget*()> control;
        std::function<void(QWidget*)> act;
    };
    const std::vector<Case> cases = {
        {"a column's title", [&] { return movements->findChild<QWidget*>(sortBase); },
         [&](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Space);
             // The first press has already had the list made again, so the title has to be looked
             // up once more; the widget passed in may be gone.
             QTest::keyClick(movements->findChild<QWidget*>(sortBase), Qt::Key_Space);
             EXPECT_FALSE(movements->ascending());
         }},
        {"a row's entry opened and closed", rowsOpen,
         [&](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Space);
             ASSERT_TRUE(kvtest::runUntil([&] { return dialog<EntryZoomDialog>() != nullptr; }));
             dialog<EntryZoomDialog>()->findChild<QPushButton*>(u"close"_s)->click();
             ASSERT_TRUE(kvtest::runUntil([&] { return !movements->openingEntryId(); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer turns null when its widget is deleted, so the old control can still be
        // compared after the list has been replaced.
        QPointer<QWidget> used = c.control();
        ASSERT_TRUE(used && used->isVisible());
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        c.act(used);
        nav->finishAnimations();
        kvtest::drainEvents();
        QWidget* now = QApplication::focusWidget();
        // Two separate checks: the focus must not be on the old widget, which would mean nothing
        // was rebuilt, and it must be on the new one of the same name. If the old widget is
        // deleted and the focus lost, both sides are null here and the check fails as well.
        EXPECT_NE(now, used.data()) << "the list was not made again";
        EXPECT_EQ(now, c.control()) << "the keyboard went to "
                                    << (now ? now->metaObject()->className() + std::string(" ")
                                                  + now->objectName().toStdString()
                                            : std::string("nowhere"));
    }
}

// The return read for the detail may hold more than the year's card of it: its warnings show in
// the detail and its grid amount is the one the movements are held against.
TEST_F(VatViewTest, TheDetailsWarningsAndTheMovementsDeclaredAmountAreTheLoadedReturns)
{
    open(kvts::kVatQuarterlyDossier);
    ASSERT_TRUE(period(1).declaration.has_value());
    const std::int64_t id = period(1).declaration->id;
    // The loaded return is made to differ from the card on purpose. It has a warning and a grid
    // amount of its own, so whichever of the two the page uses can be told from what it shows.
    const Json loaded = {{"id", id},
                         {"period", 1},
                         {"status", "draft"},
                         {"grids", {{"54", 4321.09}}},
                         {"warnings", {"Grille 54 recalculée depuis le brouillon"}}};
    // No count is given with this answer, unlike the faults forced elsewhere; clearFaults() at the
    // end of the test takes it away.
    service().forceAnswer(path("/vat-declarations/" + std::to_string(id)), {.status = 200, .body = loaded});
    view->select(1);
    // Waits for the warnings and not just for a detail, so that the check starts from the forced
    // return.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->detail() && !view->detail()->warnings.isEmpty(); }));
    kvtest::drainEvents();
    auto* warnings = view->findChild<QWidget*>(u"vatWarnings"_s);
    ASSERT_NE(warnings, nullptr);
    QStringList shown;
    for (QLabel* label : warnings->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.join(u' ').contains(u"Grille 54 recalculée depuis le brouillon"_s))
        << shown.join(u' ').toStdString();

    VatMovementsDialog* movements = openMovements(1, u"54"_s);
    ASSERT_NE(movements, nullptr);
    auto* mismatch = movements->findChild<QLabel*>(u"vatMovementsMismatch"_s);
    ASSERT_NE(mismatch, nullptr);
    // 432109 units with two decimals are the 4321.09 of the forced answer. The text goes through
    // the same formatting as the page, so the check does not depend on the separators of the
    // language.
    EXPECT_TRUE(mismatch->text().contains(vatAmountText(Decimal::fromUnits(432109, 2))))
        << mismatch->text().toStdString();
    service().clearFaults();
}

TEST_F(VatViewTest, InGridModeTheMovementsStandInTheDataGridThatKeepsItsPlaceAcrossChanges)
{
    // Declared before the page is opened and kept to the end of the test, so the dialog starts in
    // the grid and the mode is off again even after a failure.
    GridModeOn gridMode;
    open(kvts::kVatMonthlyDossier);
    VatMovementsDialog* movements = openMovements(1, u"54"_s);
    ASSERT_NE(movements, nullptr);
    DataGrid* grid = movements->grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(movements->findChildren<QWidget*>(u"vatMovementRow"_s).isEmpty());
    EXPECT_EQ(grid->gridId(), u"vat_movements"_s);
    QStringList keys;
    for (const GridColumn& c : grid->columns())
        keys << c.key;
    EXPECT_EQ(keys, (QStringList{u"date"_s, u"journal"_s, u"number"_s, u"third_party"_s, u"label"_s, u"account"_s,
                                 u"base"_s, u"vat"_s}));

    // The rows are the dialog's, in its order; grid 54 carries its value (the line's amount) in the VAT column.
    const std::vector<std::size_t> byDate = movements->shown();
    const VatMovements& all = *movements->movements();
    // Builds the grid's rows over the same movements and order as the dialog. Row r of the grid
    // stands for movement byDate[r], and the loop checks that mapping cell by cell.
    VatMovementsGridRows rows(all, byDate);
    ASSERT_EQ(rows.count(), int(byDate.size()));
    for (int row = 0; row < rows.count(); ++row) {
        const VatGridMovement& m = all.movement(byDate[std::size_t(row)]);
        // The key is the line's id and not its position, so a row can be recognised after a search
        // or a sort has moved it.
        EXPECT_EQ(rows.key(row), QString::number(m.lineId));
        EXPECT_EQ(rows.text(row, VatMovementsGridRows::Number), m.formattedNumber());
        EXPECT_EQ(rows.value(row, VatMovementsGridRows::Vat), GridValue(m.amount.toDecimal()));
        // A movement without a base gives an empty cell, not zero: a zero would read as a base
        // that is really nil.
        if (m.base)
            EXPECT_EQ(rows.value(row, VatMovementsGridRows::Base), GridValue(m.base->toDecimal()));
        else
            EXPECT_EQ(rows.value(row, VatMovementsGridRows::Base), GridValue(std::monostate{}));
    }

    // The grid's own order is the grid's alone: the dialog (and so its CSV) keeps the date order.
    int labelColumn = -1;
    // visibleColumns() lists positions in columns(), in the order on screen. The header's
    // rectangle needs the place on screen, so i is kept and not the position it points to.
    for (int i = 0; i < grid->visibleColumns().size(); ++i)
        if (grid->columns().at(grid->visibleColumns().at(i)).key == u"label")
            labelColumn = i;
    ASSERT_GE(labelColumn, 0);
    const QPoint labelHeader = grid->headerCellRect(labelColumn).center() - QPoint(10, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, labelHeader);
    kvtest::drainEvents();
    // The header's click sorts inside the grid only. Were the dialog's own order to follow, the
    // file it exports would change with a click meant for the screen.
    ASSERT_TRUE(grid->layout().sort.has_value());
    EXPECT_EQ(movements->shown(), byDate);

    // A search hands the grid the rows kept; the same grid stays and says why it is empty.
    auto* search = movements->findChild<QLineEdit*>(u"vatMovementsSearch"_s);
    QTest::keyClicks(search, u"§§ nothing like it"_s);
    kvtest::drainEvents();
    // The very same grid object must still be there: making another for each search would lose the
    // user's sort and current row.
    EXPECT_EQ(movements->grid(), grid);
    EXPECT_EQ(int(grid->displayedRows().size()), 0);
    EXPECT_FALSE(movements->findChild<QPushButton*>(u"vatMovementsCsv"_s)->isEnabled());
    EXPECT_EQ(movements->findChild<QLabel*>(u"vatMovementsTotalLabel"_s)->text(), u"Total (sélection)"_s);
    search->clear();
    kvtest::drainEvents();
    ASSERT_EQ(int(grid->displayedRows().size()), int(byDate.size()));

    // Enter on the highlighted row opens its entry; meanwhile no row's open action acts, and the
    // grid (with the keyboard) outlives the change.
    grid->setFocus();
    // Moves the highlight with a key first, as Enter acts on the current row and there has to be
    // one.
    QTest::keyClick(grid, Qt::Key_Down);
    const auto current = grid->currentRow();
    ASSERT_TRUE(current.has_value());
    QTest::keyClick(grid, Qt::Key_Return);
    // No events are let through between the key and this line, so the opening must be marked at
    // once.
    ASSERT_TRUE(movements->openingEntryId().has_value());
    EXPECT_EQ(movements->grid(), grid);
    EXPECT_TRUE(grid->hasFocus());
    for (int row = 0; row < int(byDate.size()); ++row) {
        const QList<GridRowAction> actions = grid->callbacks().actions(row);
        ASSERT_FALSE(actions.isEmpty());
        // The action stays in the row's list and only its function is empty. That is how a row's
        // action is turned off here, and why the list itself must not be empty.
        EXPECT_FALSE(actions.front().trigger) << row;
    }
    const std::optional<std::int64_t> opening = movements->openingEntryId();
    // Goes straight to the grid's callback for the last row, as a double click could. The id in
    // progress must not change, so the callback has to check for itself that nothing is being
    // opened.
    grid->callbacks().onOpen(int(byDate.size()) - 1);
    EXPECT_EQ(movements->openingEntryId(), opening);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog<EntryZoomDialog>() != nullptr; }));
    dialog<EntryZoomDialog>()->findChild<QPushButton*>(u"close"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !movements->openingEntryId(); }));
    EXPECT_TRUE(grid->callbacks().actions(0).front().trigger);
    // The highlight taken before the entry was opened must still be there once it is closed.
    EXPECT_EQ(grid->currentRow(), current);

    // The user's order goes back to none (the cycle's third click) so the layout stored stays as it was.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, labelHeader);
    // The half second keeps this click apart from the one before, so the two are not taken for a
    // double click. With the sort made earlier the clicks go through one direction, the other,
    // then none.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, labelHeader, 500);
    kvtest::drainEvents();
    EXPECT_FALSE(grid->layout().sort.has_value());

    // Leaving grid mode lays the same movements out as the list, without asking for them again.
    ASSERT_TRUE(period(1).declaration.has_value());
    const std::string movementsPath =
        path("/vat-declarations/" + std::to_string(period(1).declaration->id) + "/grids/54/movements");
    // The number of reads is noted before the mode changes. It must be above zero, otherwise an
    // equal count afterwards would only mean that the path was wrong.
    const std::size_t asked = service().requestsTo(movementsPath).size();
    ASSERT_GT(asked, 0u);
    // Changes the preference while the dialog is open. The dialog has to follow at once, from the
    // movements it already holds.
    GridModeOn::set(false);
    kvtest::drainEvents();
    EXPECT_EQ(movements->grid(), nullptr);
    EXPECT_EQ(movements->findChildren<QWidget*>(u"vatMovementRow"_s).size(), qsizetype(byDate.size()));
    EXPECT_EQ(service().requestsTo(movementsPath).size(), asked);
}

TEST_F(VatViewTest, TheFilingOptionsAreSavedByKeyboardAndTheDetailIsReadAgain)
{
    open(kvts::kVatQuarterlyDossier);
    view->select(1);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->detail().has_value() && detailButton(u"vatOptions"_s); }));
    detailButton(u"vatOptions"_s)->click();
    VatOptionsDialog* options = nullptr;
    // The dialog appears before the options have been read, so the wait is for loading() to end as
    // well. Keys typed sooner could meet a form that is not filled yet.
    ASSERT_TRUE(kvtest::runUntil([&] {
        options = dialog<VatOptionsDialog>();
        return options && !options->loading();
    }));
    kvtest::drainEvents();
    EXPECT_EQ(options->options().restitution, false);
    // Both counts are taken after the dialog's own read, so that any rise seen later comes from
    // the save.
    const std::size_t reads = service().requestsTo(path("/vat-declarations/20251")).size();
    const std::size_t years = service().requestsTo(path("/vat-declarations")).size();

    // The refund switch by Space, the reference and a justification typed past its limit,
    // a comment of blanks only.
    auto* restitution = options->findChild<SwitchTile*>(u"vatOptRestitution"_s);
    ASSERT_NE(restitution, nullptr);
    restitution->switchWidget()->setFocus();
    QTest::keyClick(restitution->switchWidget(), Qt::Key_Space);
    auto* replaced = options->findChild<QLineEdit*>(u"vatOptReplaced"_s);
    replaced->setFocus();
    QTest::keyClicks(replaced, u"  1-0417497106-000123 "_s);
    auto* justification = options->findChild<QPlainTextEdit*>(u"vatOptJustification"_s);
    justification->setFocus();
    QTest::keyClicks(justification, QString(430, u'j'));
    // 430 letters are typed and 425 stay: the limit holds while typing and not only when saving,
    // so nothing is cut without the user seeing it.
    EXPECT_EQ(justification->toPlainText().size(), 425);
    auto* comment = options->findChild<QPlainTextEdit*>(u"vatOptComment"_s);
    comment->setFocus();
    QTest::keyClicks(comment, u"   "_s);
    auto* save = options->findChild<QPushButton*>(u"save"_s);
    // A comment made only of blanks must not keep Save off.
    ASSERT_TRUE(save->isEnabled());
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Space);
    // A save has to lead to two new reads, the return itself and the year with its cards. Waiting
    // for just one of them could let the dialog be opened again on old values.
    ASSERT_TRUE(kvtest::runUntil([&] {
        return service().requestsTo(path("/vat-declarations/20251")).size() > reads
               && service().requestsTo(path("/vat-declarations")).size() > years;
    }));
    ASSERT_TRUE(settled());

    // Opened again, the dialog shows what the service now holds.
    detailButton(u"vatOptions"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] {
        options = dialog<VatOptionsDialog>();
        return options && !options->loading();
    }));
    EXPECT_TRUE(options->options().restitution);
    // The reference was typed with blanks on both sides and has to come back without them.
    EXPECT_EQ(options->options().replacedReference, u"1-0417497106-000123"_s);
    EXPECT_EQ(options->options().justification, QString(425, u'j'));
    answer(u"cancel"_s);
    // One request in all: the save sent it, and cancelling the second dialog sent none.
    EXPECT_EQ(service().requestsTo(path("/vat-declarations/20251/options")).size(), 1u);
}

TEST_F(VatViewTest, AFailedReadKeepsSaveOffAndAFailedSaveKeepsTheDialogOpen)
{
    open(kvts::kVatQuarterlyDossier);
    // The failure lasts for one answer, so the second time the dialog opens, its read succeeds.
    service().forceAnswer(path("/vat-declarations/20251"),
                          {.status = 500, .body = kv::Json{{"message", "Service indisponible."}}}, 1);
    std::optional<std::optional<bool>> result;
    // Opens the dialog by its own function and not from the detail, because the test needs the
    // answer it gives. The result is cleared each time, so a value left by the first dialog cannot
    // pass for the second one's. The captured result has to outlive the launched coroutine, which
    // writes to it when the dialog closes.
    const auto openOptions = [&] {
        result.reset();
        Company company;
        company.publicToken = token;
        launch(keepAnswer(&result, showVatOptionsDialog(view, *api, company, 20251, u"T1"_s)), u"test options"_s);
    };
    openOptions();
    VatOptionsDialog* options = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        options = dialog<VatOptionsDialog>();
        return options && options->failure().has_value();
    }));
    kvtest::drainEvents();
    auto* errors = options->findChild<QWidget*>(u"fiduErrors"_s);
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(errors->isVisible());
    auto* save = options->findChild<QPushButton*>(u"save"_s);
    QTest::keyClicks(options->findChild<QLineEdit*>(u"vatOptReplaced"_s), u"1-2"_s);
    // Typing changes the form but must not turn Save on. The stored options were never read, and
    // saving would replace them with a form filled from nothing.
    EXPECT_FALSE(save->isEnabled());
    answer(u"cancel"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional(false));

    // A refused save says why and keeps the form as typed; Save works again.
    service().forceAnswer(path("/vat-declarations/20251/options"),
                          {.status = 422,
                           .body = kv::Json{{"message", "La référence remplacée est inconnue."},
                                            {"errors", {{"replaced_reference", {"Inconnue."}}}}}},
                          1);
    openOptions();
    ASSERT_TRUE(kvtest::runUntil([&] {
        options = dialog<VatOptionsDialog>();
        return options && !options->loading();
    }));
    QTest::keyClicks(options->findChild<QLineEdit*>(u"vatOptReplaced"_s), u"1-9"_s);
    options->findChild<QPushButton*>(u"save"_s)->click();
    // Both conditions are needed: the failure has to be shown, and the save must be over, before
    // Save can be expected to work again.
    ASSERT_TRUE(kvtest::runUntil([&] { return options->failure().has_value() && !options->saving(); }));
    // The same object must still be on top, which shows that the dialog stayed open and was not
    // closed and opened again with what had been typed.
    EXPECT_EQ(dialog<VatOptionsDialog>(), options);
    EXPECT_EQ(options->options().replacedReference, u"1-9"_s);
    EXPECT_TRUE(options->findChild<QPushButton*>(u"save"_s)->isEnabled());
    options->findChild<QPushButton*>(u"save"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional(true));
    // The refused save and the accepted one. The forced refusal was good for one answer, so the
    // second press reached the service's normal handling.
    EXPECT_EQ(service().requestsTo(path("/vat-declarations/20251/options")).size(), 2u);
}

TEST_F(VatViewTest, ThePdfIsSavedAndTheOfficialXmlRemindsItIsBetaOnlyOnceSaved)
{
    open(kvts::kVatQuarterlyDossier);
    launch(view->act(VatAction::pdf, period(1)), u"test pdf"_s);
    QFile pdf(folder.filePath(u"saved.bin"_s));
    // The size is checked along with the existence, as a file can already be there before its
    // content is written.
    ASSERT_TRUE(kvtest::runUntil([&] { return pdf.exists() && pdf.size() > 0; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    pdf.close();
    // The XML saved next takes the same name, so the PDF is removed to keep the two apart.
    pdf.remove();
    const auto asked = service().requestsTo(path("/exports/vat-declaration"));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().queryValue("format"), std::optional<std::string>("pdf"));
    EXPECT_EQ(asked.back().queryValue("declaration_id"), std::optional<std::string>("20251"));

    // The XML: the saver's green notice, then the amber reminder behind it.
    MessageBar::hideCurrent(view);
    launch(view->downloadXml(period(1), std::nullopt), u"test xml"_s);
    ASSERT_TRUE(kvtest::runUntil([&] {
        const MessageBar* bar = MessageBar::current(view);
        return bar && bar->colour() == kSavedBarColour;
    }));
    ASSERT_TRUE(settled());
    // The bar on screen has to go before the next one is shown, so closing the green one is what
    // brings up the reminder.
    MessageBar::current(view)->dismiss();
    ASSERT_TRUE(kvtest::runUntil([&] {
        const MessageBar* bar = MessageBar::current(view);
        return bar && bar->colour() == toneColour(Tone::amber);
    }));
    EXPECT_EQ(MessageBar::current(view)->text(), u"intervat_20251.xml : fichier Beta, à vérifier avant dépôt."_s);
    MessageBar::current(view)->dismiss();
    kvtest::drainEvents();

    // A save the user declines shows nothing at all.
    cancelSave = true;
    // The absence of a bar proves something only if the download really took place. The request is
    // therefore waited for against this count, and the page is left to settle, before the check.
    const std::size_t before = service().requestsTo(path("/vat-declarations/20251/xml")).size();
    launch(view->downloadXml(period(1), std::nullopt), u"test xml"_s);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return service().requestsTo(path("/vat-declarations/20251/xml")).size() > before; }));
    ASSERT_TRUE(settled());
    kvtest::drainEvents();
    EXPECT_EQ(MessageBar::current(view), nullptr);
}

// The XML menu's three ways of filing reach the file: the service chooses (this dossier gave
// its firm no VAT mandate, so it files on its own), the dossier files itself, or the firm files
// as its representative and the saved file names the firm.
TEST_F(VatViewTest, TheXmlMenuFilesAsTheChosenWaySays)
{
    open(kvts::kVatQuarterlyDossier);
    view->select(1);
    ASSERT_TRUE(settled());
    // For each menu entry: the value expected in the request's "representative" parameter and
    // whether the file must name the firm. An empty optional means that the parameter is not sent
    // at all, which leaves the choice to the service and is not the same as sending "0".
    const struct {
        const char* entry;
        std::optional<std::string> sent;
        bool byFirm;
    } cases[] = {
        {"fd.vat.xml_auto", std::nullopt, false},
        {"fd.vat.xml_own", "0", false},
        {"fd.vat.xml_rep", "1", true},
    };
    // Each way is a row of its own, 48 high; the automatic one says what it chooses under its
    // title.
    {
        auto* menu = view->findChild<QWidget*>(u"vatDetail"_s)->findChild<QMenu*>(u"vatXmlMenu"_s);
        ASSERT_NE(menu, nullptr);
        for (const auto& c : cases) {
            // The menu's rows are found by the name of their action and then cast, since only a
            // QWidgetAction has a widget of its own to measure.
            auto* entry = qobject_cast<QWidgetAction*>(menu->findChild<QAction*>(QString::fromLatin1(c.entry)));
            ASSERT_NE(entry, nullptr) << c.entry;
            QWidget* row = entry->defaultWidget();
            ASSERT_NE(row, nullptr);
            // A layout gives a row the larger of its hint and its minimum, so the two are combined
            // before comparing: a hint of 30 with a minimum of 48 passes.
            EXPECT_GE(row->sizeHint().expandedTo(row->minimumSize()).height(), 48) << c.entry;
            auto* hint = row->findChild<QLabel*>(u"vatXmlModeHint"_s);
            // Holds in both directions: the automatic row must have the hint, and the other two
            // must not.
            EXPECT_EQ(hint != nullptr, std::string_view(c.entry) == "fd.vat.xml_auto") << c.entry;
            if (hint) {
                EXPECT_EQ(hint->text(), u"Cabinet mandataire si un mandat TVA actif existe"_s);
            }
        }
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            for (const QString& theme : {u"papier"_s, u"encre"_s}) {
                useTheme(theme);
                menu->popup(view->mapToGlobal(QPoint(40, 40)));
                kvtest::drainEvents();
                menu->setActiveAction(menu->actions().at(1));
                kvtest::drainEvents();
                kvtest::savePicture(menu->grab(), dir + u"/vat-xml-menu-"_s + theme + u".png"_s);
                menu->hide();
                kvtest::drainEvents();
            }
            useTheme(u"papier"_s);
        }
    }
    QFile saved(folder.filePath(u"saved.bin"_s));
    for (const auto& c : cases) {
        // Without this, the file of the pass before would satisfy the wait below at once, and its
        // content would be read in place of the new one.
        saved.remove();
        // The detail and its menu are looked up again in every pass, as an action may have had
        // them made anew.
        auto* detail = view->findChild<QWidget*>(u"vatDetail"_s);
        ASSERT_NE(detail, nullptr);
        auto* menu = detail->findChild<QMenu*>(u"vatXmlMenu"_s);
        ASSERT_NE(menu, nullptr);
        QAction* entry = menu->findChild<QAction*>(QString::fromLatin1(c.entry));
        ASSERT_NE(entry, nullptr) << c.entry;
        const std::size_t before = service().requestsTo(path("/vat-declarations/20251/xml")).size();
        if (std::string_view(c.entry) == "fd.vat.xml_own") {
            // By the keys: down to the second row, then Enter.
            menu->popup(view->mapToGlobal(QPoint(40, 40)));
            kvtest::drainEvents();
            // The menu opens with no row highlighted: the first Down goes to the automatic row and
            // the second to this one, which is checked before Enter is pressed.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            EXPECT_EQ(menu->activeAction(), entry);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            entry->trigger();
        }
        ASSERT_TRUE(kvtest::runUntil([&] { return saved.exists() && saved.size() > 0; })) << c.entry;
        ASSERT_TRUE(settled());
        const auto asked = service().requestsTo(path("/vat-declarations/20251/xml"));
        ASSERT_EQ(asked.size(), before + 1) << c.entry;
        EXPECT_EQ(asked.back().queryValue("representative"), c.sent) << c.entry;
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray xml = saved.readAll();
        saved.close();
        EXPECT_TRUE(xml.contains("<ns2:VATConsignment")) << c.entry;
        // The element's presence must match the case exactly, so a file that names a
        // representative when the dossier files for itself fails too. The whole XML is printed on
        // failure.
        EXPECT_EQ(xml.contains("<ns2:Representative>"), c.byFirm) << c.entry << "\n" << xml.toStdString();
        if (c.byFirm) {
            // The name is compared as it stands in the file: the ampersand escaped for XML, and
            // the accented letter as its two UTF-8 bytes. The escape ends by itself at the letter
            // after it, as that is not a hexadecimal digit.
            EXPECT_TRUE(xml.contains("<Name>Fiduciaire Delvaux &amp; Associ\xc3\xa9s</Name>")) << xml.toStdString();
        }
        MessageBar::hideCurrent(view);
        kvtest::drainEvents();
    }
}

// An action taken from the keyboard keeps the keyboard on its card or detail: its button turns
// off while the answer comes and its row is made again with the answer, and neither sends the
// keyboard on to the next control that takes it (the listing's XML button, the sidebar). It is
// given to the action standing at the same place, "Créer" having become "Recalculer".
TEST_F(VatViewTest, AnActionTakenFromTheKeyboardKeepsTheKeyboardInItsRow)
{
    open(kvts::kVatQuarterlyDossier);
    window->activateWindow();
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    struct Case {
        const char* name;
        int period;
        bool detail;
        QString action;
    };
    // The first case needs a period that has no draft yet, the other two one that has. Period 1
    // serves for both of these, since computing a draft again leaves it a draft.
    const Case cases[] = {
        {"a card's first draft", 4, false, u"vatCreateDraft"_s},
        {"a card's draft computed again", 1, false, u"vatRecompute"_s},
        {"the detail's draft computed again", 1, true, u"vatRecompute"_s},
    };
    // Finds the row of buttons as it stands now, for the detail or for the card whose "period"
    // property matches. It has to be called again after each answer, because the row may have been
    // replaced.
    const auto rowOf = [&](const Case& c) -> QWidget* {
        if (c.detail) {
            auto* detail = view->findChild<QWidget*>(u"vatDetail"_s);
            return detail ? detail->findChild<QWidget*>(u"vatDetailActions"_s) : nullptr;
        }
        for (QWidget* card : view->findChildren<QWidget*>(u"vatPeriodCard"_s))
            if (card->isVisible() && card->property("period").toLongLong() == c.period)
                return card->findChild<QWidget*>(u"vatCardActions"_s);
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.detail) {
            if (view->selectedPeriod() != c.period)
                view->select(c.period);
            ASSERT_TRUE(kvtest::runUntil([&] { return rowOf(c) != nullptr && rowOf(c)->isVisible(); }));
        }
        QWidget* row = rowOf(c);
        ASSERT_NE(row, nullptr);
        auto* button = row->findChild<QPushButton*>(c.action);
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        // Counts every request to this path, reads of the year included. A rise shows that the key
        // press got through to the service before the page is waited for.
        const std::size_t posts = service().requestsTo(path("/vat-declarations")).size();
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path("/vat-declarations")).size() > posts; }));
        ASSERT_TRUE(settled());
        // Waited for, not checked once, since the focus may be given back only after the new row
        // has been laid out. It is enough that some control inside the row has it.
        ASSERT_TRUE(kvtest::runUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            QWidget* now = rowOf(c);
            return focused && now && now->isAncestorOf(focused);
        })) << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
}

// The year and the selected return read again bring nothing new: the page and its detail stay
// as they stand, and a press begun on one of the detail's buttons before the re-read ends in
// its click, the keyboard still on it.
TEST_F(VatViewTest, ARereadThatBringsNothingNewKeepsTheDetailAndThePressInProgress)
{
    open(kvts::kVatQuarterlyDossier);
    window->activateWindow();
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(period(1).declaration.has_value());
    const std::string detailPath = path("/vat-declarations/" + std::to_string(period(1).declaration->id));
    view->select(1);
    ASSERT_TRUE(kvtest::runUntil([&] {
        QPushButton* recompute = detailButton(u"vatRecompute"_s);
        return view->detail().has_value() && recompute && recompute->isVisible();
    }));
    kvtest::drainEvents();
    // The detail's buttons as a list of pointers. Two equal lists mean the same widgets in the
    // same order, so a detail rebuilt with identical looks would still be noticed.
    const auto controls = [&] {
        auto* detail = view->findChild<QWidget*>(u"vatDetail"_s);
        return detail ? detail->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
    };
    const QList<QAbstractButton*> before = controls();
    QPointer<QPushButton> pressed = detailButton(u"vatRecompute"_s);
    pressed->setFocus(Qt::TabFocusReason);
    QSignalSpy clicks(pressed.data(), &QAbstractButton::clicked);
    // Only the press is sent, so the button stays down across the read that follows. A button
    // replaced in that time would never give its click.
    QTest::keyPress(pressed, Qt::Key_Space);
    ASSERT_TRUE(pressed->isDown());

    const std::size_t reads = service().requestsTo(detailPath).size();
    view->reload();
    // First the detail must have been asked for again, then every answer must have come in. Only
    // then does an unchanged detail show that the new answer was compared and left it alone.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(detailPath).size() > reads; }));
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(controls(), before) << "the detail was made again";
    ASSERT_TRUE(pressed);
    EXPECT_EQ(QApplication::focusWidget(), pressed.data());
    EXPECT_TRUE(pressed->isDown());
    QTest::keyRelease(pressed, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    // The click has started a real computation, which is waited for so that it does not run on
    // into the teardown.
    ASSERT_TRUE(settled());
}

// The movements' dialog makes its content again when its read answers, here after a retry
// pressed from the keyboard: the old content leaves at once (no control of it stays shown beside
// the new one for a Tab to reach), and a retry that fails again leaves the keyboard on the retry
// now standing in the dialog, not nowhere.
TEST_F(VatViewTest, TheMovementsMadeAgainLeaveNoOldControlAndKeepTheKeyboard)
{
    open(kvts::kVatMonthlyDossier);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // The trailing star takes in every path below the returns, so the fault meets the movements'
    // read without the return's id being spelled out.
    const std::string reads = path("/vat-declarations/") + "*";
    struct Case {
        const char* what;
        bool failsAgain;
    };
    const Case cases[] = {{"the retry failing again", true}, {"the retry answered", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One failure, used up by the dialog's first read, is what makes the retry button appear.
        // openMovements() is of no use here, as it waits for movements that do not come.
        service().forceStatus(reads, 422, 1);
        launch(view->openGrid(period(1), u"54"_s), u"test grid"_s);
        VatMovementsDialog* movements = nullptr;
        // The retry buttons that would be on screen if the dialog is. isVisibleTo() looks at the
        // widget and its parents up to the dialog, so it tells hidden old content from shown
        // content without depending on the window.
        const auto retries = [&] {
            std::vector<QPushButton*> shown;
            for (QPushButton* b : movements->findChildren<QPushButton*>(u"vatMovementsRetry"_s))
                if (b->isVisibleTo(movements))
                    shown.push_back(b);
            return shown;
        };
        ASSERT_TRUE(kvtest::runUntil([&] {
            movements = dialog<VatMovementsDialog>();
            return movements && retries().size() == 1;
        }));
        nav->finishAnimations();
        kvtest::drainEvents();
        const QPointer<QPushButton> old = retries().front();
        old->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(old->hasFocus());
        // The second failure has to be in place before the key is pressed, or the retry could
        // already have been answered.
        if (c.failsAgain)
            service().forceStatus(reads, 422, 1);
        QTest::keyClick(old, Qt::Key_Space);
        // Looked at every turn until the new content stands: the old never shows beside it.
        bool both = false;
        // Runs at each turn of the wait and keeps in "both" whether old and new were ever shown
        // together, even for one turn. New content means a retry button other than the old one
        // when the read fails again, and loaded movements otherwise. Once the old button is
        // deleted the QPointer is null, and any button still shown counts as new.
        const auto madeAgain = [&] {
            const std::vector<QPushButton*> shown = retries();
            const bool fresh = c.failsAgain ? std::ranges::any_of(shown, [&](QPushButton* b) { return b != old; })
                                            : movements->movements() != nullptr;
            both = both || (fresh && old && old->isVisibleTo(movements));
            return fresh;
        };
        ASSERT_TRUE(kvtest::runUntil(madeAgain));
        kvtest::drainEvents();
        EXPECT_FALSE(both) << "the old content stayed shown beside the new one";
        EXPECT_EQ(retries().size(), c.failsAgain ? 1u : 0u);
        if (c.failsAgain) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr) << "the keyboard went nowhere";
            EXPECT_EQ(focused, retries().front()) << focused->objectName().toStdString();
        }
        // The dialog is closed and the route's removal waited for, so that the next pass finds its
        // own dialog and not this one.
        const std::size_t routes = nav->routes().size();
        nav->pop();
        nav->finishAnimations();
        ASSERT_TRUE(kvtest::runUntil([&] { return nav->routes().size() < routes; }));
        kvtest::drainEvents();
    }
}

// The period cards are as wide as their buttons and chip need in every language: a monthly
// year in Dutch words its buttons longest, and a card narrower than them cut them at its edge.
TEST_F(VatViewTest, EveryPeriodCardHoldsItsButtonsAndChipWholeInEveryLanguage)
{
    open(kvts::kVatMonthlyDossier);
    for (const int width : {1024, 1400}) {
        window->resize(width, 900);
        for (const QString& language : {u"nl"_s, u"de"_s, u"en"_s, u"fr"_s}) {
            // Changing the language is not enough for the cards, which take their words when they
            // are built; the reload has them made again.
            AppLocale::instance().code.set(language);
            view->reload();
            ASSERT_TRUE(settled());
            kvtest::drainEvents();
            const auto cards = view->findChildren<QWidget*>(u"vatPeriodCard"_s);
            ASSERT_FALSE(cards.isEmpty());
            // The header, kept across the content's rebuilds, follows the language too.
            EXPECT_EQ(view->findChild<QLabel*>(u"vatTitle"_s)->text(), Strings::of(u"vat.title"_s));
            if (const QString dir = shotDir(); !dir.isEmpty() && language == u"nl")
                kvtest::savePicture(window->grab(), dir + u"/vat-monthly-nl-"_s + QString::number(width) + u".png"_s);
            for (QWidget* card : cards) {
                // Everything is compared in the card's own coordinates, margins taken off. QRect
                // counts its right edge as the last pixel inside: a button at x 10 and 90 wide
                // ends at 99, and so still fits a card whose inside runs from 0 to 99.
                const QRect inside = card->contentsRect();
                for (QWidget* part : card->findChildren<QWidget*>()) {
                    // Only buttons and the status chip are measured. Other labels may lawfully be
                    // shortened or wrapped, and hidden parts may have no place yet.
                    if (!part->isVisible()
                        || !(qobject_cast<QAbstractButton*>(part) || part->objectName() == u"vatStatus"))
                        continue;
                    const QRect where(part->mapTo(card, QPoint(0, 0)), part->size());
                    EXPECT_TRUE(inside.contains(where))
                        << language.toStdString() << " at " << width << ": period "
                        << card->property("period").toLongLong() << " cuts " << part->objectName().toStdString() << " ("
                        << where.right() << " past " << inside.right() << ")";
                }
            }
        }
    }
    // The language belongs to the whole program, so it goes back to the French the other tests
    // expect.
    AppLocale::instance().code.set(u"fr"_s);
}

// Under 720 px the header keeps the title, the regime and the refresh button on its first
// line, its tooltip without a shortcut, and the year chips go to a second row of their own that
// scrolls sideways; the listing's hint leaves its head. Back on a wide window all is as it was.
TEST_F(VatViewTest, ANarrowWindowPutsTheYearsInARowOfTheirOwnAndDropsTheListingHint)
{
    open(kvts::kVatMonthlyDossier);
    // The listing's head is checked for its hint and its button further down, and it is complete
    // only once the listing's own read has answered; settled() does not wait for that one.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->listingQuery().value().has_value(); }));
    // The year chips that are visible inside the named row. A row that does not exist gives an
    // empty list, the same as one with no chip shown.
    const auto chipsIn = [&](const QString& row) {
        auto* holder = view->findChild<QWidget*>(row);
        QList<QPushButton*> chips;
        if (holder)
            for (QPushButton* b : holder->findChildren<QPushButton*>())
                if (b->objectName().startsWith(u"vatYear"_s) && b->isVisible())
                    chips << b;
        return chips;
    };
    const auto visible = [&](const QString& name) {
        auto* w = view->findChild<QWidget*>(name);
        return w && w->isVisible();
    };
    const QString year = QString::number(view->shownYear());
    qsizetype offered = 0;
    // Each width comes twice, so the change is made in both directions and then again: chips left
    // behind or doubled by a move would show on the second visit.
    for (const int width : {650, 1024, 650, 1024}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        kvtest::drainEvents();
        const bool narrow = width < 720;
        EXPECT_EQ(view->narrow(), narrow);
        auto* title = view->findChild<QLabel*>(u"vatTitle"_s);
        auto* refresh = view->findChild<QToolButton*>(u"vatRefresh"_s);
        ASSERT_TRUE(title && refresh);
        EXPECT_TRUE(title->isVisible());
        EXPECT_TRUE(refresh->isVisible());
        EXPECT_EQ(visible(u"vatRegime"_s), !narrow);
        EXPECT_EQ(visible(u"vatRegimeNarrow"_s), narrow);
        EXPECT_EQ(visible(u"vatYears"_s), !narrow);
        EXPECT_EQ(visible(u"vatYearsScroll"_s), narrow);
        const QString plain = Strings::of(u"common.refresh"_s);
        if (narrow)
            EXPECT_EQ(refresh->toolTip(), plain);
        else
            EXPECT_EQ(refresh->toolTip(), Shortcuts::tip(plain, u"refresh"_s));
        // Every offered year is in the row shown, none left in the other, the year shown chosen.
        const auto chips = chipsIn(narrow ? u"vatYearsStrip"_s : u"vatYears"_s);
        EXPECT_TRUE(chipsIn(narrow ? u"vatYears"_s : u"vatYearsStrip"_s).isEmpty());
        ASSERT_FALSE(chips.isEmpty());
        // The first pass records how many years are offered; each later one must show the same
        // number, in whichever row holds them.
        if (offered == 0)
            offered = chips.size();
        EXPECT_EQ(chips.size(), offered);
        // Exactly one chip may be marked. The count catches both a choice lost when the chips
        // change rows and an old one left marked.
        int chosen = 0;
        for (QPushButton* chip : chips)
            if (chip->isChecked()) {
                ++chosen;
                EXPECT_EQ(chip->text(), year);
            }
        EXPECT_EQ(chosen, 1);
        // The bottom of the title in the view's coordinates. It is the line that separates the two
        // layouts: chips start at or below it on a narrow window and above it on a wide one.
        const int titleBottom = title->mapTo(view, QPoint(0, title->height())).y();
        if (narrow) {
            // One line of chips under the title's line, the refresh button beside the title.
            auto* scroll = view->findChild<QScrollArea*>(u"vatYearsScroll"_s);
            EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            const QRect room = scroll->viewport()->rect();
            for (QPushButton* chip : chips) {
                EXPECT_EQ(chip->y(), chips.front()->y());
                // Whole in height: the row is not cut under its chips.
                const QRect where(chip->mapTo(scroll->viewport(), QPoint(0, 0)), chip->size());
                EXPECT_GE(where.top(), room.top());
                EXPECT_LE(where.bottom(), room.bottom());
                EXPECT_GE(chip->mapTo(view, QPoint(0, 0)).y(), titleBottom);
            }
            // The button starts above the title's bottom edge, so it shares the title's line, and
            // its right edge must stay within the view.
            EXPECT_LT(refresh->mapTo(view, QPoint(0, 0)).y(), titleBottom);
            EXPECT_LE(refresh->mapTo(view, QPoint(refresh->width(), 0)).x(), view->width());
        } else {
            for (QPushButton* chip : chips)
                EXPECT_LT(chip->mapTo(view, QPoint(0, 0)).y(), titleBottom);
        }
        EXPECT_EQ(visible(u"vatListingHint"_s), !narrow);
        EXPECT_TRUE(visible(u"vatListingXml"_s));
    }
    // A year chosen on the narrow window is the one its row marks, and the content follows it.
    window->resize(650, 900);
    kvtest::drainEvents();
    const auto strip = chipsIn(u"vatYearsStrip"_s);
    QPushButton* other = nullptr;
    for (QPushButton* chip : strip)
        if (!chip->isChecked())
            other = chip;
    ASSERT_NE(other, nullptr);
    // The year is copied out of the chip before the click, because the chip may not survive the
    // change of year.
    const QString otherYear = other->text();
    other->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(QString::number(view->shownYear()), otherYear);
    for (QPushButton* chip : chipsIn(u"vatYearsStrip"_s))
        EXPECT_EQ(chip->isChecked(), chip->text() == otherYear);
    EXPECT_FALSE(visible(u"vatListingHint"_s));
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            for (const int width : {650, 1024}) {
                window->resize(width, 900);
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(),
                                    dir + u"/vat-header-"_s + QString::number(width) + u"-"_s + theme + u".png"_s);
                // The listing's head further down.
                if (auto* listing = view->findChild<QWidget*>(u"vatListing"_s)) {
                    // Scrolls down to the listing for its picture, then back to the top, so that
                    // the next width starts with the header in view again.
                    if (auto* scroll = view->findChild<QScrollArea*>(u"vatScroll"_s))
                        scroll->ensureWidgetVisible(listing);
                    kvtest::drainEvents();
                    kvtest::savePicture(window->grab(),
                                        dir + u"/vat-listing-"_s + QString::number(width) + u"-"_s + theme + u".png"_s);
                    if (auto* scroll = view->findChild<QScrollArea*>(u"vatScroll"_s))
                        scroll->verticalScrollBar()->setValue(0);
                }
            }
        }
        useTheme(u"papier"_s);
    }
}

// Takes the pictures only when a folder is given and is skipped otherwise. The steps follow one
// another in the same window, so each dialog has to be closed before the next picture; one left
// open would stand in front of it.
TEST_F(VatViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    open(kvts::kVatMonthlyDossier);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        view->reload();
        ASSERT_TRUE(settled());
        // A period already selected is left as it is, because selecting it once more would not
        // simply keep the choice. On the second theme it is still chosen from the first.
        if (view->selectedPeriod() != 1) {
            view->select(1);
            ASSERT_TRUE(kvtest::runUntil([&] { return view->detail().has_value(); }));
        }
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/vat-year-"_s + theme + u".png"_s);
        // The firm's cards at the foot of the page, once their answers are in; the second
        // month has an intra-Community list.
        if (auto* intracom = view->findChild<IntracomListingCard*>())
            intracom->choosePeriod(2);
        // The cards load by themselves after the page. The list of loaders must not be empty,
        // because none_of is true for an empty range and the wait would end before a single card
        // existed.
        ASSERT_TRUE(kvtest::runUntil([&] {
            const auto loaders = view->findChildren<FiduLoader*>();
            return !loaders.isEmpty()
                   && std::none_of(loaders.begin(), loaders.end(), [](FiduLoader* l) { return l->loading(); });
        }));
        kvtest::drainEvents();
        if (auto* scroll = view->findChild<QScrollArea*>(u"vatScroll"_s))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/vat-fidu-cards-"_s + theme + u".png"_s);
        if (auto* scroll = view->findChild<QScrollArea*>(u"vatScroll"_s))
            scroll->verticalScrollBar()->setValue(0);
        launch(view->act(VatAction::options, period(1)), u"picture options"_s);
        ASSERT_TRUE(kvtest::runUntil([&] {
            auto* options = dialog<VatOptionsDialog>();
            return options && !options->loading();
        }));
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/vat-options-"_s + theme + u".png"_s);
        answer(u"cancel"_s);
        nav->finishAnimations();
        VatMovementsDialog* movements = openMovements(1, u"54"_s);
        ASSERT_NE(movements, nullptr);
        kvtest::savePicture(window->grab(), dir + u"/vat-movements-"_s + theme + u".png"_s);
        launch(movements->openEntry(movements->shown().front()), u"picture entry"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return dialog<EntryZoomDialog>() != nullptr; }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/vat-entry-zoom-"_s + theme + u".png"_s);
        dialog<EntryZoomDialog>()->findChild<QPushButton*>(u"close"_s)->click();
        // The entry must be done opening before the movements' dialog is closed, as the coroutine
        // that opened it still works with that dialog.
        kvtest::runUntil([&] { return !movements->openingEntryId(); });
        movements->findChild<QPushButton*>(u"close"_s)->click();
        // Waits until the dialog is really destroyed. Otherwise the next openMovements() could
        // find this one, whose movements are already loaded, and return it in place of the new
        // one.
        kvtest::runUntil([&] { return window->findChild<VatMovementsDialog*>() == nullptr; });

        // Lives until the end of this pass of the loop, so the second theme starts outside grid
        // mode again and its first picture of the movements shows the list.
        GridModeOn gridMode;
        movements = openMovements(1, u"54"_s);
        ASSERT_NE(movements, nullptr);
        ASSERT_NE(movements->grid(), nullptr);
        kvtest::savePicture(window->grab(), dir + u"/vat-movements-grid-"_s + theme + u".png"_s);
        movements->findChild<QPushButton*>(u"close"_s)->click();
        kvtest::runUntil([&] { return window->findChild<VatMovementsDialog*>() == nullptr; });
    }
}

} // namespace
