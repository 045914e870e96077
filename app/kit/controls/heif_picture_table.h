#pragma once
// The table of the HEIC picture module (modules/heif_pictures): plain C across the boundary,
// so that libheif and its codecs stay out of App until a HEIC picture comes.
#include <cstddef>
#include <cstdint>

namespace kv {

inline constexpr const char* kHeifPictureModuleFile = "heif_pictures.so";
inline constexpr const char* kHeifPictureModuleEntry = "kv_heif_picture_table";
inline constexpr std::uint32_t kHeifPictureTableVersion = 1;

// Handed the decoded picture's RGBA pixels while they live: copy what is kept.
using HeifPixelsSink = void (*)(void* context, const unsigned char* pixels, int width, int height, int stride);

struct HeifPictureTable {
    std::uint32_t version;
    // 1 when the bytes are a HEIF file libheif can decode.
    int (*isSupported)(const unsigned char* bytes, std::size_t size);
    // Decodes the primary picture when no side exceeds `maxSide` and its pixels fit in
    // `maxAllocationMb`, hands them to `sink` and returns 1; else 0 and no call.
    int (*decode)(const unsigned char* bytes, std::size_t size, int maxSide, int maxAllocationMb, HeifPixelsSink sink,
                  void* context);
};

} // namespace kv
