#pragma once
// The panel's own dark palette, the same whatever the application's theme, and its symbols.
// Every colour the panel's views use is one of these roles.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLinearGradient>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "panel_ports.h"

class QLabel;
class QWidget;

namespace kv::panel {

namespace style {
QColor sky();        // accent: symbols, active controls, the sale group
QColor violet();     // the brand's second colour
QColor violetSoft(); // VAT deadlines not overdue, the purchase group
QColor night();      // bottom of the background
QColor surface();    // top of the background
QColor line();       // dividers
QColor ink();        // text
QColor muted();      // secondary text
QColor ok();         // positive states, the bank group
QColor warn();       // documents to process, the import group
QColor error();      // overdue deadlines and failures
QColor field();      // the faint fill of fields, tiles and rows
QColor fieldLine();  // the faint outline of the search field outside a dossier
QColor onBrand();    // text on the brand gradient
QColor group(QxHit::Group group);
QColor unread(); // the unread counter, the colour of messages
// From sky at the top-left corner to violet at the bottom-right.
QLinearGradient brand(const QRectF& area);

// Pixel sizes of the panel's fixed 460 x 640 layout.
inline constexpr int kWidth = 460;
inline constexpr int kHeight = 640;
inline constexpr int kMargin = 14;
inline constexpr int kGap = 8;
inline constexpr int kRowHeight = 48;
inline constexpr int kHeaderHeight = 26;
inline constexpr int kRadius = 10;
inline constexpr int kSymbol = 16;
inline constexpr int kTextPx = 13;
inline constexpr int kSmallPx = 11;
inline constexpr int kTitlePx = 15;

// One of the bundled symbols, tinted.
QPixmap symbol(const QString& name, const QColor& colour, int size, qreal ratio = 2.0);
QIcon symbolIcon(const QString& name, const QColor& colour, int size = kSymbol);

// The font at a pixel size and weight.
QFont sized(QFont font, int px, QFont::Weight weight = QFont::Normal);
// A plain-text label of the panel, in one of its colours whatever the application's sheet says.
QLabel* label(QWidget* parent, int px, int weight, const QColor& colour, bool wrap = false);
void tint(QLabel* label, const QColor& colour);

// A thin line in the divider colour, across its parent's width.
QWidget* divider(QWidget* parent);

// Gives a widget the panel's palette, dark with ink text whatever the application's theme, and
// the sheet that keeps the application's from its fields, lists, scroll bars and menus.
void applyPalette(QWidget* widget);
void applySheet(QWidget* root);
// The animation of the panel's moves: 0.12 s ease-out under reduced motion, else 0.36 s.
int moveMs();
} // namespace style

} // namespace kv::panel
