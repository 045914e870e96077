#include "kit/icons/intra_eu_vat_badge.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

#include "kit/controls/drawn_images.h"
#include "kit/icons/country_flag.h"
#include "theme/palette.h"

namespace kv {

namespace {

constexpr double kEuBadgeRadius = 2;
constexpr double kEuBadgeFadedOpacity = 0.45;
// The grey whose saturation the faded flag takes: only the flag's lightness is left.
constexpr QRgb kEuBadgeFadeGrey = 0xFF9E9E9E;

// The flag drawn once at the device's scale, then greyed when the number is not valid.
QImage euFlagImage(int size, double scale, bool valid)
{
    const QSize pixels(int(std::lround(size * scale)), int(std::lround(size * 0.75 * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), QSizeF(pixels));
        QPainterPath clip;
        clip.addRoundedRect(box, kEuBadgeRadius * scale, kEuBadgeRadius * scale);
        p.setClipPath(clip);
        if (QSvgRenderer* renderer = flagRenderer(QStringLiteral("eu"))) {
            renderer->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
            renderer->render(&p, box);
        } else {
            p.fillPath(clip, Palette::current().accent());
        }
    }
    if (!valid) {
        const int greyHue = qGray(kEuBadgeFadeGrey);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(line[x]);
                // Premultiplied: the lightness of a pixel keeps its alpha.
                const int g = std::min(a, (qGray(line[x]) + greyHue * a / 255) / 2);
                line[x] = qRgba(g, g, g, a);
            }
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

void paintIntraEuVatBadge(QPainter& painter, const QPointF& topLeft, int size, bool valid)
{
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    if (!valid)
        painter.setOpacity(painter.opacity() * kEuBadgeFadedOpacity);
    // Lists draw the badge on every row they paint: each look is drawn once.
    static DrawnImages drawn(256u << 10);
    const QString key = QString::number(size) + u'/' + QString::number(scale) + (valid ? u'+' : u'-');
    painter.drawImage(topLeft, drawn.get(key, [&] { return euFlagImage(size, scale, valid); }));
    painter.restore();
}

IntraEuVatBadge::IntraEuVatBadge(bool valid, int size, QWidget* parent) : QWidget(parent), m_valid(valid), m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize IntraEuVatBadge::sizeHint() const { return {m_size, int(std::lround(m_size * 0.75))}; }

void IntraEuVatBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIntraEuVatBadge(p, QPointF(0, 0), m_size, m_valid);
}

} // namespace kv
