/*
 * Fills an index with two documents and several pages of rows, then changes its files or its key
 * from outside and checks what can still be read. Damage to the first database page or a different
 * key makes the index start again empty and delete its documents. Damage further on may cost
 * results but must not show wrong ones, and a damaged document reads as none. A database that is
 * merely busy or cannot be opened must be left alone. The files are mostly changed while the index
 * is closed, since it holds the database open.
 */
#include "index_fixture.h"

#include "offline/sealed_files.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>

namespace {

using kv::Json;
using kv::panel_index::IndexHit;
using kvtest::IndexTest;
using kvtest::kDossier;

class IndexTamperTest : public IndexTest {
protected:
    void SetUp() override
    {
        IndexTest::SetUp();
        fetcher.emptyDossier(kDossier);
        QList<Json> items;
        for (int i = 1; i <= 2; ++i) {
            const QString address = QStringLiteral("http://127.0.0.1:1/f/%1").arg(i);
            items << Json{{"id", i},
                          {"number", QStringLiteral("F-%1").arg(i).toStdString()},
                          {"subject", QStringLiteral("pièce numéro%1").arg(i).toStdString()},
                          {"file_url", address.toStdString()}};
            fetcher.documents[address] = "%PDF document" + QByteArray::number(i) + QByteArray(3000, 'z');
        }
        // Rows enough for several pages, so the first and the last differ.
        for (int i = 100; i < 400; ++i)
            items << Json{{"id", i}, {"number", QStringLiteral("R-%1").arg(i).toStdString()},
                          {"subject", QStringLiteral("ligne %1 ").arg(i).repeated(8).toStdString()}};
        fetcher.setPage(kDossier, u"documents"_qs, Json(items));
        syncNow(7, {kDossier});
        ASSERT_EQ(published.last().files, 2);
        for (int i = 1; i <= 2; ++i) {
            const QList<IndexHit> hits = searchNow(QStringLiteral("numéro%1").arg(i), kDossier);
            ASSERT_EQ(hits.size(), 1);
            rows << hits.first().localFile.value_or(0);
        }
    }

    // Works out the path as the index does, from the files key derived from the master key and the
    // row's number. The master key must already exist, so this is of use only after the index has
    // been opened.
    QString documentPath(qint64 rowid) const
    {
        const QByteArray filesKey = kv::panel_index::IndexKeys::derive(*masterKey(), "files");
        return kv::SealedFiles(folder() + u"/files"_qs, filesKey).pathFor(u"row:"_qs + QString::number(rowid));
    }
    static void flip(const QString& path, qint64 at)
    {
        QByteArray bytes = kvtest::fileBytes(path);
        ASSERT_LT(at, bytes.size());
        // The XOR changes one bit, so the byte differs whatever its value was. An offset past the
        // end stops this function and marks the test as failed, but the caller goes on.
        bytes[at] = char(bytes[at] ^ 0x20);
        kvtest::putFileBytes(path, bytes);
    }
    // The row of "numéro1" reads as written, or the search reads nothing: never other data.
    void expectTruthOrNothing()
    {
        const QList<IndexHit> hits = searchNow(u"numéro1"_qs, kDossier);
        if (!hits.isEmpty()) {
            ASSERT_EQ(hits.size(), 1);
            EXPECT_EQ(hits.first().title, u"F-1"_qs);
        }
        const QList<IndexHit> lines = searchNow(u"ligne"_qs, kDossier);
        for (const IndexHit& hit : lines)
            EXPECT_TRUE(hit.title.startsWith(u"R-"_qs)) << hit.title.toStdString();
    }

    // Holds the row numbers of documents 1 and 2, in that order.
    QList<qint64> rows;
};

TEST_F(IndexTamperTest, aDatabaseThatDoesNotDecryptIsMadeAgainEmptyWithoutItsDocuments)
{
    struct Case {
        const char* name;
        std::function<void(IndexTamperTest&)> tamper;
    };
    // The page size is 4096, so offset 4076 falls in the last 28 bytes of page 1, which begin at
    // 4068 and hold no row data. The third case leaves the files as they are and changes only the
    // key.
    const Case cases[] = {
        {"a byte of page 1", [](IndexTamperTest& t) { flip(t.databasePath(), 200); }},
        {"a byte of page 1's nonce", [](IndexTamperTest& t) { flip(t.databasePath(), 4096 - 20); }},
        {"a new master key",
         [](IndexTamperTest& t) {
             t.secrets.items[kv::panel_index::IndexKeys::kItemName] = QString::fromLatin1(QByteArray(32, 'n').toBase64());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        index.reset();
        QDir(folder()).removeRecursively();
        secrets.items.clear();
        fetcher.requests.clear();
        // The SetUp called below appends to this list, so old numbers would otherwise stay in
        // front and rows.at(0) would name a row of the previous case.
        rows.clear();
        makeIndex();
        SetUp();
        index.reset();
        c.tamper(*this);
        makeIndex();
        EXPECT_EQ(statsNow().items, 0);
        EXPECT_FALSE(readNow(rows.at(0)));
        // Documents sealed for the lost database go with it, since no row refers to them any more.
        // Hidden files are listed too, so a leftover of that sort would also fail the test.
        EXPECT_TRUE(QDir(folder() + u"/files"_qs).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // And it fills again.
        syncNow(7, {kDossier});
        EXPECT_EQ(searchNow(u"numéro2"_qs, kDossier).size(), 1);
    }
}

// A page written again with the same content is sealed under a fresh nonce: two copies of
// the file (a backup, a snapshot) never share a keystream that would show their difference.
TEST_F(IndexTamperTest, theSameRowsWrittenAgainLeaveOtherBytesOnDisk)
{
    index.reset();
    const QByteArray before = kvtest::fileBytes(databasePath());
    makeIndex();
    syncNow(7, {kDossier}); // the same answers: every row rewritten as it was
    // SQLite moves its log into the database when the last connection closes, so index.db has to
    // be read after this.
    index.reset();
    const QByteArray after = kvtest::fileBytes(databasePath());
    ASSERT_GE(before.size(), 4 * 4096);
    ASSERT_GE(after.size(), before.size());
    int samePages = 0;
    for (qsizetype at = 0; at + 4096 <= before.size(); at += 4096)
        samePages += before.mid(at, 4096) == after.mid(at, 4096);
    EXPECT_LT(samePages, before.size() / 4096) << "the rewritten pages were sealed again";
    for (qsizetype at = 0; at + 4096 <= before.size(); at += 4096) {
        // The 28 bytes at the end of each page are left out, and only the sealed content is
        // compared.
        const QByteArray a = before.mid(at, 4096 - 28), b = after.mid(at, 4096 - 28);
        if (a == b)
            continue;
        // Pages sealed anew share no run of keystream: their XOR is not the (mostly equal) plain text's.
        int zeros = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            zeros += a[i] == b[i];
        // Two unrelated streams agree in about one byte of 256, some 16 of the 4068 compared, so
        // 200 leaves a wide margin. With a repeated keystream, equal plain bytes would give equal
        // sealed bytes and most of the page would agree.
        EXPECT_LT(zeros, 200) << "page " << at / 4096;
    }
}

TEST_F(IndexTamperTest, aDamagedLaterPageReadsAsNothingNeverAsOtherData)
{
    index.reset();
    const qint64 size = QFileInfo(databasePath()).size();
    ASSERT_GT(size, 4 * 4096);
    // This is byte 1000 of the last page. The first page stays intact, so the database can still
    // open, and the damage is met when that page is read.
    flip(databasePath(), size - 4096 + 1000);
    makeIndex();
    expectTruthOrNothing();
}

TEST_F(IndexTamperTest, aDamagedFrameOfTheLogReadsAsNothingNeverAsOtherData)
{
    // The files as a crash leaves them: the database and its log, taken while it is open.
    const QString snapshot = dir.path() + u"/snapshot"_qs;
    QDir().mkpath(snapshot);
    // The copy has to be taken now, because closing the index ends the log. The copies are put
    // back after the close, so the next opening finds a log to recover.
    for (const QString& name : {u"index.db"_qs, u"index.db-wal"_qs})
        kvtest::putFileBytes(snapshot + u'/' + name, kvtest::fileBytes(folder() + u'/' + name));
    index.reset();
    ASSERT_GT(QFileInfo(snapshot + u"/index.db-wal"_qs).size(), 32 + 24 + 4096);
    for (const QString& name : {u"index.db"_qs, u"index.db-wal"_qs})
        kvtest::putFileBytes(folder() + u'/' + name, kvtest::fileBytes(snapshot + u'/' + name));
    // A log starts with a header of 32 bytes and each frame with one of 24, so offset 556 is byte
    // 500 of the first frame's page.
    flip(folder() + u"/index.db-wal"_qs, 32 + 24 + 500);
    makeIndex();
    expectTruthOrNothing();
}

TEST_F(IndexTamperTest, aDamagedTruncatedOrMovedDocumentReadsAsNone)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& other)> tamper;
    };
    // A sealed document is a salt of 32 bytes, a nonce of 12, the text and a tag at the end, so
    // offset 34 lies in the nonce and 144 in the text. The last case uses a file that is valid in
    // itself, and it must still fail because it was sealed for another row.
    const Case cases[] = {
        {"a byte of the salt", [](const QString& path, const QString&) { flip(path, 3); }},
        {"a byte of the nonce", [](const QString& path, const QString&) { flip(path, 32 + 2); }},
        {"a byte of the text", [](const QString& path, const QString&) { flip(path, 32 + 12 + 100); }},
        {"a byte of the tag",
         [](const QString& path, const QString&) { flip(path, QFileInfo(path).size() - 3); }},
        {"the last byte cut",
         [](const QString& path, const QString&) {
             QByteArray bytes = kvtest::fileBytes(path);
             bytes.chop(1);
             kvtest::putFileBytes(path, bytes);
         }},
        {"cut to its salt",
         [](const QString& path, const QString&) { kvtest::putFileBytes(path, kvtest::fileBytes(path).left(32)); }},
        {"another row's document under its name",
         [](const QString& path, const QString& other) { kvtest::putFileBytes(path, kvtest::fileBytes(other)); }},
    };
    const QString path = documentPath(rows.at(0));
    const QString other = documentPath(rows.at(1));
    const QByteArray original = kvtest::fileBytes(path);
    ASSERT_TRUE(readNow(rows.at(0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The original goes back before each case, so a failed read comes from that case's damage
        // alone.
        kvtest::putFileBytes(path, original);
        c.tamper(path, other);
        EXPECT_FALSE(readNow(rows.at(0)));
        EXPECT_TRUE(readNow(rows.at(1))) << "the other document is untouched";
    }
}

TEST_F(IndexTamperTest, aBusyOrUnreadableDatabaseAtTheOpenWipesNothing)
{
    // A second index on the folder while the first holds it: busy.
    kv::panel_index::OfflineIndexOptions options;
    options.folder = folder();
    options.secrets = &secrets;
    options.fetcher = &fetcher;
    options.offlineOn = [] { return true; };
    {
        kv::panel_index::OfflineIndex second(options);
        std::optional<QList<IndexHit>> hits;
        second.search(u"numéro1"_qs, kv::DossierToken{kDossier}, [&](QList<IndexHit> found) { hits = found; });
        ASSERT_TRUE(kvtest::runUntil([&] { return hits.has_value(); }));
        // The second index answers with no hits instead of treating a database it cannot get hold
        // of as a foreign one.
        EXPECT_TRUE(hits->isEmpty());
    }
    EXPECT_EQ(searchNow(u"numéro1"_qs, kDossier).size(), 1) << "the first still reads its rows";

    // The database where a file is expected: an I/O failure, not a foreign database.
    index.reset();
    const QString moved = dir.path() + u"/moved.db"_qs;
    ASSERT_TRUE(QFile::rename(databasePath(), moved));
    // A folder under the database's name makes the opening fail whatever the key is.
    ASSERT_TRUE(QDir().mkpath(databasePath()));
    makeIndex();
    EXPECT_TRUE(searchNow(u"numéro1"_qs, kDossier).isEmpty());
    EXPECT_TRUE(QFile::exists(documentPath(rows.at(0))));
    index.reset();
    // The folder has to go before the rename, which does not replace an existing target.
    ASSERT_TRUE(QDir(databasePath()).removeRecursively());
    ASSERT_TRUE(QFile::rename(moved, databasePath()));
    makeIndex();
    EXPECT_EQ(searchNow(u"numéro1"_qs, kDossier).size(), 1) << "nothing was thrown away";
    EXPECT_TRUE(readNow(rows.at(0)));
}

} // namespace
