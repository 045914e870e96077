/*
 * Turns density and interface scale into layout numbers and measures text with QTextLayout. The
 * overloads without arguments read the palette in force and pass its values to the ones that take
 * them. Text fitting uses one line counter for the whole text, the shortened candidates and the
 * result, so they all wrap alike.
 */
#include "theme/metrics.h"

#include <QRegularExpression>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "theme/palette.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

int byDensity(Density d, int compact, int normal, int comfortable)
{
    switch (d) {
    case Density::compact:
        return compact;
    case Density::normal:
        return normal;
    case Density::comfortable:
        return comfortable;
    }
    // Reached only by a value outside the enumeration, which then counts as compact.
    return compact;
}

constexpr int kMaxLines = 5;
const QString kEllipsis = u"\u2026"_s;

// Asks the layout for lines until none is valid. A word wider than maxWidth is broken inside, so
// it counts as several lines.
int lineCount(const QString& text, const QFont& font, double maxWidth)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

bool Responsive::isPhone(const QWidget* w)
{
    if (!w)
        return false;
    const QWidget* win = w->window();
    return isPhoneWidth(win ? win->width() : w->width());
}

int ControlMetrics::heightFor(Density density, double scale)
{
    // Normal at scale 1.25 gives 40 * 1.25 = 50; at 0.8 it stays 40.
    const int base = byDensity(density, 36, 40, 44);
    if (scale > 1.0)
        return int(std::lround(base * scale));
    return base;
}

int ControlMetrics::height()
{
    const Palette& p = Palette::current();
    return heightFor(p.density, p.scale);
}

int ControlMetrics::verticalDensityFor(Density density) { return (heightFor(density, 1.0) - 48) / 4; }

int Spacing::page(Density d) { return byDensity(d, 12, 16, 20); }
int Spacing::gap(Density d) { return byDensity(d, 10, 12, 14); }
int Spacing::card(Density d) { return byDensity(d, 12, 14, 16); }
int Spacing::page() { return page(Palette::current().density); }
int Spacing::gap() { return gap(Palette::current().density); }
int Spacing::card() { return card(Palette::current().density); }

DensityMetrics DensityMetrics::of(Density d, double scale)
{
    DensityMetrics m;
    const double grow = scale > 1.0 ? scale : 1.0;
    m.controlHeight = ControlMetrics::heightFor(d, scale);
    m.verticalDensity = ControlMetrics::verticalDensityFor(d);
    m.buttonPadding = byDensity(d, 12, 14, 16);
    m.fieldPadding = byDensity(d, 9, 10, 12);
    m.appBarHeight = byDensity(d, 44, 52, 56);
    m.headingRowHeight = byDensity(d, 28, 32, 36) * grow;
    m.rowHeightMin = byDensity(d, 28, 34, 40) * grow;
    m.rowHeightMax = byDensity(d, 30, 36, 44) * grow;
    m.tableMargin = byDensity(d, 12, 16, 16);
    m.columnSpacing = byDensity(d, 20, 28, 28);
    // Icons grow half as fast as text: at scale 1.5 this is 18 * 1.25 = 22.5.
    m.iconSize = scale > 1.0 ? 18.0 * (1.0 + (scale - 1.0) / 2.0) : 18.0;
    return m;
}

FittedText fitTextToLines(const QString& input, const QFont& font, double maxWidth)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {QString(), 0};
    // Without a width there is nothing to wrap at, so the text goes back uncut as one line.
    if (maxWidth <= 0)
        return {text, 1};
    const int lines = lineCount(text, font, maxWidth);
    if (lines <= kMaxLines)
        return {text, lines};

    // A shortened text is joined again with single spaces, so its line breaks and runs of blanks
    // are lost; a text that fits keeps them.
    static const QRegularExpression spaces(u"\\s+"_s);
    const QStringList words = text.split(spaces, Qt::SkipEmptyParts);
    QString best = words.first();
    int lo = 1;
    // The full word count is left out, as the whole text was just found too long. With 10 words
    // the search tries 5, then 7 if that fits or 2 if not.
    int hi = int(words.size()) - 1;
    while (lo <= hi) {
        const int k = (lo + hi) / 2;
        const QString candidate = words.mid(0, k).join(u' ');
        // Measured with the ellipsis, which can itself push the last word onto another line.
        if (lineCount(candidate + kEllipsis, font, maxWidth) <= kMaxLines) {
            best = candidate;
            lo = k + 1;
        } else {
            hi = k - 1;
        }
    }
    if (!best.endsWith(kEllipsis))
        best += kEllipsis;
    return {best, std::clamp(lineCount(best, font, maxWidth), 1, kMaxLines)};
}

double measureLineHeight(const QFont& font)
{
    QTextLayout layout(u"\u00C1g"_s, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double h = 0;
    if (line.isValid()) {
        // Far wider than the two letters, so they stay on one line.
        line.setLineWidth(1e6);
        h = line.height();
    }
    layout.endLayout();
    return h;
}

} // namespace kv
