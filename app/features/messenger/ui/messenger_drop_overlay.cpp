/*
 * Paints a hint over whatever lies beneath and fades it in and out. setShown records the wanted
 * state in m_shown and starts m_fade; its values go into m_reveal, from which paintEvent takes
 * both the opacity and the vertical offset. The two can differ while a fade runs, so the widget is
 * hidden just when a fade ends with m_shown false. The widget does not place itself: it paints
 * within the size it is given.
 */
#include "features/messenger/ui/messenger_drop_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVariantAnimation>

#include "kit/controls/dashed_outline.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/palette.h"

using namespace Qt::StringLiterals;

namespace kv {

MessengerDropOverlay::MessengerDropOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"messengerDropOverlay"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then paints no background first, so the conversation stays visible around the box and
    // through it during a fade.
    setAttribute(Qt::WA_NoSystemBackground);
    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(Motion::standardCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_reveal = value.toDouble();
        update();
    });
    // Runs when a fade reaches its end; the stop call in setShown does not raise finished. After a
    // fade in, m_shown is true and the widget stays.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    hide();
}

void MessengerDropOverlay::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_fade->stop();
    const int ms = Motion::of(kFadeMs);
    // With no time to fade, the end state is set at once, including m_reveal, from which a later
    // fade starts.
    if (ms <= 0) {
        m_reveal = shown ? 1 : 0;
        setVisible(shown);
        update();
        return;
    }
    // From wherever a fade the other way had come, so a quick leave and come back never jumps.
    if (shown)
        show();
    m_fade->setDuration(ms);
    m_fade->setStartValue(m_reveal);
    // Both ends are doubles like m_reveal, because QVariantAnimation interpolates between values
    // of one type. A fade turned back at 0.4 runs from 0.4 to 0 in the full duration.
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_fade->start();
}

void MessengerDropOverlay::setPending(int pending)
{
    if (pending == m_pending)
        return;
    m_pending = pending;
    update();
}

void MessengerDropOverlay::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (box.width() <= 0 || box.height() <= 0 || m_reveal <= 0)
        return;
    p.setOpacity(m_reveal);
    // At a reveal of 0.25 the drawing sits 4 * 0.75 = 3 pixels low, and at 1 it is in place.
    p.translate(0, kRise * (1 - m_reveal));
    // The tint shows through more on a dark ground than on a light one.
    const bool dark = palette.background().lightnessF() < 0.5;
    QColor ground = palette.background();
    QColor tint = palette.accent();
    tint.setAlphaF(dark ? 0.14 : 0.06);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    // The ground goes under the tint, so the faint accent mixes with the background colour and not
    // with the messages beneath.
    p.fillPath(shape, ground);
    p.fillPath(shape, tint);
    QColor line = palette.accent();
    line.setAlphaF(0.75);
    QPen pen(line, 1);
    // Other cap styles lengthen a dash at both ends and would eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    paintDashes(p, roundedContours(box, kRadius, 1), pen, kDash, kDash + kGap);

    const QFont titleFont = kit::font(15, 600);
    const QFont subFont = kit::font(12, 400);
    const QString title = Strings::of(u"mh.drop_title"_s);
    const QString sub = Strings::of(u"mh.drop_sub"_s);
    const QString pill = m_pending <= 0 ? QString()
                         : m_pending == 1
                             ? Strings::of(u"mh.drop_pending_one"_s)
                             : Strings::of(u"mh.drop_pending_many"_s, {{u"n"_s, QString::number(m_pending)}});
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);
    const double pillHeight = pill.isEmpty() ? 0 : subMetrics.height() + 8;
    // Must add up the same steps by which y moves below, or the block is no longer centred. With a
    // title 20 high and a subtitle 16 high, the pill is 24 and the total 44 + 12 + 20 + 6 + 16 +
    // 12 + 24 = 134, so drawing starts 67 above the centre.
    const double total =
        kBadge + 12 + titleMetrics.height() + 6 + subMetrics.height() + (pill.isEmpty() ? 0 : 12 + pillHeight);
    double y = box.center().y() - total / 2;
    const QRectF inner = box.adjusted(16, 0, -16, 0);
    // The round badge that says "down here", the accent faint behind its arrow.
    const QRectF badge(box.center().x() - kBadge / 2, y, kBadge, kBadge);
    QColor badgeGround = palette.accent();
    badgeGround.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeGround);
    p.drawEllipse(badge);
    drawIcon(p, badge.adjusted(11, 11, -11, -11), icon::download, palette.accent());
    y += kBadge + 12;
    p.setFont(titleFont);
    p.setPen(palette.ink());
    p.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()), Qt::AlignCenter, title);
    y += titleMetrics.height() + 6;
    p.setFont(subFont);
    p.setPen(palette.inkMuted());
    p.drawText(QRectF(inner.left(), y, inner.width(), subMetrics.height()), Qt::AlignCenter,
               subMetrics.elidedText(sub, Qt::ElideRight, inner.width()));
    y += subMetrics.height();
    if (pill.isEmpty())
        return;
    y += 12;
    // Leaves 10 pixels on either side of the text; the radius of half the height rounds the ends
    // fully.
    const double pillWidth = subMetrics.horizontalAdvance(pill) + 20;
    const QRectF pillBox(box.center().x() - pillWidth / 2, y, pillWidth, pillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.accent());
    p.drawRoundedRect(pillBox, pillHeight / 2, pillHeight / 2);
    p.setPen(palette.onAccent());
    p.drawText(pillBox, Qt::AlignCenter, pill);
}

} // namespace kv
