// The official files of the obligations and of the firm's VAT batch, pressed as a user would,
// through the host's save dialog to the file written: the bytes the service served, under its
// name cleaned or the default one, nothing left behind when the request or the write fails;
// the busy buttons' spinner while their request runs; and the batch over a firm of many
// dossiers, one of whose VAT years cannot be read.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <httplib.h>

#include <algorithm>
#include <functional>

#include "features/dossiers/logic/firm_fidu_entry.h"
#include "features/fiduciary/ui/data_security_view.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fiduciary_feature.h"
#include "features/fiduciary/ui/firm_fidu_screen.h"
#include "features/fiduciary/ui/obligations_view.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/spinner.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "models/firm.h"
#include "obligations_test_scope.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "shell/feature_registry.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Presses the buttons that fetch official files and follows each file from the service's answer
// through the save dialog to the disk. Tables of cases supply a way to open a pane, a button name
// and a route, and the fixture runs the same steps over them: open, wait for the loaders, prepare
// the service's answer, click, compare. The fixture plays the host that answers the save dialog,
// so a case decides where a file goes by setting savePath before the click. Further cases hold an
// answer back to look at a busy button, read the VAT batch of a large firm and repeat a press that
// opens a page.
QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Bytes a text reading would not keep: a NUL, a CR LF, a tab and letters beyond ASCII.
const std::string kServedBytes = std::string("PK\x03\x04\x00\x01\r\n\t", 9) + "Déclaration 281.50 fin";

// Everything is public because the functions in the case tables are not members, yet call the
// fixture's steps and read its state.
class FiduFilesTest : public kvtest::TestServiceTest {
public:
    // The cases' tables reach the fixture's steps.
    using kvtest::TestServiceTest::service;

    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 900));
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(preview.isValid());
        // The saver is one object for the whole process and is handed pointers to members of this
        // fixture. TearDown has to take them back, or the next user of the saver would reach
        // destroyed objects.
        FileSaver& saver = FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        saver.setPreviewFolder(preview.path());
        savePath = folder.filePath(u"saved.bin"_s);
        // Stands in for the host side of the files channel. A save dialog is answered at once with
        // savePath as it is at that moment, so cases may change it after SetUp, and the suggested
        // name is recorded. Other methods are answered as not implemented.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s) {
                suggested << call.arguments.toMap().value(u"fileName"_s).toString();
                return ChannelResult::success(savePath);
            }
            return ChannelResult::notImplemented();
        }));
        token = QString::fromStdString(seed().dossiers.front().publicToken);
        // The obligations view needs a scope with a fiscal year, read here through the client;
        // yearPath takes its year id from it too.
        const std::optional<ObligationsScope> read = kvtest::obligationsScopeOf(*api, token);
        ASSERT_TRUE(read.has_value());
        scope = *read;
    }
    void TearDown() override
    {
        // The window goes before the saver is unhooked, so the panes and what their destruction
        // queued are finished while the saver still has its parts.
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
        FileSaver::instance().setPreviewFolder(QString());
    }

    // Puts the content on a new page and hands it back. The layout makes the page its parent, so
    // the content goes when the page does and callers must not delete it.
    QWidget* show(QWidget* content)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
        return content;
    }
    // Returns the pane of the chosen tab, possibly still loading, so callers wait with loaded()
    // before looking for its buttons. The pointer is good until another tab is picked or the page
    // is popped.
    QWidget* obligations(const QString& tab)
    {
        auto* view = new ObligationsView(*api, scope, [] {});
        show(view);
        view->tabs()->selectTab(tab);
        return view->tabs()->pane();
    }
    // True once no loader under root is loading, which holds at once when there is none. It says
    // nothing about requests a button starts.
    bool loaded(QWidget* root)
    {
        const bool ok = kvtest::runUntil([&] {
            const auto loaders = root->findChildren<FiduLoader*>();
            return std::none_of(loaders.begin(), loaders.end(), [](FiduLoader* l) { return l->loading(); });
        });
        kvtest::drainEvents();
        return ok;
    }
    std::string dossierPath(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    // Adds the fiscal year of the scope: "/corporate-tax" becomes
    // "/v1/companies/<token>/fiscal-years/<id>/corporate-tax".
    std::string yearPath(const std::string& tail) const
    {
        return dossierPath("/fiscal-years/" + std::to_string(scope.fiscalYear.id) + tail);
    }
    // A firm of `dossiers` Belgian dossiers made by the service's switch.
    kvts::Json largeFirm(int dossiers)
    {
        // Talks to the service's port directly and not through the app's client, as this is a test
        // control and no part of what is being tested.
        httplib::Client control("127.0.0.1", service().port());
        const auto answer =
            control.Post("/__control/fidu-firm",
                         kvts::Json{{"member", seed().admin.email}, {"dossiers", dossiers}}.dump(), "application/json");
        EXPECT_TRUE(answer && answer->status == 200);
        // Without an answer the caller gets an empty object, so reading "firm" with a fallback
        // yields an empty string instead of throwing.
        return answer ? kvts::Json::parse(answer->body) : kvts::Json::object();
    }
    // The VAT batch of `firm` with its first selectable return ticked.
    QWidget* batchWithATick(const std::string& firm)
    {
        // The date is fixed, so the period the batch works on does not move with the day the test
        // is run.
        auto* pane = new VatBatchPane(*api, QString::fromStdString(firm), QDate(2026, 5, 3));
        show(pane);
        EXPECT_TRUE(loaded(pane));
        VatBatchLines* lines = pane->lines();
        // setData returns false for a row that cannot be ticked, so the loop passes over those and
        // stops at the first one that accepts. A null model skips the loop, and the count below
        // then reports the missing tick.
        for (int row = 0; lines && row < lines->rowCount(); ++row)
            if (lines->setData(lines->index(row), Qt::Checked, Qt::CheckStateRole))
                break;
        EXPECT_EQ(pane->selected().size(), 1u);
        return pane;
    }
    // Null when no message is up, which the failure case uses as its signal.
    MessageBar* bar() const { return MessageBar::current(window.get()); }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QString token;
    ObligationsScope scope;
    QTemporaryDir folder;
    QTemporaryDir preview;
    QString savePath;
    QStringList suggested;
    // Declared before host, which is built with its address; the reverse order of destruction also
    // takes the channel down before its messenger.
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
};

// Where each file comes from: the pane that offers it, the button, the route that serves it.
struct FileCase {
    const char* what;
    // Called once for every round of a case, so each round works on a newly built pane.
    std::function<QWidget*(FiduFilesTest&)> open;
    QString button;
    // A function and not a string, because the token and the year id are known only after SetUp,
    // and the VAT route only after open has made its firm.
    std::function<std::string(FiduFilesTest&)> route;
    QString defaultName;
};

// For the VAT batch the calls must keep their order: open makes a firm, and route then looks up
// the newest one. Asking for the route first would name a firm from an earlier round, or one from
// the seed.
std::vector<FileCase> fileCases()
{
    return {
        {"annual accounts", [](FiduFilesTest& t) { return t.obligations(u"bnb"_s); }, u"fiduBnbFile"_s,
         [](FiduFilesTest& t) { return t.yearPath("/annual-accounts/xbrl"); }, u"comptes_annuels_bnb.zip"_s},
        {"281.50 forms", [](FiduFilesTest& t) { return t.obligations(u"belcotax"_s); }, u"fiduBelcotaxFile"_s,
         [](FiduFilesTest& t) { return t.dossierPath("/belcotax/2026/file"); }, u"belcotax_28150_2026.jsonl"_s},
        {"corporate tax", [](FiduFilesTest& t) { return t.obligations(u"isoc"_s); }, u"fiduIsocCsv"_s,
         [](FiduFilesTest& t) { return t.yearPath("/corporate-tax"); }, u"isoc_preparation.csv"_s},
        {"VAT batch", [](FiduFilesTest& t) { return t.batchWithATick(t.largeFirm(6).value("firm", std::string())); },
         u"batch-generate"_s,
         [](FiduFilesTest& t) {
             // The firm the case made is the newest one.
             std::string firm;
             t.service().withDatabase([&](kvts::Database& db) {
                 // The highest id is the firm added last; if there were no row, the name would
                 // stay empty and the route would match nothing useful.
                 auto q = db.prepare("SELECT public_token FROM firms ORDER BY id DESC LIMIT 1;");
                 if (q.step())
                     firm = q.text(0);
             });
             return "/v1/firms/" + firm + "/intervat/vat-consignment";
         },
         u"intervat_lot.xml"_s},
    };
}

TEST_F(FiduFilesTest, EachFileIsWrittenAsServedUnderItsCleanedNameOrTheDefault)
{
    struct Naming {
        // No value here means the service gives the file no name, which is when the pane's default
        // name has to appear.
        std::optional<std::string> disposition;
        std::function<QString(const FileCase&)> expected;
    };
    const std::vector<Naming> namings{
        // The folders the served name names are dropped.
        {R"(attachment; filename="../depot/Fichier officiel.bin")",
         [](const FileCase&) { return u"Fichier officiel.bin"_s; }},
        {std::nullopt, [](const FileCase& c) { return c.defaultName; }},
    };
    // Four files with two namings each make eight rounds, each leaving the navigator as it found
    // it.
    for (const FileCase& c : fileCases())
        for (const Naming& naming : namings) {
            SCOPED_TRACE(std::string(c.what) + (naming.disposition ? " with its name" : " without a name"));
            suggested.clear();
            // The wait after the click looks for this file, so one left from the round before
            // would end it too early.
            QFile::remove(savePath);
            QWidget* pane = c.open(*this);
            ASSERT_NE(pane, nullptr);
            ASSERT_TRUE(loaded(pane));
            // Set after the pane is open, because the route may depend on what opening created.
            service().data().setFileAnswer(c.route(*this), naming.disposition, kServedBytes);
            auto* button = pane->findChild<QPushButton*>(c.button);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            // The file can exist before the task behind the button has ended, so the wait also
            // asks for the button to be enabled again.
            ASSERT_TRUE(kvtest::runUntil([&] { return QFile::exists(savePath) && button->isEnabled(); }));
            QFile saved(savePath);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            // The file is read without text mode, so the NUL and the CR LF count as they are; a
            // save that passed through a string would change the hash.
            EXPECT_EQ(sha256(saved.readAll()), sha256(QByteArray::fromStdString(kServedBytes)));
            // One press asks for one save dialog.
            ASSERT_EQ(suggested.size(), 1);
            // "../depot/Fichier officiel.bin" has to reach the dialog as "Fichier officiel.bin".
            EXPECT_EQ(suggested.front(), naming.expected(c));
            EXPECT_FALSE(suggested.front().contains(u'/'));
            // Nothing of the file stays anywhere but where the user saved it.
            EXPECT_TRUE(QDir(preview.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            // Hidden files are listed too, so a temporary file with a leading dot would also be
            // found.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"saved.bin"_s});
            nav->pop();
            nav->finishAnimations();
            kvtest::drainEvents();
        }
}

TEST_F(FiduFilesTest, AFileRefusedOrNotWritableLeavesNoFileAndTheButtonFree)
{
    enum class Failure { refused, unwritable };
    for (const FileCase& c : fileCases())
        for (Failure failure : {Failure::refused, Failure::unwritable}) {
            SCOPED_TRACE(std::string(c.what) + (failure == Failure::refused ? " refused" : " not writable"));
            suggested.clear();
            QWidget* pane = c.open(*this);
            ASSERT_TRUE(loaded(pane));
            const std::string route = c.route(*this);
            if (failure == Failure::refused) {
                // The request itself fails, so savePath should never come into play; it gets a
                // fresh name so that a file written by mistake would show up in the listing.
                service().forceStatus(route, 500, 1);
                savePath = folder.filePath(u"refused.bin"_s);
            } else {
                // A folder that cannot be made: a file stands where it would go.
                service().data().setFileAnswer(route, std::nullopt, kServedBytes);
                QFile blocker(folder.filePath(u"blocker"_s));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                blocker.close();
                savePath = folder.filePath(u"blocker/unwritable.bin"_s);
            }
            auto* button = pane->findChild<QPushButton*>(c.button);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(kvtest::runUntil([&] { return bar() != nullptr && button->isEnabled(); }));
            EXPECT_EQ(bar()->colour(), toneColour(Tone::red));
            // The file is fetched before the user is asked where to put it: a refused request
            // opens no dialog, while a failed write comes after one.
            EXPECT_EQ(suggested.size(), failure == Failure::refused ? 0 : 1);
            const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(left, failure == Failure::refused ? QStringList() : QStringList{u"blocker"_s});
            // Removed so that the next refused round finds the folder empty, as its listing
            // expects.
            QFile::remove(folder.filePath(u"blocker"_s));
            EXPECT_TRUE(QDir(preview.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_TRUE(pane->findChildren<Spinner*>(u"fiduButtonSpinner"_s).isEmpty());
            // A message left up would satisfy the next round's wait for a bar before its own
            // failure had happened.
            MessageBar::hideCurrent(window.get());
            service().clearFaults();
            nav->pop();
            nav->finishAnimations();
            kvtest::drainEvents();
        }
}

TEST_F(FiduFilesTest, ABusyButtonTurnsItsSpinnerUntilItsAnswerArrives)
{
    struct BusyCase {
        const char* what;
        std::function<QWidget*(FiduFilesTest&)> open;
        QString button;
        // Names the request to hold back, which is the one the button starts and not one made
        // while the pane loads.
        std::function<std::string(FiduFilesTest&)> route;
    };
    const std::vector<BusyCase> cases{
        {"annual accounts check", [](FiduFilesTest& t) { return t.obligations(u"bnb"_s); }, u"fiduBnbCheck"_s,
         [](FiduFilesTest& t) { return t.yearPath("/annual-accounts/xbrl/check"); }},
        {"281.50 file", [](FiduFilesTest& t) { return t.obligations(u"belcotax"_s); }, u"fiduBelcotaxFile"_s,
         [](FiduFilesTest& t) { return t.dossierPath("/belcotax/2026/file"); }},
        {"integrity chain",
         [](FiduFilesTest& t) {
             auto* view = new DataSecurityView(*t.api, t.scope.company, u"Europe/Brussels"_s, [] {});
             t.show(view);
             view->tabs()->selectTab(u"integrity"_s);
             return view->tabs()->pane();
         },
         u"integrity-verify"_s, [](FiduFilesTest& t) { return t.dossierPath("/integrity/chain"); }},
        {"bank file",
         [](FiduFilesTest& t) {
             auto* view = new DataSecurityView(*t.api, t.scope.company, u"Europe/Brussels"_s, [] {});
             t.show(view);
             view->tabs()->selectTab(u"bank"_s);
             // The upload goes through a file picker, so this case needs a real file on disk; the
             // recording desktop then returns its path as the user's choice.
             QFile file(t.folder.filePath(u"releve.cod"_s));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("0000001012512345                                                                  2\n");
             file.close();
             t.desktop.picked = QStringList{file.fileName()};
             return view->tabs()->pane();
         },
         u"bank-upload"_s, [](FiduFilesTest& t) { return t.dossierPath("/integrations/file_import/sync"); }},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* pane = c.open(*this);
        ASSERT_TRUE(loaded(pane));
        auto* button = pane->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // Kept to compare cache keys afterwards: copies of one QIcon share a key, so an equal key
        // means the same icon was put back and not a lookalike.
        const QIcon idle = button->icon();
        // Held until released below.
        service().addDelay(c.route(*this), std::chrono::minutes(1), 1);
        QTest::mouseClick(button, Qt::LeftButton);
        // From here until the release the request is known to be under way, so the checks in
        // between cannot run before it starts or after it ends.
        ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(c.route(*this)).empty(); }));
        auto* spinner = button->findChild<Spinner*>(u"fiduButtonSpinner"_s);
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isVisible());
        // The spinner is looked up beneath the button and its geometry is compared with the
        // button's own rectangle, so it must lie wholly inside.
        EXPECT_TRUE(button->rect().contains(spinner->geometry()));
        EXPECT_FALSE(button->isEnabled());
        service().releaseDelays();
        ASSERT_TRUE(kvtest::runUntil([&] { return button->isEnabled(); }));
        // The spinner is gone by the time the button is enabled, not just hidden.
        EXPECT_EQ(button->findChild<Spinner*>(u"fiduButtonSpinner"_s), nullptr);
        EXPECT_EQ(button->icon().cacheKey(), idle.cacheKey());
        MessageBar::hideCurrent(window.get());
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

TEST_F(FiduFilesTest, TheBatchOfALargeFirmKeepsItsOrderAndMarksTheYearItCouldNotRead)
{
    // The answer names the new firm, its dossiers in order and the one whose VAT year cannot be
    // read, so the checks below need no fixed tokens.
    const kvts::Json made = largeFirm(24);
    const std::string firm = made.value("firm", std::string());
    const std::string unreadable = made.value("unreadable", std::string());
    ASSERT_FALSE(unreadable.empty());
    auto* pane = new VatBatchPane(*api, QString::fromStdString(firm), QDate(2026, 5, 3));
    show(pane);
    ASSERT_TRUE(loaded(pane));
    VatBatchLines* lines = pane->lines();
    ASSERT_NE(lines, nullptr);
    QStringList shown;
    // With 24 dossiers, a third of them gives the 8 selectable lines expected below.
    int selectable = 0;
    int unread = 0;
    for (int row = 0; row < lines->rowCount(); ++row) {
        shown << lines->line(row).token;
        selectable += lines->line(row).state == BatchLineState::selectable ? 1 : 0;
        unread += lines->line(row).state == BatchLineState::unread ? 1 : 0;
    }
    QStringList listed;
    for (const auto& dossier : made.at("dossiers"))
        listed << QString::fromStdString(dossier.get<std::string>());
    // The lines stand in the order the service listed the dossiers, and the unreadable one keeps
    // its place among them.
    EXPECT_EQ(shown, listed);
    EXPECT_EQ(unread, 1);
    // A third of the dossiers hold validated returns.
    EXPECT_EQ(selectable, 8);
    // Finds the line by its token, so the mark is proved to be on the right dossier and not merely
    // on some line.
    const int failing = lines->rowOf(QString::fromStdString(unreadable));
    ASSERT_GE(failing, 0);
    EXPECT_EQ(lines->line(failing).state, BatchLineState::unread);
    // Every dossier's year asked once, the firm's once.
    std::size_t years = 0;
    // The number 17 is the length of "/vat-declarations", and comparing the end of the path counts
    // the requests for all dossiers alike. A total of 24 means the failing year was not asked for
    // a second time.
    for (const auto& r : service().requests())
        if (r.path.size() > 17 && r.path.compare(r.path.size() - 17, 17, "/vat-declarations") == 0)
            ++years;
    EXPECT_EQ(years, 24u);
}

TEST_F(FiduFilesTest, APressRepeatedWhileTheFirmToolsAreUpOpensThemOnce)
{
    FeatureRegistry registry;
    registerFiduciaryFeature(registry);
    FeatureRegistry::attach(window.get(), &registry);
    // A plain widget on a page takes the place of the dossier list; the registry is looked up from
    // it, so it has to be inside the window the registry was attached to.
    auto* list = show(new QWidget);
    const auto* entry = FeatureRegistry::find<FirmFiduEntry>(list);
    ASSERT_NE(entry, nullptr);
    // Taken after show(), which has already opened a page, so the difference below is due to the
    // presses alone.
    const int depth = nav->depth();
    // A key held down: the same press three times before the first page has settled.
    for (int i = 0; i < 3; ++i)
        launch(entry->open(list, *api, ScreenScope{}, QString::fromStdString(seed().firmToken)), u"t"_s);
    // No events are drained between the presses, so the second and third arrive while the first
    // page is still opening. Three presses must add a single page.
    nav->finishAnimations();
    EXPECT_EQ(nav->depth(), depth + 1);
    nav->pop();
    nav->finishAnimations();
    kvtest::drainEvents();
}

} // namespace
