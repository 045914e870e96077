#pragma once
// The line icons of the command palette, drawn with the painter so they take the row's colour
// (accent when selected, muted otherwise) and stay sharp at every scale.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace kv {

enum class PaletteGlyph {
    dashboard, list, document, bank, receipt, swapArrows, book, inventory, scales, percent, download, people, gear,
    plusCircle, floppy, checkCircle, magnifier, refresh, share, bin, eye, link, doubleCheck, grid, openFolder,
    sliders, keyboard, minus, restoreWindow, bolt, folder,
};

// The glyph of a view or action id; ids without one of their own get the bolt.
PaletteGlyph paletteGlyphFor(const QString& actionId);

void paintPaletteGlyph(QPainter& painter, const QRectF& box, PaletteGlyph glyph, const QColor& colour);

} // namespace kv
