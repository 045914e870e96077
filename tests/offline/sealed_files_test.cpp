#include "offline/sealed_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kv::SealedFiles;

const QByteArray kFilesStoreKey =
    QByteArray::fromHex("1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100");

class SealedFilesTest : public ::testing::Test {
protected:
    QString folder() const { return m_dir.filePath(QStringLiteral("files")); }

    QTemporaryDir m_dir;
    SealedFiles m_files{folder(), kFilesStoreKey};
};

TEST_F(SealedFilesTest, BytesComeBackUnderTheirKey)
{
    const QByteArray sizes[] = {QByteArray(), QByteArray("x"), QByteArray(int(SealedFiles::kChunkBytes), 'a'),
                                QByteArray(int(2 * SealedFiles::kChunkBytes + 5), 'b')};
    int index = 0;
    for (const QByteArray& bytes : sizes) {
        const QString key = QStringLiteral("preview|file-%1").arg(index++);
        ASSERT_TRUE(m_files.write(key, bytes)) << key.toStdString();
        const auto read = m_files.read(key);
        ASSERT_TRUE(read.has_value()) << key.toStdString();
        EXPECT_EQ(read->size(), bytes.size());
        EXPECT_TRUE(*read == bytes) << key.toStdString();
    }
    EXPECT_FALSE(m_files.read(QStringLiteral("never written")).has_value());
}

} // namespace
