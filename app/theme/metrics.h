#pragma once
// The numbers every view derives its layout from: when a window counts as phone-sized, control
// heights and spacing per density and interface scale, the density table of the theme, and a
// routine that fits a text into at most five lines.
#include <QFont>
#include <QSize>
#include <QString>

#include "util/appearance.h"

class QWidget;

namespace kv {

struct Responsive {
    // Narrower than this (logical width) is phone-sized, also on the desktop.
    static constexpr int phoneBreakpoint = 720;

    static bool isPhoneSize(const QSize& size) { return size.width() < phoneBreakpoint; }
    static bool isPhoneWidth(int width) { return width < phoneBreakpoint; }
    // The window of `w` (its own width when it has no window yet).
    static bool isPhone(const QWidget* w);
    // Compact one-column lists: phone-sized windows (the phone layout never runs on the desktop).
    static bool useCompactLists(const QWidget* w) { return isPhone(w); }
};

struct ControlMetrics {
    // 36 / 40 / 44; above scale 1 multiplied by the scale and rounded to a whole point.
    static int heightFor(Density density, double scale);
    // With the density and scale of the palette in force.
    static int height();
    // (heightFor(density, 1) - 48) / 4: -3, -2, -1.
    static int verticalDensityFor(Density density);
};

struct Spacing {
    static int page(Density d);   // outer padding of pages
    static int gap(Density d);    // between neighbouring blocks
    static int card(Density d);   // inner padding of cards
    static int page();
    static int gap();
    static int card();
};

// The density table of the theme, for one density and interface scale.
struct DensityMetrics {
    int controlHeight = 36;
    int verticalDensity = -3;
    int buttonPadding = 12;       // horizontal padding of text buttons (filled/outlined add 2)
    int fieldPadding = 9;         // horizontal padding inside fields
    int appBarHeight = 44;
    double headingRowHeight = 28; // table heading row
    double rowHeightMin = 28;
    double rowHeightMax = 30;
    int tableMargin = 12;
    int columnSpacing = 20;
    double iconSize = 18;

    // Heights grow with scales above 1 and stay at their scale-1 values below.
    static DensityMetrics of(Density density, double scale);
};

struct FittedText {
    QString text;
    int lines = 0; // 0 to 5
};

// The text trimmed and, when it needs more than five lines at `maxWidth`, cut after a word and
// ended with an ellipsis so that it takes at most five.
FittedText fitTextToLines(const QString& text, const QFont& font, double maxWidth);
// The height of one laid-out line of "Ág" (an accented capital and a descender).
double measureLineHeight(const QFont& font);

} // namespace kv
