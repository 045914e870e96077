#include "features/agenda/ui/agenda_paint.h"

#include <algorithm>
#include <cmath>

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "l10n/app_locale.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"
#include "util/formats.h"

namespace kv::agendaui {

using namespace Qt::StringLiterals;

QColor itemColour(const agenda::AgendaItem& item, const Palette& palette) { return tintColour(item.tint(), palette); }

QColor tintColour(const agenda::ItemTint& tint, const Palette& palette)
{
    switch (tint.role) {
    case agenda::ItemTint::Role::own:
        return opaqueColour(tint.rgb);
    case agenda::ItemTint::Role::success:
        return palette.success();
    case agenda::ItemTint::Role::warning:
        return palette.warning();
    case agenda::ItemTint::Role::error:
        return palette.error();
    case agenda::ItemTint::Role::accent:
        break;
    }
    return palette.accent();
}

QFont pixelFont(const QWidget* widget, double px, QFont::Weight weight)
{
    QFont f = widget->font();
    // A point size: pixel sizes are whole.
    f.setPointSizeF(px * 72.0 / widget->logicalDpiY());
    f.setWeight(weight);
    return f;
}

QLocale formattingLocale() { return QLocale(intlTagFor(AppLocale::instance().code.value())); }

QString hm(int minuteOfDay)
{
    return u"%1:%2"_s.arg(minuteOfDay / 60, 2, 10, QLatin1Char('0')).arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

QString initialOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QLinearGradient todayGradient(const QRectF& box)
{
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, QColor::fromRgb(brand::kSky));
    g.setColorAt(1, QColor::fromRgb(brand::kViolet));
    return g;
}

bool isDark(const Palette& palette) { return palette.background().lightnessF() < 0.5; }

namespace {

// Past this many sizes and colours the tiles start again: a window resized by hand would
// otherwise keep one set for every width it went through.
constexpr std::size_t kMostTiles = 96;

void drawBox(QPainter& p, const QRectF& box, int radius, const QColor& fill, const QColor& border)
{
    p.setPen(border.alpha() > 0 ? QPen(border) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
}

// The box drawn on a tile of `side` pixels with its corners, then its middle row and column
// repeated to the full size. The tile has a pixel around the box for the outline's outer half.
QImage stretchedTile(int width, int height, int radius, int scale, const QColor& fill, const QColor& border)
{
    const int side = 2 * radius + 4;
    const int source = (side + 2) * scale;
    QImage small(source, source, QImage::Format_ARGB32_Premultiplied);
    small.setDevicePixelRatio(scale);
    small.fill(Qt::transparent);
    {
        QPainter sp(&small);
        sp.setRenderHint(QPainter::Antialiasing);
        drawBox(sp, QRectF(1, 1, side, side), radius, fill, border);
    }
    // The middle row and column lie past the first corner's reach and before the second's.
    const int half = source / 2;
    const int outW = (width + 2) * scale;
    const int outH = (height + 2) * scale;
    QImage out(outW, outH, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    for (int y = 0; y < outH; ++y) {
        const int sy = y < half ? y : y >= outH - half ? y - outH + source : half;
        const auto* from = reinterpret_cast<const QRgb*>(small.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::copy(from, from + half, to);
        std::fill(to + half, to + outW - half, from[half]);
        std::copy(from + half, from + source, to + outW - half);
    }
    return out;
}

} // namespace

void BoxTiles::draw(QPainter& p, const QRect& box, int radius, const QColor& fill, const QColor& border)
{
    // The device's own scale is in the painter's transform: a tile is made for a whole
    // number of device pixels per logical one, laid on whole device pixels.
    const QTransform t = p.deviceTransform();
    const int scale = qRound(t.m11());
    const bool wholePixels = t.type() <= QTransform::TxScale && scale >= 1 && t.m11() == scale && t.m22() == scale
                             && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
    const int side = 2 * radius + 4;
    if (!wholePixels || box.width() < side || box.height() < side) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        drawBox(p, QRectF(box), radius, fill, border);
        p.restore();
        return;
    }
    const Key key{box.width(), box.height(), radius, scale, fill.rgba(), border.rgba()};
    auto it = m_tiles.find(key);
    if (it == m_tiles.end()) {
        if (m_tiles.size() >= kMostTiles)
            m_tiles.clear();
        it = m_tiles.emplace(key, stretchedTile(box.width(), box.height(), radius, scale, fill, border)).first;
    }
    p.drawImage(QPoint(box.left() - 1, box.top() - 1), it->second);
}

void paintChip(QPainter& p, const QRectF& exact, const agenda::AgendaItem& item, const Palette& palette, bool dark,
               BoxTiles* tiles)
{
    const QColor colour = itemColour(item, palette);
    QColor fill = colour;
    fill.setAlphaF(dark ? 0.28 : 0.14);
    const QRectF box = tiles ? QRectF(exact.toRect()) : exact;
    p.save();
    if (tiles) {
        tiles->draw(p, box.toRect(), 5, fill, Qt::transparent);
        p.fillRect(QRectF(box.left(), box.top(), 3, box.height()), colour);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 5, 5);
        p.setBrush(colour);
        p.drawRect(QRectF(box.left(), box.top(), 3, box.height()));
    }
    QFont f = p.font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    f.setStrikeOut(item.done());
    p.setFont(f);
    p.setPen(palette.ink());
    const QString text = item.allDay() ? item.title() : hm(item.start().minute) + u' ' + item.title();
    const QRectF textBox = box.adjusted(6, 0, -3, 0);
    drawLine(p, textBox, text);
    p.restore();
}

void drawLine(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment across)
{
    // Shaped once: a title that fits is drawn from its own layout, and only a longer one is
    // measured again to be cut.
    QTextLayout layout(text, p.font(), p.device());
    layout.setCacheEnabled(true); // else drawing shapes the text again
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(box.width());
    layout.endLayout();
    const double width = line.naturalTextWidth();
    if (width <= box.width()) {
        const double left = across == Qt::AlignHCenter ? box.left() + (box.width() - width) / 2 : box.left();
        layout.draw(&p, QPointF(left, box.top() + (box.height() - line.height()) / 2));
        return;
    }
    p.drawText(box, Qt::AlignVCenter | across, p.fontMetrics().elidedText(text, Qt::ElideRight, int(box.width())));
}

QString chipTip(const agenda::AgendaItem& item)
{
    QStringList lines{item.title()};
    if (const auto name = item.companyName())
        lines << *name;
    if (!item.allDay())
        lines << hm(item.start().minute);
    return lines.join(u'\n');
}

} // namespace kv::agendaui
