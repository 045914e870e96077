// The test file systems the store's tests stand on: what they promise, checked on one file.
#include "support/fault_vfs.h"
#include "support/file_bytes.h"
#include "support/power_loss_vfs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

namespace {

// One file opened straight on a file system, as SQLite would open its database.
class VfsFile {
public:
    // SQLite file systems may look past the end of a main database's name for URI parameters, so
    // the path carries extra zero bytes. The block is zeroed and has the size the file system asks
    // for, since xOpen builds its own file object in it.
    VfsFile(const char* vfsName, const QString& path)
        : m_vfs(sqlite3_vfs_find(vfsName)), m_path(path.toUtf8() + QByteArray(4, '\0')),
          m_block(new char[size_t(m_vfs->szOsFile)]())
    {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB;
        m_open = m_vfs->xOpen(m_vfs, m_path.constData(), file(), flags, &flags) == SQLITE_OK;
    }
    ~VfsFile()
    {
        // Only a file that opened is closed. The other methods do not check, so a test asserts
        // isOpen() before it uses them.
        if (m_open)
            file()->pMethods->xClose(file());
    }
    bool isOpen() const { return m_open; }
    int write(const QByteArray& bytes, qint64 at)
    {
        return file()->pMethods->xWrite(file(), bytes.constData(), int(bytes.size()), at);
    }
    int truncate(qint64 size) { return file()->pMethods->xTruncate(file(), size); }
    int sync() { return file()->pMethods->xSync(file(), SQLITE_SYNC_NORMAL); }
    QByteArray read(int amount, qint64 at, int* rc = nullptr)
    {
        // The '?' filling tells bytes the file system never touched from the zeros it must put
        // after a short read.
        QByteArray bytes(amount, '?');
        const int code = file()->pMethods->xRead(file(), bytes.data(), amount, at);
        if (rc)
            *rc = code;
        return bytes;
    }
    qint64 size()
    {
        // Stays -1, which no real file has, if the call sets nothing.
        sqlite3_int64 bytes = -1;
        file()->pMethods->xFileSize(file(), &bytes);
        return bytes;
    }

private:
    sqlite3_file* file() const { return reinterpret_cast<sqlite3_file*>(m_block.get()); }

    // Must stay declared before m_block, whose initialiser reads szOsFile through it.
    sqlite3_vfs* m_vfs;
    QByteArray m_path;
    std::unique_ptr<char[]> m_block;
    bool m_open = false;
};

TEST(TestFileSystemsTest, FaultVfsFailsTheAskedCallsOnly)
{
    QTemporaryDir dir;
    kvtest::FaultVfs faults;
    VfsFile file(faults.name(), dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(file.isOpen());
    // Counted from here: the second write fails, once, and the third passes.
    faults.failWrite(2);
    EXPECT_EQ(file.write("a", 0), SQLITE_OK);
    EXPECT_EQ(file.write("b", 1), SQLITE_IOERR_WRITE);
    EXPECT_EQ(file.write("c", 2), SQLITE_OK);
    // With true the failure lasts: the first sync fails and so does the next, until reset().
    faults.failSync(1, true);
    EXPECT_EQ(file.sync(), SQLITE_IOERR_FSYNC);
    EXPECT_EQ(file.sync(), SQLITE_IOERR_FSYNC);
    // Failed calls are counted too: three writes, two syncs, and 1 + 2 failures.
    EXPECT_EQ(faults.writes(), 3);
    EXPECT_EQ(faults.syncs(), 2);
    EXPECT_EQ(faults.failures(), 3);
    // The refused "b" leaves a hole at offset 1, which reads as zero once "c" lies at 2. The
    // length is given because of that zero.
    EXPECT_EQ(kvtest::fileBytes(dir.filePath(QStringLiteral("f"))), QByteArray("a\0c", 3));
    faults.reset();
    EXPECT_EQ(file.sync(), SQLITE_OK);
    EXPECT_EQ(faults.failures(), 0);
}

TEST(TestFileSystemsTest, PowerLossVfsKeepsOnlyWhatWasSynced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    kvtest::PowerLossVfs disk;
    struct Case {
        const char* name;
        kvtest::PowerLossVfs::Loss loss;
        QByteArray expected;
    };
    // A loss gives how many pending changes survive, then how many bytes of the next one. With {2,
    // 2} the truncation and "later" at 6 are kept, and "AB" of "ABCD" lands at 8: "later" becomes
    // "laABr".
    const Case cases[] = {
        {"all lost", {0, 0}, "synced"},
        {"truncation kept", {1, 0}, "syn"},
        {"two kept", {2, 0}, QByteArray("syn\0\0\0", 6) + "later"},
        {"third torn", {2, 2}, QByteArray("syn\0\0\0", 6) + "laABr"},
        {"all kept", {3, 0}, QByteArray("syn\0\0\0", 6) + "laABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        {
            VfsFile file(disk.name(), path);
            ASSERT_TRUE(file.isOpen());
            ASSERT_EQ(file.write("synced", 0), SQLITE_OK);
            ASSERT_EQ(file.sync(), SQLITE_OK);
            // Set after the first sync, so it is the next one that fails.
            disk.cutPowerAtSync(1);
            ASSERT_EQ(file.truncate(3), SQLITE_OK);
            ASSERT_EQ(file.write("later", 6), SQLITE_OK);
            ASSERT_EQ(file.write("ABCD", 8), SQLITE_OK);
            // Reads see what is pending; the disk does not have it yet.
            int rc = SQLITE_OK;
            // The file has 12 bytes and 13 are asked for: the last comes back as zero, with the
            // short read code.
            EXPECT_EQ(file.read(13, 0, &rc), QByteArray("syn\0\0\0laABCD\0", 13));
            EXPECT_EQ(rc, SQLITE_IOERR_SHORT_READ);
            EXPECT_EQ(file.size(), 12);
            EXPECT_EQ(disk.pendingChanges(), 3);
            EXPECT_EQ(kvtest::fileBytes(path), QByteArray("synced"));
            EXPECT_EQ(file.sync(), SQLITE_IOERR_FSYNC);
            EXPECT_TRUE(disk.powerCut());
            EXPECT_EQ(file.write("x", 0), SQLITE_IOERR_WRITE);
        }
        disk.restorePower(c.loss);
        EXPECT_FALSE(disk.powerCut());
        EXPECT_EQ(disk.pendingChanges(), 0);
        EXPECT_EQ(kvtest::fileBytes(path), c.expected);
    }
}

} // namespace
