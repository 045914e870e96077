/*
 * Drives whole sync runs against scripted pages and documents, then checks the published
 * statistics, the search results and the rows on disk. A run asks for the pages of each dossier,
 * stores their rows, removes rows no longer listed if nothing failed, and then downloads waiting
 * documents within its limits. The index keeps its database to itself, so a test that looks at the
 * tables closes it, reads with the derived key and makes it again. The folder and the secrets
 * outlive such a restart, which lets a test change them in between.
 */
#include "index_fixture.h"

#include "offline/sealed_vfs.h"

#include <QDir>
#include <QFile>

namespace {

using kv::Json;
using kv::panel_index::IndexHit;
using kv::panel_index::OfflineIndex;
using kvtest::IndexTest;

using kvtest::kDossier;
using kvtest::kOther;

// Without an address the "file_url" key is left out altogether, and the row then has no document
// to wait for. The strings are copied into the JSON, so callers may pass pointers into
// temporaries.
Json document(qint64 id, const char* number, const char* party, const char* subject, const char* fileUrl = nullptr)
{
    Json item = {{"id", id},         {"kind", "purchase"},  {"number", number},   {"party", party},
                 {"date", "2024-03-15"}, {"amount", 1210.5}, {"status", "booked"}, {"subject", subject}};
    if (fileUrl)
        item["file_url"] = fileUrl;
    return item;
}

QString url(qint64 id) { return QStringLiteral("http://127.0.0.1:1/files/%1.pdf").arg(id); }

class IndexSyncTest : public IndexTest {
protected:
    // What the index's own rows hold, read with the key once the index is closed.
    template <typename T>
    std::optional<T> closedValue(const char* sql)
    {
        // The index has to let go of the database before the reader can open it. What the query
        // returns is what a later start would find on disk.
        index.reset();
        kvtest::SealedReader reader(pagesKey(), databasePath());
        EXPECT_EQ(reader.code(), SQLITE_OK);
        std::optional<T> value;
        if constexpr (std::is_same_v<T, QString>)
            value = reader.db().text(sql);
        else
            value = reader.db().integer(sql);
        // The reader lives until the function returns, so it is closed by hand here, before the
        // new index can want the same file.
        reader.db().close();
        makeIndex();
        return value;
    }
    std::optional<qint64> closedInteger(const char* sql) { return closedValue<qint64>(sql); }
    std::optional<QString> closedText(const char* sql) { return closedValue<QString>(sql); }
    // Returns the hit's document row, -1 for a hit without a stored document, and 0 for no hit. A
    // result above 0 therefore means that the document is there.
    qint64 rowOf(const QString& query, const QString& dossier = kDossier)
    {
        const QList<IndexHit> hits = searchNow(query, dossier);
        EXPECT_EQ(hits.size(), 1) << query.toStdString();
        return hits.isEmpty() ? 0 : hits.first().localFile.value_or(-1);
    }
    // Replaces whatever the dossier listed with a single document. The words are only in the file,
    // not in the page, so a search finds them only once the document has been downloaded.
    void onePdf(qint64 id, const char* subject, const QByteArray& words)
    {
        const QByteArray number = "F2024/" + QByteArray::number(id);
        fetcher.emptyDossier(kDossier);
        fetcher.setPage(kDossier, u"documents"_qs,
                        Json::array({document(id, number.constData(), "Brasserie Dupont", subject,
                                              url(id).toUtf8().constData())}));
        fetcher.documents[url(id)] = "%PDF " + words;
    }
};

TEST_F(IndexSyncTest, aFirstRunStoresEveryKindWithTheOwnerAndLeavesDocumentsWaiting)
{
    fetcher.emptyDossier(kDossier);
    fetcher.setPage(kDossier, u"documents"_qs,
                    Json::array({document(11, "F2024/0012", "Brasserie Dupont", "Fûts de bière", "http://127.0.0.1:1/a"),
                                 document(12, "F2024/0013", "Garage Lambert", "Entretien")}));
    fetcher.setPage(kDossier, u"bank"_qs,
                    Json::array({{{"id", 21}, {"party", "Proximus"}, {"iban", "BE68539007547034"}, {"amount", -59.99},
                                  {"date", "2024-03-02"}, {"text", "Abonnement mars"}}}));
    fetcher.setPage(kDossier, u"imports"_qs,
                    Json::array({{{"id", 31}, {"name", "relevé mars.csv"}, {"date", "2024-03-31"}, {"amount", 5}}}));
    syncNow(7, {kDossier}, 0);

    const auto stats = published.last();
    // Two documents, one bank row and one import make four. Only document 11 has an address, and
    // with a limit of 0 downloads it stays pending.
    EXPECT_EQ(stats.items, 4);
    EXPECT_EQ(stats.pendingFiles, 1);
    EXPECT_EQ(stats.files, 0);
    EXPECT_FALSE(stats.running);
    EXPECT_FALSE(stats.lastError);
    EXPECT_GT(stats.bytes, 0);
    EXPECT_EQ(searchNow(u"0012"_qs, kDossier).size(), 1) << "the number's parts are searchable";
    EXPECT_EQ(searchNow(u"futs biere"_qs, kDossier).size(), 1);
    EXPECT_EQ(searchNow(u"abonnement"_qs, kDossier).size(), 1);
    EXPECT_EQ(closedText("SELECT value FROM state WHERE key='owner'"), u"7"_qs);
    // The rows of one run share one mark in "seen", whatever their kind. A second value here would
    // mean that rows of the same run look as if they came from different ones.
    EXPECT_EQ(closedInteger("SELECT count(DISTINCT seen) FROM items"), 1);
    EXPECT_EQ(closedInteger("SELECT count(*) FROM fts"), 4);
}

TEST_F(IndexSyncTest, pagesFollowTheirCursorUntilAPageWithoutNext)
{
    fetcher.emptyDossier(kDossier);
    // The page's only row has id 1 while its cursor is 500, so the second request shows that the
    // index follows the cursor it was given and does not work it out from the last id.
    fetcher.setPage(kDossier, u"documents"_qs, Json::array({document(1, "A-1", "Un", "premier")}), 500);
    fetcher.setPage(kDossier, u"documents"_qs, Json::array({document(2, "A-2", "Deux", "second")}), std::nullopt, 500);
    syncNow(7, {kDossier}, 0);
    QList<qint64> afters;
    for (const auto& request : fetcher.requests)
        if (request.kind == u"documents"_qs)
            afters << request.after;
    EXPECT_EQ(afters, (QList<qint64>{0, 500}));
    EXPECT_EQ(published.last().items, 2);
}

TEST_F(IndexSyncTest, rowsTheServiceStoppedListingGoOnlyAfterACompleteRunOverTheirDossier)
{
    struct Case {
        const char* name;
        bool bankFails;
        qint64 rowsLeft;
        bool error;
    };
    // The second run no longer lists document 2. If every page came, it goes and one row is left.
    // If the bank page failed, both rows stay, although the documents page itself arrived whole,
    // because completeness is judged over the dossier and not over one kind.
    const Case cases[] = {{"every page came", false, 1, false}, {"the bank page failed", true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing. The index goes first, since it holds the folder and uses
        // the fetcher, and both are replaced under it.
        index.reset();
        QDir(folder()).removeRecursively();
        fetcher = {};
        makeIndex();
        fetcher.emptyDossier(kDossier);
        fetcher.setPage(kDossier, u"documents"_qs,
                        Json::array({document(1, "A-1", "Un", "premier"), document(2, "A-2", "Deux", "second")}));
        syncNow(7, {kDossier}, 0);
        fetcher.setPage(kDossier, u"documents"_qs, Json::array({document(1, "A-1", "Un", "premier")}));
        // A page that is not in the script is answered as a failure, unlike an empty page, which
        // is a valid answer with no rows.
        if (c.bankFails)
            fetcher.pages.remove(kvtest::FakeFetcher::pageKey(kDossier, u"bank"_qs, 0));
        syncNow(7, {kDossier}, 0);
        EXPECT_EQ(published.last().items, c.rowsLeft);
        EXPECT_EQ(published.last().lastError.has_value(), c.error);
        if (c.error) {
            EXPECT_EQ(*published.last().lastError, u"réseau"_qs);
        }
    }
}

TEST_F(IndexSyncTest, anotherOwnerOrADossierLeftOutEmptiesWhatIsNoLongerTheirs)
{
    onePdf(1, "facture", "houblon");
    fetcher.emptyDossier(kOther);
    fetcher.setPage(kOther, u"bank"_qs, Json::array({{{"id", 5}, {"party", "Colruyt"}, {"text", "courses"}}}));
    syncNow(7, {kDossier, kOther});
    ASSERT_EQ(published.last().items, 2);
    ASSERT_EQ(published.last().files, 1);

    // This call has no callback to wait for, so the search that follows must already see its
    // effect.
    index->retain({kDossier});
    EXPECT_TRUE(searchNow(u"courses"_qs, kOther).isEmpty());
    EXPECT_EQ(searchNow(u"houblon"_qs, kDossier).size(), 1);

    // User 8 on an index filled for user 7: nothing of 7's is kept, documents included.
    fetcher.emptyDossier(kDossier);
    syncNow(8, {kDossier});
    EXPECT_EQ(published.last().items, 0);
    EXPECT_TRUE(QDir(folder() + u"/files"_qs).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(IndexSyncTest, downloadsKeepWhatFitsAndGiveUpTheRest)
{
    struct Case {
        const char* name;
        std::optional<qint64> bytes; // none: the address answers no body (404, 403)
        int state;
    };
    const qint64 limit = kv::panel_index::IndexEngine::kMaxDocumentBytes;
    // A state of 2 means stored and 3 means given up. The bound is inclusive: a document of
    // exactly the limit is kept and one byte more is not. The content is made of 'x' bytes
    // throughout, so being kept does not depend on being a PDF.
    const Case cases[] = {
        {"not found", std::nullopt, 3},
        {"30 MB", 30'000'000, 3},
        {"exactly the limit", limit, 2},
        {"one byte over", limit + 1, 3},
        {"not a PDF", 100, 2},
    };
    QList<Json> items;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        items << document(100 + i, QByteArray("D-" + QByteArray::number(i)).constData(), "Fournisseur", "pièce",
                          url(100 + i).toUtf8().constData());
        if (cases[i].bytes)
            fetcher.documents[url(100 + i)] = QByteArray(qsizetype(*cases[i].bytes), 'x');
    }
    fetcher.emptyDossier(kDossier);
    fetcher.setPage(kDossier, u"documents"_qs, Json(items));
    syncNow(7, {kDossier});
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto state = closedInteger(
            QByteArray("SELECT file_state FROM items WHERE remote_id=" + QByteArray::number(100 + i)).constData());
        EXPECT_EQ(state, cases[i].state);
    }
    EXPECT_EQ(published.last().files, 2);
    // A document read back whole, without the network.
    const QList<IndexHit> hits = searchNow(u"D 2"_qs, kDossier);
    ASSERT_EQ(hits.size(), 1);
    ASSERT_TRUE(hits.first().localFile);
    const auto read = readNow(*hits.first().localFile);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), limit);
}

TEST_F(IndexSyncTest, theFileLimitAndTheFreeSpaceBoundTheDownloadsOfARun)
{
    struct Case {
        const char* name;
        int maxFiles;
        qint64 free;
        int handled;
    };
    const qint64 needed = kv::panel_index::IndexEngine::kFreeBytesNeeded;
    // The free space must be above the needed amount, not equal to it: at exactly that amount
    // nothing is downloaded, and one byte more lets a download through. The first two cases have
    // plenty of space, so there the file limit alone decides.
    const Case cases[] = {
        {"two of five", 2, kPlentyFree, 2},
        {"no limit", OfflineIndex::kNoFileLimit, kPlentyFree, 5},
        {"5 GiB free", OfflineIndex::kNoFileLimit, needed, 0},
        {"a byte more", 1, needed + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        index.reset();
        QDir(folder()).removeRecursively();
        fetcher = {};
        freeBytes = c.free;
        makeIndex();
        QList<Json> items;
        for (int i = 0; i < 5; ++i) {
            items << document(i + 1, QByteArray("N-" + QByteArray::number(i)).constData(), "P", "s",
                              url(i + 1).toUtf8().constData());
            fetcher.documents[url(i + 1)] = "%PDF texte";
        }
        fetcher.emptyDossier(kDossier);
        fetcher.setPage(kDossier, u"documents"_qs, Json(items));
        syncNow(7, {kDossier}, c.maxFiles);
        EXPECT_EQ(fetcher.downloads.size(), c.handled);
        // Documents a run did not reach stay pending rather than given up, so a later run can take
        // them: with two of five handled, three remain.
        EXPECT_EQ(published.last().pendingFiles, 5 - c.handled);
    }
}

// The next run that lists a stored document with its subject must not lose the document's
// words: they live beside the row's own text and go into the full-text body on every store.
TEST_F(IndexSyncTest, aDocumentsWordsAreStillFoundAfterTheNextRun)
{
    onePdf(1, "Facture houblon", "zythologie");
    syncNow(7, {kDossier});
    const qint64 row = rowOf(u"zythologie"_qs);
    EXPECT_GT(row, 0);
    syncNow(7, {kDossier});
    // The row number must not change from run to run, because the stored document is looked up by
    // it.
    EXPECT_EQ(rowOf(u"zythologie"_qs), row);
    EXPECT_EQ(rowOf(u"houblon"_qs), row);
    EXPECT_EQ(fetcher.downloads.size(), 1) << "a stored document is not fetched again";

    // Listed without its address it keeps nothing of the document.
    fetcher.setPage(kDossier, u"documents"_qs, Json::array({document(1, "F2024/1", "Brasserie Dupont", "")}));
    syncNow(7, {kDossier});
    EXPECT_TRUE(searchNow(u"zythologie"_qs, kDossier).isEmpty());
    const QList<IndexHit> hits = searchNow(u"houblon"_qs, kDossier);
    ASSERT_EQ(hits.size(), 1) << "an empty subject keeps the body it had";
    EXPECT_FALSE(hits.first().localFile);
}

// A document that could not be sealed or written must not be counted as stored: the row
// would claim a file it has not and never be fetched again.
TEST_F(IndexSyncTest, aFailedWriteLeavesTheRowGivenUpWithItsBody)
{
    onePdf(1, "Facture houblon", "zythologie");
    // The row is stored first with no download allowed, so the next run meets a document that is
    // still waiting.
    syncNow(7, {kDossier}, 0);
    // The folder of the documents can no longer hold one.
    index.reset();
    ASSERT_TRUE(QDir(folder() + u"/files"_qs).removeRecursively());
    // A plain file takes the name of the folder, so no document can be created under it.
    QFile blocker(folder() + u"/files"_qs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeIndex();
    syncNow(7, {kDossier});
    EXPECT_EQ(fetcher.downloads.size(), 1);
    EXPECT_EQ(published.last().files, 0);
    EXPECT_TRUE(searchNow(u"zythologie"_qs, kDossier).isEmpty());
    // The download itself worked, yet the state is 3, given up, and the body holds the subject
    // alone. The words of a document count only once its file is on disk.
    EXPECT_EQ(closedInteger("SELECT file_state FROM items"), 3);
    EXPECT_EQ(closedText("SELECT body FROM items"), u"Facture houblon"_qs);
}

TEST_F(IndexSyncTest, aPurgeDuringARunStopsItAndLeavesNoFileAndNoKey)
{
    fetcher.emptyDossier(kDossier);
    // The answer is held back, so the run is still waiting for its first page when the purge
    // comes.
    fetcher.holdPages = true;
    bool done = false;
    index->sync(7, {kDossier}, OfflineIndex::kNoFileLimit, [&] { done = true; });
    ASSERT_TRUE(kvtest::runUntil([&] { return !fetcher.requests.isEmpty(); }));
    index->purge();
    // A run that is stopped still calls back, so a caller waiting for it does not wait forever.
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_EQ(fetcher.requests.size(), 1) << "no page is asked after the purge";
    // The purge can end after the run's callback, so the folder and the secrets are looked at only
    // once the empty statistics are out.
    ASSERT_TRUE(kvtest::runUntil([&] { return published.last() == kv::panel_index::IndexStats{}; }));
    EXPECT_FALSE(QDir(folder()).exists());
    EXPECT_TRUE(secrets.items.isEmpty());

    // The next opening makes a new key and an empty index.
    const auto stats = statsNow();
    EXPECT_EQ(stats.items, 0);
    EXPECT_TRUE(QFile::exists(databasePath()));
    EXPECT_EQ(secrets.items.size(), 1);
}

TEST_F(IndexSyncTest, withoutAKeyNothingIsWrittenAndEveryAnswerIsEmpty)
{
    // A failed read of the secrets is not the same as having no key. Making a new key at this
    // point could replace one that still opens an existing database, so the index stays shut and
    // stores nothing.
    secrets.failReads = true;
    fetcher.emptyDossier(kDossier);
    syncNow(7, {kDossier});
    EXPECT_TRUE(fetcher.requests.isEmpty());
    EXPECT_TRUE(searchNow(u"x"_qs, kDossier).isEmpty());
    EXPECT_FALSE(readNow(1));
    EXPECT_FALSE(QFile::exists(databasePath()));
    EXPECT_TRUE(secrets.items.isEmpty());
}

} // namespace
