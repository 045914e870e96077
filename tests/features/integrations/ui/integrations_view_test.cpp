// The integrations tab against the in-process test service: filters, grid and list, activation
// with and without settings, settings that keep a stored secret and place refusals, a file
// import by its path (and the paths that must not go), the client's consent with its
// authorisation addresses, the detail dialog, and a job followed in the overview panel; with
// KV_SHOT_DIR set, pictures in a light and a dark theme.
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "features/integrations/ui/config_dialog.h"
#include "features/integrations/ui/connect_client_dialog.h"
#include "features/integrations/ui/detail_dialog.h"
#include "features/integrations/ui/integration_card.h"
#include "features/integrations/ui/integrations_view.h"
#include "features/integrations/ui/overview_panel.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/exports.h"
#include "session/session.h"
#include "support/fake_clock.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using kv::integrations::CardControl;

namespace {

// Each test gets a client, a window and a recording desktop of its own, but the view comes from
// open(): until then view is null and token empty, so path(), count() and control() make no sense.
// A card may be made again after an action, so tests ask control() anew instead of keeping its
// pointer.
class IntegrationsViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The language, theme and layout live in shared objects that outlast a test. They are set
        // here so that the French texts compared below and the grid do not depend on what ran
        // before.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        AppPreferences::instance().setIntegrationsLayout(ListLayout::grid);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1280, 900));
        // The file saver is shared by the whole program and is given pointers to members of this
        // fixture, so TearDown has to take them back.
        FileSaver::instance().setSystem(&desktop);
        FileSaver::instance().attach(&messenger);
        // The save dialog takes the name it suggests, in the folder the user chose.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s) {
                // The suggested name is recorded before it is answered, so a test can compare what
                // was offered with what reached the disk.
                offered << call.arguments.toMap().value(u"fileName"_s).toString();
                return ChannelResult::success(QString(chosenFolder() + u'/' + offered.back()));
            }
            // Any other method on the files channel is answered as not implemented.
            return ChannelResult::notImplemented();
        }));
    }
    void TearDown() override
    {
        // Detached first: the messenger and the desktop end with the fixture, while the saver
        // lives on.
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        // The window goes while the client still exists, because the view was built on a reference
        // to it.
        window.reset();
        AppPreferences::instance().setIntegrationsLayout(ListLayout::grid);
        kvtest::drainEvents();
    }

    // The index picks a dossier of the seed. A test may call this again: token and view then stand
    // for the new dossier, and the request counts with them.
    void open(std::size_t dossier = 0)
    {
        token = QString::fromStdString(seed().dossiers.at(dossier).publicToken);
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        // ASSERT_ macros need a function returning void, and a failure here ends open() alone, not
        // the test that called it.
        ASSERT_TRUE(company.value.has_value());
        DossierScope scope;
        scope.company = *company.value;
        view = new IntegrationsView(*api, scope, [this](const QString& tab) { openedTabs << tab; });
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(settled());
    }
    bool settled()
    {
        // Both conditions are needed: after query()->run() the former answer could still be there
        // while the new one is on its way.
        const bool ok =
            kvtest::runUntil([&] { return view->query()->value().has_value() && !view->query()->loading(); });
        kvtest::drainEvents();
        return ok;
    }
    std::string path(const std::string& tail) const
    {
        // With the tail "/ponto/activate" this gives
        // /v1/companies/<token>/integrations/ponto/activate, the form in which the service is
        // asked for its requests, delays and forced answers.
        return "/v1/companies/" + token.toStdString() + "/integrations" + tail;
    }
    std::size_t count(const std::string& tail) { return service().requestsTo(path(tail)).size(); }
    QPushButton* control(const QString& slug, CardControl which)
    {
        // No card, as when a filter hides it, gives null instead of a crash. Tests also wait for a
        // control to become non-null, which is how they see that a card has changed state.
        IntegrationCard* card = view->card(slug);
        return card ? card->control(which) : nullptr;
    }
    void click(QPushButton* button)
    {
        ASSERT_NE(button, nullptr);
        // Qt's click() does nothing on a disabled button; without this check the test would wait
        // for a request that was not sent.
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    template <typename T>
    T* dialog()
    {
        // Looks for the dialog afresh at each call, so it is to be called after the press that
        // opens it.
        return kvtest::topmostOf<T>(window.get(), nav);
    }
    QString barText() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    Json sentBody(const std::string& tail)
    {
        // The last request counts, so after several saves this is the body of the latest. With no
        // request the result is an empty Json.
        const auto requests = service().requestsTo(path(tail));
        return requests.empty() ? Json() : Json::parse(requests.back().body);
    }

    // The order of these members matters: identity is built on store and prefs, so they come
    // first, and members are destroyed in reverse order, which lets the client go before the three
    // it was given.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QString chosenFolder() const { return saves.path() + u"/exports/dossier"_s; }
    // Every file under the saves' root, relative to it.
    QStringList savedFiles() const
    {
        QStringList files;
        // The walk starts two levels above the chosen folder and includes hidden files, so a file
        // written outside that folder or under a name with a leading dot still shows in the list.
        QDirIterator it(saves.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(saves.path()).relativeFilePath(it.next());
        return files;
    }

    kvtest::RecordingDesktop desktop;
    // Must stay above host, which is given its address when it is constructed.
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    QTemporaryDir saves;
    QStringList offered;
    IntegrationsView* view = nullptr;
    QString token;
    QStringList openedTabs;
};

TEST_F(IntegrationsViewTest, FiltersKeepTheServicesOrderAndTheGridFollowsTheWidth)
{
    open();
    EXPECT_NE(view->card(u"winauditor"_s), nullptr);
    // No chip for a category the client does not know; its integration stays under "all".
    EXPECT_EQ(view->findChild<QPushButton*>(u"chip_automation"_s), nullptr);
    EXPECT_NE(view->card(u"zapflow"_s), nullptr);

    // The chip is looked up again for each press rather than kept, as are the cards after it.
    view->findChild<QPushButton*>(u"chip_banking"_s)->click();
    EXPECT_NE(view->card(u"file_import"_s), nullptr);
    EXPECT_EQ(view->card(u"winauditor"_s), nullptr);
    // The chip of the category chosen clears the filter.
    view->findChild<QPushButton*>(u"chip_banking"_s)->click();
    EXPECT_NE(view->card(u"winauditor"_s), nullptr);

    view->setAvailability(integrations::Availability::coming);
    EXPECT_NE(view->card(u"quillon"_s), nullptr);
    EXPECT_EQ(view->card(u"ponto"_s), nullptr) << "beta is available";
    view->setAvailability(integrations::Availability::all);

    // The card's name is "Import de fichier", so this text finds it by its slug and not by its
    // name.
    QTest::keyClicks(view->searchEdit(), u"file_imp"_s);
    kvtest::drainEvents();
    EXPECT_NE(view->card(u"file_import"_s), nullptr);
    EXPECT_EQ(view->card(u"exact"_s), nullptr);
    // Nothing matches, and the view says so with a label instead of staying blank.
    view->searchEdit()->setText(u"rien de tel"_s);
    kvtest::drainEvents();
    EXPECT_NE(view->findChild<QLabel*>(u"integrationsEmpty"_s), nullptr);
    // The search has to be empty again before the grid is measured, since the row height below
    // depends on the descriptions of the cards shown.
    view->searchEdit()->clear();

    // A long description in the catalogue grows every row by the two lines it may take.
    kvtest::drainEvents();
    // The columns follow the width of the cards' own area, not that of the window.
    EXPECT_EQ(view->columns(), integrations::gridColumns(view->findChild<QWidget*>(u"integrationsCards"_s)->width()));
    EXPECT_GT(view->rowHeight(), integrations::kBaseRowHeight);

    view->findChild<QWidget*>(u"layoutToggle"_s);
    AppPreferences::instance().setIntegrationsLayout(ListLayout::list);
    // The query is run again after the change of layout, and the list is looked for only once that
    // answer is in.
    view->query()->run();
    ASSERT_TRUE(settled());
    EXPECT_NE(view->findChild<QWidget*>(u"integrationsList"_s), nullptr);
}

TEST_F(IntegrationsViewTest, ActivatesWithAndWithoutSettings)
{
    open();
    // Without settings: at once, an empty body.
    click(control(u"file_import"_s, CardControl::activate));
    // The end of the action alone would not show that it worked: the sync control stands on the
    // card only after the activation.
    ASSERT_TRUE(
        kvtest::runUntil([&] { return view->busy().isEmpty() && control(u"file_import"_s, CardControl::sync); }));
    // The body is an empty object, not a missing one.
    EXPECT_EQ(sentBody("/file_import/activate"), Json::object());
    EXPECT_EQ(barText(), Strings::of(u"integrations.activated"_s, {{u"name"_s, u"Import de fichier"_s}}));

    // With settings: the dialog, then the answer merged into the list.
    click(control(u"ponto"_s, CardControl::activate));
    auto* config = dialog<ConfigDialog>();
    ASSERT_NE(config, nullptr);
    // The spaces around the number are typed on purpose: the body below has it trimmed, with its
    // inner spaces kept.
    QTest::keyClicks(config->textEdit(u"iban"_s), u"  BE68 5390 0754 7034 "_s);
    config->confirmButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return control(u"ponto"_s, CardControl::sync) != nullptr; }));
    EXPECT_EQ(sentBody("/ponto/activate").at("config"), Json::parse(R"({"iban":"BE68 5390 0754 7034"})"));
}

TEST_F(IntegrationsViewTest, SettingsKeepTheStoredSecretAndShowRefusalsByField)
{
    open();
    click(control(u"octopus"_s, CardControl::configure));
    auto* config = dialog<ConfigDialog>();
    ASSERT_NE(config, nullptr);
    // The field for a stored secret opens empty, so the user cannot take the masked text for the
    // value.
    EXPECT_TRUE(config->textEdit(u"password"_s)->text().isEmpty());
    EXPECT_EQ(config->textEdit(u"password"_s)->echoMode(), QLineEdit::Password);

    // The test service picks its refusal by the login it receives: this one is tied to the field,
    // "refuse:other" further down concerns the whole account.
    config->textEdit(u"login"_s)->setText(u"refuse:field"_s);
    config->confirmButton()->click();
    // An error not yet shown and an error shown while still busy are both too early, hence the two
    // conditions.
    ASSERT_TRUE(kvtest::runUntil([&] { return !config->isBusy() && !config->fieldError(u"login"_s).isEmpty(); }));
    EXPECT_EQ(config->fieldError(u"login"_s), u"Cette valeur est refusée par le logiciel."_s);
    EXPECT_TRUE(config->generalError().isEmpty());

    config->textEdit(u"login"_s)->setText(u"refuse:other"_s);
    config->confirmButton()->click();
    // The dialog stays open after a refusal, so the same one is used for the three attempts.
    ASSERT_TRUE(kvtest::runUntil([&] { return !config->isBusy() && !config->generalError().isEmpty(); }));
    EXPECT_EQ(config->generalError(), u"Le compte du fournisseur est suspendu."_s);

    config->textEdit(u"login"_s)->setText(u"fid-nouveau"_s);
    config->confirmButton()->click();
    // The bar names the integration once the save has gone through; until then the body read below
    // could be that of a refused attempt.
    ASSERT_TRUE(kvtest::runUntil([&] { return barText().contains(u"Octopus"_s); }));
    const Json sent = sentBody("/octopus/config").at("config");
    // The password field was left empty, and its key is left out altogether. Sending an empty text
    // would ask the service to replace the secret.
    EXPECT_FALSE(sent.contains("password")) << sent.dump();
    EXPECT_EQ(sent.at("login"), "fid-nouveau");
    // The service kept the secret it had, and shows it masked.
    const IntegrationConnection kept = *view->card(u"octopus"_s)->integration().connection;
    EXPECT_EQ(kept.configMasked.value(u"password"_s), u"S3••••42"_s);
}

TEST_F(IntegrationsViewTest, WhileBusyTheSettingsDialogIgnoresEscape)
{
    open();
    // The answer is held for 800 ms, once, so that Escape falls while the dialog is still saving.
    service().addDelay(path("/ponto/activate"), std::chrono::milliseconds(800), 1);
    click(control(u"ponto"_s, CardControl::activate));
    auto* config = dialog<ConfigDialog>();
    ASSERT_NE(config, nullptr);
    config->confirmButton()->click();
    // Checked straight after the press: the dialog must be busy before any event is handled, or
    // Escape could slip in between.
    ASSERT_TRUE(config->isBusy());
    // A QPointer turns null when its object is destroyed, so a dialog closed by mistake gives a
    // failed check instead of a dangling pointer.
    QPointer<ConfigDialog> guard(config);
    QTest::keyClick(config->textEdit(u"iban"_s), Qt::Key_Escape);
    kvtest::drainEvents();
    ASSERT_TRUE(guard) << "Escape closed the dialog while it was saving";
    // Still existing is not enough: the dialog must also be the topmost route, not one on its way
    // out.
    EXPECT_EQ(nav->routeOf(config), nav->topmost());
    ASSERT_TRUE(kvtest::runUntil([&] { return control(u"ponto"_s, CardControl::sync) != nullptr; }))
        << "the activation went on to its end and the catalogue shows it";
    // The key press neither stopped the activation nor sent it a second time.
    EXPECT_EQ(count("/ponto/activate"), 1u);
}

TEST_F(IntegrationsViewTest, AFileImportSendsAReadableFileOnly)
{
    open();
    // The import is offered by the sync control, which the card has only once it is activated.
    click(control(u"file_import"_s, CardControl::activate));
    ASSERT_TRUE(kvtest::runUntil([&] { return control(u"file_import"_s, CardControl::sync) != nullptr; }));
    QTemporaryDir dir;
    const QString good = dir.filePath(u"releve-mars.cod"_s);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0000001234567\n2100010000\n");
    file.close();
    const QString fifo = dir.filePath(u"pipe.cod"_s);
    // Opening a pipe nobody writes to would block the reader, so this path has to be turned down
    // before it is opened in the ordinary way.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    // Four ways of being unusable: a pipe that would block, a device that has no end, a folder and
    // a missing file. In each case the test goes on only when the refusal is shown, so a read that
    // hangs fails it too.
    for (const QString& bad : {fifo, u"/dev/zero"_s, dir.path(), dir.filePath(u"absent.cod"_s)}) {
        click(control(u"file_import"_s, CardControl::sync));
        auto* ask = dialog<FilePathDialog>();
        ASSERT_NE(ask, nullptr);
        ask->pathEdit()->setText(bad);
        ask->importButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return barText() == Strings::of(u"integrations.file_unreadable"_s); }));
        // The text is the same for all four paths. Without hiding it, the next pass would find the
        // message of the former one and not wait for its own.
        MessageBar::hideCurrent(window.get());
        kvtest::drainEvents();
    }
    // All four were refused on this side: no request reached the service.
    EXPECT_EQ(count("/file_import/sync"), 0u);

    click(control(u"file_import"_s, CardControl::sync));
    auto* ask = dialog<FilePathDialog>();
    ASSERT_NE(ask, nullptr);
    // The spaces around the path must be trimmed, or the file would not be found. Return in the
    // field does the same as the import button.
    QTest::keyClicks(ask->pathEdit(), u"  "_s + good + u" "_s);
    QTest::keyClick(ask->pathEdit(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/file_import/sync") == 1u && view->busy().isEmpty(); }));
    const auto sent = service().requestsTo(path("/file_import/sync")).front();
    ASSERT_EQ(sent.parts.size(), 1u);
    // The name goes without its folder, so the user's directories are not sent.
    EXPECT_EQ(sent.parts[0].fileName, "releve-mars.cod");
    EXPECT_EQ(sent.parts[0].content, "0000001234567\n2100010000\n");
}

// Ticking the consent box from the keyboard, or unticking it, makes the dialog's body again (its
// border marks whether consent is missing): the keyboard stays on the box.
TEST_F(IntegrationsViewTest, TheKeyboardStaysOnTheConsentBoxItTicked)
{
    open();
    click(control(u"horus"_s, CardControl::connectClient));
    auto* connect = dialog<ConnectClientDialog>();
    ASSERT_NE(connect, nullptr);
    // QApplication::focusWidget() gives a widget only in an active window, so the checks on the
    // keyboard wait for this one to be active.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // First pressed without consent: the body says it is missing.
    connect->findChild<QPushButton*>(u"primary"_s)->click();
    kvtest::drainEvents();
    ASSERT_NE(connect->findChild<QLabel*>(u"consentRequired"_s), nullptr);
    // The second pass unticks what the first one ticked, so the two depend on their order.
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        // Held by a QPointer because the box is replaced when the body is made again; the wait
        // below ends when the dialog returns another box than this one.
        QPointer<QCheckBox> box = connect->consentBox();
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == box; }));
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] { return connect->consentBox() != box.data(); }));
        kvtest::drainEvents();
        EXPECT_EQ(connect->consentBox()->isChecked(), ticked);
        QWidget* now = QApplication::focusWidget();
        // The pointer is compared with the new box, so a box that merely looks the same does not
        // do. With no focus at all the message says "nowhere" instead of reading a null pointer.
        EXPECT_EQ(now, connect->consentBox())
            << "the keyboard went to "
            << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                    : std::string("nowhere"));
    }
    // The dialog is left without connecting anything.
    connect->findChild<QPushButton*>(u"cancel"_s)->click();
    kvtest::drainEvents();
}

// Connecting from the keyboard: the dialog's button refuses the keyboard while the account is
// activated and tested, and gets it back at the end; the consent box, gone once the account is
// activated, hands it on to the dialog's button.
TEST_F(IntegrationsViewTest, TheConnectDialogKeepsTheKeyboardThroughTheActivation)
{
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    for (const bool fromTheBox : {false, true}) {
        SCOPED_TRACE(fromTheBox ? "the keyboard on the consent box" : "the keyboard on the connect button");
        // A dossier of its own for each: the account connected in one is not offered again.
        open(fromTheBox ? 2 : 0);
        click(control(u"horus"_s, CardControl::connectClient));
        auto* connect = dialog<ConnectClientDialog>();
        ASSERT_NE(connect, nullptr);
        // Consent comes first, because the button does not activate without it. The tick makes the
        // body again, so the widgets used below are looked up after it.
        connect->consentBox()->click();
        kvtest::drainEvents();
        auto* primary = connect->findChild<QPushButton*>(u"primary"_s);
        QWidget* on = fromTheBox ? static_cast<QWidget*>(connect->consentBox()) : primary;
        on->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == on; }));
        if (fromTheBox)
            primary->click(); // pressed without taking the keyboard from the box
        else
            QTest::keyClick(primary, Qt::Key_Space);
        // The account is activated before it is tested, so being activated is not the end: the
        // dialog must also be free again.
        ASSERT_TRUE(kvtest::runUntil([&] { return connect->isActivated() && !connect->isBusy(); }));
        kvtest::drainEvents();
        QWidget* now = QApplication::focusWidget();
        // The same button object is expected in both passes, whether it was pressed by key or took
        // over from the box.
        EXPECT_EQ(now, primary) << "the keyboard went to "
                                << (now ? now->metaObject()->className() + std::string(" ")
                                              + now->objectName().toStdString()
                                        : std::string("nowhere"));
        // Pressed once more, the button closes the dialog. The view is then popped, so that the
        // next pass opens its dossier without the former one beneath.
        primary->click();
        nav->finishAnimations();
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

TEST_F(IntegrationsViewTest, ConnectingAClientAccountRecordsTheConsentAndOpensOnlyWebAddresses)
{
    open();
    click(control(u"horus"_s, CardControl::connectClient));
    auto* connect = dialog<ConnectClientDialog>();
    ASSERT_NE(connect, nullptr);
    // Without consent the press shows the notice, and the count below confirms that nothing was
    // sent.
    connect->findChild<QPushButton*>(u"primary"_s)->click();
    kvtest::drainEvents();
    EXPECT_NE(connect->findChild<QLabel*>(u"consentRequired"_s), nullptr);
    EXPECT_EQ(count("/horus/activate"), 0u);

    connect->consentBox()->click();
    kvtest::drainEvents();
    EXPECT_EQ(connect->findChild<QLabel*>(u"consentRequired"_s), nullptr);
    connect->findChild<QPushButton*>(u"primary"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return connect->isActivated() && !connect->isBusy(); }));
    // A client's connection has no settings, so "config" is absent rather than empty. The consent
    // carries the very sentence shown beside the box, in the interface language, together with its
    // channel.
    const Json body = sentBody("/horus/activate");
    EXPECT_FALSE(body.contains("config"));
    EXPECT_EQ(body.at("consent").at("channel"), "app");
    EXPECT_EQ(body.at("consent").at("text"),
              Strings::of(u"disc.int.consent_label"_s, {{u"name"_s, u"Horus"_s}}).toStdString());
    // The moment of consent is sent in UTC, marked by the final Z, and does not depend on the
    // machine's zone.
    EXPECT_TRUE(QString::fromStdString(body.at("consent").at("given_at")).endsWith(u'Z'));
    // The account is activated, but the authorisation is still to be given at the provider's,
    // hence a pending badge and not a connected one.
    EXPECT_EQ(connect->state().badge, integrations::ConnectBadge::pending);
    // The connection test has to carry the integration's slug: none without it, one with it,
    // started by the activation itself.
    EXPECT_EQ(count("/test"), 0u);
    EXPECT_EQ(count("/horus/test"), 1u);

    connect->findChild<QPushButton*>(u"oauthOpen"_s)->click();
    // The recording desktop keeps the address instead of starting a browser.
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(desktop.opened.front().startsWith(u"http://auth.horus.test/"_s));
    connect->findChild<QPushButton*>(u"oauthCheck"_s)->click();
    // The check runs the connection test again, which makes a second request.
    ASSERT_TRUE(kvtest::runUntil([&] { return count("/horus/test") == 2u && !connect->isBusy(); }));

    // Closing after the activation hands the integration back: the card shows it connected.
    connect->findChild<QPushButton*>(u"primary"_s)->click();
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return view->card(u"horus"_s) && integrations::isConnected(view->card(u"horus"_s)->integration()); }));

    // An address of another scheme never reaches the desktop, nor our own link handler.
    for (const QString& address :
         {u"file:///etc/passwd"_s, u"kestravon://open/company/lemaire"_s, u"mailto:x@example.com"_s}) {
        // Called directly, since these addresses stand for what a service might answer and the
        // seeded one gives an http address.
        openAuthorisationAddress(view, address);
        EXPECT_EQ(barText(), Strings::of(u"disc.int.oauth_unsafe"_s)) << address.toStdString();
    }
    // Still the single address opened from the dialog: none of the three was handed over.
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST_F(IntegrationsViewTest, TheDetailDialogTestsAndReadsTheRuns)
{
    open();
    view->card(u"octopus"_s)->setFocus();
    // A mouse press on the card's own surface opens the detail. The point is fixed, so it has to
    // stay clear of the card's controls when the layout changes.
    QTest::mouseClick(view->card(u"octopus"_s), Qt::LeftButton, {}, QPoint(60, 120));
    auto* detail = dialog<DetailDialog>();
    ASSERT_NE(detail, nullptr);
    // The runs are loaded by a query of their own, after the dialog is already open.
    ASSERT_TRUE(kvtest::runUntil([&] { return detail->runs()->value().has_value(); }));
    EXPECT_EQ(detail->runs()->value()->size(), 5u);
    EXPECT_NE(detail->findChild<QWidget*>(u"bookingsSection"_s), nullptr);
    EXPECT_NE(detail->findChild<QWidget*>(u"missingSection"_s), nullptr);
    EXPECT_NE(detail->findChild<IntegrationOverviewPanel*>(), nullptr);
    // The stored settings in the service's order, the secret masked.
    EXPECT_EQ(detail->findChild<QLabel*>(u"setting_password"_s)->text(), u"S3••••42"_s);
    detail->testButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !detail->testText().isEmpty(); }));
    // The result is written in the dialog itself, where it is read next to the button.
    EXPECT_EQ(detail->testText(), u"Autorisation à donner sur le site du fournisseur."_s);
}

// The Wings pack is saved as served: its name and bytes; a name that would climb out of the
// chosen folder, hide itself or carry control characters is offered and written cleaned.
TEST_F(IntegrationsViewTest, TheWingsPackIsSavedUnderItsServedNameCleanedInTheChosenFolder)
{
    struct Case {
        std::size_t dossier;
        QString saved;
    };
    // The two dossiers are served different names: the first is kept as it is, the second comes
    // out with underscores in the place of what was cleaned.
    for (const Case& c : {Case{0, u"wings-BOUL.zip"_s}, Case{2, u"_wings__[2J_GARL.zip"_s}}) {
        SCOPED_TRACE(c.saved.toStdString());
        offered.clear();
        // The file of the former pass is removed, because the list is later compared with exactly
        // one file.
        for (const QString& file : savedFiles())
            QFile::remove(saves.filePath(file));
        ASSERT_TRUE(QDir().mkpath(chosenFolder()));
        open(c.dossier);
        QTest::mouseClick(view->card(u"wings"_s), Qt::LeftButton, {}, QPoint(60, 120));
        auto* detail = dialog<DetailDialog>();
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(detail->wingsButton(), nullptr);
        detail->wingsButton()->click();
        EXPECT_FALSE(detail->wingsButton()->isEnabled()) << "one export at a time";
        // The name is offered before the file is written. The button coming back is what tells
        // that the save is over and the file can be read.
        ASSERT_TRUE(kvtest::runUntil([&] { return offered.size() == 1 && detail->wingsButton()->isEnabled(); }));
        EXPECT_EQ(offered.front(), c.saved);
        // The list covers the whole root, so this also shows that nothing was written elsewhere.
        EXPECT_EQ(savedFiles(), QStringList{u"exports/dossier/"_s + c.saved});
        QFile saved(chosenFolder() + u'/' + c.saved);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The pack is fetched a second time, straight from the client, to compare its bytes with
        // those on disk; the service must therefore serve the same pack twice.
        const auto served = kvtest::run(api->exports().downloadWingsExport(DossierToken{token}));
        ASSERT_TRUE(served.value.has_value());
        EXPECT_EQ(QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256),
                  QCryptographicHash::hash(served.value->bytes, QCryptographicHash::Sha256));
        // The dialog is closed before the next pass opens another dossier and presses on its card.
        nav->topmost()->close();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

TEST_F(IntegrationsViewTest, AJobIsFollowedToItsEndWithOneProgressRequestAtATime)
{
    using namespace std::chrono_literals;
    open();
    // The panel's ticks come from this clock and move only with advance(), so the number of
    // requests does not depend on how fast the machine is.
    kvtest::FakeClock clock;
    auto* panel = new IntegrationOverviewPanel(*api, DossierToken{token}, u"winauditor"_s, {}, u"Europe/Brussels"_s,
                                               clock.factory());
    nav->open(RouteKind::page, panel, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return panel->query() && panel->query()->value().has_value(); }));
    // Every progress answer is held until the test lets it go, past several ticks.
    service().addDelay(path("/winauditor/progress"), std::chrono::minutes(10));
    // Waits until the service has accepted the job; the progress requests start after that.
    kvtest::run(panel->startAction({u"compare"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_TRUE(panel->isRunning());
    // Queued, running twice, done: one request each.
    for (std::size_t asked = 1; asked <= 4; ++asked) {
        SCOPED_TRACE(asked);
        // A tick once the last answer is in asks again (the first once the job was accepted).
        ASSERT_TRUE(kvtest::runUntil([&] {
            // The clock moves on at each attempt, because a tick that falls before the last answer
            // is handled asks nothing and a single one could be lost.
            clock.advance(1s);
            return count("/winauditor/progress") >= asked;
        }));
        // Ticks while the request is out ask nothing.
        clock.advance(3s);
        EXPECT_EQ(count("/winauditor/progress"), asked);
        EXPECT_TRUE(panel->isRunning());
        // Released only after the checks: the panel must still be waiting when they are made.
        service().releaseDelays();
    }
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->isRunning(); }));
    // The last state is kept after the job ends, which is what the progress box goes on showing.
    EXPECT_EQ(panel->progress()->value("state", ""), "done");
    clock.advance(3s);
    EXPECT_EQ(count("/winauditor/progress"), 4u) << "the ended job is not asked about again";
    EXPECT_TRUE(panel->findChild<QWidget*>(u"progressBox"_s)->isVisible()) << "the finished job stays in view";
}

// A synchronisation the service merged into one already running says so, and the card is
// free again at once.
// The cards are made again while a control's action runs and when it ends: the keyboard stays
// on the control pressed, or takes the card's first control once the action replaced it (an
// activation, a deactivation), never the window; and a card made again does not enter again.
// The test and the Wings pack each turn their button off while they run: the keyboard waits
// on it, rather than go on to the next control of the dialog, and is back on it at the end.
TEST_F(IntegrationsViewTest, TheDetailDialogsButtonsGetTheKeyboardBackAfterTheirWork)
{
    // The Wings pack is one of the two cases, and its save needs the folder to be there.
    ASSERT_TRUE(QDir().mkpath(chosenFolder()));
    struct Case {
        const char* name;
        QString slug;
        // Functions and not pointers, because the dialog, and its button with it, exists only once
        // the pass has opened it.
        std::function<QPushButton*(DetailDialog*)> button;
        // Says when the work is over. Both cases include the button being enabled again, since a
        // disabled one cannot hold the keyboard.
        std::function<bool(DetailDialog*)> ended;
    };
    const std::vector<Case> cases = {
        {"the test", u"octopus"_s, [](DetailDialog* d) { return d->testButton(); },
         [](DetailDialog* d) { return !d->testText().isEmpty() && d->testButton()->isEnabled(); }},
        {"the Wings pack", u"wings"_s, [](DetailDialog* d) { return d->wingsButton(); },
         [&](DetailDialog* d) { return offered.size() == 1 && d->wingsButton()->isEnabled(); }},
    };
    open();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end of the second case counts one offered name, so the list has to start empty.
        offered.clear();
        QTest::mouseClick(view->card(c.slug), Qt::LeftButton, {}, QPoint(60, 120));
        auto* detail = dialog<DetailDialog>();
        ASSERT_NE(detail, nullptr);
        QPushButton* button = c.button(detail);
        ASSERT_NE(button, nullptr);
        // Qt moves the focus on when the widget that holds it is disabled. Starting with the
        // keyboard on the button is what brings that situation about.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == button; }));
        // Pressed by key and not by click(), as a keyboard user would do it.
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] { return c.ended(detail); }));
        kvtest::drainEvents();
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, button) << "the keyboard went to "
                               << (now ? now->metaObject()->className() + std::string(" ")
                                             + now->objectName().toStdString()
                                       : std::string("nowhere"));
        nav->topmost()->close();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

TEST_F(IntegrationsViewTest, AfterACardsActionTheKeyboardIsBackOnItsCard)
{
    struct Case {
        QString slug;
        CardControl pressed;
        CardControl after;
    };
    open();
    // A sync leaves the same control in place, while an activation and a deactivation replace the
    // one pressed: "after" names the control expected to have the keyboard then.
    for (const Case& c : {Case{u"octopus"_s, CardControl::sync, CardControl::sync},
                          Case{u"file_import"_s, CardControl::activate, CardControl::sync},
                          Case{u"peppol"_s, CardControl::deactivate, CardControl::activate}}) {
        SCOPED_TRACE(c.slug.toStdString());
        QPushButton* button = control(c.slug, c.pressed);
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Space);
        // A deactivation asks for confirmation first. It is confirmed by key too, so the keyboard
        // goes to another dialog and has to find its way back.
        if (c.pressed == CardControl::deactivate) {
            auto* confirm = dialog<AlertDialog>();
            ASSERT_NE(confirm, nullptr);
            QTest::keyClick(confirm->findChild<QPushButton*>(u"confirm"_s), Qt::Key_Space);
        }
        // The action being over is not enough: the list must have been loaded again, the
        // confirmation gone from the top, and the expected control be on the card. Earlier, the
        // focus may still be in passing.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return view->busy().isEmpty() && !view->query()->loading() && nav->topmost()->content() == view
                   && control(c.slug, c.after);
        }));
        kvtest::drainEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // The control is asked for again, because the button pressed at the start may have gone
        // with the former card.
        EXPECT_EQ(focused, control(c.slug, c.after)) << focused->objectName().toStdString();
        // Made again, the card stands where it stood: it does not enter from nothing again.
        EXPECT_EQ(qobject_cast<FadeSlideIn*>(view->card(c.slug)->parentWidget()), nullptr);
    }
}

TEST_F(IntegrationsViewTest, ACoalescedSynchronisationSaysOneIsRunning)
{
    open();
    click(control(u"wings"_s, CardControl::sync));
    // The bar's text is waited for as well, since the notice is what the user gets in place of a
    // result.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->busy().isEmpty() && !barText().isEmpty(); }));
    EXPECT_EQ(barText(), Strings::of(u"sync.in_progress"_s));
    // One request was sent; the merging is the service's doing, not the view's.
    EXPECT_EQ(count("/wings/sync"), 1u);
    ASSERT_NE(control(u"wings"_s, CardControl::sync), nullptr);
    EXPECT_TRUE(control(u"wings"_s, CardControl::sync)->isEnabled());
}

// An answer the records cannot read ("[]") ends each action with the catalogue's failure text:
// no spinner stays, the card or dialog takes a press again.
TEST_F(IntegrationsViewTest, AnUnreadableAnswerEndsEachActionWithItsText)
{
    open();
    const QString unreadable = Strings::of(u"error.generic"_s);
    const auto answerList = [&](const std::string& tail) {
        // The status is 200, so the request itself succeeds and the failure comes from reading a
        // list where an object is expected. It holds for one request, after which the service
        // answers as usual.
        service().forceAnswer(path(tail), {.status = 200, .body = Json::array()}, 1);
    };

    // Activation without settings, and a synchronisation.
    struct CardCase {
        const char* tail;
        QString slug;
        CardControl control;
    };
    for (const CardCase& c : {CardCase{"/file_import/activate", u"file_import"_s, CardControl::activate},
                              CardCase{"/octopus/sync", u"octopus"_s, CardControl::sync}}) {
        SCOPED_TRACE(c.tail);
        // Both passes wait for the same text, so that of the former one has to go first.
        MessageBar::hideCurrent(window.get());
        answerList(c.tail);
        click(control(c.slug, c.control));
        ASSERT_TRUE(kvtest::runUntil([&] { return view->busy().isEmpty() && barText() == unreadable; }))
            << barText().toStdString();
        // The same control is still there: a failed activation has not turned the card into a
        // connected one.
        ASSERT_NE(control(c.slug, c.control), nullptr);
        EXPECT_TRUE(control(c.slug, c.control)->isEnabled());
    }

    // The settings' save: the dialog stays with the text and takes a press again.
    answerList("/octopus/config");
    click(control(u"octopus"_s, CardControl::configure));
    auto* config = dialog<ConfigDialog>();
    ASSERT_NE(config, nullptr);
    config->textEdit(u"login"_s)->setText(u"fid-nouveau"_s);
    config->confirmButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !config->isBusy(); }));
    // For a save the text goes into the dialog, where what was typed is still at hand, and not
    // into the bar.
    EXPECT_EQ(config->generalError(), unreadable);
    EXPECT_TRUE(config->confirmButton()->isEnabled());
    // No longer busy, the dialog takes Escape again, and it must be gone before the card beneath
    // can be pressed.
    QTest::keyClick(config->textEdit(u"login"_s), Qt::Key_Escape);
    kvtest::drainEvents();
    nav->finishAnimations();

    // The detail's connection test.
    answerList("/octopus/test");
    QTest::mouseClick(view->card(u"octopus"_s), Qt::LeftButton, {}, QPoint(60, 120));
    auto* detail = dialog<DetailDialog>();
    ASSERT_NE(detail, nullptr);
    detail->testButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !detail->testText().isEmpty(); }));
    EXPECT_EQ(detail->testText(), unreadable);
    // The button was off during the test, and a failure has to turn it on again just as a success
    // does.
    EXPECT_TRUE(detail->testButton()->isEnabled());
}

// A theme chosen while one of the catalogue's dialogs is open (the settings with their refusals,
// the client's connection, a service's detail with its runs) leaves no colour of the former theme
// on it.
TEST_F(IntegrationsViewTest, AThemeChosenWhileADialogIsOpenLeavesNoColourOfTheFormerTheme)
{
    open();
    struct Dialog {
        const char* name;
        // Opens the dialog and brings it into the state to be checked, then returns it; "close" is
        // the object name of the button that ends it.
        std::function<QWidget*()> open;
        QString close;
    };
    const std::vector<Dialog> dialogs{
        {"settings",
         [&]() -> QWidget* {
             click(control(u"octopus"_s, CardControl::configure));
             auto* config = dialog<ConfigDialog>();
             // An empty login makes the confirmation show its refusals, so the error colours are
             // on the dialog when the theme changes.
             config->textEdit(u"login"_s)->setText(QString());
             config->confirmButton()->click();
             kvtest::drainEvents();
             return config;
         },
         u"cancel"_s},
        {"connect",
         [&]() -> QWidget* {
             click(control(u"exact"_s, CardControl::connectClient));
             return dialog<ConnectClientDialog>();
         },
         u"cancel"_s},
        {"detail",
         [&]() -> QWidget* {
             QTest::mouseClick(view->card(u"octopus"_s), Qt::LeftButton, {}, QPoint(60, 120));
             auto* detail = dialog<DetailDialog>();
             // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
             EXPECT_TRUE(kvtest::runUntil([&] { return detail->runs()->value().has_value(); }));
             return detail;
         },
         u"close"_s}};
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        // The pass before ended in the dark theme, so each one goes back to the first before its
        // dialog is built.
        useTheme(u"papier"_s);
        kvtest::drainEvents();
        QWidget* shown = d.open();
        ASSERT_NE(shown, nullptr);
        kvtest::drainEvents();
        // The change of theme happens inside the call, which compares the dialog's colours before
        // and after it and names those that stayed. An empty list is the success.
        EXPECT_EQ(kvtest::keptAfter(shown, [&] { useTheme(u"encre"_s); }), QStringList());
        // The check itself runs without a picture folder; only the picture depends on it.
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            kvtest::savePicture(window->grab(),
                                dir + u"/integrations-"_s + QString::fromLatin1(d.name) + u"-papier-then-encre.png"_s);
        }
        // The dialog is closed so that the next one opens on the catalogue and not on top of it.
        if (auto* close = shown->findChild<QPushButton*>(d.close))
            close->click();
        kvtest::drainEvents();
    }
    // The theme is shared by the tests, so the first one is put back.
    useTheme(u"papier"_s);
}

TEST_F(IntegrationsViewTest, Pictures)
{
    const QString dir = shotDir();
    // This test makes pictures to be looked at and compares none of them, so without a folder
    // there is nothing for it to do.
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    open();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const int width : {719, 1100, 1600}) {
            window->resize(width, 900);
            AppPreferences::instance().setIntegrationsLayout(ListLayout::grid);
            // After the change of width and layout the query is run again, and the picture waits
            // for its answer.
            view->query()->run();
            ASSERT_TRUE(settled());
            kvtest::savePicture(window->grab(), dir + u"/integrations-grid-%1-"_s.arg(width) + theme + u".png"_s);
            AppPreferences::instance().setIntegrationsLayout(ListLayout::list);
            view->query()->run();
            ASSERT_TRUE(settled());
            kvtest::savePicture(window->grab(), dir + u"/integrations-list-%1-"_s.arg(width) + theme + u".png"_s);
        }
        // The widths end at 1600; the dialogs are taken at the fixture's usual size, which the
        // fixed point pressed on the card further down counts on.
        window->resize(1280, 900);
        AppPreferences::instance().setIntegrationsLayout(ListLayout::grid);
        view->query()->run();
        ASSERT_TRUE(settled());

        click(control(u"octopus"_s, CardControl::configure));
        auto* config = dialog<ConfigDialog>();
        config->textEdit(u"login"_s)->clear();
        config->textEdit(u"login"_s)->setText(QString());
        // Confirmed with an empty login, so that the picture shows the refusals.
        config->confirmButton()->click();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/integrations-settings-errors-"_s + theme + u".png"_s);
        config->cancelButton()->click();
        kvtest::drainEvents();

        click(control(u"exact"_s, CardControl::connectClient));
        auto* connect = dialog<ConnectClientDialog>();
        kvtest::savePicture(window->grab(), dir + u"/integrations-connect-consent-"_s + theme + u".png"_s);
        connect->findChild<QPushButton*>(u"cancel"_s)->click();
        kvtest::drainEvents();

        QTest::mouseClick(view->card(u"octopus"_s), Qt::LeftButton, {}, QPoint(60, 120));
        auto* detail = dialog<DetailDialog>();
        // Without this wait the picture could show the runs still loading.
        ASSERT_TRUE(kvtest::runUntil([&] { return detail->runs()->value().has_value(); }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/integrations-detail-"_s + theme + u".png"_s);
        detail->findChild<QPushButton*>(u"close"_s)->click();
        kvtest::drainEvents();

        for (const QString& slug : {u"winauditor"_s, u"exact"_s, u"brevalund"_s}) {
            // As its hosts show it: in a scrolling area.
            auto* page = new QScrollArea;
            page->setWidgetResizable(true);
            auto* panel = new IntegrationOverviewPanel(*api, DossierToken{token}, slug, {}, u"Europe/Brussels"_s);
            page->setWidget(panel);
            nav->open(RouteKind::page, page, {});
            nav->finishAnimations();
            ASSERT_TRUE(kvtest::runUntil([&] { return panel->query() && panel->query()->value().has_value(); }));
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/integrations-panel-"_s + slug + u"-"_s + theme + u".png"_s);
            // The states of a job are drawn on one panel only, from values made up here:
            // showProgress puts them on screen without asking the service.
            if (slug == u"winauditor") {
                Json log = Json::array();
                // Eight lines of log, the seventh a warning, so that a line of another tone stands
                // among the ordinary ones.
                for (int i = 1; i <= 8; ++i)
                    log.push_back({{"at", "10:00:0" + std::to_string(i)},
                                   {"msg", "Étape " + std::to_string(i)},
                                   {"status", i == 7 ? "warn" : "ok"}});
                // The percentages are uneven on purpose: "37.9" is a text with a fraction and 140
                // lies above a hundred, so the pictures show what the bar makes of them.
                const std::pair<const char*, Json> jobs[] = {
                    {"running", {{"state", "running"}, {"pct", "37.9"}, {"label", "Lecture des pièces"}, {"log", log}}},
                    {"done", {{"state", "done"}, {"pct", 100}, {"label", "Comparaison terminée."}, {"log", log}}},
                    {"failed",
                     {{"state", "error"}, {"pct", 140}, {"label", "Import"}, {"error", "Refusé."}, {"log", log}}},
                };
                for (const auto& [name, job] : jobs) {
                    panel->showProgress(job);
                    kvtest::drainEvents();
                    kvtest::savePicture(window->grab(), dir + u"/integrations-job-"_s + QLatin1String(name) + u"-"_s
                                                            + theme + u".png"_s);
                }
            }
            // The page is taken off before the next slug, or before the next theme needs the
            // catalogue again.
            nav->pop();
            nav->finishAnimations();
            kvtest::drainEvents();
        }
    }
}

} // namespace

// A theme chosen with the catalogue open, in either layout: its cards, chips and texts keep
// no colour of the former theme.
TEST_F(IntegrationsViewTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    for (const ListLayout layout : {ListLayout::grid, ListLayout::list}) {
        SCOPED_TRACE(layout == ListLayout::grid ? "grid" : "list");
        useTheme(u"papier"_s);
        // The layout is set before open(), so the view is built in it from the start and each pass
        // checks a view of its own.
        AppPreferences::instance().setIntegrationsLayout(layout);
        open();
        EXPECT_EQ(kvtest::keptAfter(view, [&] { useTheme(u"encre"_s); }), QStringList());
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            kvtest::savePicture(window->grab(), dir + u"/integrations-"_s
                                                    + (layout == ListLayout::grid ? u"grid"_s : u"list"_s)
                                                    + u"-after-switch-encre.png"_s);
        }
        // Takes this pass's view off before the next open() adds another.
        nav->pop();
        nav->finishAnimations();
    }
    // Both settings are shared with the tests that follow, so they are put back.
    AppPreferences::instance().setIntegrationsLayout(ListLayout::grid);
    useTheme(u"papier"_s);
}
