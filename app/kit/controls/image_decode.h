#pragma once
// Pictures decoded from bytes that came from outside (service files, other hosts): the
// announced size is checked before any pixel is decoded, and the decoder's allocation is
// capped, so a small file that claims a huge picture costs nothing. Any failure is no picture.
#include <QByteArray>
#include <QImage>

#include <optional>

namespace kv {

struct ImageDecodeLimits {
    int maxSide = 4096;       // decoded pixels per side
    int maxAllocationMb = 64; // what the decoder may allocate
};

std::optional<QImage> decodeImageCapped(const QByteArray& bytes, ImageDecodeLimits limits = {});

} // namespace kv
