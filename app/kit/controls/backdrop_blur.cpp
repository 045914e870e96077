/*
 * Blurs by running sums: a sigma becomes three odd box widths, and each box slides along the rows
 * and then along the columns, so the cost per pixel does not grow with the radius. Two buffers of
 * equal size take turns as source and target, and each round ends in the one it began with. The
 * passes work on premultiplied pixels, which keeps transparent areas from bleeding colour into the
 * edges.
 */
#include "kit/controls/backdrop_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kv {

namespace {

// Widths of three box filters whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxesFor(double sigma)
{
    // Example: sigma 5 gives an ideal width of about 10.05, so lower is 9 and upper 11; m is 1.5,
    // rounds to 2, and the widths are 9, 9 and 11.
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd width to have a centre pixel; an even one would shift the picture.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int mRounded = static_cast<int>(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[static_cast<std::size_t>(i)] = i < mRounded ? lower : upper;
    return sizes;
}

// One box pass along rows (horizontal) of premultiplied ARGB pixels, edges clamped.
void boxPass(const QRgb* src, QRgb* dst, int width, int height, int stride, int radius, bool horizontal)
{
    // A width of 1 changes nothing, but the pixels must still be copied, because the caller reads
    // dst next.
    if (radius <= 0) {
        for (int y = 0; y < height; ++y)
            std::copy(src + y * stride, src + y * stride + width, dst + y * stride);
        return;
    }
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : stride;
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const QRgb* in = horizontal ? src + line * stride : src + line;
        QRgb* out = horizontal ? dst + line * stride : dst + line;
        // Positions beyond either end repeat the edge pixel, so the window holds the same number
        // of samples everywhere.
        auto at = [&](int i) { return in[std::clamp(i, 0, length - 1) * step]; };
        int a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = at(i);
            a += qAlpha(p);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            out[i * step] = qRgba(r / window, g / window, b / window, a / window);
            const QRgb leaving = at(i - radius);
            const QRgb entering = at(i + radius + 1);
            a += qAlpha(entering) - qAlpha(leaving);
            r += qRed(entering) - qRed(leaving);
            g += qGreen(entering) - qGreen(leaving);
            b += qBlue(entering) - qBlue(leaving);
        }
    }
}

} // namespace

QImage blurImage(const QImage& source, double sigma)
{
    if (source.isNull() || sigma <= 0.1)
        return source;
    // Work at a smaller size: the blur hides the lost detail and the passes cost far less.
    const int factor = sigma >= 8 ? 4 : (sigma >= 3 ? 2 : 1);
    // Integer division can reach 0 for a thin image, hence the floor of 1.
    const QSize small(std::max(1, source.width() / factor), std::max(1, source.height() / factor));
    QImage work = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage temp(work.size(), work.format());
    const double s = sigma / factor;
    const int stride = static_cast<int>(work.bytesPerLine() / sizeof(QRgb));
    for (int box : boxesFor(s)) {
        const int radius = (box - 1) / 2;
        boxPass(reinterpret_cast<const QRgb*>(work.constBits()), reinterpret_cast<QRgb*>(temp.bits()), work.width(),
                work.height(), stride, radius, true);
        boxPass(reinterpret_cast<const QRgb*>(temp.constBits()), reinterpret_cast<QRgb*>(work.bits()), work.width(),
                work.height(), stride, radius, false);
    }
    // Grown to the exact source size: a width of 101 at factor 4 was worked at 25, and multiplying
    // back would give 100.
    QImage result = work.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

} // namespace kv
