#pragma once
// A fast blur of a still image, close to a Gaussian: the image is shrunk, blurred with three
// box passes each way and grown back. Used once per modal on the snapshot of what lies behind.
#include <QImage>

namespace kv {

// `sigma` in pixels of the source image; at or below 0.1 the image comes back unchanged.
QImage blurImage(const QImage& source, double sigma);

} // namespace kv
