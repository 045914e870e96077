#include "offline/sealed_vfs.h"

#include "support/fault_vfs.h"
#include "support/file_bytes.h"
#include "support/power_loss_vfs.h"
#include "support/sqlite_db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

using kv::SealedVfs;
using kvtest::SqliteDb;

const QByteArray kStoreKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
constexpr int kPageBytes = SealedVfs::kPageSize;
constexpr qint64 kLogHeaderBytes = 32;
constexpr qint64 kLogFrameBytes = 24 + kPageBytes;

// Copies the files of one folder into another (made when missing).
void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        kvtest::putFileBytes(to + u'/' + name, kvtest::fileBytes(from + u'/' + name));
}

// Whether SQLite's answer is one of the ways it reports data it cannot trust.
bool isDataError(int code)
{
    return code == SQLITE_IOERR_DATA || (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// The rows every sealed database of these tests is checked against: a table of numbered
// texts long enough to spread over several pages.
QString rowText(int i) { return QStringLiteral("row %1 ").arg(i).repeated(12); }

int insertRows(SqliteDb& db, int from, int to)
{
    int rc = db.exec("BEGIN");
    for (int i = from; i < to && rc == SQLITE_OK; ++i)
        rc = db.exec(QStringLiteral("INSERT INTO box(k, v) VALUES(%1, '%2')").arg(i).arg(rowText(i)));
    if (rc == SQLITE_OK)
        return db.exec("COMMIT");
    db.exec("ROLLBACK");
    return rc;
}

// The number of rows when every row reads back as written; none (and the code in `code`)
// when the database could not be read.
std::optional<int> checkedRowCount(SqliteDb& db, int* code = nullptr)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), "SELECT k, v FROM box ORDER BY k", -1, &statement, nullptr);
    int count = 0;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW)
            break;
        const int k = sqlite3_column_int(statement, 0);
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        EXPECT_EQ(k, count) << "a row is missing or out of place";
        EXPECT_EQ(QString::fromUtf8(v), rowText(k)) << "a row reads back other than written";
        ++count;
    }
    sqlite3_finalize(statement);
    if (rc == SQLITE_DONE)
        rc = SQLITE_OK;
    if (rc != SQLITE_OK)
        rc = sqlite3_extended_errcode(db.handle());
    if (code)
        *code = rc;
    if (rc != SQLITE_OK)
        return std::nullopt;
    return count;
}

class SealedVfsTest : public ::testing::Test {
protected:
    QString folder() const { return m_dir.path(); }
    QString dbPath(const QString& in = {}) const
    {
        return (in.isEmpty() ? folder() : in) + QStringLiteral("/store.db");
    }

    // Opens the store on `vfs` and prepares it as the store does.
    static int openSealed(SqliteDb& db, const QString& path, const char* vfs)
    {
        int rc = db.open(path, vfs);
        return rc == SQLITE_OK ? SealedVfs::prepareConnection(db.handle()) : rc;
    }

    // A sealed database of `rows` rows, closed (so it lives in store.db alone).
    void makeStore(const QString& path, int rows)
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, path, m_vfs.name()), SQLITE_OK) << db.lastMessage().toStdString();
        ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
        ASSERT_EQ(insertRows(db, 0, rows), SQLITE_OK) << db.lastMessage().toStdString();
        ASSERT_EQ(db.close(), SQLITE_OK);
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    }

    QTemporaryDir m_dir;
    SealedVfs m_vfs{kStoreKey};
};

TEST_F(SealedVfsTest, RowsComeBackAfterReopening)
{
    makeStore(dbPath(), 300);
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK) << db.lastMessage().toStdString();
    EXPECT_EQ(checkedRowCount(db), 300);
    EXPECT_EQ(db.text("PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(db.integer("PRAGMA page_size"), kPageBytes);
    // A sort too big for the cache spills to temporary files, which stay in memory.
    EXPECT_EQ(db.exec("PRAGMA cache_size=2"), SQLITE_OK);
    EXPECT_EQ(db.integer("SELECT count(*) FROM (SELECT v FROM box ORDER BY v DESC)"), 300);
    EXPECT_EQ(db.exec("CREATE INDEX by_text ON box(v); DELETE FROM box WHERE k % 2 = 1; VACUUM"), SQLITE_OK)
        << db.lastMessage().toStdString();
    EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(db.integer("SELECT count(*) FROM box"), 150);
    // Exclusive locking keeps the log's index in memory: no shared-memory file beside it,
    // and no rollback journal either.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files),
              QStringList({QStringLiteral("store.db"), QStringLiteral("store.db-wal")}));
}

// Sorts too big for the cache, statement journals and VACUUM's copy need temporary files:
// none of them reaches the disk. Plain SQLite on the same work shows they are asked for.
TEST_F(SealedVfsTest, TemporaryFilesStayInMemory)
{
    kvtest::FaultVfs disk;
    SealedVfs sealed(kStoreKey, disk.name());
    auto work = [](SqliteDb& db) {
        EXPECT_EQ(db.exec("PRAGMA cache_size=2; CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT UNIQUE)"), SQLITE_OK);
        EXPECT_EQ(insertRows(db, 0, 400), SQLITE_OK);
        EXPECT_EQ(db.integer("SELECT count(*) FROM (SELECT v || k AS w FROM box ORDER BY w DESC)"), 400);
        // A statement that fails halfway rolls back through its statement journal.
        EXPECT_EQ(db.exec("BEGIN; UPDATE box SET v = 'same' WHERE k >= 10"), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_EQ(db.exec("COMMIT; CREATE INDEX by_text ON box(v); VACUUM"), SQLITE_OK)
            << db.lastMessage().toStdString();
        EXPECT_EQ(checkedRowCount(db), 400);
    };
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(), sealed.name()), SQLITE_OK);
        work(db);
    }
    EXPECT_EQ(disk.temporaryFiles(), 0);
    SqliteDb plain;
    ASSERT_EQ(plain.open(folder() + QStringLiteral("/plain.db"), disk.name()), SQLITE_OK);
    ASSERT_EQ(plain.exec("PRAGMA temp_store=FILE"), SQLITE_OK);
    work(plain);
    EXPECT_GT(disk.temporaryFiles(), 0);
}

// An exclusive connection in write-ahead mode needs no rollback journal; one that asks for
// it anyway is refused rather than given a journal in the clear.
TEST_F(SealedVfsTest, RollbackJournalIsRefused)
{
    makeStore(dbPath(), 20);
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK);
        // Leaving the log rewrites the first page under a rollback journal, so even that fails.
        EXPECT_EQ(db.exec("PRAGMA journal_mode=DELETE") & 0xff, SQLITE_CANTOPEN);
        // The connection stays in the log (or fails its writes), never journals in the clear.
        const int rc = insertRows(db, 20, 21);
        EXPECT_TRUE(rc == SQLITE_OK || (rc & 0xff) == SQLITE_CANTOPEN) << rc;
        EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral("-journal")));
    }
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK);
    EXPECT_GE(checkedRowCount(db).value_or(0), 20);
    EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(db.text("PRAGMA journal_mode"), QStringLiteral("wal"));
}

// The benchmark's plain store is prepared the same way on SQLite's own file system.
TEST_F(SealedVfsTest, PreparingAlsoServesAPlainDatabase)
{
    for (int round = 0; round < 2; ++round) {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(), nullptr), SQLITE_OK) << db.lastMessage().toStdString();
        EXPECT_EQ(db.text("PRAGMA journal_mode"), QStringLiteral("wal"));
        if (round == 0) {
            ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
            ASSERT_EQ(insertRows(db, 0, 30), SQLITE_OK);
        } else {
            EXPECT_EQ(checkedRowCount(db), 30);
        }
    }
    EXPECT_TRUE(kvtest::fileBytes(dbPath()).startsWith("SQLite format 3"));
}

TEST_F(SealedVfsTest, AnotherKeyReadsNothing)
{
    makeStore(dbPath(), 20);
    SealedVfs other(QByteArray(32, '\x5a'));
    SqliteDb db;
    int rc = openSealed(db, dbPath(), other.name());
    if (rc == SQLITE_OK) {
        EXPECT_FALSE(checkedRowCount(db, &rc).has_value());
    }
    EXPECT_TRUE(isDataError(rc)) << rc;
}

// Text put in the store is in no file of its folder, in any encoding, neither in the log
// before a checkpoint nor in the database after it; nor is SQLite's own file header.
TEST_F(SealedVfsTest, NoFileHoldsPlainText)
{
    const QString canary = QStringLiteral("kestravon-canary-4af1c0de");
    auto encodings = [](const QString& text) {
        QByteArrayList list{text.toUtf8(), QByteArray("SQLite format 3")};
        for (QSysInfo::Endian order : {QSysInfo::LittleEndian, QSysInfo::BigEndian}) {
            QByteArray utf16;
            for (QChar c : text) {
                const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
                utf16 += order == QSysInfo::LittleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                                                         : QByteArray{&high, 1} + QByteArray{&low, 1};
            }
            list << utf16;
        }
        return list;
    };
    auto expectNowhere = [&](const char* when) {
        int files = 0;
        for (const QString& name : QDir(folder()).entryList(QDir::Files)) {
            const QByteArray bytes = kvtest::fileBytes(folder() + u'/' + name);
            files += bytes.isEmpty() ? 0 : 1;
            for (const QByteArray& needle : encodings(canary))
                EXPECT_FALSE(bytes.contains(needle))
                    << when << ": " << name.toStdString() << " holds " << needle.toHex().constData();
        }
        EXPECT_GT(files, 0) << when;
    };
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK);
    ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT, b BLOB)"), SQLITE_OK);
    ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO box(v, b) VALUES('%1', CAST('%1' AS BLOB))").arg(canary)), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "INSERT INTO box(v, b) VALUES(?, ?)", -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_text16(statement, 1, canary.utf16(), int(canary.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_blob(statement, 2, canary.utf16(), int(canary.size() * 2), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    ASSERT_GT(QFileInfo(dbPath() + QStringLiteral("-wal")).size(), 0);
    expectNowhere("in the log");
    ASSERT_EQ(db.close(), SQLITE_OK);
    expectNowhere("after the checkpoint");
}

// Neither SQLite on its own file system nor its shell can read a sealed database.
TEST_F(SealedVfsTest, PlainSqliteCannotReadTheStore)
{
    makeStore(dbPath(), 20);
    {
        SqliteDb plain(dbPath(), nullptr, SQLITE_OPEN_READONLY);
        EXPECT_FALSE(plain.integer("SELECT count(*) FROM sqlite_master").has_value());
        EXPECT_EQ(plain.lastCode(), SQLITE_NOTADB) << plain.lastMessage().toStdString();
    }
    const QString shell = QStringLiteral("/usr/bin/sqlite3");
    if (!QFileInfo(shell).isExecutable())
        GTEST_SKIP() << "no sqlite3 shell";
    QProcess process;
    process.start(shell, {QStringLiteral("-readonly"), dbPath(), QStringLiteral("SELECT count(*) FROM box;")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("not a database"));
    EXPECT_TRUE(process.readAllStandardOutput().trimmed().isEmpty());
}

// Changes made to a closed store: each must read as a data error, never as other rows.
TEST_F(SealedVfsTest, TamperedDatabaseFailsClosed)
{
    const QString pristine = folder() + QStringLiteral("/pristine");
    QDir().mkpath(pristine);
    makeStore(dbPath(pristine), 300);
    const QByteArray original = kvtest::fileBytes(dbPath(pristine));
    const int pages = int(original.size() / kPageBytes);
    ASSERT_GE(pages, 8);
    ASSERT_EQ(original.size() % kPageBytes, 0);
    const int body = kPageBytes - SealedVfs::kReservedBytes;
    auto flip = [&](qint64 at) {
        QByteArray bytes = original;
        bytes[at] = char(bytes[at] ^ 0x20);
        return bytes;
    };
    auto page = [](int number) { return qint64(number - 1) * kPageBytes; };
    auto swapped = [&](int a, int b) {
        QByteArray bytes = original;
        bytes.replace(page(a), kPageBytes, original.mid(page(b), kPageBytes));
        bytes.replace(page(b), kPageBytes, original.mid(page(a), kPageBytes));
        return bytes;
    };
    QByteArray zeroed = original;
    zeroed.replace(page(pages), kPageBytes, QByteArray(kPageBytes, '\0'));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"page data", flip(page(pages) + 100)},
        {"first page's header", flip(20)},
        {"nonce", flip(page(pages) + body + 3)},
        {"tag", flip(page(pages) + kPageBytes - 1)},
        {"swapped pages", swapped(pages - 1, pages)},
        {"page zeroed", zeroed},
        {"cut inside a page", original.left(original.size() - 1000)},
        {"cut at a page", original.left(original.size() - kPageBytes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString caseFolder = folder() + u'/' + QString::fromLatin1(c.name).replace(u' ', u'_');
        QDir().mkpath(caseFolder);
        kvtest::putFileBytes(dbPath(caseFolder), c.bytes);
        SqliteDb db;
        int rc = openSealed(db, dbPath(caseFolder), m_vfs.name());
        if (rc == SQLITE_OK) {
            EXPECT_FALSE(checkedRowCount(db, &rc).has_value());
        }
        EXPECT_TRUE(isDataError(rc)) << rc << " " << db.lastMessage().toStdString();
    }
}

// A row longer than a page goes on over pages of its own, which SQLite reads past its cache
// straight into the row it puts together (a whole body at a time, the chain's last page in
// part): the rows come back whole, and one altered byte in any of those pages fails the read.
TEST_F(SealedVfsTest, RowsLongerThanAPageComeBackWholeOrFailClosed)
{
    const auto longText = [](int k) { return QStringLiteral("long row %1 ").arg(k).repeated(1500); };
    constexpr int kRows = 12;
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK) << db.lastMessage().toStdString();
        ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
        ASSERT_EQ(db.exec("BEGIN"), SQLITE_OK);
        for (int k = 0; k < kRows; ++k)
            ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO box(k, v) VALUES(%1, '%2')").arg(k).arg(longText(k))),
                      SQLITE_OK);
        ASSERT_EQ(db.exec("COMMIT"), SQLITE_OK);
        ASSERT_EQ(db.close(), SQLITE_OK);
    }
    // The rows read on a new connection, each against its text; the first code that is no row.
    const auto readBack = [&](const QString& path, int* code) {
        SqliteDb db;
        int rc = openSealed(db, path, m_vfs.name());
        int same = 0;
        sqlite3_stmt* statement = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db.handle(), "SELECT k, v FROM box ORDER BY k", -1, &statement, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(statement);
            if (rc != SQLITE_ROW)
                break;
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            if (v && QString::fromUtf8(v) == longText(sqlite3_column_int(statement, 0)))
                ++same;
        }
        sqlite3_finalize(statement);
        *code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db.handle());
        return same;
    };
    int rc = SQLITE_OK;
    EXPECT_EQ(readBack(dbPath(), &rc), kRows);
    EXPECT_EQ(rc, SQLITE_OK);

    const QByteArray original = kvtest::fileBytes(dbPath());
    const int pages = int(original.size() / kPageBytes);
    ASSERT_GE(pages, kRows * 4);
    // A page amid the chains, read whole, and the last one, where the last chain ends.
    for (const int number : {pages / 2, pages}) {
        SCOPED_TRACE(number);
        QByteArray bytes = original;
        const qint64 at = qint64(number - 1) * kPageBytes + 100;
        bytes[at] = char(bytes[at] ^ 0x20);
        const QString caseFolder = folder() + QStringLiteral("/page_%1").arg(number);
        QDir().mkpath(caseFolder);
        kvtest::putFileBytes(dbPath(caseFolder), bytes);
        EXPECT_LT(readBack(dbPath(caseFolder), &rc), kRows);
        EXPECT_TRUE(isDataError(rc)) << rc;
    }
}

// Pages read one after another are read ahead of SQLite; a page written since (the log
// written back into the database) is read as written, not as it was read before: the rows
// are read in order, rewritten, and read from the last one back, which starts among the pages
// the first reading ended on.
TEST_F(SealedVfsTest, LongRowsRewrittenReadBackAsRewritten)
{
    const auto longText = [](int k, int round) {
        return QStringLiteral("row %1 of round %2 ").arg(k).arg(round).repeated(900);
    };
    constexpr int kRows = 8;
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK) << db.lastMessage().toStdString();
    ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
    // Few pages kept by SQLite, so that every reading goes to the file.
    ASSERT_EQ(db.exec("PRAGMA cache_size=4"), SQLITE_OK);
    const auto rowsEqual = [&](int round, const char* order) {
        int same = 0;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            db.handle(),
            QStringLiteral("SELECT k, v FROM box ORDER BY k %1").arg(QLatin1String(order)).toUtf8().constData(), -1,
            &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            same += v && QString::fromUtf8(v) == longText(sqlite3_column_int(statement, 0), round);
        }
        sqlite3_finalize(statement);
        return same;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(db.exec("BEGIN"), SQLITE_OK);
        for (int k = 0; k < kRows; ++k)
            ASSERT_EQ(
                db.exec(
                    QStringLiteral("INSERT OR REPLACE INTO box(k, v) VALUES(%1, '%2')").arg(k).arg(longText(k, round))),
                SQLITE_OK);
        ASSERT_EQ(db.exec("COMMIT"), SQLITE_OK);
        ASSERT_EQ(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
        EXPECT_EQ(rowsEqual(round, "DESC"), kRows);
        EXPECT_EQ(rowsEqual(round, "ASC"), kRows);
    }
}

// Pages are opened from where the default file system maps the database: one connection
// that goes on while the file grows past what was mapped (the log written back), shrinks (an
// incremental vacuum cuts its end off) and grows again reads every row as last written at each
// step, and a byte altered on the disk meanwhile fails the read rather than reading as other
// data.
TEST_F(SealedVfsTest, OneConnectionFollowsItsFileAsItGrowsAndShrinks)
{
    const auto longText = [](int k, int round) {
        return QStringLiteral("row %1 of round %2 ").arg(k).arg(round).repeated(400);
    };
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK) << db.lastMessage().toStdString();
    ASSERT_EQ(db.exec("PRAGMA auto_vacuum=INCREMENTAL"), SQLITE_OK);
    ASSERT_EQ(db.exec("VACUUM"), SQLITE_OK); // as the store takes it on
    ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
    // Few pages kept by SQLite, so that every reading goes to the file.
    ASSERT_EQ(db.exec("PRAGMA cache_size=4"), SQLITE_OK);
    // The rows from..to as written in `round`, read in order: how many read so.
    const auto rowsEqual = [&](int from, int to, int round, int* code = nullptr) {
        int same = 0;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db.handle(), "SELECT k, v FROM box WHERE k >= ?1 AND k < ?2 ORDER BY k", -1, &statement,
                           nullptr);
        sqlite3_bind_int(statement, 1, from);
        sqlite3_bind_int(statement, 2, to);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            same += v && QString::fromUtf8(v) == longText(sqlite3_column_int(statement, 0), round);
        }
        sqlite3_finalize(statement);
        if (code)
            *code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db.handle());
        return same;
    };
    const auto write = [&](int from, int to, int round) {
        ASSERT_EQ(db.exec("BEGIN"), SQLITE_OK);
        for (int k = from; k < to; ++k)
            ASSERT_EQ(db.exec(QStringLiteral("INSERT OR REPLACE INTO box(k, v) VALUES(%1, '%2')")
                                  .arg(k)
                                  .arg(longText(k, round))),
                      SQLITE_OK);
        ASSERT_EQ(db.exec("COMMIT"), SQLITE_OK);
        ASSERT_EQ(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
    };
    const auto fileSize = [&] { return QFileInfo(dbPath()).size(); };

    write(0, 20, 0);
    EXPECT_EQ(rowsEqual(0, 20, 0), 20);
    const qint64 first = fileSize();
    write(20, 60, 1); // past the end the first reading found
    EXPECT_GT(fileSize(), first);
    EXPECT_EQ(rowsEqual(0, 20, 0), 20);
    EXPECT_EQ(rowsEqual(20, 60, 1), 40);
    const qint64 grown = fileSize();
    ASSERT_EQ(db.exec("DELETE FROM box WHERE k >= 10"), SQLITE_OK);
    ASSERT_EQ(db.exec("PRAGMA incremental_vacuum"), SQLITE_OK);
    ASSERT_EQ(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
    EXPECT_LT(fileSize(), first);
    EXPECT_EQ(rowsEqual(0, 10, 0), 10);
    EXPECT_EQ(rowsEqual(10, 60, 1), 0);
    write(10, 70, 2); // grown again, past where it stood before it shrank
    EXPECT_GT(fileSize(), grown);
    EXPECT_EQ(rowsEqual(0, 10, 0), 10);
    EXPECT_EQ(rowsEqual(10, 70, 2), 60);

    // A byte of every page past the first altered on the disk while the connection is open.
    QByteArray bytes = kvtest::fileBytes(dbPath());
    for (qint64 at = kPageBytes + 100; at < bytes.size(); at += kPageBytes)
        bytes[at] = char(bytes[at] ^ 0x20);
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    int rc = SQLITE_OK;
    EXPECT_EQ(rowsEqual(10, 70, 2, &rc), 0);
    EXPECT_TRUE(isDataError(rc)) << rc;
}

class SealedLogTest : public SealedVfsTest {
protected:
    // A store whose log holds two commits (100 rows, then 100 more) not yet checkpointed,
    // copied aside while its connection is still open, as after a crash.
    void SetUp() override
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(), m_vfs.name()), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
        ASSERT_EQ(insertRows(db, 0, 100), SQLITE_OK);
        ASSERT_EQ(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
        ASSERT_EQ(insertRows(db, 100, 200), SQLITE_OK);
        m_framesBefore = (QFileInfo(dbPath() + QStringLiteral("-wal")).size() - kLogHeaderBytes) / kLogFrameBytes;
        ASSERT_EQ(insertRows(db, 200, 300), SQLITE_OK);
        m_copy = folder() + QStringLiteral("/copy");
        copyFolder(folder(), m_copy);
        m_db = kvtest::fileBytes(dbPath(m_copy));
        m_log = kvtest::fileBytes(dbPath(m_copy) + QStringLiteral("-wal"));
        m_frames = (m_log.size() - kLogHeaderBytes) / kLogFrameBytes;
        ASSERT_EQ(m_log.size(), kLogHeaderBytes + m_frames * kLogFrameBytes);
        ASSERT_GT(m_frames, m_framesBefore);
    }
    qint64 frameAt(qint64 frame) const { return kLogHeaderBytes + frame * kLogFrameBytes; }
    // The log with one bit of the byte at `at` changed.
    QByteArray flip(qint64 at) const
    {
        QByteArray bytes = m_log;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    }

    QString m_copy;
    QByteArray m_db;
    QByteArray m_log;
    qint64 m_frames = 0;
    qint64 m_framesBefore = 0;
};

TEST_F(SealedLogTest, LogIsReplayedAfterACrash)
{
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(m_copy), m_vfs.name()), SQLITE_OK);
    EXPECT_EQ(checkedRowCount(db), 300);
    EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
}

// A frame of the last commit that fails its tag when the log is replayed ends the log there,
// as a torn write does: the store reads as it was before that commit, never altered.
TEST_F(SealedLogTest, BadFrameEndsTheLogAtReplay)
{
    const qint64 last = m_frames - 1;
    const struct {
        const char* name;
        QByteArray log;
    } cases[] = {
        {"page data", flip(frameAt(last) + 24 + 500)},
        {"nonce", flip(frameAt(last) + 24 + kPageBytes - 20)},
        {"tag", flip(frameAt(last) + kLogFrameBytes - 1)},
        {"torn page", m_log.left(frameAt(last) + 24 + 1000) + QByteArray(kPageBytes - 1000, '\0')},
        {"page of another frame", m_log.left(frameAt(last) + 24) + m_log.mid(frameAt(last - 1) + 24, kPageBytes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::putFileBytes(dbPath(m_copy) + QStringLiteral("-wal"), c.log);
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(m_copy), m_vfs.name()), SQLITE_OK);
        EXPECT_EQ(checkedRowCount(db), 200);
        EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
        ASSERT_EQ(db.close(), SQLITE_OK);
        kvtest::putFileBytes(dbPath(m_copy), m_db); // back to the crashed state for the next case
    }
}

// Before the replay, the log is read the way the replay will read it, and past where it
// stops: readable commits there are what a bad frame would silently drop.
TEST_F(SealedLogTest, CheckingTheLogTellsDamageFromATornTail)
{
    using State = SealedVfs::LogCheck::State;
    const struct {
        const char* name;
        QByteArray log;
        State state;
        qint64 kept;
        qint64 lost;
    } cases[] = {
        {"untouched", m_log, State::Whole, m_frames, 0},
        {"a page of the first commit", flip(frameAt(0) + 24 + 500), State::Damaged, 0, 2},
        {"a page of the last commit", flip(frameAt(m_frames - 1) + 24 + 500), State::TornTail, m_framesBefore, 0},
        {"the last frame cut short", m_log.left(frameAt(m_frames - 1) + 24 + 1000), State::TornTail, m_framesBefore, 0},
        // SQLite then ignores the whole log.
        {"a salt of the log's header", flip(16), State::Damaged, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dbPath(m_copy) + QStringLiteral("-wal");
        kvtest::putFileBytes(path, c.log);
        const SealedVfs::LogCheck check = m_vfs.checkLog(path);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.keptFrames, c.kept);
        EXPECT_EQ(check.lostCommits, c.lost);
        EXPECT_EQ(check.laterPages.empty(), c.state != State::Damaged);
    }
    EXPECT_EQ(m_vfs.checkLog(dbPath(m_copy) + QStringLiteral("-none")).state, State::Whole);
}

// Once the log is replayed, a page of it changed on the disk is a data error.
TEST_F(SealedLogTest, BadFrameAfterReplayIsADataError)
{
    SqliteDb db;
    ASSERT_EQ(openSealed(db, dbPath(m_copy), m_vfs.name()), SQLITE_OK);
    QByteArray log = m_log;
    const qint64 at = frameAt(m_frames - 1) + 24 + 300;
    log[at] = char(log[at] ^ 0x01);
    kvtest::putFileBytes(dbPath(m_copy) + QStringLiteral("-wal"), log);
    int rc = SQLITE_OK;
    EXPECT_FALSE(checkedRowCount(db, &rc).has_value());
    EXPECT_EQ(rc, SQLITE_IOERR_DATA);
}

// The sealed file system over one that fails: a write or sync that fails fails its
// statement (or the closing checkpoint), and the store opens afterwards whole, holding the
// rows of before or of after the failed commit.
TEST_F(SealedVfsTest, FailedWritesAndSyncsLeaveAWholeStore)
{
    kvtest::FaultVfs faults;
    SealedVfs sealed(kStoreKey, faults.name());
    const QString initial = folder() + QStringLiteral("/initial");
    QDir().mkpath(initial);
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, dbPath(initial), sealed.name()), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE box(k INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
        ASSERT_EQ(insertRows(db, 0, 50), SQLITE_OK);
    }
    // The work: two commits, then the close's checkpoint.
    auto work = [&](const QString& at, bool* failed) {
        SqliteDb db;
        int rc = openSealed(db, dbPath(at), sealed.name());
        if (rc == SQLITE_OK)
            rc = insertRows(db, 50, 120);
        if (rc == SQLITE_OK)
            rc = insertRows(db, 120, 130);
        *failed = rc != SQLITE_OK;
        db.close();
    };
    const QString round = folder() + QStringLiteral("/round");
    copyFolder(initial, round);
    faults.reset();
    bool failed = false;
    work(round, &failed);
    ASSERT_FALSE(failed);
    const int writes = faults.writes();
    const int syncs = faults.syncs();
    ASSERT_GT(writes, 10);
    ASSERT_GT(syncs, 2);
    for (const bool syncing : {false, true}) {
        for (int n = 1; n <= (syncing ? syncs : writes); ++n) {
            SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(syncing ? QStringLiteral("sync") : QStringLiteral("write"))
                             .arg(n)
                             .toStdString());
            QDir(round).removeRecursively();
            copyFolder(initial, round);
            faults.reset();
            syncing ? faults.failSync(n) : faults.failWrite(n);
            work(round, &failed);
            EXPECT_EQ(faults.failures(), 1);
            faults.reset();
            SqliteDb db;
            ASSERT_EQ(openSealed(db, dbPath(round), sealed.name()), SQLITE_OK) << db.lastMessage().toStdString();
            EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
            const auto rows = checkedRowCount(db);
            ASSERT_TRUE(rows.has_value());
            EXPECT_TRUE(*rows == 50 || *rows == 120 || *rows == 130) << *rows;
            if (!failed) {
                EXPECT_EQ(*rows, 130) << "the failure hit the close; the commits were whole";
            }
        }
    }
}

// Power cut at every sync, with what was pending lost, partly kept or torn: the store
// opens whole afterwards and holds every commit that had returned.
TEST_F(SealedVfsTest, PowerLossAtEverySyncLeavesAWholeStore)
{
    kvtest::PowerLossVfs disk;
    SealedVfs sealed(kStoreKey, disk.name());
    const QString initial = folder() + QStringLiteral("/initial");
    QDir().mkpath(initial);
    makeStore(dbPath(initial), 40);
    // The work: commits of growing size, a checkpoint between (the log is then written again
    // from its start, over frames of before), and the close's checkpoint.
    const int commits[] = {60, 61, 140, 150};
    auto work = [&](const QString& at) {
        int committed = 40;
        SqliteDb db;
        if (openSealed(db, dbPath(at), sealed.name()) != SQLITE_OK || db.exec("PRAGMA synchronous=FULL") != SQLITE_OK)
            return committed;
        int from = 40;
        for (int to : commits) {
            if (insertRows(db, from, to) != SQLITE_OK)
                return committed;
            committed = from = to;
            if (to == 61 && db.exec("PRAGMA wal_checkpoint") != SQLITE_OK)
                return committed;
        }
        return committed;
    };
    const QString round = folder() + QStringLiteral("/round");
    copyFolder(initial, round);
    const int before = disk.syncs();
    ASSERT_EQ(work(round), 150);
    const int syncs = disk.syncs() - before;
    ASSERT_GT(syncs, 5);
    // At each sync, every number of the pending changes reaching the disk, whole or with
    // the next one torn inside a page.
    for (int n = 1; n <= syncs; ++n) {
        int pending = 0;
        for (int keep = -1; keep < pending; ++keep) {
            for (const int tear : {0, 1000}) {
                if (keep < 0 && tear > 0)
                    continue;
                QDir(round).removeRecursively();
                copyFolder(initial, round);
                disk.cutPowerAtSync(n);
                const int committed = work(round);
                ASSERT_TRUE(disk.powerCut());
                if (keep < 0)
                    pending = disk.pendingChanges();
                const kvtest::PowerLossVfs::Loss loss{keep < 0 ? pending : keep, tear};
                SCOPED_TRACE(QStringLiteral("sync %1, keep %2 of %3, tear %4")
                                 .arg(n)
                                 .arg(loss.keep)
                                 .arg(pending)
                                 .arg(tear)
                                 .toStdString());
                disk.restorePower(loss);
                SqliteDb db;
                ASSERT_EQ(openSealed(db, dbPath(round), m_vfs.name()), SQLITE_OK) << db.lastMessage().toStdString();
                EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
                const auto rows = checkedRowCount(db);
                ASSERT_TRUE(rows.has_value());
                EXPECT_GE(*rows, committed);
            }
        }
    }
}

} // namespace
