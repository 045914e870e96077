#include "kit/controls/image_decode.h"

#include <QBuffer>
#include <QImageReader>

namespace kv {

std::optional<QImage> decodeImageCapped(const QByteArray& bytes, ImageDecodeLimits limits)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(limits.maxAllocationMb);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limits.maxSide || size.height() > limits.maxSide))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || image.width() > limits.maxSide || image.height() > limits.maxSide)
        return std::nullopt;
    return image;
}

} // namespace kv
