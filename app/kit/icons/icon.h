#pragma once
// The interface's icons: glyphs of the Material Icons font (Debian's
// fonts-material-design-icons-iconfont), picked by their Material name and drawn in a colour
// role of the theme in force. The names the code uses are listed in kit/icons/icon_names.h.
//
// An icon fills the shorter side of its box, centred, as the font draws it on its 24-unit grid
// (the symbol itself keeps a margin of about 2 units). A name the font lacks is a programming
// error: it fails an assertion where assertions are on, and draws nothing otherwise. Without
// the font (a warning says so once) icons draw nothing.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QStringView>

#include "theme/palette_role.h"

class QLabel;
class QPainter;

namespace kv {

// Draws icon `name` into `box` in `role` of the palette in force.
void drawIcon(QPainter& painter, const QRectF& box, QStringView name, PaletteRole role);
// The same in a colour made from a role: faded, or chosen for the backdrop it sits on.
void drawIcon(QPainter& painter, const QRectF& box, QStringView name, const QColor& colour);

// The icon as a QIcon for buttons, menus and fields: it draws itself at any size and pixel
// ratio, in the role's colour of the palette in force when it paints; disabled, at 38 % of
// the colour's opacity.
QIcon makeIcon(QStringView name, PaletteRole role);
QIcon makeIcon(QStringView name, const QColor& colour);

// Shows icon `name` on `label` as a picture `side` pixels square in `role` of the theme in force,
// and draws it again in each theme chosen while the label lives. A later call replaces the icon
// the label follows; a label given a picture otherwise keeps the picture it was given.
void setIconPixmap(QLabel* label, QStringView name, PaletteRole role, int side);

// The font's code point for a Material name; 0 when the font has no such name.
char16_t iconCodepoint(QStringView name);

// Whether the icon font could be loaded.
bool iconFontLoaded();

} // namespace kv
