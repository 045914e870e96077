// The PDF preview panel: both roads (an address, bytes in memory), the copy it keeps in the
// private preview folder, what it shows when the service or the copy is missing, how it
// closes and how it lays itself out. A loopback server plays the service and the signed file
// host; a small store stands in for the offline layer's files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "kit/controls/reachability.h"
#include "kit/dialogs/document_preview.h"
#include "kit/dialogs/document_preview_panel.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/history.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/offline_contracts.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// A real PDF of `pages` pages, each with a dark band and a line of text.
QByteArray previewPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with its first page already open, so a page is added from the second
        // pass on: previewPdf(3) calls newPage() twice.
        if (i > 0)
            writer.newPage();
        // Coordinates are in the writer's default 1200 dots per inch, so the band is about 3.3 by
        // 0.5 inches. Its colour has a grey value of 54, well under the limit of 100 that
        // darkPixels() uses.
        painter.fillRect(QRect(200, 200, 4000, 600), QColor(0x1F, 0x3A, 0x5F));
        painter.drawText(QRect(200, 1000, 4000, 400), u"Facture 2025-%1"_s.arg(i + 1));
    }
    // Ending the painter makes the writer finish the document. Until then `bytes` lacks the
    // closing tables a PDF reader needs.
    painter.end();
    return bytes;
}

// The permission bits of a file or folder.
int modeOf(const QString& path)
{
    struct stat info {};
    // lstat() looks at a symbolic link itself, not at its target. The mask drops the file type but
    // keeps the set-id and sticky bits, so a comparison with 0600 also catches those. A missing
    // path gives -1, which equals no real mode.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// How many dark pixels the image holds.
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

// Whether the panel's page view shows ink on screen (pages are drawn off the interface thread).
bool pagesDrawn(DocumentPreviewPanel* panel)
{
    // The view is asked for on each call because the panel may have none yet, or may have replaced
    // the one it had. Grabbing the viewport counts what is really painted, so a loaded document
    // whose pages are still blank gives false.
    const PdfView* view = panel->pdfView();
    return view && view->state() == PdfView::State::shown
           && darkPixels(view->pageView()->viewport()->grab().toImage()) > 500;
}

// A loopback host that answers by the request's head: the service client's requests carry
// the application's platform header, the PDF view's own downloads do not.
class PreviewHost : public QObject {
public:
    // A default Reply is a 200 with an empty body, which is also what the host sends when `answer`
    // is not set.
    struct Reply {
        QByteArray status = "200 OK";
        QByteArray body;
    };
    // Called once for each complete request, so a test can swap it between two openings to change
    // how the host behaves.
    std::function<Reply(bool fromClient, const QByteArray& path)> answer;
    int clientRequests = 0;
    int viewRequests = 0;
    // Request targets in order of arrival, query string included.
    QByteArrayList paths;

    PreviewHost()
    {
        // No port is given, so the system picks a free one. url() reads it back, which is why
        // addresses are built from the host and not written out.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied here.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request head can arrive in pieces. The pieces are gathered per socket, and
                    // nothing is answered until the blank line that ends the head is there.
                    buffers[socket] += socket->readAll();
                    const QByteArray head = buffers[socket];
                    if (!head.contains("\r\n\r\n"))
                        return;
                    // Header names are case-insensitive in HTTP, so the head is lowered before the
                    // search.
                    const bool fromClient = head.toLower().contains("x-app-platform:");
                    (fromClient ? clientRequests : viewRequests)++;
                    // The second word of the request line is the target: "GET /doc.pdf HTTP/1.1"
                    // gives "/doc.pdf".
                    const QByteArray path = head.split(' ').value(1);
                    paths << path;
                    const Reply reply = answer ? answer(fromClient, path) : Reply{};
                    // The length is taken from the body, so an empty body is a complete answer and
                    // not a broken transfer. Closing after each reply means that a socket carries
                    // one request.
                    socket->write("HTTP/1.1 " + reply.status + "\r\nContent-Type: application/pdf\r\nContent-Length: "
                                  + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n"
                                  + reply.body);
                    // The socket closes once the bytes still waiting have been written, so the
                    // reply is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const { return u"http://127.0.0.1:%1%2"_s.arg(server.serverPort()).arg(path); }

private:
    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffers;
};

// The offline layer's file store, as far as previews read it.
class PreviewStore : public OfflineAccess {
public:
    std::optional<Json> readMeta(const QString&) override { return std::nullopt; }
    void writeMeta(const QString&, const Json&) override {}
    void enterDemoScope() override {}
    void leaveDemoScope() override {}
    // A key that is not in `files` gives an empty optional, which is different from a kept file of
    // zero bytes.
    QCoro::Task<std::optional<QByteArray>> readFile(QString key) override
    {
        const auto it = files.find(key);
        co_return it == files.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    // Open to the tests, which put a file here to play one that was kept earlier.
    std::map<QString, QByteArray> files;
};

// Each test gets its own folder, host, client and window, but the language, theme, reachability
// and file saver are shared by the whole process. SetUp() and TearDown() therefore set and undo
// them around each test.
class DocumentPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        ASSERT_TRUE(dir.isValid());
        // This names a path and creates nothing, so a test that needs the folder beforehand has to
        // make it itself.
        folder = dir.filePath(u"kestravon-preview"_s);
        // The saver outlives a single test, so it is reset before this test's folder and desktop
        // are put in.
        FileSaver::instance().resetForTests();
        FileSaver::instance().setPreviewFolder(folder);
        FileSaver::instance().setSystem(&desktop);
        client = std::make_unique<ApiClient>(ApiClient::dioFor(host.url(QString())), prefs, vault, device,
                                             u"session-token"_s);
        // The client gets a plain pointer. The store is a member of the fixture and is still alive
        // when TearDown() destroys the client.
        client->setOffline(&store);
        pdf = previewPdf(3);
        // The default answer serves both kinds of request. It reads `pdf` when a request comes in,
        // so it follows the member's current value.
        host.answer = [this](bool, const QByteArray&) { return PreviewHost::Reply{"200 OK", pdf}; };
        nav = kvtest::showNavigatorWindow(window, QSize(1024, 768));
        page = new QWidget;
        // The page stays at the bottom of the navigator. With it alone the depth is 1, which is
        // what tests wait for after closing a panel.
        launch(nav->pushPage(page, u"list"_s), u"page"_s);
        kvtest::drainEvents();
    }
    void TearDown() override
    {
        // The order matters: the window goes first and takes the panel with it, then requests
        // still in flight run out, and the client is destroyed after that. The wait itself uses
        // the client, so it cannot come later.
        window.reset();
        kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
        client.reset();
        Reachability::instance().setOverride(std::nullopt);
        // `desktop` is about to be destroyed with the fixture, so the longer-lived saver must let
        // go of its pointer.
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreviewFolder(QString());
        FileSaver::instance().resetForTests();
    }

    // Opens the panel on the address road and waits until it has done all it will do.
    DocumentPreviewPanel* openAddress(const QString& url, PreviewUrlResolver resolver = {})
    {
        // The task is launched and not awaited, because it finishes when the panel closes; waiting
        // for it here would block the test. An empty resolver means the address itself is used.
        launch(showDocumentPreview(page, client->history(), u"Facture 2025-0042"_s, url, std::move(resolver),
                                   u"Atelier Nord · 1 210,00"_s),
               u"preview"_s);
        return settle();
    }
    DocumentPreviewPanel* openBytes(const QByteArray& bytes, const QString& fileName)
    {
        launch(showDocumentPreviewBytes(page, bytes, fileName, u"Relevé de mars"_s), u"preview"_s);
        return settle();
    }
    DocumentPreviewPanel* settle()
    {
        // Gives null when no panel is on top, so callers check the result before using it.
        auto* panel = kvtest::topmostOf<DocumentPreviewPanel>(window.get(), nav);
        if (!panel)
            return nullptr;
        // Two things finish separately: the panel's work on the copy and the view's loading. A
        // missing or failed view also ends the wait, so callers still have to check which outcome
        // they got.
        kvtest::runUntil([panel] {
            const PdfView* view = panel->pdfView();
            return panel->settled() && (!view || view->state() != PdfView::State::loading);
        });
        return panel;
    }
    QString expectedCopy(const QString& key, qint64 size) const
    {
        // This uses the same naming function as the panel, so comparing with it checks the folder,
        // key and size. The form of the name itself is checked separately in the first address
        // test.
        return QDir(folder).filePath(previewCopyName(key, size));
    }
    int pageCount(DocumentPreviewPanel* panel) const
    {
        // The answer is 0 unless the view is in its shown state, so an expected count of 3 also
        // proves that the document loaded.
        return panel->pdfView() && panel->pdfView()->state() == PdfView::State::shown
                   ? panel->pdfView()->document()->pageCount()
                   : 0;
    }

    QTemporaryDir dir;
    QString folder;
    kvtest::RecordingDesktop desktop;
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Built from `vault` and `prefs`, so it has to be declared after both.
    DeviceIdentity device{vault, prefs};
    PreviewHost host;
    PreviewStore store;
    std::unique_ptr<ApiClient> client;
    QByteArray pdf;
    std::unique_ptr<QWidget> window;
    // Belongs to the window, like `page`; both pointers are stale once `window` is reset.
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
};

// ---- The address road --------------------------------------------------------------------------

TEST_F(DocumentPreviewTest, AnAddressIsShownAtOnceAndKeptAsAPrivateCopy)
{
    const QString url = host.url(u"/files/doc-42.pdf"_s);
    DocumentPreviewPanel* panel = openAddress(url);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->loaded());
    EXPECT_FALSE(panel->failed());
    EXPECT_EQ(pageCount(panel), 3);
    EXPECT_EQ(host.viewRequests, 1) << "the view downloads the address itself";
    EXPECT_EQ(host.clientRequests, 1) << "and the service client fetches it for the copy";

    // The copy: named from the address's SHA-256, private, in a private folder.
    const QString copy = expectedCopy(url, pdf.size());
    ASSERT_EQ(panel->localPath(), copy);
    EXPECT_TRUE(QFileInfo(copy).fileName().endsWith(u".pdf"_s));
    // The private copy's name must not reveal the name the document had in its address.
    EXPECT_FALSE(QFileInfo(copy).fileName().contains(u"doc-42"_s));
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), pdf);
    EXPECT_EQ(modeOf(copy), 0600);
    EXPECT_EQ(modeOf(folder), 0700);

    // The view shown is not reloaded for the copy; the copy serves the open action.
    EXPECT_EQ(panel->shownUrl(), copy);
    // shownUrl() already names the copy, yet the count is still 1, so the pages on screen come
    // from the first download.
    EXPECT_EQ(host.viewRequests, 1);
    EXPECT_EQ(panel->openLabel(), u"Open in a new tab"_s);
    panel->openButton()->click();
    // The click only starts the opening; the desktop records it later, so the event loop has to
    // run first.
    kvtest::runUntil([this] { return !desktop.openedFiles.isEmpty(); });
    EXPECT_EQ(desktop.openedFiles, QStringList{copy});
    EXPECT_FALSE(panel->spinnerShown());
}

TEST_F(DocumentPreviewTest, TheResolvedAddressIsFetchedAndTheCopyNamedAfterTheDocumentsAddress)
{
    const QString url = u"https://files.example.org/doc/42"_s;
    // The document's own address lies outside the loopback host. The three pages can therefore
    // only come from this resolved one.
    const QString signedUrl = host.url(u"/signed/42.pdf?sig=abc"_s);
    int asked = 0;
    DocumentPreviewPanel* panel = openAddress(url, [&asked, signedUrl]() -> QCoro::Task<QString> {
        ++asked;
        co_return signedUrl;
    });
    ASSERT_TRUE(panel);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(panel->loaded());
    EXPECT_EQ(pageCount(panel), 3);
    // The bytes came from `signedUrl`, but the name is made from `url`, so a signature that
    // changes does not change the copy's name.
    EXPECT_EQ(panel->localPath(), expectedCopy(url, pdf.size()));
    // Both the view and the service client went to the resolved address, never to the other.
    EXPECT_EQ(host.paths, (QByteArrayList{"/signed/42.pdf?sig=abc", "/signed/42.pdf?sig=abc"}));
}

// ---- Out of reach ------------------------------------------------------------------------------

TEST_F(DocumentPreviewTest, OutOfReachTheResolverIsNotAskedAndTheKeptCopyOrAMessageShows)
{
    // The override is process-wide and holds for both openings below; TearDown() lifts it.
    Reachability::instance().setOverride(false);
    const QString url = u"https://files.example.org/doc/7"_s;
    int asked = 0;
    // The counter is the real check: `asked` has to stay at 0 through both openings.
    const PreviewUrlResolver resolver = [&asked]() -> QCoro::Task<QString> {
        ++asked;
        co_return QString();
    };

    // Nothing kept: the message says so, and nothing is shown or fetched.
    DocumentPreviewPanel* missing = openAddress(url, resolver);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(missing->pdfView(), nullptr);
    EXPECT_EQ(missing->fallbackMessage(), Strings::of(u"offline.preview_missing"_s));
    EXPECT_FALSE(missing->spinnerShown());
    EXPECT_EQ(host.clientRequests + host.viewRequests, 0);
    // Its texts follow the language.
    AppLocale::instance().code.set(u"fr"_s);
    EXPECT_EQ(missing->fallbackMessage(), Strings::in(u"fr"_s, u"offline.preview_missing"_s));
    EXPECT_EQ(missing->findChild<QLabel*>(u"previewFallbackMessage"_s)->text(), missing->fallbackMessage());
    EXPECT_EQ(missing->openButton()->text(), u"Ouvrir dans un nouvel onglet"_s);
    AppLocale::instance().code.set(u"en"_s);
    nav->pop();
    // Closing may take a while. Waiting until the page is alone again makes sure settle() finds
    // the next panel and not this one.
    kvtest::runUntil([this] { return nav->depth() == 1; });

    // Kept earlier: the kept copy is shown.
    store.files[ApiClientHistory::previewStoreKey(url)] = pdf;
    // Two names are in play: the offline store's key comes from previewStoreKey(), while the file
    // written to the preview folder is named by previewCopyName(). Both start from the same `url`.
    DocumentPreviewPanel* kept = openAddress(url, resolver);
    ASSERT_TRUE(kept);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(kept->failed());
    EXPECT_EQ(kept->localPath(), expectedCopy(url, pdf.size()));
    EXPECT_EQ(pageCount(kept), 3);
    EXPECT_TRUE(kept->fallbackMessage().isEmpty());
}

// The same through the real offline layer: a file its store kept earlier previews while the
// service is out of reach.
TEST_F(DocumentPreviewTest, OutOfReachAFileTheOfflineStoreKeptIsShown)
{
    LocalStoreOptions options;
    options.folder = dir.filePath(u"kestravon_offline"_s);
    options.secrets = &vault;
    auto opened = kvtest::run(LocalStore::bootstrap(options));
    ASSERT_TRUE(opened.value && (*opened.value)->available());
    // The hub lives in this test's body, unlike the fixture's store, so the client's pointer to it
    // must be replaced before the body ends.
    OfflineHub hub(*opened.value, u"device"_s, kvtest::offlineContracts());
    client->setOffline(&hub);
    const QString url = u"https://files.example.org/doc/8"_s;
    // The file is written under the key that previews look up; any other key would look like a
    // file that was not kept.
    kvtest::run(hub.store().writeFile(ApiClientHistory::previewStoreKey(url), pdf));
    Reachability::instance().setOverride(false);

    const PreviewUrlResolver resolver = []() -> QCoro::Task<QString> { co_return QString(); };
    DocumentPreviewPanel* kept = openAddress(url, resolver);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->failed());
    EXPECT_EQ(kept->localPath(), expectedCopy(url, pdf.size()));
    EXPECT_EQ(pageCount(kept), 3);
    EXPECT_EQ(host.clientRequests + host.viewRequests, 0);
    // The panel is closed and the client is pointed back at the fixture's store while `hub` still
    // exists. Otherwise TearDown() would run with a pointer to a destroyed hub.
    window.reset();
    client->setOffline(&store);
}

TEST_F(DocumentPreviewTest, ReachableButNothingToKeepLeavesTheLoadedViewInPlace)
{
    struct Case {
        const char* name;
        bool offlineLayer;
        QByteArray clientStatus;
    } cases[] = {
        {"without an offline layer", false, "200 OK"},
        {"with a failed fetch", true, "500 Internal Server Error"},
        {"with an empty answer", true, "200 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client->setOffline(c.offlineLayer ? &store : nullptr);
        // The case's name decides the body: a name containing "empty" makes the client's answer
        // zero bytes long. Renaming that case would change what it tests.
        const bool empty = QByteArray(c.name).contains("empty");
        // `c` and `empty` are captured by value because the host keeps this function after the
        // loop pass that made them has ended.
        host.answer = [&, c, empty](bool fromClient, const QByteArray&) {
            if (fromClient)
                return PreviewHost::Reply{c.clientStatus, empty ? QByteArray() : QByteArray("oops")};
            return PreviewHost::Reply{"200 OK", pdf};
        };
        DocumentPreviewPanel* panel = openAddress(host.url(u"/doc.pdf"_s));
        ASSERT_TRUE(panel);
        // failed() is true here although the pages are on screen: it tells that no copy could be
        // made, not that nothing is shown.
        EXPECT_TRUE(panel->failed());
        EXPECT_FALSE(panel->localPath());
        ASSERT_TRUE(panel->pdfView());
        EXPECT_EQ(panel->pdfView()->state(), PdfView::State::shown) << "a loaded view is never replaced by a failure";
        EXPECT_EQ(pageCount(panel), 3);
        EXPECT_TRUE(panel->fallbackMessage().isEmpty());
        nav->pop();
        kvtest::runUntil([this] { return nav->depth() == 1; });
    }
}

TEST_F(DocumentPreviewTest, AViewThatFailedGivesWayToTheCopy)
{
    // The signed address fails for the view's own download but answers the service client.
    host.answer = [this](bool fromClient, const QByteArray&) {
        return fromClient ? PreviewHost::Reply{"200 OK", pdf} : PreviewHost::Reply{"404 Not Found", {}};
    };
    const QString url = host.url(u"/doc/9.pdf"_s);
    DocumentPreviewPanel* panel = openAddress(url);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->localPath());
    // settle() also accepts a failed view, so the document from the copy is waited for separately.
    ASSERT_TRUE(kvtest::runUntil([panel] { return panel->loaded(); }));
    EXPECT_EQ(pageCount(panel), 3);
    EXPECT_TRUE(panel->fallbackMessage().isEmpty());

    // When neither the view nor the copy works, the failure is told.
    host.answer = [](bool, const QByteArray&) { return PreviewHost::Reply{"404 Not Found", {}}; };
    nav->pop();
    kvtest::runUntil([this] { return nav->depth() == 1; });
    // A new address gives a new copy name, so the file kept for the previous address cannot stand
    // in for this one.
    DocumentPreviewPanel* broken = openAddress(host.url(u"/doc/10.pdf"_s));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->failed());
    EXPECT_EQ(broken->fallbackMessage(), Strings::of(u"preview.resolve_failed"_s));
    // The way out stays: the address can still be opened outside.
    auto* open = broken->findChild<QPushButton*>(u"previewFallbackOpen"_s);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), u"Open in a new tab"_s);
    open->click();
    // `opened` records addresses and `openedFiles` records local files. With no copy to open, the
    // address is what goes out.
    EXPECT_EQ(desktop.opened, QStringList{host.url(u"/doc/10.pdf"_s)});
}

// ---- The bytes road ----------------------------------------------------------------------------

TEST_F(DocumentPreviewTest, BytesAreKeptUnderAHashedNameAndOpenedAsTheLocalCopy)
{
    // The name tries to climb out of the folder and carries the wrong extension. Neither may have
    // an effect on where the copy lands or how it ends.
    const QString fileName = u"../../Relevé 03.txt"_s;
    DocumentPreviewPanel* panel = openBytes(pdf, fileName);
    ASSERT_TRUE(panel);
    const QString copy = expectedCopy(fileName, pdf.size());
    ASSERT_EQ(panel->localPath(), copy);
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(copy.endsWith(u".pdf"_s)) << "whatever the file name says";
    EXPECT_EQ(modeOf(copy), 0600);
    EXPECT_EQ(host.clientRequests + host.viewRequests, 0);
    EXPECT_EQ(panel->openLabel(), u"Open the local copy"_s);
    EXPECT_EQ(panel->openButton()->text(), u"Open the local copy"_s);

    // The shown copy's pages really draw: the first one is not blank.
    ASSERT_EQ(pageCount(panel), 3);
    // Rendered straight from the document, without the view. At 300 by 420 the band covers roughly
    // 170 by 25 pixels, some 4000 dark ones, so the limit of 300 leaves plenty of room for
    // rendering differences.
    const QImage first = panel->pdfView()->document()->render(0, QSize(300, 420));
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(darkPixels(first), 300);
    EXPECT_TRUE(kvtest::runUntil([panel] { return pagesDrawn(panel); })) << "and the view shows them";

    panel->openButton()->click();
    kvtest::runUntil([this] { return !desktop.openedFiles.isEmpty(); });
    EXPECT_EQ(desktop.openedFiles, QStringList{copy});
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(DocumentPreviewTest, ALinkPlantedUnderTheCopysNameIsNotFollowed)
{
    const QString fileName = u"statement.pdf"_s;
    // The link needs its folder to exist, and it must be there before the panel writes anything.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.filePath(u"precious.txt"_s);
    QFile precious(outside);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    // The link sits at exactly the path the panel will work out from this file name and size. A
    // different size would give another name and test nothing.
    ASSERT_TRUE(QFile::link(outside, expectedCopy(fileName, pdf.size())));

    DocumentPreviewPanel* panel = openBytes(pdf, fileName);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->localPath());
    EXPECT_TRUE(panel->failed());
    // The file behind the link is read again to show that the refused write did not reach it.
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep me");
    EXPECT_FALSE(panel->fallbackMessage().isEmpty());
    EXPECT_FALSE(panel->openButton()->isEnabled()) << "\"bytes:\" names nothing to open";
}

// ---- Closing and layout ------------------------------------------------------------------------

TEST_F(DocumentPreviewTest, EscapeAndAPressBesideTheCardCloseIt)
{
    bool closed = false;
    const auto open = [&] {
        closed = false;
        launch(
            [&]() -> QCoro::Task<void> {
                // The await returns when the panel has closed, so `closed` tells that the caller
                // was resumed and not merely that the panel vanished.
                co_await showDocumentPreviewBytes(page, pdf, u"a.pdf"_s, u"A"_s);
                closed = true;
            },
            u"preview"_s);
        return settle();
    };

    DocumentPreviewPanel* panel = open();
    ASSERT_TRUE(panel);
    // A press on the card itself keeps it open.
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->card()->geometry().center());
    // A close would take effect through the event loop, so the loop is run before checking that
    // nothing happened.
    kvtest::drainEvents();
    EXPECT_FALSE(closed);
    // Keys go to the focused widget, as they would for a user. The panel is the fallback when
    // nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Escape);
    EXPECT_TRUE(kvtest::runUntil([&] { return closed; }));

    panel = open();
    ASSERT_TRUE(panel);
    // In the 1024 by 768 window the card starts at (31, 31), so (4, 4) lies beside it.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(kvtest::runUntil([&] { return closed; }));

    panel = open();
    ASSERT_TRUE(panel);
    panel->closeButton()->click();
    EXPECT_TRUE(kvtest::runUntil([&] { return closed; }));
    EXPECT_EQ(panel->closeButton()->toolTip(), u"Close"_s);
}

TEST_F(DocumentPreviewTest, ANarrowWindowGetsTheWholeWindowAndAnIconAction)
{
    // 719 and 720 sit on either side of the switch to the phone layout. The wide cards come to 94%
    // of the width, at most 1100, and 92% of the height, fractions dropped: 1024 by 768 gives 962
    // by 706, while 1400 by 900 gives 1100 by 828.
    struct Case {
        QSize window;
        bool phone;
        QRect card;
    } cases[] = {
        {QSize(719, 800), true, QRect(0, 0, 719, 800)},
        {QSize(720, 800), false, QRect((720 - 676) / 2, (800 - 736) / 2, 676, 736)},
        {QSize(1024, 768), false, QRect((1024 - 962) / 2, (768 - 706) / 2, 962, 706)},
        {QSize(1400, 900), false, QRect((1400 - 1100) / 2, (900 - 828) / 2, 1100, 828)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        window->resize(c.window);
        kvtest::drainEvents();
        DocumentPreviewPanel* panel = openBytes(pdf, u"a.pdf"_s);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->isPhoneLayout(), c.phone);
        EXPECT_EQ(panel->card()->geometry(), c.card);
        if (c.phone) {
            // openButton() returns the action of the current layout: an icon button on a phone and
            // a text button otherwise. The cast checks which one it is.
            auto* icon = qobject_cast<QToolButton*>(panel->openButton());
            ASSERT_TRUE(icon);
            EXPECT_TRUE(icon->isVisible());
            EXPECT_EQ(icon->toolTip(), u"Open the local copy"_s);
            // The text button still exists in the phone layout but is hidden. The lookup has to
            // find it, since its result is used directly.
            EXPECT_FALSE(panel->findChild<QPushButton*>(u"previewOpen"_s)->isVisible());
        } else {
            auto* text = qobject_cast<QPushButton*>(panel->openButton());
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->isVisible());
            EXPECT_EQ(text->text(), u"Open the local copy"_s);
        }
        nav->pop();
        kvtest::runUntil([this] { return nav->depth() == 1; });
    }
}

TEST_F(DocumentPreviewTest, ItComesInWithTheGeneralDialogsMotionUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        AppPreferencesState state;
        state.themeId = u"papier"_s;
        state.reduceMotion = reduced;
        applyTheme(*qApp, state, false);
        launch(showDocumentPreviewBytes(page, pdf, u"a.pdf"_s, u"A"_s), u"preview"_s);
        ASSERT_TRUE(nav->topmost());
        EXPECT_EQ(nav->topmost()->kind(), RouteKind::generalDialog);
        // Read straight after launching, because settle() runs the event loop and the opening
        // motion could be over by then.
        EXPECT_EQ(nav->isAnimating(), !reduced);
        ASSERT_TRUE(settle());
        nav->pop();
        // Ends the closing motion at once instead of waiting for it to play out.
        nav->finishAnimations();
        kvtest::runUntil([this] { return nav->depth() == 1; });
    }
    // The last pass ran with reduced motion, so the ordinary theme is set again before other tests
    // run.
    useTheme(u"papier"_s);
}

// Pictures of the panel over a page in a light and a dark theme when KV_SHOT_DIR names a folder.
TEST_F(DocumentPreviewTest, Pictures)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(shots);
    for (const char* theme : {"papier", "encre"}) {
        useTheme(QString::fromLatin1(theme));
        for (const QSize size : {QSize(1024, 768), QSize(719, 800)}) {
            window->resize(size);
            kvtest::drainEvents();
            DocumentPreviewPanel* panel = openAddress(host.url(u"/doc/pictures.pdf"_s));
            ASSERT_TRUE(panel);
            // Settled at this size, then drawn again at it.
            kvtest::runUntil([panel] { return pagesDrawn(panel); });
            kvtest::drainEvents();
            panel->pdfView()->pageView()->viewport()->repaint();
            kvtest::runUntil([panel] { return pagesDrawn(panel); });
            const QString name =
                u"%1/document-preview-%2-%3.png"_s.arg(shots, QString::fromLatin1(theme)).arg(size.width());
            EXPECT_TRUE(kvtest::savePicture(window->grab(), name));
            nav->pop();
            kvtest::runUntil([this] { return nav->depth() == 1; });
        }
        // These pictures use 719 by 800, the size the inner loop ended with, and so show the
        // message in the phone layout.
        Reachability::instance().setOverride(false);
        DocumentPreviewPanel* missing =
            openAddress(u"https://files.example.org/never"_s, []() -> QCoro::Task<QString> { co_return QString(); });
        ASSERT_TRUE(missing);
        EXPECT_TRUE(kvtest::savePicture(
            window->grab(), u"%1/document-preview-missing-%2.png"_s.arg(shots, QString::fromLatin1(theme))));
        nav->pop();
        kvtest::runUntil([this] { return nav->depth() == 1; });
        // Lifted inside the loop, since the next theme's pictures need the host to be reachable
        // again.
        Reachability::instance().setOverride(std::nullopt);
    }
    useTheme(u"papier"_s);
}

} // namespace
