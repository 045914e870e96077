/*
 * Checks that an index interrupted at any counted write or sync reopens whole, holding either its
 * old rows or its new ones. Each test first runs the work undisturbed on a counting VFS to learn
 * how many points there are, then repeats it once per point on a fresh copy of the same starting
 * state with the fault set there. The copy is then reopened without the test VFS and judged by its
 * integrity checks and row counts.
 */
#include "panel_index/index_engine.h"

#include "offline/sealing.h"
#include "support/fault_vfs.h"
#include "support/file_bytes.h"
#include "support/power_loss_vfs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using kv::Json;
using kv::panel_index::DerivedKeys;
using kv::panel_index::IndexEngine;
using kv::panel_index::IndexEngineOptions;
using kv::panel_index::IndexNetwork;
using kv::panel_index::SharedKeys;

const QString kCrashDossier = QStringLiteral("dos-crash");
// The two counts differ so that the number of rows alone tells which state survived; a commit
// applied in part would show some other number.
constexpr int kBefore = 40; // rows before the work
constexpr int kAfter = 80;  // rows once its page is committed

kv::panel_index::SharedKeys testKeys()
{
    auto keys = std::make_shared<DerivedKeys>();
    keys->pages = kv::sealing::randomBytes(32);
    keys->files = kv::sealing::randomBytes(32);
    return keys;
}

// The service of these tests, answering at once: one page of `rows` documents per dossier.
IndexNetwork networkOf(int rows)
{
    IndexNetwork network;
    network.fetchPage = [rows](const kv::DossierToken&, const QString& kind, qint64) -> std::optional<Json> {
        Json items = Json::array();
        if (kind == u"documents"_qs)
            for (int i = 0; i < rows; ++i)
                items.push_back({{"id", i},
                                 {"number", QStringLiteral("V-%1").arg(i).toStdString()},
                                 {"subject", QStringLiteral("article %1 ").arg(i).repeated(20).toStdString()}});
        return Json{{"items", items}};
    };
    network.download = [](const QUrl&, qint64) { return std::optional<QByteArray>(); };
    network.cancelled = [] { return false; };
    network.clearCancelled = [] {};
    return network;
}

std::string answer(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string out;
    // An SQL error comes back as text rather than as an empty answer, so a comparison with "ok" or
    // a count fails and prints the reason.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    else
        out = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return out;
}

// The work a cut or a failure may stop anywhere: a run's commit and its optimize, then a
// checkpoint of the log into the database.
void work(IndexEngine& engine, const SharedKeys& keys)
{
    // The outcome is not checked, since the sync is expected to fail in many rounds; only the
    // state found on reopening counts.
    engine.sync(keys, 7, {kCrashDossier}, 0, networkOf(kAfter));
    // The engine may be left without a connection after a fault. TRUNCATE moves the whole log into
    // the database and empties it, which adds writes to the database file itself as points to
    // interrupt.
    if (sqlite3* db = engine.connectionForTesting())
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

// Reopened: whole, and as it was before the work or after it.
void expectBeforeOrAfter(const QString& folder, const SharedKeys& keys)
{
    // No baseVfs is given, so this engine reads the folder as it really is, free of injected
    // faults.
    IndexEngine engine(IndexEngineOptions{.folder = folder});
    ASSERT_TRUE(engine.open(keys));
    sqlite3* db = engine.connectionForTesting();
    EXPECT_EQ(answer(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO fts(fts, rank) VALUES('integrity-check', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    const std::string items = answer(db, "SELECT count(*) FROM items");
    EXPECT_TRUE(items == std::to_string(kBefore) || items == std::to_string(kAfter)) << items;
    // Items and their full-text rows must have been committed together: 80 items over 40 indexed
    // rows would fail here.
    EXPECT_EQ(answer(db, "SELECT count(*) FROM fts"), items);
}

class IndexCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine is local, so it has closed its files before any round copies them.
        IndexEngine engine(IndexEngineOptions{.folder = base()});
        engine.sync(keys, 7, {kCrashDossier}, 0, networkOf(kBefore));
    }
    QString base() const { return dir.path() + u"/base"_qs; }
    // A copy of the state before the work, for one round.
    QString freshCopy(int round)
    {
        const QString folder = dir.path() + u"/round-"_qs + QString::number(round);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + u"/files"_qs);
        // Only the top level is copied and "files" starts empty; the rows of these tests name no
        // file, so nothing is lacking.
        for (const QString& name : QDir(base()).entryList(QDir::Files | QDir::Hidden))
            kvtest::putFileBytes(folder + u'/' + name, kvtest::fileBytes(base() + u'/' + name));
        return folder;
    }

    QTemporaryDir dir;
    // One set of keys serves the base and all its copies, since a copy can only be opened with the
    // keys that sealed the base.
    SharedKeys keys = testKeys();
};

TEST_F(IndexCrashTest, aPowerCutAtEverySyncLeavesTheIndexWholeBeforeOrAfter)
{
    int total = 0;
    {
        kvtest::PowerLossVfs disk;
        IndexEngine engine(IndexEngineOptions{.folder = freshCopy(0), .baseVfs = disk.name()});
        work(engine, keys);
        // Read while the engine is still open, so syncs made by closing it are not among the
        // points tried.
        total = disk.syncs();
    }
    // Without this, a VFS that saw no syncs would leave the loops below empty and the test
    // passing.
    ASSERT_GT(total, 2);
    struct Loss {
        const char* name;
        bool keepHalf;
        int tearBytes;
    };
    const Loss losses[] = {{"everything pending lost", false, 0}, {"half landed, one write torn", true, 700}};
    int round = 1;
    for (const Loss& loss : losses) {
        for (int n = 1; n <= total; ++n, ++round) {
            SCOPED_TRACE(std::string(loss.name) + ", cut at sync " + std::to_string(n));
            const QString folder = freshCopy(round);
            kvtest::PowerLossVfs disk;
            {
                IndexEngine engine(IndexEngineOptions{.folder = folder, .baseVfs = disk.name()});
                disk.cutPowerAtSync(n);
                work(engine, keys);
            }
            // Taken after the engine has closed and before power returns. With 7 changes pending,
            // the first loss keeps 0 of them and the second 7 / 2 = 3, tearing a write as well.
            const int pending = disk.pendingChanges();
            disk.restorePower({.keep = loss.keepHalf ? pending / 2 : 0, .tearBytes = loss.tearBytes});
            expectBeforeOrAfter(folder, keys);
            QDir(folder).removeRecursively();
        }
    }
}

TEST_F(IndexCrashTest, aFailedWriteOrSyncAnywhereLeavesTheIndexWholeBeforeOrAfter)
{
    int writes = 0, syncs = 0;
    {
        kvtest::FaultVfs faults;
        IndexEngine engine(IndexEngineOptions{.folder = freshCopy(0), .baseVfs = faults.name()});
        work(engine, keys);
        writes = faults.writes();
        syncs = faults.syncs();
    }
    ASSERT_GT(writes, 2);
    int round = 1;
    for (const bool failSync : {false, true}) {
        // Writes and syncs are numbered separately, so each kind runs to its own total, while the
        // round number goes on across both to keep folder names distinct.
        const int total = failSync ? syncs : writes;
        for (int n = 1; n <= total; ++n, ++round) {
            SCOPED_TRACE(std::string(failSync ? "sync " : "write ") + std::to_string(n));
            const QString folder = freshCopy(round);
            kvtest::FaultVfs faults;
            {
                IndexEngine engine(IndexEngineOptions{.folder = folder, .baseVfs = faults.name()});
                if (failSync)
                    faults.failSync(n);
                else
                    faults.failWrite(n);
                work(engine, keys);
            }
            // The engine has been destroyed by now, so whatever it did on closing after the fault
            // is part of what is judged.
            expectBeforeOrAfter(folder, keys);
            QDir(folder).removeRecursively();
        }
    }
}

} // namespace
