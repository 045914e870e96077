/*
 * Draws the wordmark as two filled glyph paths, a plain head and a gradient tail. Measuring and
 * painting both take their font from WordmarkPainter::font, so the box fits what is drawn. The
 * widget adds only its size hint, a colour fallback and repainting on theme changes.
 */
#include "kit/icons/wordmark.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include <cmath>

#include "theme/palette.h"

namespace kv {

namespace {

// The brand gradient, shared with the mark's tile.
constexpr QRgb kGradientStart = brand::kSky;
constexpr QRgb kGradientEnd = brand::kViolet;
// Splits the text into "Kest" and "ravon".
constexpr int kPlainLetters = 4;

} // namespace

QFont WordmarkPainter::font(double size)
{
    QFont f(QString::fromLatin1(kWordmarkFontFamily));
    // Size 20 gives 17.6, rounded to 18; the minimum of 1 is there because QFont rejects a pixel
    // size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(0.88 * size))));
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

QSizeF WordmarkPainter::measure(double size)
{
    const QFontMetricsF fm(font(size));
    // Line height 1.0: the box is as tall as the font size.
    return {std::ceil(fm.horizontalAdvance(text())), std::ceil(0.88 * size)};
}

void WordmarkPainter::paint(QPainter& p, QPointF topLeft, double size, const QColor& colour)
{
    const QFont f = font(size);
    const QFontMetricsF fm(f);
    const QString head = text().left(kPlainLetters);
    const QString tail = text().mid(kPlainLetters);
    const double box = 0.88 * size;
    // Centre the glyphs' ascent and descent in the one-line box.
    const double baseline = topLeft.y() + (box + fm.ascent() - fm.descent()) / 2.0;
    // The tail starts where the head's advance ends, on the same baseline.
    const double headWidth = fm.horizontalAdvance(head);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath headPath;
    headPath.addText(QPointF(topLeft.x(), baseline), f, head);
    p.fillPath(headPath, colour);

    QPainterPath tailPath;
    tailPath.addText(QPointF(topLeft.x() + headWidth, baseline), f, tail);
    // The gradient spans the tail alone, so its first letter begins at the start colour rather
    // than partway through.
    const QRectF tailBox(topLeft.x() + headWidth, topLeft.y(), fm.horizontalAdvance(tail), box);
    QLinearGradient gradient(tailBox.topLeft(), tailBox.topRight());
    gradient.setColorAt(0, QColor::fromRgba(kGradientStart));
    gradient.setColorAt(1, QColor::fromRgba(kGradientEnd));
    p.fillPath(tailPath, gradient);
    p.restore();
}

Wordmark::Wordmark(double size, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent), m_size(size), m_colour(std::move(colour))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A repaint is enough, since paintEvent looks up the ink each time. With this as context, the
    // connection ends with the widget.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

// Both sides are already rounded up, so toSize trims nothing.
QSize Wordmark::sizeHint() const { return WordmarkPainter::measure(m_size).toSize(); }

void Wordmark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    WordmarkPainter::paint(p, QPointF(0, 0), m_size, m_colour.value_or(Palette::current().ink()));
}

} // namespace kv
