/*
 * Writes files through SealedFiles in a temporary folder, then checks both what reads back and
 * what lies on disk. The expected layout is a 32-byte salt followed by chunks, each 28 bytes
 * longer than the data it holds. Tests that alter a file do so behind the store's back,
 * overwriting the path that pathFor gives for a key, and then expect the read to return no value.
 * The rest covers streaming from another file, sweeping, removal, a folder that cannot be made,
 * and the plain mode without sealing.
 */
#include "offline/sealed_files.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using kv::SealedFiles;

const QByteArray kFilesStoreKey =
    QByteArray::fromHex("1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100");
constexpr qint64 kSaltBytes = 32;
// A full chunk on disk: 12 bytes of nonce, the data, then 16 bytes of tag. The last chunk has the
// same frame around less data.
constexpr qint64 kSealedChunkBytes = SealedFiles::kChunkBytes + 12 + 16;

int modeOf(const QString& path)
{
    struct stat info {};
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison
    // with 0600 also fails on one of those. A path that cannot be read gives -1, which equals no
    // mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Bytes that differ from chunk to chunk, so a swapped chunk would read as other bytes.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, '\0');
    // The i * 7 term repeats every 256 bytes, so it alone would make chunks equal whenever their
    // size is a multiple of 256. Adding the chunk's index shifts each chunk's bytes by one more.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / SealedFiles::kChunkBytes) & 0xff);
    return bytes;
}

class SealedFilesTest : public ::testing::Test {
protected:
    // The fixture never creates this folder, so SealedFiles has to make it.
    QString folder() const { return m_dir.filePath(QStringLiteral("files")); }
    // Hidden is needed to count leftovers whose names start with a dot, such as the ".tmp-" one in
    // the sweep test.
    QStringList names() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // Must stay declared before m_files, whose initializer calls folder() and so reads this
    // member.
    QTemporaryDir m_dir;
    SealedFiles m_files{folder(), kFilesStoreKey};
};

TEST_F(SealedFilesTest, BytesComeBackUnderTheirKey)
{
    // No data, a single byte, exactly one full chunk, and two full chunks with a short third.
    const qint64 sizes[] = {0, 1, SealedFiles::kChunkBytes, 2 * SealedFiles::kChunkBytes + 5};
    for (const qint64 size : sizes) {
        const QString key = QStringLiteral("preview|file-%1").arg(size);
        const QByteArray bytes = patterned(size);
        ASSERT_TRUE(m_files.write(key, bytes)) << size;
        const auto read = m_files.read(key);
        ASSERT_TRUE(read.has_value()) << size;
        EXPECT_TRUE(*read == bytes) << size;
    }
    EXPECT_FALSE(m_files.read(QStringLiteral("never written")).has_value());
    // A second write replaces the first whole and leaves no temporary file behind.
    ASSERT_TRUE(m_files.write(QStringLiteral("preview|file-1"), "again"));
    EXPECT_EQ(m_files.read(QStringLiteral("preview|file-1")), QByteArray("again"));
    // One file for each of the four sizes: the failed read added none and the second write reused
    // a name.
    EXPECT_EQ(names().size(), 4);
}

// The folder and its files are the user's alone; a name tells nothing of its key and the
// content nothing of its bytes.
// A file streamed in from another file, a chunk at a time, is sealed as the same bytes written
// whole would be: each size reads back, has the sealed size, and the source stays as it was.
TEST_F(SealedFilesTest, AFileStreamedFromAnotherComesBackTheSame)
{
    const qint64 sizes[] = {0, 1, SealedFiles::kChunkBytes, SealedFiles::kChunkBytes + 1,
                            2 * SealedFiles::kChunkBytes + SealedFiles::kChunkBytes / 2};
    for (const bool plain : {false, true}) {
        // Each mode gets its own folder, because both use the same keys.
        SealedFiles files(folder() + (plain ? QStringLiteral("-plain") : QString()), kFilesStoreKey, plain);
        for (const qint64 size : sizes) {
            const QString source = m_dir.filePath(QStringLiteral("download-%1").arg(size));
            const QByteArray bytes = patterned(size);
            QFile out(source);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == size);
            // Closing flushes QFile's buffer, so writeFrom finds all the bytes on disk.
            out.close();
            const QString key = QStringLiteral("download|/exports/journals-%1").arg(size);
            ASSERT_TRUE(files.writeFrom(key, source)) << size << plain;
            // Rounds up, with an empty file still counting as one chunk. For kChunkBytes + 1 this
            // gives 2, so the sealed file is 32 + size + 56 bytes.
            const qint64 chunks = size == 0 ? 1 : (size + SealedFiles::kChunkBytes - 1) / SealedFiles::kChunkBytes;
            EXPECT_EQ(QFileInfo(files.pathFor(key)).size(), plain ? size : kSaltBytes + size + chunks * 28)
                << size << plain;
            const auto read = files.read(key);
            ASSERT_TRUE(read.has_value()) << size << plain;
            EXPECT_TRUE(*read == bytes) << size << plain;
            EXPECT_EQ(QFileInfo(source).size(), size);
        }
    }
    EXPECT_FALSE(m_files.writeFrom(QStringLiteral("missing"), m_dir.filePath(QStringLiteral("none"))));
    // The failed write must leave nothing behind under its key.
    EXPECT_FALSE(m_files.read(QStringLiteral("missing")).has_value());
}

TEST_F(SealedFilesTest, FilesAreSealedAndPrivate)
{
    const QString key = QStringLiteral("preview|invoice-2026-0042.pdf");
    const QByteArray canary = QByteArray("kestravon-canary-9e2b71").repeated(100);
    ASSERT_TRUE(m_files.write(key, canary));
    const QString path = m_files.pathFor(key);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
    const QString name = QFileInfo(path).fileName();
    EXPECT_EQ(name.size(), 64);
    EXPECT_FALSE(name.contains(QStringLiteral("invoice")));
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(path), 0600);
    const QByteArray stored = kvtest::fileBytes(path);
    // The 2300 bytes fit in one chunk, so the file is 32 + 12 + 2300 + 16 = 2360 bytes.
    EXPECT_EQ(stored.size(), kSaltBytes + 12 + canary.size() + 16);
    EXPECT_FALSE(stored.contains("kestravon-canary"));
    EXPECT_FALSE(stored.contains("invoice"));
    // Another store key neither finds the file nor could open it.
    SealedFiles other(folder(), QByteArray(32, '\x33'));
    EXPECT_NE(other.pathFor(key), path);
    EXPECT_FALSE(other.read(key).has_value());
    // With the bytes copied to where the other store looks, the next read has to fail on the
    // contents, not on a missing file.
    QFile::copy(path, other.pathFor(key));
    EXPECT_FALSE(other.read(key).has_value());
}

// A sealed file changed in any way reads as nothing, never as other bytes.
TEST_F(SealedFilesTest, TamperedFilesReadAsNothing)
{
    const QString key = QStringLiteral("preview|three-chunks");
    const QString otherKey = QStringLiteral("preview|other");
    const QByteArray bytes = patterned(2 * SealedFiles::kChunkBytes + 5);
    ASSERT_TRUE(m_files.write(key, bytes));
    ASSERT_TRUE(m_files.write(otherKey, bytes));
    const QByteArray good = kvtest::fileBytes(m_files.pathFor(key));
    const QByteArray other = kvtest::fileBytes(m_files.pathFor(otherKey));
    // The offsets below rely on this layout: two full chunks, then a last one holding 5 bytes.
    ASSERT_EQ(good.size(), kSaltBytes + 2 * kSealedChunkBytes + 12 + 5 + 16);
    auto chunkAt = [](int index) { return kSaltBytes + index * kSealedChunkBytes; };
    auto flip = [&](qint64 at) {
        QByteArray changed = good;
        changed[at] = char(changed[at] ^ 0x04);
        return changed;
    };
    QByteArray swapped = good;
    swapped.replace(chunkAt(0), kSealedChunkBytes, good.mid(chunkAt(1), kSealedChunkBytes));
    // Taken from good, since chunk 0 of swapped has already been overwritten.
    swapped.replace(chunkAt(1), kSealedChunkBytes, good.mid(chunkAt(0), kSealedChunkBytes));
    // Both files hold the same plain bytes and the chunk keeps its position, so only the file it
    // was sealed for differs.
    QByteArray moved = good;
    moved.replace(chunkAt(1), kSealedChunkBytes, other.mid(chunkAt(1), kSealedChunkBytes));
    // Some cases leave every remaining chunk intact: dropping the last one cuts exactly at a chunk
    // boundary, and "a chunk more" repeats a genuine one. Checking chunks one by one would not
    // catch these; their order and the end of the file must count too.
    const struct {
        const char* name;
        QByteArray stored;
    } cases[] = {
        {"salt", flip(3)},
        {"first chunk's data", flip(chunkAt(0) + 12 + 1000)},
        {"second chunk's nonce", flip(chunkAt(1) + 5)},
        {"last chunk's tag", flip(good.size() - 1)},
        {"last chunk cut short", good.left(good.size() - 1)},
        {"last chunk dropped", good.left(chunkAt(2))},
        {"only the salt", good.left(kSaltBytes)},
        {"empty", QByteArray()},
        {"chunks swapped", swapped},
        {"chunk from another file", moved},
        {"a chunk more", good + good.mid(chunkAt(2))},
    };
    for (const auto& c : cases) {
        kvtest::putFileBytes(m_files.pathFor(key), c.stored);
        EXPECT_FALSE(m_files.read(key).has_value()) << c.name;
    }
    // A whole file put under another key's name.
    kvtest::putFileBytes(m_files.pathFor(key), other);
    // This file is unaltered and holds the same plain bytes, so only the key it is read under can
    // make it fail.
    EXPECT_FALSE(m_files.read(key).has_value());
}

// An empty file is one empty last chunk, so even it cannot be cut unnoticed.
TEST_F(SealedFilesTest, EmptyFileIsOneSealedChunk)
{
    const QString key = QStringLiteral("empty");
    ASSERT_TRUE(m_files.write(key, QByteArray()));
    EXPECT_EQ(kvtest::fileBytes(m_files.pathFor(key)).size(), kSaltBytes + 12 + 16);
    // An empty file reads as a present, empty value, distinct from the missing value a failed read
    // gives.
    EXPECT_EQ(m_files.read(key), QByteArray());
}

TEST_F(SealedFilesTest, SweepKeepsOnlyTheNamedFiles)
{
    for (const char* key : {"a", "b", "c"})
        ASSERT_TRUE(m_files.write(QString::fromLatin1(key), key));
    kvtest::putFileBytes(folder() + QStringLiteral("/.tmp-0123456789abcdef"), "half written");
    kvtest::putFileBytes(folder() + QStringLiteral("/0000000000000000000000000000000000000000000000000000000000000000"),
                         "orphan");
    // The list holds keys, not file names, and a key without a file does no harm. Of the five
    // files present, b, the half-written one and the orphan go.
    m_files.sweep({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("never written")});
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(m_files.read(QStringLiteral("a")), QByteArray("a"));
    EXPECT_EQ(m_files.read(QStringLiteral("c")), QByteArray("c"));
    EXPECT_FALSE(m_files.read(QStringLiteral("b")).has_value());
    // An empty list keeps nothing, so it clears the folder.
    m_files.sweep({});
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(SealedFilesTest, RemoveTakesTheFileAway)
{
    ASSERT_TRUE(m_files.write(QStringLiteral("gone"), "bytes"));
    EXPECT_TRUE(m_files.remove(QStringLiteral("gone")));
    EXPECT_FALSE(QFile::exists(m_files.pathFor(QStringLiteral("gone"))));
    EXPECT_FALSE(m_files.read(QStringLiteral("gone")).has_value());
    EXPECT_TRUE(m_files.remove(QStringLiteral("gone"))) << "nothing left to remove is done";
}

TEST_F(SealedFilesTest, WriteFailsWhereNoFolderCanBe)
{
    // An ordinary file in the folder's place makes creating it fail whatever rights the user
    // running the test has.
    kvtest::putFileBytes(m_dir.filePath(QStringLiteral("blocked")), "a file where the folder would be");
    SealedFiles blocked(m_dir.filePath(QStringLiteral("blocked")), kFilesStoreKey);
    EXPECT_FALSE(blocked.write(QStringLiteral("key"), "bytes"));
}

// Only the benchmark writes plain files: the bytes as they are, still replaced whole.
TEST_F(SealedFilesTest, PlainModeKeepsTheBytesAsTheyAre)
{
    SealedFiles plain(folder(), kFilesStoreKey, true);
    ASSERT_TRUE(plain.write(QStringLiteral("key"), "as they are"));
    EXPECT_EQ(kvtest::fileBytes(plain.pathFor(QStringLiteral("key"))), QByteArray("as they are"));
    EXPECT_EQ(plain.read(QStringLiteral("key")), QByteArray("as they are"));
    EXPECT_EQ(modeOf(plain.pathFor(QStringLiteral("key"))), 0600);
    // m_files shares this folder but writes nothing here, so a second name would be a leftover of
    // the plain write.
    EXPECT_EQ(names().size(), 1);
}

} // namespace
