// The documents tab's exports against the test service: every format of the filtered export
// saved as the service sent it under its own name, the refusal without a message, the dialog
// with nothing to export, and the ZIP of selected documents from the service and from the
// device. With KV_SHOT_DIR set, pictures of both dialogs in a light and a dark theme.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/documents/logic/documents_export_rules.h"
#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_export_dialog.h"
#include "features/documents/ui/documents_neighbours.h"
#include "features/documents/ui/documents_view.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/local_export.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A stand-in for the device whose offline layer sees the service out of reach.
class ExportUiOfflineEngine : public DeviceExports {
public:
    // Together with serviceReachable() this puts the app offline with a store of its own: the last
    // ZIP run must then be served by documentsZip() below, with no request sent.
    bool available() const override { return true; }
    bool serviceReachable() const override { return false; }
    QCoro::Task<LocalZip> documentsZip(DossierToken, std::vector<std::int64_t> ids, QString) override
    {
        // Kept for the test to compare with the selection; the dossier and the format are not
        // looked at.
        asked = ids;
        LocalZip zip;
        // A fixed text and not a real archive, since the test only compares the saved file with
        // it. The count follows the ids, so two documents give the 2 in the closing message.
        zip.bytes = "PK-made-on-device";
        zip.count = static_cast<int>(ids.size());
        co_return zip;
    }
    std::vector<std::int64_t> asked;
};

// Runs a real DocumentsView against the test service, with the desktop side of saving played by
// the fixture. A save dialog is answered through the files channel with a path in a temporary
// folder, so a test can read the saved file back. An export runs on after the call that starts it;
// tests learn of its end from endedRuns, which followRuns() keeps.
class DocsExportUi : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The language belongs to a process-wide singleton, so each test sets it instead of
        // inheriting what an earlier one left.
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        ASSERT_TRUE(folder.isValid());
        // The saver is a singleton too and outlives the fixture. It is reset before it gets
        // pointers to this fixture's members, and TearDown takes those pointers back.
        FileSaver& saver = FileSaver::instance();
        saver.resetForTests();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        // Plays the host end of the channel. Asked to save "x.csv", it notes the name and answers
        // with the temporary folder's path for "x.csv", as if the user had accepted the proposal.
        // The length of askedNames is therefore also the number of save dialogs. Any other method
        // gets "not implemented".
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s) {
                const QString name = call.arguments.toMap().value(u"fileName"_s).toString();
                askedNames << name;
                return ChannelResult::success(folder.filePath(name));
            }
            return ChannelResult::notImplemented();
        }));
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
    }
    void TearDown() override
    {
        local_export::replaceDeviceExports(nullptr);
        // The window goes first, and its pending events are drained while the client, the stores
        // and the saver's collaborators still exist. From here on nav points at nothing usable.
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
        FileSaver::instance().resetForTests();
    }

    // The first seeded dossier; at() throws if the seed has none.
    QString dossier() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }

    // Shows a fresh documents tab for the first dossier and returns once its list has loaded. The
    // year spans 2000-01-01 to 2099-12-31, the two dates the exported file names are expected to
    // carry. followRuns() is connected before any export can start, so no busy mark is missed.
    DocumentsView* open()
    {
        Company company;
        company.publicToken = dossier();
        company.code = u"D0"_s;
        FiscalYear year;
        year.code = u"ALL"_s;
        year.startsOn = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
        auto* view = new DocumentsView(*api, company, year, {});
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        followRuns(view);
        settle(view);
        return view;
    }

    // Three rounds, because handling one answer while draining events can send a further request.
    // Only the final wait on the query is asserted. That ASSERT leaves this helper alone: the
    // caller goes on, with the failure recorded.
    void settle(DocumentsView* view)
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        ASSERT_TRUE(kvtest::runUntil([&] { return !view->state().documentsQuery().loading(); }));
        kvtest::drainEvents();
    }

    // The dialog of that name on screen now (a closed one may linger until it is deleted).
    AlertDialog* shownDialog(const QString& name) const
    {
        for (AlertDialog* d : window->findChildren<AlertDialog*>(name))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    // Null when the dialog did not appear before the wait ran out, so callers must check it. The
    // opening animation is finished at once, which leaves the dialog in its final state for clicks
    // and pictures.
    AlertDialog* waitDialog(const QString& name)
    {
        AlertDialog* found = nullptr;
        kvtest::runUntil([&] {
            found = shownDialog(name);
            return found != nullptr;
        });
        if (found)
            nav->finishAnimations();
        return found;
    }

    // Opens the filtered export, picks `format` and waits until the export is over.
    void exportAs(DocumentsView* view, const QString& format)
    {
        // launch() does not wait for the export: it stays open until a row is clicked below, so
        // waiting for it here would block the test.
        launch(exportFilteredDocuments(view, view->state()), u"test export"_s);
        AlertDialog* dialog = waitDialog(u"documentsExport"_s);
        ASSERT_TRUE(dialog);
        // Rows are found by object name, "exportFormat_csv" for csv.
        auto* row = dialog->findChild<ExportOptionRow*>(u"exportFormat_"_s + format);
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->isEnabled());
        // Read before the click, so an export that ends within the click itself is still noticed.
        // Comparing with the earlier count lets one test export several times.
        const int before = endedRuns;
        row->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return endedRuns > before; }));
        kvtest::drainEvents();
    }

    // Counts the ends of the exports and ZIPs of the view's state (its busy marks going off).
    void followRuns(DocumentsView* view)
    {
        // The state reports other changes too, so only the step from busy to idle counts: busy
        // marks of no, yes, yes, no add one. A refused export ends the same way and is counted as
        // well. The view is the connection's context, so it ends with the view.
        QObject::connect(&view->state(), &DocumentsState::changed, view, [this, view] {
            const bool busy = view->state().exporting() || view->state().zipping();
            if (wasBusy && !busy)
                ++endedRuns;
            wasBusy = busy;
        });
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, which is why callers check for content as
        // well as for equality.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declaration order matters here: identity is built from store and prefs, and api from all
    // three, so api must come later and be destroyed earlier.
    kv::Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    // Not owned; it is part of the window and valid only as long as that is.
    Navigator* nav = nullptr;
    QTemporaryDir folder;
    // Declared before host, which is built with its address.
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
    // The file names proposed in save dialogs, in order; tests clear it when they need a fresh
    // count.
    QStringList askedNames;
    // Written by followRuns() together with wasBusy. Both belong to the fixture, so views opened
    // one after the other share them.
    int endedRuns = 0;
    bool wasBusy = false;
};

TEST_F(DocsExportUi, EveryFormatIsSavedAsTheServiceSentItUnderItsName)
{
    DocumentsView* view = open();
    // With no match the dialog would disable its rows and exportAs() would stop at once.
    ASSERT_GT(docexport::matchCount(view->state()), 1);
    const QString stem = u"documents_2000-01-01_2099-12-31."_s;
    // The format picks the row and goes into the request; magic is how the file must begin. An
    // xlsx workbook is itself a ZIP container, hence the same signature as the archives.
    struct Case {
        QString format;
        QString fileName;
        QByteArray magic;
    };
    const Case cases[] = {
        {u"accountant"_s, stem + u"zip"_s, "PK\x03\x04"}, {u"files"_s, stem + u"zip"_s, "PK\x03\x04"},
        {u"pdf"_s, stem + u"zip"_s, "PK\x03\x04"},        {u"xml"_s, stem + u"zip"_s, "PK\x03\x04"},
        {u"csv"_s, stem + u"csv"_s, "id;type;"},          {u"xlsx"_s, stem + u"xlsx"_s, "PK\x03\x04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        // Four of the formats save under the same .zip name. Without the removal, the file of the
        // case before could pass for this one's.
        askedNames.clear();
        QFile::remove(folder.filePath(c.fileName));
        exportAs(view, c.format);
        // Exactly one save dialog, proposing exactly this name.
        ASSERT_EQ(askedNames, QStringList{c.fileName});
        const QByteArray saved = fileBytes(folder.filePath(c.fileName));
        // The same request straight to the service: the file holds exactly its bytes.
        const auto served = kvtest::run(api->documents().exportDocumentsFiltered(
            DossierToken{dossier()}, docexport::exportFilter(view->state(), c.format)));
        ASSERT_TRUE(served.value);
        // An unreadable file comes back empty, and this keeps it from matching an empty answer.
        EXPECT_FALSE(saved.isEmpty());
        EXPECT_EQ(saved, *served.value);
        // Equality alone would also hold if the file and the direct request carried the same wrong
        // content, so the beginning is checked too.
        EXPECT_TRUE(saved.startsWith(c.magic));
        MessageBar* bar = MessageBar::current(view);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->text(), Strings::of(u"exports.saved_to"_s, {{u"path"_s, folder.filePath(c.fileName)}}));
    }
    // Only presence is checked, because the log also holds the direct requests made above for
    // comparison.
    const auto sent = service().requestsTo("/v1/companies/" + dossier().toStdString() + "/documents/export");
    ASSERT_FALSE(sent.empty());
}

TEST_F(DocsExportUi, ARefusalWithoutAMessageSaysTooManyAndTheExportCanStartAgain)
{
    DocumentsView* view = open();
    // An empty message leaves the app to find its own words for the refusal. The closing 1 limits
    // the forced answer to one request, so the last export of this test gets the service's usual
    // answer.
    kvts::ForcedAnswer refusal;
    refusal.status = 422;
    refusal.message = "";
    service().forceAnswer("/v1/companies/" + dossier().toStdString() + "/documents/export", refusal, 1);
    exportAs(view, u"csv"_s);
    MessageBar* bar = MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::of(u"flt.export_too_many"_s));
    EXPECT_EQ(bar->colour(), QColor(0xB9, 0x1C, 0x1C));
    EXPECT_TRUE(askedNames.isEmpty()) << "nothing to save";
    // The refused run must have taken its busy mark off, or no further export could start.
    EXPECT_TRUE(view->state().canExport());

    // A refusal with its own message shows that message.
    refusal.message = "The period is closed.";
    service().forceAnswer("/v1/companies/" + dossier().toStdString() + "/documents/export", refusal, 1);
    exportAs(view, u"pdf"_s);
    ASSERT_TRUE(MessageBar::current(view));
    EXPECT_EQ(MessageBar::current(view)->text(), u"The period is closed."_s);

    // Then the export runs again.
    exportAs(view, u"csv"_s);
    // The list is never cleared in this test, so 1 also proves that neither refusal opened a save
    // dialog.
    EXPECT_EQ(askedNames.size(), 1);
}

TEST_F(DocsExportUi, NothingMatchingOffersNoFormatAndCancelLeavesNoMark)
{
    DocumentsView* view = open();
    // The search has to be answered before the dialog opens, as the number of matches decides
    // whether formats are offered.
    view->state().searchFor(u"no-document-has-this-text"_s);
    settle(view);
    ASSERT_EQ(docexport::matchCount(view->state()), 0);
    launch(exportFilteredDocuments(view, view->state()), u"test export"_s);
    AlertDialog* dialog = waitDialog(u"documentsExport"_s);
    ASSERT_TRUE(dialog);
    auto* none = dialog->findChild<QLabel*>(u"exportNone"_s);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), Strings::of(u"flt.export_none"_s));
    auto* summary = dialog->findChild<QLabel*>(u"exportSummary"_s);
    ASSERT_TRUE(summary);
    // The summary names the search, so the user can see why nothing matches.
    EXPECT_TRUE(summary->text().contains(u"no-document-has-this-text"_s)) << summary->text().toStdString();
    const auto rows = dialog->findChildren<ExportOptionRow*>();
    // The same six formats as with matches: they stay listed and are only disabled.
    ASSERT_EQ(rows.size(), 6);
    for (ExportOptionRow* row : rows)
        EXPECT_FALSE(row->isEnabled()) << row->format().toStdString();
    auto* cancel = dialog->findChild<QPushButton*>(u"exportCancel"_s);
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return shownDialog(u"documentsExport"_s) == nullptr; }));
    kvtest::drainEvents();
    EXPECT_FALSE(view->state().exporting());
    // Covers the whole test: neither opening nor cancelling the dialog may reach the export
    // address.
    EXPECT_TRUE(service().requestsTo("/v1/companies/" + dossier().toStdString() + "/documents/export").empty());
}

TEST_F(DocsExportUi, SelectedDocumentsZipFromTheServiceThenFromTheDevice)
{
    DocumentsView* view = open();
    const auto& docs = view->state().visibleDocs();
    ASSERT_GE(docs.size(), 2u);
    // Copied out of the state's list, so the ids hold even if a later answer replaces that list.
    const std::vector<std::int64_t> ids{docs[0].id, docs[1].id};
    // Toggling selects only what is not selected yet. The second call, before the offline run,
    // works because the first ZIP cleared the selection. The import key is there to prove that it
    // is left out of the ids.
    auto select = [&] {
        view->state().selection().toggle(u"document:"_s + QString::number(ids[0]));
        view->state().selection().toggle(u"document:"_s + QString::number(ids[1]));
        view->state().selection().toggle(u"import:999"_s);
    };
    select();
    // Both runs save under this name, so the second file replaces the first; their different
    // contents tell them apart.
    const QString name = docexport::selectedZipFileName(view->state().today());

    // The counterpart of exportAs() for the selection's dialog, which offers four formats. An
    // ASSERT in here leaves only the lambda.
    auto run = [&](const QString& format) {
        launch(exportSelectedDocumentsZip(view, view->state()), u"test zip"_s);
        AlertDialog* dialog = waitDialog(u"selectedZipExport"_s);
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->findChildren<ExportOptionRow*>().size(), 4);
        auto* row = dialog->findChild<ExportOptionRow*>(u"exportFormat_"_s + format);
        ASSERT_TRUE(row);
        const int before = endedRuns;
        row->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return endedRuns > before; }));
        kvtest::drainEvents();
    };

    run(u"xml"_s);
    const std::string zipPath = "/v1/companies/" + dossier().toStdString() + "/documents/export-zip";
    // Taken before the direct request further down, which would otherwise be counted as a second
    // one.
    const auto sent = service().requestsTo(zipPath);
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body["ids"], Json::array({ids[0], ids[1]})) << "documents only, in selection order";
    EXPECT_EQ(body["format"], "xml");
    const auto served = kvtest::run(api->documents().exportDocumentsZip(DossierToken{dossier()}, ids, u"xml"_s));
    ASSERT_TRUE(served.value);
    EXPECT_EQ(fileBytes(folder.filePath(name)), *served.value);
    EXPECT_TRUE(view->state().selection().selectedKeys().isEmpty()) << "the selection is cleared once saved";

    // Offline with a local store: no request, the device's archive and its line in the message.
    ExportUiOfflineEngine engine;
    local_export::replaceDeviceExports(&engine);
    // Drops the online run's requests from the log, so that an empty log below speaks for the
    // offline run alone.
    service().clearRequests();
    select();
    run(u"pdf"_s);
    EXPECT_TRUE(service().requestsTo(zipPath).empty());
    EXPECT_EQ(engine.asked, ids);
    EXPECT_EQ(fileBytes(folder.filePath(name)), QByteArray("PK-made-on-device"));
    MessageBar* bar = MessageBar::current(view);
    ASSERT_TRUE(bar);
    // Only the end is compared, because other text may stand before the device's line. Two ids
    // went in and none was missing, hence 2 and 0.
    EXPECT_TRUE(bar->text().endsWith(
        Strings::plural(u"lx.docs_zip_local"_s, 2, {{u"count"_s, u"2"_s}, {u"missing"_s, u"0"_s}})))
        << bar->text().toStdString();
}

TEST_F(DocsExportUi, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR names no folder";
    QDir().mkpath(dir);
    // Each theme gets its own view and three pictures: the export with matches, without matches,
    // and the ZIP of the selection.
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        DocumentsView* view = open();
        launch(exportFilteredDocuments(view, view->state()), u"picture export"_s);
        AlertDialog* dialog = waitDialog(u"documentsExport"_s);
        ASSERT_TRUE(dialog);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/documents_export_"_s + theme + u".png"_s);
        // Closes the dialog without a format, so nothing is exported. The wait after it matters
        // because the next dialog has the same name and waitDialog() could otherwise pick up this
        // one.
        dialog->finish(std::nullopt);
        kvtest::runUntil([&] { return !shownDialog(u"documentsExport"_s); });

        view->state().searchFor(u"no-document-has-this-text"_s);
        settle(view);
        launch(exportFilteredDocuments(view, view->state()), u"picture export"_s);
        dialog = waitDialog(u"documentsExport"_s);
        ASSERT_TRUE(dialog);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/documents_export_none_"_s + theme + u".png"_s);
        dialog->finish(std::nullopt);
        kvtest::runUntil([&] { return !shownDialog(u"documentsExport"_s); });

        // Nothing has been ticked in this view; the dialog is expected to open all the same.
        launch(exportSelectedDocumentsZip(view, view->state()), u"picture zip"_s);
        dialog = waitDialog(u"selectedZipExport"_s);
        ASSERT_TRUE(dialog);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/documents_export_zip_"_s + theme + u".png"_s);
        dialog->finish(std::nullopt);
        kvtest::runUntil([&] { return !shownDialog(u"selectedZipExport"_s); });
        // Removes this theme's view, so the next one starts without the search typed above.
        nav->pop();
        kvtest::drainEvents();
    }
}

} // namespace
