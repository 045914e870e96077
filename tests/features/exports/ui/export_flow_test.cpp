// The export pieces other screens call: a format's name, the preview copy's name (never one the
// desktop would run), the meeting date the annual accounts' picker opens on, the service's
// preview opened from the private folder, and the progress dialog whose cancel kills the worker
// at once and says so, while neither its veil nor Escape closes it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <QCoro/QCoroFuture>

#include "features/exports/ui/exports_fixture.h"
#include "kit/controls/message_bar.h"
#include "kit/exports/annual_accounts_export_bar.h"
#include "kit/exports/export_parts.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/generators/export_text.h"
#include "local_export/runner.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/http/http_client.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "shell/export_actions.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/background_work.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The build passes the stub worker's path as a macro, which must expand to a string literal for
// QStringLiteral to take it. The two tests with a hanging worker hand it to runExport, so a real
// process is started and can be checked by its pid.
const QString kStub = QStringLiteral(KV_EXPORT_WORKER_STUB);

TEST(ExportPieces, FormatLabels)
{
    // The locale is one object for the whole process, so the language is set here instead of
    // relying on what an earlier test left.
    AppLocale::instance().code.set(u"fr"_s);
    const struct {
        const char* format;
        bool shortLabel;
        const char* label;
    } cases[] = {{"pdf", false, "PDF"},   {"xlsx", false, "Excel (.xlsx)"},
                 {"xlsx", true, "Excel"}, {"csv", true, "CSV"},
                 {"zip", false, "ZIP"},   {"zip", true, "ZIP"},
                 {"odt", true, "ODT"}};
    for (const auto& c : cases)
        EXPECT_EQ(exportFormatLabel(QString::fromLatin1(c.format), c.shortLabel), QString::fromUtf8(c.label))
            << c.format << c.shortLabel;
}

TEST(ExportPieces, APreviewCopyAlwaysEndsInPdf)
{
    const std::pair<QString, QString> cases[] = {
        {u"balance.pdf"_s, u"balance.pdf"_s},
        {u"balance.PDF"_s, u"balance.PDF"_s},
        {u"launch.desktop"_s, u"launch.desktop.pdf"_s},
        {u"../../.bashrc"_s, u"bashrc.pdf"_s},
        {u"report"_s, u"report.pdf"_s},
    };
    for (const auto& [given, written] : cases) {
        const QString name = previewFileName(given);
        EXPECT_TRUE(name.endsWith(u".pdf"_s, Qt::CaseInsensitive)) << given.toStdString();
        EXPECT_FALSE(name.contains(u'/')) << given.toStdString();
        EXPECT_FALSE(name.startsWith(u'.')) << given.toStdString();
        // For the path that climbs out of its folder, the three properties above are what counts:
        // a PDF ending, no slash and no leading dot. Its exact spelling is left open, while the
        // other names must match the table.
        if (given != u"../../.bashrc") {
            EXPECT_EQ(name, written);
        }
    }
}

TEST(ExportPieces, TheMeetingPickerOpensOneHundredAndFiftyDaysAfterTheYear)
{
    // Worked through for 31 December 2025: January to April bring 31 + 28 + 31 + 30 = 120 days,
    // and 30 more land on 30 May. After 31 December 2023, February has 29 days, so the same count
    // stops at 29 May.
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2025, 12, 31), QDate(2026, 5, 30)},
        {QDate(2023, 12, 31), QDate(2024, 5, 29)}, // the leap day comes in between
        {QDate(2025, 3, 31), QDate(2025, 8, 28)},  // across the clocks' change
        {QDate(2024, 6, 30), QDate(2024, 11, 27)},
    };
    for (const auto& [yearEnd, opens] : cases)
        EXPECT_EQ(AnnualAccountsExportBar::pickerOpensOn(yearEnd), opens)
            << yearEnd.toString(Qt::ISODate).toStdString();
    // The order of the list does not decide alone: "micro" comes first in both lists, yet
    // "abbreviated" is chosen over it when offered. Against "full", "micro" stays the choice.
    EXPECT_EQ(AnnualAccountsExportBar::firstScheme({u"micro"_s, u"full"_s}), u"micro"_s);
    EXPECT_EQ(AnnualAccountsExportBar::firstScheme({u"micro"_s, u"abbreviated"_s}), u"abbreviated"_s);
}

// The date field reads as an input: the day in the language's pattern from its start, the
// calendar mark at its end while it is empty (not amid the box), a clear button only beside a day.
TEST(ExportPieces, TheDateFieldShowsTheDayInItsLanguageAndItsMarkAtTheEnd)
{
    const struct {
        const char16_t* language;
        const char16_t* shown;
    } cases[] = {{u"fr", u"30/05/2026"}, {u"nl", u"30-05-2026"}, {u"de", u"30.05.2026"}, {u"en", u"30/05/2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        AppLocale::instance().code.set(QString::fromUtf16(c.language));
        QWidget holder;
        // The day given to the constructor does not fill the field: the text is still empty below,
        // until setDate is called. A new field is built per language, after the locale is set, and
        // its parent on the stack deletes it at the end of the round.
        auto* field = new ExportDateField(u"Date"_s, QDate(2026, 5, 30), 280, &holder);
        holder.resize(300, 80);
        holder.show();
        // Positions are read next, so pending layout and show events must have run first;
        // otherwise the geometry could still be that of an unlaid widget.
        kvtest::drainEvents();
        auto* text = field->findChild<QLabel*>(u"exportDateText"_s);
        auto* mark = field->findChild<QLabel*>(u"exportDateMark"_s);
        ASSERT_TRUE(text && mark);
        EXPECT_TRUE(text->text().isEmpty());
        EXPECT_TRUE(mark->isVisible());
        // The mark's left edge must lie in the last quarter of the box, and further down the day's
        // text must start in the first quarter. Fractions of the width keep the check free of
        // exact paddings.
        EXPECT_GT(mark->geometry().left(), field->box()->width() * 3 / 4);
        EXPECT_FALSE(field->clearButton()->isVisible());

        field->setDate(QDate(2026, 5, 30));
        kvtest::drainEvents();
        EXPECT_EQ(text->text(), QString::fromUtf16(c.shown));
        EXPECT_LT(text->geometry().left(), field->box()->width() / 4);
        EXPECT_FALSE(mark->isVisible());
        ASSERT_TRUE(field->clearButton()->isVisible());
        int cleared = 0;
        // The signal carries an optional day, and an empty one means "clear". Only empty ones are
        // counted, so a click that sent some day instead would leave the count at 0.
        QObject::connect(field, &ExportDateField::changeRequested, field,
                         [&](std::optional<QDate> date) { cleared += date ? 0 : 1; });
        field->clearButton()->click();
        EXPECT_EQ(cleared, 1);
    }
    AppLocale::instance().code.set(u"fr"_s);
}

// Each button's mark stands out from what it is drawn on: the filled PDF button's in the colour
// written on the accent, not in the accent it would vanish into; in both themes.
TEST(ExportPieces, TheAnnualAccountsButtonsShowTheirMarks)
{
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        SCOPED_TRACE(theme.toStdString());
        // The theme is switched before the bar is built and before the palette is read, so the
        // icons and the expected colours belong to the same theme.
        useTheme(theme);
        AnnualAccountsExportBar bar({.company = DossierToken{u"c"_s},
                                     .fiscalYearId = 1,
                                     .fiscalYearCode = u"2025"_s,
                                     .yearEnd = QDate(2025, 12, 31),
                                     .formats = {u"pdf"_s, u"xlsx"_s},
                                     .schemes = {u"micro"_s, u"abbreviated"_s}},
                                    {});
        const Palette& pal = Palette::current();
        const struct {
            const char16_t* name;
            QColor ink;
        } cases[] = {{u"annualAccountsPreview", pal.accent()},
                     {u"annualAccountsPdf", pal.onAccent()},
                     {u"annualAccountsXlsx", pal.accent()}};
        for (const auto& c : cases) {
            auto* button = bar.findChild<QPushButton*>(QString::fromUtf16(c.name));
            ASSERT_TRUE(button) << QString::fromUtf16(c.name).toStdString();
            const QImage mark = button->icon().pixmap(16, 16).toImage();
            // The mark's most opaque pixel holds its colour.
            QColor ink = Qt::transparent;
            // Antialiased edges are partly transparent, so a pixel picked at a fixed place could
            // be blank or blended. The scan starts from alpha 0 and replaces its pick on a
            // strictly higher alpha, which keeps the first of equally opaque pixels.
            for (int y = 0; y < mark.height(); ++y)
                for (int x = 0; x < mark.width(); ++x)
                    if (const QColor at = mark.pixelColor(x, y); at.alpha() > ink.alpha())
                        ink = at;
            // rgb() leaves alpha out, so a mark whose strongest pixel is slightly translucent can
            // still match. A blank icon leaves the transparent start value, which compares as
            // black.
            EXPECT_EQ(ink.rgb(), c.ink.rgb()) << QString::fromUtf16(c.name).toStdString();
        }
    }
    useTheme(u"papier"_s);
}

// Runs the export flows against the test service in a real navigator window, with FileSaver, a
// process-wide object, pointed at a recording desktop and a temporary folder. Both are set for
// every test and undone after it, so nothing opens on the real desktop and no test sees another's
// files.
class ExportFlowTest : public kvtest::ExportsServiceTest {
protected:
    void SetUp() override
    {
        kvtest::ExportsServiceTest::SetUp();
        nav = kvtest::showNavigatorWindow(window, QSize(1000, 700));
        FileSaver::instance().setSystem(&desktop);
        FileSaver::instance().setPreviewFolder(dir.filePath(u"preview"_s));
    }
    void TearDown() override
    {
        kvtest::ExportsServiceTest::TearDown();
        // The window goes while the recording desktop is still in place, and the events it leaves
        // behind are drained before FileSaver is reset. FileSaver holds a pointer to a member of
        // this fixture, so it has to be cleared before the fixture is destroyed.
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().resetForTests();
    }
    QString barText()
    {
        // No bar gives an empty text, so a test can tell "nothing was said" from a message without
        // checking a pointer.
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }

    std::unique_ptr<QWidget> window;
    // Borrowed: it comes from showNavigatorWindow along with the window, and must not be used once
    // the window is reset.
    Navigator* nav = nullptr;
    kvtest::RecordingDesktop desktop;
    QTemporaryDir dir;
};

TEST_F(ExportFlowTest, TheServicesPreviewOpensFromThePrivateFolder)
{
    const QString company = QString::fromStdString(seed().dossiers.at(0).publicToken);
    // The fiscal year's id is read from the service rather than written here, so the request names
    // a year that the seeded company has.
    const auto read = kvtest::run(api->companies().company(DossierToken{company}));
    ASSERT_TRUE(read.value);
    ExportRequest request;
    request.company = DossierToken{company};
    request.code = u"trial-balance"_s;
    request.label = u"Balance"_s;
    request.fiscalYearId = read.value->fiscalYears.front().id;
    // A parameter holding just spaces must be left out of the query altogether, not sent empty;
    // "level" shows that a filled one does go through.
    request.params = {{u"level"_s, u"3"_s}, {u"blank"_s, u"  "_s}};
    auto done = kvtest::run(previewExportPdf(window.get(), *api, nullptr, request, u"Exercice"_s));
    ASSERT_TRUE(done.value);
    ASSERT_EQ(desktop.openedFiles.size(), 1);
    const QString opened = desktop.openedFiles.front();
    EXPECT_TRUE(opened.startsWith(dir.filePath(u"preview"_s))) << opened.toStdString();
    EXPECT_TRUE(opened.endsWith(u".pdf"_s));
    // Masking the permissions with the group and other read bits must leave nothing: the preview
    // holds accounts, and other users of the machine may not read it.
    EXPECT_EQ(QFileInfo(opened).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(barText(), Strings::of(u"exports.preview_opened"_s));
    const auto asked = service().requestsTo("/v1/companies/" + company.toStdString() + "/exports/trial-balance");
    // One request in total: the preview is fetched once and opened from that answer.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("format"), std::optional<std::string>("pdf"));
    EXPECT_EQ(asked[0].queryValue("level"), std::optional<std::string>("3"));
    EXPECT_FALSE(asked[0].queryValue("blank").has_value());

    // Without an offline store, the service's refusal is said and nothing is made on the device.
    service().forceStatus("/v1/companies/" + company.toStdString() + "/exports/trial-balance", 503, 1);
    // The first preview's entry is removed, so an empty list afterwards speaks for the second call
    // alone.
    desktop.openedFiles.clear();
    kvtest::run(previewExportPdf(window.get(), *api, nullptr, request, u"Exercice"_s));
    EXPECT_TRUE(desktop.openedFiles.isEmpty());
    EXPECT_FALSE(barText().isEmpty());
    EXPECT_NE(barText(), Strings::of(u"exports.preview_opened"_s));
}

TEST_F(ExportFlowTest, CancelKillsTheWorkerAtOnceAndNeitherTheVeilNorEscapeClosesTheDialog)
{
    const QString pidFile = dir.filePath(u"worker.pid"_s);
    // Two levels: the outer optional is filled when the flow has ended, the inner one when it
    // ended with a result. A cancelled export is therefore a filled outer holding an empty inner.
    std::optional<std::optional<LocalExportResult>> outcome;
    launch(
        [&]() -> QCoro::Task<void> {
            const QString title = Strings::of(u"lx.progress.title"_s);
            // A coroutine lambda reads its captures from the lambda object, not from its own
            // frame, so the work must be kept alive until it has finished. It is moved into
            // withExportProgress for that, and the pid file's path is captured by value.
            DeviceExportWork work = [pidFile](ExportProgress onProgress,
                                              ExportCancelToken& token) -> QCoro::Task<LocalExportResult> {
                Json job{{"job", "hang"}, {"pid_file", pidFile.toStdString()}};
                co_await runExport(std::move(job), onProgress, token, kStub);
                // Reached if the hanging job came back normally. The outcome would then hold a
                // result, and the check for an empty inner optional would fail.
                co_return LocalExportResult{};
            };
            const std::optional<LocalExportResult> made = co_await withExportProgress(nav, title, std::move(work));
            outcome = made;
        },
        u"hanging export"_s);
    // Looked up without waiting: the dialog has to be up by the time launch returns.
    ExportProgressDialog* dialog = kvtest::topmostOf<ExportProgressDialog>(window.get(), nav);
    ASSERT_NE(dialog, nullptr);
    // The worker's step shows; the bar carries its fraction.
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->stepLine()->text().isEmpty(); }));
    EXPECT_EQ(dialog->bar()->maximum(), 1000);
    // The bar counts in thousandths, so 500 of 1000 is a fraction of 0.5.
    EXPECT_EQ(dialog->bar()->value(), 500);
    QFile note(pidFile);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const pid_t pid = note.readAll().toInt();
    // toInt gives 0 for an empty or unreadable note, and kill with pid 0 addresses the test's own
    // process group. That would succeed for as long as the test runs, so a zero must stop here.
    ASSERT_GT(pid, 0);

    QTest::keyClick(dialog, Qt::Key_Escape);
    kvtest::drainEvents();
    EXPECT_EQ(kvtest::topmostOf<ExportProgressDialog>(window.get(), nav), dialog);
    // Escape must neither close the dialog nor end the work behind it: the same dialog is on top
    // and the flow has not returned.
    EXPECT_FALSE(outcome.has_value());

    dialog->cancelButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->has_value());
    // Signal 0 delivers nothing and just asks whether the process exists. A killed child that has
    // not been reaped still answers, so this turns true once the worker is dead and collected too.
    EXPECT_TRUE(kvtest::runUntil([&] { return ::kill(pid, 0) != 0; }));
    // Searched for anew from the window, because the dialog pointer may dangle by now.
    EXPECT_TRUE(kvtest::runUntil([&] { return window->findChild<ExportProgressDialog*>() == nullptr; }));
}

// A device export over the program's shell is a job of the session's work: signing out kills
// its worker, so one user's dossier is not read on into the next user's session.
TEST_F(ExportFlowTest, TheSessionsEndKillsTheWorkerOfADeviceExport)
{
    AppShell shell(*api);
    shell.resize(1000, 700);
    shell.show();
    // Held by pointer so the test can end the session in the middle, while the shell lives on.
    auto session = std::make_unique<Session>(*api);
    shell.setSession(session.get());
    const QString pidFile = dir.filePath(u"worker.pid"_s);
    std::optional<std::optional<LocalExportResult>> outcome;
    launch(
        [&]() -> QCoro::Task<void> {
            DeviceExportWork work = [pidFile](ExportProgress onProgress,
                                              ExportCancelToken& token) -> QCoro::Task<LocalExportResult> {
                Json job{{"job", "hang"}, {"pid_file", pidFile.toStdString()}};
                co_await runExport(std::move(job), onProgress, token, kStub);
                co_return LocalExportResult{};
            };
            const std::optional<LocalExportResult> made =
                co_await withExportProgress(shell.navigator(), u"Export"_s, std::move(work));
            outcome = made;
        },
        u"export over the shell"_s);
    // Nothing here registers the job: withExportProgress, given the shell's navigator, has put it
    // in the session's work. The place "dialog" tells it from jobs shown elsewhere.
    BackgroundWork* running = session->attachment<BackgroundWork>();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->size(), 1);
    EXPECT_EQ(running->running().front()->place(), JobPlace::dialog);
    // The file can exist before the pid is written into it, so its size is awaited too; reading
    // too early would give 0.
    ASSERT_TRUE(kvtest::runUntil([&] { return QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0; }));
    QFile note(pidFile);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const pid_t pid = note.readAll().toInt();
    ASSERT_GT(pid, 0);

    // The shell lets go of the session before it is destroyed, so it does not keep a pointer to a
    // dead one. The flow then ends as it does after the cancel button: finished, without a result.
    shell.setSession(nullptr);
    session.reset();
    ASSERT_TRUE(kvtest::runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->has_value());
    EXPECT_TRUE(kvtest::runUntil([&] { return ::kill(pid, 0) != 0; }));
}

TEST_F(ExportFlowTest, TheProgressNamesTheReportByItsTitleNotItsCode)
{
    // The worker reports the type code it makes; the dialog shows the report's title.
    QPromise<void> release;
    // The promise is the test's gate: the work reports its step, then stays suspended on the
    // future until finish() is called, which holds the dialog still for the checks.
    release.start();
    bool ended = false;
    launch(
        [&]() -> QCoro::Task<void> {
            DeviceExportWork work = [&release](ExportProgress onProgress,
                                               ExportCancelToken&) -> QCoro::Task<LocalExportResult> {
                onProgress(0.05, u"vat-summary"_s);
                QFuture<void> gate = release.future();
                co_await gate;
                co_return LocalExportResult{};
            };
            co_await withExportProgress(nav, u"Export"_s, std::move(work));
            ended = true;
        },
        u"named progress"_s);
    ExportProgressDialog* dialog = kvtest::topmostOf<ExportProgressDialog>(window.get(), nav);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->stepLine()->text().isEmpty(); }));
    const QString title = ExportText(kv::AppLocale::instance().code.value())(u"types.vat-summary.label"_s);
    // Every text contains the empty string, so a missing title would let the next check pass
    // without proving anything.
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(dialog->stepLine()->text().contains(title)) << dialog->stepLine()->text().toStdString();
    EXPECT_FALSE(dialog->stepLine()->text().contains(u"vat-summary"_s));
    release.finish();
    // The coroutine refers to the promise and the flag on this stack, so the test waits for its
    // end before leaving.
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
}

TEST_F(ExportFlowTest, ALongStepTakesTwoLinesAtMostAndKeepsItsWholeTextInItsTip)
{
    QPromise<void> release;
    release.start();
    bool ended = false;
    QString step;
    // Forty repeats of 44 characters make 1760, far more than two lines of the dialog can show.
    for (int i = 0; i < 40; ++i)
        step += u"06-Donnees-CSV/ACME_general-ledger_2024.csv "_s;
    launch(
        [&]() -> QCoro::Task<void> {
            DeviceExportWork work = [&release, step](ExportProgress onProgress,
                                                     ExportCancelToken&) -> QCoro::Task<LocalExportResult> {
                onProgress(0.5, step.trimmed());
                QFuture<void> gate = release.future();
                co_await gate;
                co_return LocalExportResult{};
            };
            co_await withExportProgress(nav, u"Export"_s, std::move(work));
            ended = true;
        },
        u"long step"_s);
    ExportProgressDialog* dialog = kvtest::topmostOf<ExportProgressDialog>(window.get(), nav);
    ASSERT_NE(dialog, nullptr);
    QLabel* line = dialog->stepLine();
    // The cut depends on the label's width, so the ellipsis is awaited rather than expected at
    // once.
    ASSERT_TRUE(kvtest::runUntil([&] { return line->text().endsWith(u'\u2026'); })) << line->text().toStdString();
    EXPECT_LE(line->text().count(u'\n'), 1);
    const QFontMetrics metrics(line->font());
    // Measured line by line in the label's own font: a line wider than the contents would be
    // clipped even though the text has its ellipsis.
    for (const QString& part : line->text().split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(part), line->contentsRect().width()) << part.toStdString();
    EXPECT_TRUE(line->toolTip().contains(step.trimmed()));
    // Taken before the gate opens, while the dialog still shows the long step.
    kvtest::shootInThemes(window.get(), u"export-progress"_s, u"long-step"_s);
    release.finish();
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
}

TEST_F(ExportFlowTest, ACancelledDeviceExportSaysSoAndSavesNothing)
{
    // The device's part of the flow ends cancelled: "lx.cancelled", no file.
    LocalExportRequest request{DossierToken{u"AB"_s}, u"accounts"_s, u"csv"_s, std::nullopt,
                               std::nullopt,          std::nullopt,  {}};
    // Starts true so that turning false marks both the end of the flow and its result: an export
    // that saved would never satisfy the wait below.
    bool saved = true;
    launch(
        [&]() -> QCoro::Task<void> {
            ServerExportCall server = []() -> QCoro::Task<DownloadedFile> {
                throw LocalExportCancelled();
                // Never reached, but needed: co_return is what makes this lambda a coroutine.
                // Without it the exception would leave the plain call itself, instead of reaching
                // exportAndSave when it awaits the task.
                co_return DownloadedFile{};
            };
            saved = co_await exportAndSave(nav, nullptr, request, server);
        },
        u"cancelled export"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !saved; }));
    EXPECT_EQ(barText(), Strings::of(u"lx.cancelled"_s));
}

} // namespace
