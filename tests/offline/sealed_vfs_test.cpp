#include "offline/sealed_vfs.h"

#include "support/sqlite_db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kv::SealedVfs;
using kvtest::SqliteDb;

const QByteArray kStoreKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

class SealedVfsTest : public ::testing::Test {
protected:
    QString dbPath() const { return m_dir.filePath(QStringLiteral("store.db")); }

    // Opens the store on `vfs` and prepares it as the store does.
    int openSealed(SqliteDb& db, const SealedVfs& vfs)
    {
        int rc = db.open(dbPath(), vfs.name());
        return rc == SQLITE_OK ? SealedVfs::prepareConnection(db.handle()) : rc;
    }

    QTemporaryDir m_dir;
    SealedVfs m_vfs{kStoreKey};
};

TEST_F(SealedVfsTest, RowsComeBackAfterReopening)
{
    {
        SqliteDb db;
        ASSERT_EQ(openSealed(db, m_vfs), SQLITE_OK) << db.lastMessage().toStdString();
        ASSERT_EQ(db.exec("CREATE TABLE box(k TEXT PRIMARY KEY, v BLOB);"
                          "INSERT INTO box VALUES('a', 'first'), ('b', zeroblob(20000));"),
                  SQLITE_OK)
            << db.lastMessage().toStdString();
        EXPECT_EQ(db.text("PRAGMA journal_mode"), QStringLiteral("wal"));
        EXPECT_EQ(db.integer("PRAGMA page_size"), 4096);
    }
    SqliteDb db;
    ASSERT_EQ(openSealed(db, m_vfs), SQLITE_OK) << db.lastMessage().toStdString();
    EXPECT_EQ(db.text("SELECT v FROM box WHERE k = 'a'"), QStringLiteral("first"));
    EXPECT_EQ(db.integer("SELECT length(v) FROM box WHERE k = 'b'"), 20000);
    EXPECT_EQ(db.text("PRAGMA integrity_check"), QStringLiteral("ok"));
    // Exclusive locking keeps the log's index in memory: no shared-memory file beside it.
    EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral("-shm")));
    EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral("-journal")));
}

} // namespace
