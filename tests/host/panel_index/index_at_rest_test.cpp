/*
 * Shows that an index killed in mid-write leaves nothing readable on disk and still opens whole
 * with its key. The parent test starts its own test binary again as a child, handing over the
 * folder and keys through the environment, and the child syncs canary text in an endless loop
 * until it is killed. The parent then scans the files left behind, checks that the sqlite3 tool
 * rejects the database, and decrypts it into a plain copy which that tool must accept.
 */
#include "panel_index/index_engine.h"

#include "offline/sealed_vfs.h"
#include "offline/sealing.h"
#include "support/file_bytes.h"
#include "support/sqlite_db.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using kv::Json;
using kv::panel_index::DerivedKeys;
using kv::panel_index::IndexEngine;
using kv::panel_index::IndexEngineOptions;
using kv::panel_index::IndexNetwork;

const char* const kChildFolder = "KV_INDEX_AT_REST_FOLDER";
const char* const kChildKeys = "KV_INDEX_AT_REST_KEYS";
const QString kCanary = QStringLiteral("CANARY-ZX81-ÉTÉ");

// Expects 128 hex digits: bytes 0 to 31 become the page key, bytes 32 to 63 the file key. Parent
// and child both cut their keys here, so the two sides agree.
kv::panel_index::SharedKeys keysFromHex(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    auto keys = std::make_shared<DerivedKeys>();
    keys->pages = bytes.left(32);
    keys->files = bytes.mid(32, 32);
    return keys;
}

// What may not be found in any file at rest: the canary in the encodings SQLite and the
// documents use, its folded form as the full-text index keeps it, and a plain database.
QList<QByteArray> forbidden()
{
    const QString text = kCanary;
    // Two bytes per UTF-16 unit in the host's own order, which is UTF-16LE on a little-endian
    // host; the swap below gives the other order.
    QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2)
        std::swap(utf16be[i], utf16be[i + 1]);
    // The canary holds ZX81 in upper case only, so a lower-case match can come only from folded
    // index terms.
    return {text.toUtf8(), utf16le, utf16be, "zx81", "SQLite format 3"};
}

// The run of the child: writes the canary into the index over and over until it is killed,
// a commit always under way.
TEST(IndexAtRestChild, writesTheCanaryUntilKilled)
{
    const QByteArray folder = qgetenv(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the test of what lies at rest";
    const auto keys = keysFromHex(qgetenv(kChildKeys));
    // Free space is always reported as 2^40 bytes, so the real disk plays no part. The extractor
    // drops the five bytes of "%PDF " and keeps the words after them.
    IndexEngine engine(IndexEngineOptions{
        .folder = QString::fromLocal8Bit(folder),
        .freeBytes = [](const QString&) { return qint64(1) << 40; },
        .extractText = [](const QByteArray& bytes) { return std::optional<QString>(QString::fromUtf8(bytes.mid(5))); },
    });
    for (int cycle = 0;; ++cycle) {
        IndexNetwork network;
        network.fetchPage = [cycle](const kv::DossierToken&, const QString& kind, qint64) -> std::optional<Json> {
            Json items = Json::array();
            if (kind == u"documents"_qs)
                for (int i = 0; i < 300; ++i) {
                    // The number carries the cycle, C-0-0 then C-0-1, so each run brings rows that
                    // differ from the last run's.
                    Json item = {{"id", i},
                                 {"number", QStringLiteral("C-%1-%2").arg(i).arg(cycle).toStdString()},
                                 {"subject", QString(kCanary + QStringLiteral(" ligne %1 ").arg(i)).repeated(4).toStdString()}};
                    if (i == 0)
                        item["file_url"] = "https://files.example/doc.pdf";
                    items.push_back(item);
                }
            return Json{{"items", items}};
        };
        network.download = [](const QUrl&, qint64) {
            return std::optional<QByteArray>("%PDF " + kCanary.toUtf8() + " dans le document");
        };
        network.cancelled = [] { return false; };
        network.clearCancelled = [] {};
        engine.sync(keys, 7, {u"dos-canary"_qs}, 1, network);
        // Printed once the second sync has returned. Standard output is a pipe here and therefore
        // buffered: without the flush the parent would not see the word in time.
        if (cycle == 1) {
            std::puts("written");
            std::fflush(stdout);
        }
    }
}

TEST(IndexAtRest, nothingOnDiskIsReadableWithoutTheKeyAndTheKeyOpensAWholeIndex)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/panel-index"_qs;
    const QString temp = dir.path() + u"/tmp"_qs;
    QDir().mkpath(temp);
    const QByteArray keyHex = kv::sealing::randomBytes(64).toHex();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), folder);
    environment.insert(QString::fromLatin1(kChildKeys), QString::fromLatin1(keyHex));
    // Temporary files that follow TMPDIR then land in a folder the scan covers.
    environment.insert(u"TMPDIR"_qs, temp);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=IndexAtRestChild.writesTheCanaryUntilKilled"_qs});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once two runs are written, in the middle of the next ones' commits.
    ASSERT_TRUE(kvtest::runUntil([&] {
        // A child that ends early also stops the wait, and the state check after it then fails the
        // test.
        return child.readAllStandardOutput().contains("written") || child.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(child.state(), QProcess::Running);
    // On Unix this is SIGKILL: no destructor runs and no connection is closed, so the files stay
    // as the last write left them.
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    int files = 0;
    for (const QString& root : {folder, temp}) {
        QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            ++files;
            const QByteArray bytes = kvtest::fileBytes(path);
            for (const QByteArray& word : forbidden())
                EXPECT_FALSE(bytes.contains(word)) << path.toStdString() << " holds " << word.toStdString();
            if (root == folder && QFileInfo(path).fileName() != u"CACHEDIR.TAG"_qs) {
                // Qt gives each class of user one hex digit, the last two being group and others:
                // mode 0600 leaves 0 here, while 0644 would leave 0x44.
                EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << path.toStdString() << " is not private";
            }
        }
    }
    EXPECT_GE(files, 3) << "the database, its log and a document";

    // The command-line tool sees no database.
    const QString copy = dir.path() + u"/copy.db"_qs;
    ASSERT_TRUE(QFile::copy(folder + u"/index.db"_qs, copy));
    QProcess tool;
    tool.start(u"sqlite3"_qs, {copy, u"SELECT count(*) FROM sqlite_master"_qs});
    ASSERT_TRUE(tool.waitForFinished());
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(tool.readAllStandardError().contains("not a database"));

    // With the key: a plain copy, whole, on which the tool's checks pass.
    const QString plain = dir.path() + u"/plain.db"_qs;
    {
        const auto keys = keysFromHex(keyHex);
        // Declared before the connection so that it is destroyed after it; the connection does its
        // reads through this VFS until it closes.
        kv::SealedVfs vfs(keys->pages);
        kvtest::SqliteDb sealed(folder + u"/index.db"_qs, vfs.name(), SQLITE_OPEN_READWRITE);
        ASSERT_EQ(kv::SealedVfs::prepareConnection(sealed.handle()), SQLITE_OK);
        kvtest::SqliteDb out(plain);
        sqlite3_backup* backup = sqlite3_backup_init(out.handle(), "main", sealed.handle(), "main");
        ASSERT_TRUE(backup);
        // With -1 every page is copied in one step. The pages are read through the sealed
        // connection, so commits that are still only in the log reach the copy too.
        EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
        EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK);
        // The log stays as the crash left it.
        sqlite3_db_config(sealed.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    EXPECT_TRUE(kvtest::fileBytes(plain).contains("zx81")) << "the scan looks for what is there in the clear";
    for (const QString& check : {u"PRAGMA integrity_check"_qs, u"INSERT INTO fts(fts) VALUES('integrity-check')"_qs,
                                 u"SELECT count(*) > 0 FROM items"_qs}) {
        SCOPED_TRACE(check.toStdString());
        QProcess run;
        run.start(u"sqlite3"_qs, {plain, check});
        ASSERT_TRUE(run.waitForFinished());
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const QByteArray said = run.readAllStandardOutput().trimmed();
        if (check.startsWith(u"PRAGMA"_qs)) {
            EXPECT_EQ(said, "ok");
        }
        if (check.startsWith(u"SELECT"_qs)) {
            EXPECT_EQ(said, "1");
        }
    }
}

} // namespace
