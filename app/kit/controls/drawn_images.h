#pragma once
// Pictures a list draws on every row (a pill, a flag, a glyph at a fraction of a pixel) are drawn
// once and copied. What they are keyed on can come from outside (a category's name, a country
// code), so the kept pictures are bounded by their size: the least recently used go first.

#include <QCache>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>

namespace kv {

class DrawnImages {
public:
    explicit DrawnImages(std::size_t maxBytes);

    // The picture kept for `key`, or the one `draw` makes, kept when it fits the ceiling (a
    // picture larger than the whole ceiling is drawn every time).
    QImage get(const QString& key, const std::function<QImage()>& draw);

    // What the kept pictures take, at most the ceiling (each counts at least one kibibyte).
    std::size_t keptBytes() const { return std::size_t(m_kept.totalCost()) * 1024; }
    qsizetype count() const { return m_kept.count(); }

private:
    QCache<QString, QImage> m_kept;
};

} // namespace kv
