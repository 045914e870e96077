// Pictures decoded from outside bytes: a sound picture decodes; a file that announces more
// pixels than the cap, bytes that are no picture and empty bytes give none, before any large
// allocation.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "kit/controls/image_decode.h"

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

} // namespace
