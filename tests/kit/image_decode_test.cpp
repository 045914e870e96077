// Pictures decoded from outside bytes: a sound picture decodes; a file that announces more
// pixels than the cap, bytes that are no picture and empty bytes give none, before any large
// allocation. A HEIC photo, which Qt cannot read, decodes through libheif under the same caps.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <QTemporaryDir>

#include "kit/controls/image_decode.h"
#include "support/log_capture.h"
#include "util/loadable_module.h"

using namespace kv;

namespace {

QByteArray decodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 decodeCrc(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void decodePut32(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// A small PNG whose header claims `width` by `height` pixels (with a valid checksum).
QByteArray decodeClaiming(quint32 width, quint32 height)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes = decodePng(image);
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC over type and data.
    decodePut32(bytes, 16, width);
    decodePut32(bytes, 20, height);
    decodePut32(bytes, 29, decodeCrc(bytes.mid(12, 17)));
    return bytes;
}

TEST(ImageDecode, CapsWhatOutsideBytesMayCost)
{
    QImage sound(40, 30, QImage::Format_ARGB32);
    sound.fill(Qt::blue);
    const auto decoded = decodeImageCapped(decodePng(sound));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(40, 30));

    struct {
        const char* name;
        QByteArray bytes;
        ImageDecodeLimits limits;
    } const refused[] = {
        {"a side over the cap", decodeClaiming(5000, 10), {}},
        {"both sides huge", decodeClaiming(60000, 60000), {}},
        {"within the sides, over the allocation", decodeClaiming(4000, 4000), {4096, 16}},
        {"a smaller side cap", decodePng(sound), {32, 64}},
        {"no picture", QByteArray("%PDF-1.4 not an image"), {}},
        {"empty", QByteArray(), {}},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(decodeImageCapped(c.bytes, c.limits)) << c.name;
}

// A 32 x 24 gradient from red (top) to blue (bottom), written by libheif's encoder.
QByteArray decodeHeicFixture()
{
    QFile file(QStringLiteral(KV_FIXTURES_DIR "/images/gradient-32x24.heic"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ImageDecode, ReadsHeicUnderTheSameCaps)
{
    const QByteArray heic = decodeHeicFixture();
    ASSERT_FALSE(heic.isEmpty());
    const auto decoded = decodeImageCapped(heic);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(32, 24));
    // Its colours survive the decoding (lossy: near, not equal).
    const QColor top = decoded->pixelColor(16, 1);
    const QColor bottom = decoded->pixelColor(16, 22);
    EXPECT_GT(top.red(), 180) << top.name().toStdString();
    EXPECT_LT(top.blue(), 90) << top.name().toStdString();
    EXPECT_GT(bottom.blue(), 180) << bottom.name().toStdString();
    EXPECT_LT(bottom.red(), 90) << bottom.name().toStdString();

    struct {
        const char* name;
        QByteArray bytes;
        ImageDecodeLimits limits;
    } const refused[] = {
        {"wider than the side cap", heic, {16, 64}},
        {"cut short", heic.left(heic.size() / 2), {}},
        {"only the file header", heic.left(40), {}},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(decodeImageCapped(c.bytes, c.limits)) << c.name;
}

// libheif lives in a module loaded when the first HEIF file comes. Without it a HEIC photo is
// no picture and the log says so; the pictures Qt reads itself never needed it.
TEST(ImageDecode, HeicIsNotDecodableWithoutItsModule)
{
    const QByteArray heic = decodeHeicFixture();
    ASSERT_FALSE(heic.isEmpty());
    QImage sound(8, 6, QImage::Format_ARGB32);
    sound.fill(Qt::green);
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    {
        const ModuleFolderOverride elsewhere(empty.path());
        const kvtest::LogCapture log;
        EXPECT_FALSE(decodeImageCapped(heic));
        EXPECT_TRUE(log.contains(QStringLiteral("heif_pictures.so")));
        EXPECT_TRUE(decodeImageCapped(decodePng(sound)));
    }
    EXPECT_TRUE(decodeImageCapped(heic));
}

} // namespace
