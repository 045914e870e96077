#include "kit/controls/image_decode.h"

#include <QBuffer>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace kv {

namespace {

bool looksLikeHeif(const QByteArray& bytes)
{
    const auto kind = heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    return kind == heif_filetype_yes_supported;
}

// Qt 6.4 has no HEIC reader: libheif decodes the primary picture, after the same size check.
std::optional<QImage> decodeHeif(const QByteArray& bytes, const ImageDecodeLimits& limits)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return std::nullopt;
    heif_context_set_maximum_image_size_limit(context.get(), limits.maxSide);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), std::size_t(bytes.size()), nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return std::nullopt;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                          heif_image_handle_release);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide
        || qint64(width) * height * 4 > qint64(limits.maxAllocationMb) * 1024 * 1024)
        return std::nullopt;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            != heif_error_Ok
        || !rawImage)
        return std::nullopt;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The plane's own size, not the one the file's header announced: a file may decode to a
    // smaller picture than it says, and reading it at the announced size runs past its pixels.
    const int planeWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || planeWidth <= 0 || planeHeight <= 0 || planeWidth > limits.maxSide || planeHeight > limits.maxSide
        || qint64(stride) < qint64(planeWidth) * 4)
        return std::nullopt;
    // A deep copy: the pixels belong to libheif's picture, released on return.
    QImage out = QImage(pixels, planeWidth, planeHeight, stride, QImage::Format_RGBA8888).copy();
    if (out.isNull())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QImage> decodeImageCapped(const QByteArray& bytes, ImageDecodeLimits limits)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (looksLikeHeif(bytes))
        return decodeHeif(bytes, limits);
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
