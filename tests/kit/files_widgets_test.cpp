// The widgets around files and links: the saved-file and error bars, the folder controls, the PDF
// view and its fallback, and the beta badge with its feedback link. A scripted host answers on the
// files channel and a recording desktop stands in for the real one, so nothing is launched.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>

#include "kit/controls/beta_badge.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/dialogs/file_dialogs.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/qt_translations.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "support/files_fixture.h"
#include "support/log_capture.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "tiny_http_server.h"
#include "util/async.h"
#include "util/file_names.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/notifier.h"
#include "util/preferences.h"
#include "util/remote_app_config.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using kvtest::RecordingDesktop;

using kvtest::FilesFixture;

// Views made by the tests are children of the window and go with it. Members are destroyed in
// reverse order, so the window and its views go before the temporary folder their files lie in.
class FilesWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language lives in a shared instance and outlasts a test, while the texts expected
        // below are spelt out in English, so each test starts by setting it.
        AppLocale::instance().code.set(u"en"_s);
        ASSERT_TRUE(dir.isValid());
        window.resize(800, 600);
        window.show();
    }
    QTemporaryDir dir;
    QWidget window;
};

// ---- Qt's file dialog -----------------------------------------------------------------------

// The desktop's locale here is not the interface language: Qt's own dialog still writes the
// listed file's size and date in the interface language.
TEST_F(FilesWidgets, QtsFileDialogWritesSizesAndDatesInTheInterfaceLanguage)
{
    QtTranslations::follow();
    QFile file(dir.filePath(u"releve.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 3000 bytes are about 2.93 times 1024, so the written size has a decimal mark: a comma in
    // French and Dutch, a point in English. A round multiple of 1024 could hide a number written
    // in the wrong language.
    file.write(QByteArray(3000, 'x'));
    file.close();
    // Read back from the file rather than taken from the clock, so it is the same time the dialog
    // finds on disk.
    const QDateTime modified = QFileInfo(file.fileName()).lastModified();
    for (const auto& [language, locale] : {std::pair{u"fr"_s, QLocale::French}, std::pair{u"nl"_s, QLocale::Dutch}}) {
        SCOPED_TRACE(language.toStdString());
        AppLocale::instance().set(language);
        QtFileDialogs dialogs([this]() -> QWidget* { return &window; });
        bool ended = false;
        // The task stays suspended for as long as the dialog is open, so it is launched beside the
        // checks instead of being run to its end first. It refers to locals of this turn, which is
        // why the turn waits for `ended` after closing the dialog.
        kv::launch(
            [&]() -> QCoro::Task<void> {
                co_await dialogs.openFiles(u"Open"_s, {}, false, dir.path());
                ended = true;
            },
            u"file dialog"_s);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] { return (dialog = window.findChild<QFileDialog*>()) != nullptr; }));
        auto* list = dialog->findChild<QTreeView*>(u"treeView"_s);
        ASSERT_NE(list, nullptr);
        int row = -1;
        // Qt's file model reads a folder in the background, so the row appears some time after the
        // dialog does. The root index is asked for again on each look, and once more after the
        // wait, because a model index is not meant to be kept while the model changes.
        ASSERT_TRUE(kvtest::runUntil([&] {
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r)
                if (list->model()->index(r, 0, root).data().toString() == u"releve.pdf"_s)
                    row = r;
            return row >= 0;
        }));
        const QModelIndex root = list->rootIndex();
        ASSERT_TRUE(dynamic_cast<InterfaceLocaleFileColumns*>(list->itemDelegate())) << "the list draws its own way";
        // In Qt's file model column 1 is the size and column 3 the modification date. The
        // delegate's own text function is asked, since the model's data alone would not tell what
        // the list draws.
        EXPECT_EQ(InterfaceLocaleFileColumns::textOf(list->model()->index(row, 1, root)),
                  QLocale(locale).formattedDataSize(3000));
        EXPECT_EQ(InterfaceLocaleFileColumns::textOf(list->model()->index(row, 3, root)),
                  QLocale(locale).toString(modified, QLocale::ShortFormat));
        // Closing the dialog lets the task end. The next turn takes whichever file dialog it finds
        // under the window, so the old one has to be gone by then, or the second language would be
        // checked on the first one's list.
        dialog->reject();
        ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
        kvtest::drainEvents();
    }
    AppLocale::instance().code.set(u"en"_s);
}

// The folder question names itself inside the dialog, above its fields, whatever title bar the
// desktop draws, and explains the choice below them.
TEST_F(FilesWidgets, TheFolderDialogShowsItsTitleAboveItsFieldsAndItsMessageBelow)
{
    QtFileDialogs dialogs([this]() -> QWidget* { return &window; });
    bool ended = false;
    kv::launch(
        [&]() -> QCoro::Task<void> {
            co_await dialogs.chooseFolder(u"Choose the sync folder"_s, u"Choose"_s, u"Why"_s, dir.path());
            ended = true;
        },
        u"folder dialog"_s);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (dialog = window.findChild<QFileDialog*>()) != nullptr; }));
    // A layout gives its widgets their final places when the dialog is shown, so positions are
    // compared only after that.
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->isVisible(); }));
    auto* title = dialog->findChild<QLabel*>(u"folderDialogTitle"_s);
    auto* message = dialog->findChild<QLabel*>(u"folderDialogMessage"_s);
    auto* list = dialog->findChild<QTreeView*>(u"treeView"_s);
    ASSERT_TRUE(title && message && list);
    EXPECT_EQ(title->text(), u"Choose the sync folder"_s);
    EXPECT_TRUE(title->isVisible());
    // The labels and the list may sit in different parents, so their own coordinates cannot be
    // compared: each top edge is first mapped into the dialog. The title must end above the list's
    // top, hence its height is added; for the message the two top edges are enough.
    const auto top = [dialog](QWidget* w) { return w->mapTo(dialog, QPoint(0, 0)).y(); };
    EXPECT_LT(top(title) + title->height(), top(list)) << "the title is not above the fields";
    EXPECT_GT(top(message), top(list)) << "the message is not below the fields";
    dialog->reject();
    ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
    kvtest::drainEvents();
}

// ---- saved-file and error bars ---------------------------------------------------------------

TEST_F(FilesWidgets, SavedFileBarNamesThePathAndShowsTheFile)
{
    FilesFixture files;
    const QString target = dir.filePath(u"Bilan.pdf"_s);
    // The scripted answer plays the user's choice in the save dialog: a path means a place was
    // chosen, and that full path, not the suggested name, is what the bar must show.
    files.answers[u"saveDialog"_s] = ChannelResult::success(target);
    files.answers[u"reveal"_s] = ChannelResult::success(true);
    auto* view = new QWidget(&window);
    const auto out = kvtest::run(saveFileWithFeedback(view, u"Bilan.pdf"_s, "%PDF", files.saver));
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(*out.value);
    MessageBar* bar = MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), u"File saved: "_s + target);
    EXPECT_EQ(bar->colour(), QColor(0x15, 0x80, 0x3D));
    EXPECT_EQ(bar->timer().interval(), 8000);
    EXPECT_TRUE(bar->timer().isActive());
    ASSERT_TRUE(bar->actionButton());
    EXPECT_EQ(bar->actionButton()->text(), u"Show"_s);
    bar->actionButton()->click();
    // The click reaches the host through the channel, so the call may be recorded only later. The
    // result of the wait is not looked at because the next line reports a call that never came.
    kvtest::runUntil([&] { return files.calls.contains(u"reveal"_s); });
    EXPECT_TRUE(files.calls.contains(u"reveal"_s));
    EXPECT_FALSE(MessageBar::current(view));
}

// The extra line is joined to the saved text by a line break and lengthens the bar's stay from
// 8000 to 10000 milliseconds. The bar is dismissed between the steps, so that each look at the
// current bar can only find the one made by the latest save.
TEST_F(FilesWidgets, SaveWithInfoAddsItsLineAndStaysTenSeconds)
{
    FilesFixture files;
    const QString target = dir.filePath(u"export.csv"_s);
    files.answers[u"saveDialog"_s] = ChannelResult::success(target);
    auto* view = new QWidget(&window);
    auto out = kvtest::run(saveWithInfo(view, u"export.csv"_s, "a;b", u"Made on this device"_s, files.saver));
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(*out.value);
    MessageBar* bar = MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), u"File saved: "_s + target + u"\nMade on this device"_s);
    EXPECT_EQ(bar->colour(), QColor(0x15, 0x80, 0x3D));
    EXPECT_EQ(bar->timer().interval(), 10000);
    ASSERT_TRUE(bar->actionButton());
    bar->dismiss();

    // Without a line it is the plain saved bar; a cancelled dialog shows nothing.
    out = kvtest::run(saveWithInfo(view, u"export.csv"_s, "a;b", std::nullopt, files.saver));
    ASSERT_TRUE(MessageBar::current(view));
    EXPECT_EQ(MessageBar::current(view)->timer().interval(), 8000);
    MessageBar::current(view)->dismiss();
    // A success without a path is the cancelled dialog. The save then reports false and the extra
    // line must not appear on its own.
    files.answers[u"saveDialog"_s] = ChannelResult::success();
    out = kvtest::run(saveWithInfo(view, u"export.csv"_s, "a;b", u"line"_s, files.saver));
    EXPECT_FALSE(*out.value);
    EXPECT_FALSE(MessageBar::current(view));
}

// A cancelled save and a failed one both return false, so the value alone does not tell them
// apart; only the failure leaves a bar.
TEST_F(FilesWidgets, CancelShowsNothingAndFailuresShowTheirText)
{
    FilesFixture files;
    auto* view = new QWidget(&window);
    files.answers[u"saveDialog"_s] = ChannelResult::success();
    auto out = kvtest::run(saveFileWithFeedback(view, u"a.pdf"_s, "x", files.saver));
    ASSERT_TRUE(out.value);
    EXPECT_FALSE(*out.value);
    EXPECT_FALSE(MessageBar::current(view));

    // A bar already shown goes when the failure's bar comes.
    MessageBar::show(view, u"earlier"_s, kNeutralBarColour, std::chrono::seconds(4));
    // The bar shows the error's message after its own opening words; the code in front of it is
    // for the program and does not appear in the text.
    files.answers[u"saveDialog"_s] =
        ChannelResult::error(u"bookmark_failed"_s, u"The folder could not be remembered"_s);
    out = kvtest::run(saveFileWithFeedback(view, u"a.pdf"_s, "x", files.saver));
    ASSERT_TRUE(out.value);
    EXPECT_FALSE(*out.value);
    MessageBar* bar = MessageBar::current(view);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), u"The file could not be saved: The folder could not be remembered"_s);
    EXPECT_EQ(bar->colour(), QColor(0xB9, 0x1C, 0x1C));
    EXPECT_FALSE(bar->actionButton());
    // The search covers the whole window and also finds hidden bars, so a count of one means the
    // earlier bar was removed and not merely covered or hidden.
    EXPECT_EQ(window.findChildren<MessageBar*>().size(), 1) << "the earlier bar is gone";

    // A service failure says its own message, unchanged.
    EXPECT_EQ(describeSaveError(std::make_exception_ptr(ApiException(u"Quota dépassé"_s, 413))), u"Quota dépassé"_s);
    // A file answer the records could not read is not the user's to decode: the export's
    // message holds the generic failure, the detail goes to the log.
    kvtest::LogCapture log;
    const auto unreadable = std::make_exception_ptr(RecordReadError("the file answer is neither bytes nor a list"));
    // The expected text is built from the string table the same way: the generic failure is put in
    // the place of `detail` in the export's message. The exception's own words must turn up only
    // in the log, which is being captured since before this call.
    EXPECT_EQ(describeSaveError(unreadable),
              Strings::of(u"exports.error_generic"_s, {{u"detail"_s, Strings::of(u"error.generic"_s)}}));
    EXPECT_TRUE(log.contains(u"the file answer is neither bytes"_s));
}

// ---- PDF view --------------------------------------------------------------------------------

QByteArray pdfBytes(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already has its first page when painting begins, so a new one is asked for
        // only between pages: two pages take one call. Without the check the document would start
        // with a blank page and count three.
        if (i > 0)
            writer.newPage();
        // The writer's default resolution is 1200 dots per inch, so this box of 3000 by 400 units
        // is 2.5 inches wide and a third of an inch high, well within an A5 page.
        painter.drawText(QRect(100, 100, 3000, 400), u"Page %1"_s.arg(i + 1));
    }
    // Ending the painter makes the writer put the closing part of the document into the buffer.
    // The bytes must not be returned before that, or they would be an incomplete PDF.
    painter.end();
    return bytes;
}

// What one showing came to: the view, and how often each callback had run when loading ended. The
// view is not owned here; it belongs to the window unless a test deletes it sooner.
struct PdfRun {
    PdfView* view = nullptr;
    int loaded = 0;
    int fallbacks = 0;
};

// Shows the source in a new view and returns once the view has left its loading state, whether it
// was shown or failed. If the wait gives up first, the state is still loading and the caller's
// check of the state fails.
PdfRun showPdf(QWidget& window, const QString& source, std::chrono::milliseconds timeout = PdfView::kReceiveTimeout)
{
    PdfRun run;
    auto* counts = new PdfRun;
    run.view = new PdfView(
        source,
        [counts]() -> QWidget* {
            ++counts->fallbacks;
            auto* fallback = new QLabel(u"fallback"_s);
            fallback->setObjectName(u"fallback"_s);
            return fallback;
        },
        [counts] { ++counts->loaded; }, &window);
    run.view->setReceiveTimeout(timeout);
    run.view->resize(500, 400);
    run.view->show();
    kvtest::runUntil([&] { return run.view->state() != PdfView::State::loading; });
    run.loaded = counts->loaded;
    run.fallbacks = counts->fallbacks;
    delete counts;
    return run;
}

TEST_F(FilesWidgets, PdfViewShowsEveryPageAndZooms)
{
    QFile file(dir.filePath(u"two.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdfBytes(2));
    file.close();

    const PdfRun run = showPdf(window, file.fileName());
    ASSERT_EQ(run.view->state(), PdfView::State::shown);
    EXPECT_EQ(run.loaded, 1);
    EXPECT_EQ(run.fallbacks, 0);
    EXPECT_EQ(run.view->document()->pageCount(), 2);
    EXPECT_EQ(run.view->pageView()->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(run.view->pageView()->pageSpacing(), 10);

    PdfPageView* pages = run.view->pageView();
    // The starting zoom is read, not assumed, so the checks below hold whatever factor the view
    // opens with.
    const double before = pages->zoomFactor();
    run.view->zoomInButton()->click();
    EXPECT_NEAR(pages->zoomFactor(), before * PdfPageView::kStep, 1e-9);
    // One notch of a wheel is 120 units, so -240 is two notches down. After the click on the
    // button the factor is before × step; two steps down divide it by step twice, which leaves
    // before ÷ step. Control is held because a plain wheel turn scrolls.
    QWheelEvent wheel(QPointF(50, 50), pages->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    // A scroll area takes its wheel events through its viewport, so the event is sent there rather
    // than to the page view itself.
    QApplication::sendEvent(pages->viewport(), &wheel);
    EXPECT_NEAR(pages->zoomFactor(), before / PdfPageView::kStep, 1e-9);
    // Far more clicks than the way down needs: the factor has to stop exactly at the minimum and
    // stay there instead of shrinking further.
    for (int i = 0; i < 40; ++i)
        run.view->zoomOutButton()->click();
    EXPECT_DOUBLE_EQ(pages->zoomFactor(), PdfPageView::kMinZoom);
}

TEST_F(FilesWidgets, PdfViewFallsBackOnEveryFailureAndNeverCallsLoaded)
{
    QFile empty(dir.filePath(u"empty.pdf"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile garbage(dir.filePath(u"garbage.pdf"_s));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no pdf at all");
    garbage.close();

    rulestest::TinyServer emptyServer;
    rulestest::TinyServer missing;
    missing.status = "404 Not Found";
    missing.body = "gone";
    // Accepts and never answers.
    QTcpServer silent;
    // The system completes the connection for a listening socket, but no one here reads the
    // request or writes an answer. This source can therefore fail only by running out of time.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    const QString sources[] = {
        empty.fileName(),
        garbage.fileName(),
        dir.filePath(u"absent.pdf"_s),
        emptyServer.url(u"/doc.pdf"_s).toString(),
        missing.url(u"/doc.pdf"_s).toString(),
        u"http://127.0.0.1:%1/doc.pdf"_s.arg(silent.serverPort()),
        // Plain http to another machine is never fetched.
        u"http://example.org/doc.pdf"_s,
    };
    // Each source goes through a view of its own and must end the same way: failed, one fallback
    // made, loaded never called, and the fallback in the place of the pages. The short timeout
    // keeps the silent server from holding the test for the full default time.
    for (const QString& source : sources) {
        const PdfRun run = showPdf(window, source, std::chrono::milliseconds(200));
        EXPECT_EQ(run.view->state(), PdfView::State::failed) << source.toStdString();
        EXPECT_EQ(run.loaded, 0) << source.toStdString();
        EXPECT_EQ(run.fallbacks, 1) << source.toStdString();
        ASSERT_TRUE(run.view->fallbackWidget()) << source.toStdString();
        // Visibility is asked relative to the view, so the answer depends on what the view hides
        // or shows and not on the state of the window around it.
        EXPECT_TRUE(run.view->fallbackWidget()->isVisibleTo(run.view));
        EXPECT_FALSE(run.view->pageView()->isVisibleTo(run.view));
        // Deleted here, or the failed views of earlier turns would pile up in the window.
        delete run.view;
    }
    // The loop replaces the timeout with 200 milliseconds, so the value used by default is checked
    // separately.
    EXPECT_EQ(PdfView::kReceiveTimeout, std::chrono::seconds(45));
}

TEST_F(FilesWidgets, PdfViewDownloadsWithoutTheSessionAndIgnoresALateAnswer)
{
    rulestest::TinyServer server;
    server.body = pdfBytes(1);
    const PdfRun run = showPdf(window, server.url(u"/doc.pdf"_s).toString());
    EXPECT_EQ(run.view->state(), PdfView::State::shown);
    EXPECT_EQ(run.loaded, 1);
    // One request must have brought the document. Header names are case-insensitive in HTTP, so
    // the head is lowered before looking for the names that would carry a session.
    ASSERT_EQ(server.heads.size(), 1);
    EXPECT_FALSE(server.heads[0].toLower().contains("authorization"));
    EXPECT_FALSE(server.heads[0].toLower().contains("cookie"));

    // The view goes before the answer comes: the answer then changes nothing.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost));
    int loaded = 0;
    auto* view = new PdfView(
        u"http://127.0.0.1:%1/doc.pdf"_s.arg(slow.serverPort()), [] { return new QLabel; }, [&loaded] { ++loaded; },
        &window);
    view->show();
    ASSERT_TRUE(kvtest::runUntil([&] { return slow.hasPendingConnections(); }));
    QTcpSocket* socket = slow.nextPendingConnection();
    // Waiting for the request's bytes, not just the connection, makes sure that the view has asked
    // and is waiting for the answer at the moment it is deleted.
    ASSERT_TRUE(kvtest::runUntil([&] { return socket->bytesAvailable() > 0; }));
    delete view;
    const QByteArray body = pdfBytes(1);
    // The late answer is a complete and valid one, with the right length and a readable PDF. If
    // something still listened, it would have all it needs to call loaded, so a count of zero
    // means that the view let go of the download.
    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    // Written bytes are only queued, and the disconnect first lets them go out. The count is
    // looked at after the socket has closed and the remaining events have run, since an earlier
    // look could pass before the answer had a chance to arrive.
    kvtest::runUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; });
    kvtest::drainEvents();
    EXPECT_EQ(loaded, 0);
}

// ---- beta badge ------------------------------------------------------------------------------

TEST_F(FilesWidgets, BetaBadgeFollowsItsSwitchAndTakesNoSpaceWhenOff)
{
    Notifier<bool> on(false);
    auto* row = new QWidget(&window);
    auto* layout = new QHBoxLayout(row);
    // With margins and spacing at zero, the row's width is exactly the sum of what its widgets
    // take. Both badges being off, it must equal the name's own width; a badge that still held its
    // place, or just its left margin of 4, would make it wider.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* name = new QLabel(u"Kestravon"_s, row);
    auto* badge = new BetaBadge(QMargins(4, 0, 0, 0), row, &on);
    auto* other = new BetaBadge(QMargins(), row, &on);
    layout->addWidget(name);
    layout->addWidget(badge);
    layout->addWidget(other);
    layout->addStretch();
    row->show();
    kvtest::drainEvents();
    EXPECT_FALSE(badge->isVisibleTo(row));
    EXPECT_EQ(layout->sizeHint().width(), name->sizeHint().width());

    // Both badges listen to the same switch, so one change has to show them both, and the later
    // one has to hide them both.
    on.set(true);
    kvtest::drainEvents();
    EXPECT_TRUE(badge->isVisibleTo(row));
    EXPECT_TRUE(other->isVisibleTo(row));
    EXPECT_EQ(badge->text(), u"Beta"_s);
    // The accessible name carries the explanation as well as the word, so a screen reader gives
    // what others read in the tip.
    EXPECT_EQ(badge->accessibleName(), u"Beta. "_s + Strings::of(u"beta.text"_s));
    EXPECT_EQ(badge->tip()->timer().interval(), 350);
    EXPECT_EQ(badge->cursor().shape(), Qt::PointingHandCursor);

    on.set(false);
    kvtest::drainEvents();
    EXPECT_FALSE(badge->isVisibleTo(row));
    EXPECT_FALSE(other->isVisibleTo(row));
}

TEST_F(FilesWidgets, FeedbackWithoutAMailProgramLeavesTheLinkOnTheClipboardAndSaysSo)
{
    // The address shown in the dialog and used in the link comes from this configuration, so it
    // has to be applied before the dialog opens.
    RemoteAppConfig::instance().apply(
        nlohmann::ordered_json{{"beta_badge", {{"enabled", true}, {"feedback_email", "beta@kestravon.example"}}}});
    RecordingDesktop desktop;
    // From here the shared file saver hands links to the recorder instead of the real desktop. The
    // recorder is a local of this test, so the saver is given a null system at the end and does
    // not keep a pointer to it.
    FileSaver::instance().setSystem(&desktop);
    Navigator navigator;
    navigator.resize(800, 600);
    navigator.show();
    auto* page = new QWidget;
    launch(navigator.pushPage(page, u"home"_s), u"test page"_s);
    kvtest::drainEvents();

    // The same page goes through both cases: first the desktop accepts the link, then it refuses.
    // What was recorded is cleared each time, so the second turn cannot pass on what the first one
    // left.
    for (const bool mailWorks : {true, false}) {
        desktop.urlsOpen = mailWorks;
        desktop.opened.clear();
        desktop.clipboard.clear();
        bool done = false;
        launch(
            [&]() -> QCoro::Task<void> {
                co_await showBetaInfo(page);
                done = true;
            },
            u"beta"_s);
        ASSERT_TRUE(
            kvtest::runUntil([&] { return navigator.topmost() && navigator.topmost()->name() == u"beta_info"_s; }));
        navigator.finishAnimations();
        QWidget* dialog = navigator.topmost()->content();
        auto* address = dialog->findChild<QLabel*>(u"betaAddress"_s);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->text(), u"beta@kestravon.example"_s);
        // The address comes from configuration, so it has to be shown letter by letter; as rich
        // text, markup in it would be interpreted.
        EXPECT_EQ(address->textFormat(), Qt::PlainText);
        dialog->findChild<QPushButton*>(u"betaFeedback"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
        // The subject is percent-encoded: spaces become %20 and the round brackets %28 and %29.
        // The link is offered to the desktop in both cases, because only the attempt tells whether
        // a mail program took it.
        const QString link = u"mailto:beta@kestravon.example?subject=Kestravon%20feedback%20%28beta%29"_s;
        EXPECT_EQ(desktop.opened, QStringList{link});
        MessageBar* bar = MessageBar::current(page);
        if (mailWorks) {
            EXPECT_FALSE(bar);
        } else {
            // The clipboard receives the whole link with its subject, while the bar names just the
            // address.
            EXPECT_EQ(desktop.clipboard, link);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->text(), u"Link copied to the clipboard: beta@kestravon.example"_s);
            bar->dismiss();
        }
    }
    FileSaver::instance().setSystem(nullptr);
}

} // namespace
