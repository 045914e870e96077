#include "kit/controls/image_decode.h"

#include "kit/controls/heif_picture_table.h"
#include "util/loadable_module.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>

namespace kv {

namespace {

Q_LOGGING_CATEGORY(lcPictures, "kv.pictures")

// libheif and its codecs are loaded the first time a HEIF file comes, not at start.
const HeifPictureTable* heifTable()
{
    static const LoadableModule module(kHeifPictureModuleFile, kHeifPictureModuleEntry, kHeifPictureTableVersion);
    return static_cast<const HeifPictureTable*>(module.table());
}

// Every HEIF file is an ISO media file, which starts with its "ftyp" box: nothing else needs
// the module to tell it is no HEIF.
bool mayBeHeif(const QByteArray& bytes)
{
    return bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp";
}

// Qt 6.4 has no HEIC reader: libheif decodes the primary picture, after the same size check.
// Without the module no HEIF file decodes.
std::optional<QImage> decodeHeif(const HeifPictureTable& table, const QByteArray& bytes, const ImageDecodeLimits& limits)
{
    QImage out;
    const auto take = [](void* context, const unsigned char* pixels, int width, int height, int stride) {
        // A deep copy: the pixels belong to libheif's picture, released on return.
        *static_cast<QImage*>(context) = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    };
    if (table.decode(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()),
                     limits.maxSide, limits.maxAllocationMb, take, &out)
            != 1
        || out.isNull())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QImage> decodeImageCapped(const QByteArray& bytes, ImageDecodeLimits limits)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (mayBeHeif(bytes)) {
        const HeifPictureTable* table = heifTable();
        if (!table) {
            qCWarning(lcPictures) << "a HEIF picture cannot be decoded: its module is missing";
            return std::nullopt;
        }
        if (table->isSupported(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())) == 1)
            return decodeHeif(*table, bytes, limits);
    }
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
