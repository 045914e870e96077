/*
 * Paints a small rounded flag directly with painter calls. The constructor turns the language code
 * into a country code once, and paintEvent passes that to the static paintFlag, which needs no
 * widget and can serve other painters. There the country picks stripes, the union flag or a
 * lettered tile, all inside one rounded clip, with a faint border on top.
 */
#include "kit/icons/language_flag.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "theme/palette.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr double kRadius = 3;

// Flag colours are the countries' own, not theme roles.
void bands(QPainter& p, const QRectF& b, std::initializer_list<QColor> colors, bool vertical)
{
    const int n = int(colors.size());
    int i = 0;
    for (const QColor& c : colors) {
        // Each band runs 0.5 past its share so that antialiased edges leave no seam; the next band
        // covers the excess and the caller's clip cuts off the last one's. Three bands across 22
        // start at 0, 7.33 and 14.67, each 7.83 wide.
        const QRectF part = vertical ? QRectF(b.left() + b.width() * i / n, b.top(), b.width() / n + 0.5, b.height())
                                     : QRectF(b.left(), b.top() + b.height() * i / n, b.width(), b.height() / n + 0.5);
        p.fillRect(part, c);
        ++i;
    }
}

void unionFlag(QPainter& p, const QRectF& b)
{
    const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
    p.fillRect(b, blue);
    // Everything scales from a fifth of the height, and the layers must go down in this order,
    // white under red and the upright cross last. At height 15, t is 3: diagonals 3 and 1.2 wide,
    // crosses 5.1 and 3.
    const double t = b.height() / 5.0;
    p.setPen(QPen(Qt::white, t * 1.0));
    p.drawLine(b.topLeft(), b.bottomRight());
    p.drawLine(b.bottomLeft(), b.topRight());
    p.setPen(QPen(red, t * 0.4));
    p.drawLine(b.topLeft(), b.bottomRight());
    p.drawLine(b.bottomLeft(), b.topRight());
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(b.center().x() - t * 0.85, b.top(), t * 1.7, b.height()), Qt::white);
    p.fillRect(QRectF(b.left(), b.center().y() - t * 0.85, b.width(), t * 1.7), Qt::white);
    p.fillRect(QRectF(b.center().x() - t * 0.5, b.top(), t, b.height()), red);
    p.fillRect(QRectF(b.left(), b.center().y() - t * 0.5, b.width(), t), red);
}

} // namespace

LanguageFlag::LanguageFlag(QString languageCode, int width, QWidget* parent)
    : QWidget(parent), m_country(countryFor(languageCode)), m_width(width)
{
    setFixedSize(sizeHint());
    setAccessibleName(m_country.toUpper());
}

QString LanguageFlag::countryFor(const QString& languageCode)
{
    const QString code = languageCode.toLower();
    if (code == u"en"_s)
        return u"gb"_s;
    if (code == u"fr"_s || code == u"nl"_s || code == u"de"_s)
        return code;
    return languageCode;
}

// A width of 22 gives 14.67, rounded to 15.
QSize LanguageFlag::sizeHint() const { return {m_width, int(std::lround(m_width * 2.0 / 3.0))}; }

void LanguageFlag::paintFlag(QPainter& p, const QRectF& box, const QString& country)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    p.setClipPath(clip);
    const QString c = country.toLower();
    if (c == u"fr"_s)
        bands(p, box, {QColor(0x00, 0x23, 0x95), Qt::white, QColor(0xED, 0x29, 0x39)}, true);
    else if (c == u"it"_s)
        bands(p, box, {QColor(0x00, 0x92, 0x46), Qt::white, QColor(0xCE, 0x2B, 0x37)}, true);
    else if (c == u"be"_s)
        bands(p, box, {Qt::black, QColor(0xFD, 0xDA, 0x24), QColor(0xEF, 0x33, 0x40)}, true);
    else if (c == u"nl"_s)
        bands(p, box, {QColor(0xAE, 0x1C, 0x28), Qt::white, QColor(0x21, 0x46, 0x8B)}, false);
    else if (c == u"de"_s)
        bands(p, box, {Qt::black, QColor(0xDD, 0x00, 0x00), QColor(0xFF, 0xCE, 0x00)}, false);
    else if (c == u"lu"_s)
        bands(p, box, {QColor(0xED, 0x29, 0x39), Qt::white, QColor(0x00, 0xA1, 0xDE)}, false);
    else if (c == u"gb"_s)
        unionFlag(p, box);
    else {
        const Palette& pal = Palette::current();
        p.fillRect(box, pal.surfaceAlt());
        QFont f = p.font();
        // The floor of 6 keeps the pixel size positive for tiny boxes, which QFont requires.
        f.setPixelSize(std::max(6, int(box.height() * 0.55)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(pal.inkMuted());
        p.drawText(box, Qt::AlignCenter, c.toUpper());
    }
    // The clip goes first so that it can't shave the border; the half-unit inset keeps the 1-wide
    // stroke inside the box.
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.restore();
}

void LanguageFlag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintFlag(p, QRectF(rect()), m_country);
}

} // namespace kv
