#pragma once
// The small count in the top right corner of an icon button (a bell, the messenger's inbox): a
// fully rounded pill holding the text in bold.
class QColor;
class QPainter;
class QRect;
class QString;

namespace kv {

void paintCornerBadge(QPainter& p, const QRect& bounds, const QString& text, const QColor& fill, const QColor& ink);

} // namespace kv
