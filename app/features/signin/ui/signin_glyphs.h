#pragma once
// Line icons of the approval screen and the sign-up dialog, painted on a 24-unit grid so they
// read the same under every icon theme and take the palette's colours in light and dark themes:
// "arrow_back", "place", "ip", "isp", "device", "browser", "time", "globe", "check", "shield_x",
// "business", "search", "send", "delete", "progress", "check_circle". An unknown name paints a small rounded square.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace kv::signin {

void paintGlyph(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour);
QIcon glyph(const QString& name, const QColor& colour);

} // namespace kv::signin
