#pragma once
// The line icons of the company workspace (its tabs and its bar), named as the tab map names
// them. They are painted, so they stay sharp at every size and scale and take any colour: the
// sidebar tints them itself, the bar draws them in the palette's ink.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace kv {

// Paints the named icon inside `box` (drawn on a 24-unit grid scaled to the box). `outlined`
// picks the outlined variant where the icon has one (a filled lock otherwise). An unknown
// name paints a small rounded square, so a missing glyph is visible but harmless.
void paintWorkspaceIcon(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour,
                        bool outlined = true);

// The icon as a QIcon that paints itself at whatever size it is asked for.
QIcon workspaceIcon(const QString& name, const QColor& colour, bool outlined = true);

// Whether the name has a glyph of its own.
bool hasWorkspaceIcon(const QString& name);

} // namespace kv
