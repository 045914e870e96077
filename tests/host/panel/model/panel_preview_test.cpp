// The preview of a hit: where its bytes come from, which late bytes count, the saved file's
// name and where it goes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "host/panel/model/panel_fakes.h"
#include "host/panel/model/panel_overview_json.h"

using namespace Qt::StringLiterals;
using namespace kvtest::panel;
using kv::panel::Json;

namespace {

// The kind of a preview is read from its first bytes, so these two need only a genuine beginning,
// not a complete document.
const QByteArray kPdf = "%PDF-1.4 minimal";
const QByteArray kPng = "\x89PNG\r\n\x1a\n....";

// A panel with a loaded overview and the dossier d1 open. The order matters: the dossier can be
// opened only once the overview has answered, and replyAll then settles the requests still
// waiting, so that what a test sees afterwards comes from its own steps.
struct InDossier : PanelFixture {
    InDossier()
    {
        make();
        model->load(true);
        api.reply(u"panel/overview"_s, overview(4, {{"d1", "Acme"}}));
        model->openDossier(model->state().dossiers[0]);
        api.replyAll();
    }
};

// A sale hit with either source left out at will: local names the stored copy in the index, url
// the address at the service.
QxHit sale(qint64 id, std::optional<qint64> local, std::optional<QString> url, QString title = u"F1"_s)
{
    return {.group = QxHit::Group::sale, .remoteId = id, .title = title, .fileUrl = url, .localFile = local};
}

// The stored copy comes first, then the hit's own address, and a cloud item has to ask for its
// address before it can download.
TEST(PanelPreview, SourcesInOrder)
{
    {
        SCOPED_TRACE("stored copy first");
        InDossier f;
        f.model->activate(sale(1, 7, u"https://files.test/a.pdf"_s));
        ASSERT_EQ(f.index.reads.size(), 1u);
        EXPECT_TRUE(f.model->state().previewLoading);
        // The test plays the index: calling the stored callback delivers the bytes, and passing
        // nullopt says that there is no copy.
        f.index.reads[0].second(kPdf);
        EXPECT_EQ(f.model->state().previewKind, QxPreviewKind::pdf);
        EXPECT_TRUE(f.api.downloads.empty());
    }
    {
        SCOPED_TRACE("a missing stored copy falls back to the service without a failure");
        InDossier f;
        f.model->activate(sale(1, 7, u"https://files.test/a.pdf"_s));
        f.index.reads[0].second(std::nullopt);
        EXPECT_FALSE(f.model->state().previewFailed);
        ASSERT_TRUE(f.api.replyDownload(QUrl(u"https://files.test/a.pdf"_s), kPng));
        EXPECT_EQ(f.model->state().previewKind, QxPreviewKind::image);
    }
    {
        SCOPED_TRACE("a cloud item through its address");
        InDossier f;
        f.model->activate({.group = QxHit::Group::cloud, .remoteId = 55, .title = u"c"_s});
        // The path is made of the open dossier's token and the hit's remoteId; the download starts
        // only after this answer.
        ASSERT_TRUE(f.api.reply(u"companies/d1/cloud/items/55/url"_s, Json{{"url", "https://cdn.test/x"}}));
        ASSERT_TRUE(f.api.replyDownload(QUrl(u"https://cdn.test/x"_s), kPdf));
        EXPECT_EQ(f.model->state().previewKind, QxPreviewKind::pdf);
    }
    {
        SCOPED_TRACE("a cloud address that fails");
        InDossier f;
        f.model->activate({.group = QxHit::Group::cloud, .remoteId = 55, .title = u"c"_s});
        f.api.reply(u"companies/d1/cloud/items/55/url"_s, QxPanelFailure{QxPanelError::server, 500});
        EXPECT_TRUE(f.model->state().previewFailed);
        EXPECT_FALSE(f.model->state().previewLoading);
    }
    {
        SCOPED_TRACE("no address, bytes of no known kind");
        InDossier f;
        // With neither a copy nor an address there is nothing to wait for, so the failure shows at
        // once.
        f.model->activate(sale(1, {}, {}));
        EXPECT_TRUE(f.model->state().previewFailed);
        f.model->activate(sale(2, {}, u"https://files.test/b"_s));
        f.api.replyDownload(QUrl(u"https://files.test/b"_s), QByteArray("plain text"));
        // Unknown bytes cannot be shown, but unlike a failed download they stay in previewData for
        // saving.
        EXPECT_TRUE(f.model->state().previewFailed);
        EXPECT_TRUE(f.model->state().previewData) << "still saved under its bare name";
    }
}

TEST(PanelPreview, LateBytesOfAnotherHitAreIgnored)
{
    InDossier f;
    f.model->activate(sale(1, {}, u"https://files.test/a"_s));
    f.model->activate(sale(2, {}, u"https://files.test/b"_s));
    // The callback is called directly, as if the cancellation came too late. The model must
    // compare the answer with the current hit, or A's PDF would appear under B's title.
    f.api.downloads.front().done(kPdf, {}); // A's bytes, though cancelled, arrive
    EXPECT_TRUE(f.model->state().previewLoading);
    EXPECT_FALSE(f.model->state().previewData);
    ASSERT_TRUE(f.api.replyDownload(QUrl(u"https://files.test/b"_s), kPng));
    EXPECT_EQ(f.model->state().previewKind, QxPreviewKind::image);
    EXPECT_EQ(kv::panel::hitId(*f.model->state().preview), u"sale-2"_s);
}

TEST(PanelPreview, OversizedBytesFail)
{
    InDossier f;
    f.model->activate(sale(1, {}, u"https://files.test/a"_s));
    // One byte above the limit, with a valid PDF beginning, so that the size is the only reason to
    // refuse it.
    QByteArray huge(kv::panel::kPreviewMaxBytes + 1, 'x');
    huge.replace(0, 5, "%PDF-");
    f.api.replyDownload(QUrl(u"https://files.test/a"_s), huge);
    EXPECT_TRUE(f.model->state().previewFailed);
    // Oversized bytes are not kept at all, in contrast to bytes of an unknown kind.
    EXPECT_FALSE(f.model->state().previewData);
}

// Slashes, backslashes and colons become dashes, and leading dots go, so ".x" gives "x" while ".."
// leaves nothing and becomes "document". For a PDF an existing ending is replaced whatever its
// case: "scan.PDF" gives "scan.pdf", not "scan.PDF.pdf".
TEST(PanelPreview, SavedNames)
{
    struct Case {
        QString title;
        bool pdf;
        QString name;
    };
    const std::vector<Case> cases{
        {u"2024/05: rent"_s, true, u"2024-05- rent.pdf"_s},
        {u"2024/05: rent"_s, false, u"2024-05- rent"_s},
        {u"scan.PDF"_s, true, u"scan.pdf"_s},
        {u"photo.png"_s, false, u"photo.png"_s},
        {QString(), true, u"document.pdf"_s},
        {QString(), false, u"document"_s},
        {u".."_s, true, u"document.pdf"_s},
        {u".x"_s, false, u"x"_s},
        {u"a\\b"_s, true, u"a-b.pdf"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::panel::previewFileName(c.title, c.pdf), c.name) << c.title.toStdString();
}

// Saving without a question needs both the switch and a remembered folder; if the folder is
// absent, the dialog is used.
TEST(PanelPreview, AlwaysSaveWritesIntoTheFolderElseAsks)
{
    {
        SCOPED_TRACE("always save, folder remembered");
        InDossier f;
        f.alwaysSave = true;
        f.saveFolder.folder = u"/exports"_s;
        f.model->activate(sale(1, 3, {}, u"2024/05: rent"_s));
        f.index.reads[0].second(kPdf);
        f.model->downloadPreview();
        ASSERT_EQ(f.saveFolder.writes.size(), 1u);
        EXPECT_EQ(f.saveFolder.writes[0], (std::pair<QString, QByteArray>{u"2024-05- rent.pdf"_s, kPdf}));
        EXPECT_TRUE(f.asked.empty());
        // The state shows the bare file name, while the reveal below needs the full path.
        EXPECT_EQ(f.model->state().savedPath, u"2024-05- rent.pdf"_s);
        EXPECT_EQ(f.revealed, std::vector<QString>{u"/exports/2024-05- rent.pdf"_s});
    }
    {
        SCOPED_TRACE("always save, the write fails");
        InDossier f;
        f.alwaysSave = true;
        f.saveFolder.folder = u"/exports"_s;
        // A refused write must end as a visible failure with no saved path, or the user would
        // believe that the file exists.
        f.saveFolder.fails = true;
        f.model->activate(sale(1, 3, {}));
        f.index.reads[0].second(kPdf);
        f.model->downloadPreview();
        EXPECT_TRUE(f.model->state().previewFailed);
        EXPECT_FALSE(f.model->state().savedPath);
    }
    {
        SCOPED_TRACE("always save without a folder, then a dialog");
        InDossier f;
        f.alwaysSave = true;
        f.model->activate(sale(1, 3, {}, u"scan.PDF"_s));
        f.index.reads[0].second(kPdf);
        f.model->downloadPreview();
        EXPECT_EQ(f.asked, std::vector<QString>{u"scan.pdf"_s});
        // The save folder is told when the dialog opens and again when it closes, also after a
        // cancellation.
        EXPECT_EQ(f.saveFolder.panelOpen, std::vector<bool>{true});
        // Cancelling is neither a save nor a failure, and the preview stays, so the same bytes can
        // be saved again below.
        f.dialog(std::nullopt); // cancelled
        EXPECT_EQ(f.saveFolder.panelOpen, (std::vector<bool>{true, false}));
        EXPECT_FALSE(f.model->state().savedPath);
        EXPECT_FALSE(f.model->state().previewFailed);

        QTemporaryDir dir;
        f.model->downloadPreview();
        const QString path = dir.filePath(u"chosen.pdf"_s);
        // The dialog's callback receives a full path and the model itself writes the file there,
        // without the save folder.
        f.dialog(path);
        EXPECT_EQ(f.model->state().savedPath, u"chosen.pdf"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kPdf);
    }
}

TEST(PanelPreview, SwitchesOfflineAndProtection)
{
    InDossier f;
    f.index.stats(QxOfflineStats{.items = 4, .files = 2, .bytes = 10});
    EXPECT_EQ(f.model->state().offlineStats.items, 4);
    f.model->setOffline(true);
    EXPECT_EQ(f.index.synced.size(), 1u) << "switching on synchronises at once";
    // Switching off purges the index and resets the statistics, so no old numbers remain on
    // display.
    f.model->setOffline(false);
    EXPECT_EQ(f.index.purged, 1);
    EXPECT_EQ(f.model->state().offlineStats, QxOfflineStats{});
    // The clock has not moved, but the purged index is empty, so the 1800 s wait must not apply to
    // it.
    f.model->setOffline(true);
    EXPECT_EQ(f.index.synced.size(), 2u) << "however recent the last one";

    f.settings.flags.insert(u"qx.panel.appLock"_s, true);
    // The model does not change the protection itself: it hands the request to the lock with a
    // reason to display, and waits for the callback.
    f.model->setProtection(false);
    ASSERT_EQ(f.lock.enabling.size(), 1u);
    EXPECT_EQ(f.lock.reasons.back(), u"afficher le panneau Kestravon"_s);
    // The callback carries no result, so the model reads the setting again: still on here, hence
    // protectionOn stays true.
    f.lock.enabling[0].second(); // the owner cancelled: nothing was stored
    EXPECT_TRUE(f.model->state().protectionOn);
    // Stands for the lock storing the owner's consent before it calls back; this time the model
    // finds the setting off.
    f.settings.protect = false;
    f.model->setProtection(false);
    f.lock.enabling[1].second();
    EXPECT_FALSE(f.model->state().protectionOn);
}

} // namespace
