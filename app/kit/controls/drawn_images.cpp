/*
 * Keeps drawn pictures in a QCache whose costs are counted in kibibytes.
 */
#include "kit/controls/drawn_images.h"

#include <algorithm>

namespace kv {

DrawnImages::DrawnImages(std::size_t maxBytes) : m_kept(qsizetype(std::max<std::size_t>(1, maxBytes / 1024))) {}

QImage DrawnImages::get(const QString& key, const std::function<QImage()>& draw)
{
    if (const QImage* kept = m_kept.object(key))
        return *kept;
    QImage image = draw();
    // Rounded up: 1025 bytes cost 2, and a null image still costs 1.
    const qsizetype cost = std::max<qsizetype>(1, (image.sizeInBytes() + 1023) / 1024);
    if (cost <= m_kept.maxCost())
        m_kept.insert(key, new QImage(image), cost);
    return image;
}

} // namespace kv
