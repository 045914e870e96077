// The HEIC picture module: libheif behind the table the kit loads when a HEIC picture comes.
#include "kit/controls/heif_picture_table.h"

#include <libheif/heif.h>

#include <cstdint>
#include <memory>

namespace {

// libheif takes the length as an int; the size limit keeps the cast below from wrapping.
int isSupported(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size > std::size_t(INT32_MAX))
        return 0;
    return heif_check_filetype(bytes, int(size)) == heif_filetype_yes_supported ? 1 : 0;
}

// Returns 1 after exactly one call of the sink, or 0 without calling it. Each step releases what
// it holds through its unique_ptr, in reverse order: image, handle, context.
int decode(const unsigned char* bytes, std::size_t size, int maxSide, int maxAllocationMb, kv::HeifPixelsSink sink,
           void* sinkContext)
{
    if (!bytes || !sink || maxSide <= 0)
        return 0;
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return 0;
    // Set before reading, so that the limit already applies while the file is parsed.
    heif_context_set_maximum_image_size_limit(context.get(), maxSide);
    // The context keeps pointing into the caller's bytes, which must therefore stay unchanged
    // until this function returns.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes, size, nullptr).code != heif_error_Ok)
        return 0;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return 0;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                          heif_image_handle_release);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Checked before decoding, on the announced size at 4 bytes a pixel. 8000 by 6000 needs
    // 192,000,000 bytes: too much for 128 MB (134,217,728), fine for 256. The 64-bit product
    // cannot overflow the way an int could.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide
        || std::int64_t(width) * height * 4 > std::int64_t(maxAllocationMb) * 1024 * 1024)
        return 0;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            != heif_error_Ok
        || !rawImage)
        return 0;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The plane's own size, not the one the file's header announced: a file may decode to a
    // smaller picture than it says, and reading it at the announced size runs past its pixels.
    const int planeWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    // Rows may be padded, so the stride can exceed width times 4 but must not be less: 100 pixels
    // need at least 400 bytes.
    if (!pixels || planeWidth <= 0 || planeHeight <= 0 || planeWidth > maxSide || planeHeight > maxSide
        || std::int64_t(stride) < std::int64_t(planeWidth) * 4)
        return 0;
    // The pixels belong to the image and are freed on return, so the sink must copy what it wants
    // to keep, stepping by stride from row to row.
    sink(sinkContext, pixels, planeWidth, planeHeight, stride);
    return 1;
}

constexpr kv::HeifPictureTable kTable{kv::kHeifPictureTableVersion, &isSupported, &decode};

} // namespace

// C linkage and default visibility keep the name findable by a symbol lookup at run time. The
// table is static, so the caller must not free it and may use it while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const void* kv_heif_picture_table()
{
    return &kTable;
}
