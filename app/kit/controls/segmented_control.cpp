/*
 * Paints segments side by side or in rows and turns clicks and keys into change requests without
 * altering the value itself. Geometry has one source: layoutSegments() places the rectangles, and
 * painting, hit testing and heightForWidth() read them, so they agree. The highlight moves only
 * when the owner answers a request with setValue(), which starts an animation whose progress
 * cross-fades the old and the new segment in paintEvent(). Child widgets that paint nothing carry
 * the names and checked states to assistive tools, and are rebuilt whenever the segments are
 * replaced.
 */
#include "kit/controls/segmented_control.h"

#include "kit/controls/kit_style.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

namespace kv {

namespace {
// Pixel sizes shared by segmentWidth() and paintEvent(). Both must count the same padding, icon
// and gaps, or a label would no longer fit the width measured for it.
constexpr int trackMargin = 3;
constexpr int gap = 2;
constexpr int padding = 12;
constexpr int iconSize = 15;
constexpr int innerGap = 6;
} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setObjectName(QStringLiteral("SegmentedControl"));
    kit::setAccessible(this, QAccessible::Grouping, QString());
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    // One progress value serves both fading segments: at 0.3 the new one is drawn 0.3 selected and
    // the old one 0.7.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    // Widths are measured from the kit's fonts, so the layout is told to ask for the size again,
    // besides the repaint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void SegmentedControl::setSegments(QList<Segment> segments)
{
    m_segments = std::move(segments);
    // The hover and fade indexes are positions in the old list, so they are dropped. The value
    // stays, and currentIndex() looks it up among the new segments.
    m_hover = -1;
    m_shownFrom = -1;
    m_progress = 1.0;
    rebuildAccessibleChildren();
    updateGeometry();
    update();
}

void SegmentedControl::setValue(const QVariant& value)
{
    if (value == m_value)
        return;
    // Has to be read before the value changes, since currentIndex() searches by value. It is -1
    // when nothing matched, and then no segment fades out.
    const int before = currentIndex();
    m_value = value;
    animateTo(before);
    for (int i = 0; i < m_proxies.size(); ++i)
        kit::notifyChecked(m_proxies[i], i == currentIndex());
}

void SegmentedControl::setGroupLabel(const QString& label) { setAccessibleName(label); }

int SegmentedControl::currentIndex() const
{
    for (int i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].value == m_value)
            return i;
    return -1;
}

void SegmentedControl::animateTo(int from)
{
    // This is the segment losing the selection. The one gaining it is not stored: paintEvent()
    // asks currentIndex() for it.
    m_shownFrom = from;
    m_anim->stop();
    const int ms = kit::motion(120);
    // With no motion wanted, the end state is set directly and the animation stays stopped.
    if (ms == 0) {
        m_progress = 1.0;
        update();
        return;
    }
    m_anim->setDuration(ms);
    m_anim->setEasingCurve(kit::standardCurve());
    m_progress = 0.0;
    m_anim->start();
}

int SegmentedControl::segmentWidth(int i) const
{
    const Segment& s = m_segments[i];
    // A segment without an icon keeps its label even in icon-only mode. With an icon and no count
    // the width is 2 * 12 + 15 = 39.
    if (m_iconsOnly && !s.icon.isNull())
        return 2 * padding + iconSize + (s.count ? innerGap + QFontMetrics(kit::font(11, 500)).horizontalAdvance(*s.count) : 0);
    // Room for the label in both weights it is painted in (the medium cut can be the wider
    // one), and a pixel for the rounding of the advances, so no label is ever elided in a
    // control given its size hint.
    const int bold = QFontMetrics(kit::font(13, 700)).horizontalAdvance(s.label);
    const int medium = QFontMetrics(kit::font(13, 500)).horizontalAdvance(s.label);
    // A label 50 wide in bold and 48 in medium gives 24 + 50 + 1 = 75, and 96 with an icon (15 + 6
    // more).
    int w = 2 * padding + std::max(bold, medium) + 1;
    if (!s.icon.isNull())
        w += iconSize + innerGap;
    if (s.count)
        w += innerGap + QFontMetrics(kit::font(11, 500)).horizontalAdvance(*s.count);
    return w;
}

void SegmentedControl::setIconsOnly(bool on)
{
    if (on == m_iconsOnly)
        return;
    m_iconsOnly = on;
    updateGeometry();
    update();
}

void SegmentedControl::setWrapping(bool on)
{
    if (on == m_wrapping)
        return;
    m_wrapping = on;
    QSizePolicy policy = sizePolicy();
    // Keeps the size policy in step with hasHeightForWidth(), which reports the same mode.
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QList<QRect> SegmentedControl::layoutSegments(int width) const
{
    QList<QRect> rects;
    const int n = int(m_segments.size());
    const int room = std::max(0, width - 2 * trackMargin);
    int natural = 0;
    for (int i = 0; i < n; ++i)
        natural += segmentWidth(i);
    natural += gap * std::max(0, n - 1);
    // When wrapping, the row height comes from the kit and not from height(), because
    // heightForWidth() calls this function to find out what the height should be.
    if (!m_wrapping || natural <= room) {
        // One row; segments share extra width equally when the control is stretched.
        const int h = (m_wrapping ? kit::controlHeight() : height()) - 2 * trackMargin;
        // Three segments of 60 need 180 + 2 * 2 = 184. A control 220 wide has room for 214, so
        // each grows by 10. The division rounds down, which can leave a few pixels free at the
        // right.
        const int extra = n == 0 ? 0 : std::max(0, room - natural) / n;
        int x = trackMargin;
        for (int i = 0; i < n; ++i) {
            const int w = segmentWidth(i) + extra;
            rects.append(QRect(x, trackMargin, w, h));
            x += w + gap;
        }
        return rects;
    }
    // Several rows, each segment at its own width (narrowed to a row when wider than one).
    const int rowHeight = kit::controlHeight() - 2 * trackMargin;
    int x = trackMargin;
    int y = trackMargin;
    for (int i = 0; i < n; ++i) {
        const int w = std::min(segmentWidth(i), room);
        // A row takes at least one segment, so one as wide as the room still gets a place. With
        // room 100 and widths 60, 30 and 40, the second ends at 95, within the limit of 103; the
        // third would end at 137 and starts a new row.
        if (x > trackMargin && x + w > trackMargin + room) {
            x = trackMargin;
            y += rowHeight + gap;
        }
        rects.append(QRect(x, y, w, rowHeight));
        x += w + gap;
    }
    return rects;
}

QRect SegmentedControl::segmentRect(int index) const
{
    const QList<QRect> rects = layoutSegments(width());
    // An index out of range, such as the -1 of currentIndex(), gives an empty rectangle.
    return index >= 0 && index < rects.size() ? rects.at(index) : QRect();
}

QSize SegmentedControl::sizeHint() const
{
    // Asks for one full row even when wrapping; further rows appear only when the layout gives
    // less width. Without segments the width is still 6 + 24 = 30.
    int w = 2 * trackMargin;
    for (int i = 0; i < m_segments.size(); ++i)
        w += segmentWidth(i) + (i ? gap : 0);
    return {std::max(w, 2 * trackMargin + 24), kit::controlHeight()};
}

QSize SegmentedControl::minimumSizeHint() const
{
    // Without wrapping the control must not shrink below its full row. With it, the widest segment
    // is enough, as the others can move to further rows.
    if (!m_wrapping)
        return sizeHint();
    int widest = 24;
    for (int i = 0; i < m_segments.size(); ++i)
        widest = std::max(widest, segmentWidth(i));
    return {2 * trackMargin + widest, kit::controlHeight()};
}

int SegmentedControl::heightForWidth(int width) const
{
    if (!m_wrapping)
        return QWidget::heightForWidth(width);
    const QList<QRect> rects = layoutSegments(width);
    // Starts at the foot of a single row, so a control without segments still gets the normal
    // height. With a control height of 36, two rows come to 3 + 30 + 2 + 30 + 3 = 68.
    int bottom = kit::controlHeight() - trackMargin;
    for (const QRect& r : rects)
        bottom = std::max(bottom, r.y() + r.height());
    return bottom + trackMargin;
}

int SegmentedControl::segmentAt(QPoint p) const
{
    // The margin and the gaps belong to no segment: a point there gives -1, so it neither hovers
    // nor selects.
    for (int i = 0; i < m_segments.size(); ++i)
        if (segmentRect(i).contains(p))
            return i;
    return -1;
}

void SegmentedControl::rebuildAccessibleChildren()
{
    qDeleteAll(m_proxies);
    m_proxies.clear();
    for (int i = 0; i < m_segments.size(); ++i) {
        // Invisible stand-ins so each segment is announced as a button with its state.
        auto* proxy = new QWidget(this);
        // paintEvent() lays the proxy over its segment, so the mouse has to pass through it to
        // reach this control.
        proxy->setAttribute(Qt::WA_TransparentForMouseEvents);
        proxy->setFocusPolicy(Qt::NoFocus);
        kit::setAccessible(proxy, QAccessible::Button, m_segments[i].label, true, i == currentIndex());
        m_proxies << proxy;
        proxy->show();
    }
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The proxies are in no layout. Moving them here keeps them on the segments after any change
    // that repaints.
    for (int i = 0; i < m_proxies.size(); ++i)
        m_proxies[i]->setGeometry(segmentRect(i));

    // Track: the panel colour, pulled towards the line colour in light themes so it reads.
    QColor track = pal.roles.dark ? pal.surfaceAlt() : kit::mix(pal.surfaceAlt(), pal.border(), 0.35);
    if (!isEnabled())
        track = kit::withAlpha(track, 0.6);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(hasFocus() ? QPen(pal.accent(), 1) : Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, Radii::control, Radii::control);

    const int current = currentIndex();
    for (int i = 0; i < m_segments.size(); ++i) {
        const Segment& s = m_segments[i];
        const QRect sr = segmentRect(i);
        // How far the segment is drawn as selected, from 0 to 1. It drives the pill, its shadow,
        // the ink and the font weight together.
        double sel = 0.0;
        if (i == current)
            sel = m_progress;
        else if (i == m_shownFrom)
            sel = 1.0 - m_progress;
        const bool hovered = i == m_hover && i != current && isEnabled();

        if (sel > 0.0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(sr), 6, 6);
            const double shadowAlpha = pal.roles.dark ? 0.35 : 0.10;
            // Two passes, the second wider and fainter, make a soft shadow one pixel down. Fully
            // selected in a light theme their alphas are about 17 and 8 of 255.
            for (int k = 1; k <= 2; ++k) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, int(255 * shadowAlpha * sel / (k * 1.5))));
                p.drawRoundedRect(QRectF(sr).translated(0, 1).adjusted(-k * 0.5, 0, k * 0.5, k * 0.5), 6, 6);
            }
            p.setBrush(kit::withAlpha(pal.surface(), sel));
            p.drawPath(path);
        } else if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::withAlpha(pal.ink(), 0.05));
            p.drawRoundedRect(QRectF(sr), 6, 6);
        }

        const QColor selectedInk = pal.accentTextOn(pal.surface());
        QColor ink = kit::mix(pal.inkMuted(), selectedInk, sel);
        if (!isEnabled())
            ink = kit::withAlpha(ink, 0.5);
        // A weight cannot be blended, so it flips halfway through the fade. segmentWidth() has
        // reserved room for both weights, and the segment does not change its width.
        const QFont f = kit::font(13, sel > 0.5 ? 700 : 500);
        QFontMetrics fm(f);
        const QFont countFont = kit::font(11, 500);
        QFontMetrics cfm(countFont);
        const bool labelShown = !m_iconsOnly || s.icon.isNull();
        int content = labelShown ? fm.horizontalAdvance(s.label) : 0;
        if (!s.icon.isNull())
            content += iconSize + innerGap;
        if (s.count)
            content += innerGap + cfm.horizontalAdvance(*s.count);
        const int available = sr.width() - 2 * padding;
        // Content wider than the segment starts at the left padding instead of being centred out
        // over the edge.
        int x = sr.x() + padding + std::max(0, (available - content) / 2);
        if (!s.icon.isNull()) {
            QPixmap pm = s.icon.pixmap(iconSize, iconSize);
            QPainter ip(&pm);
            // Keeps the icon's transparency and replaces its colours, so the icon acts as a mask
            // for the ink.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(pm.rect(), ink);
            ip.end();
            p.drawPixmap(x, sr.center().y() - iconSize / 2, pm);
            x += labelShown ? iconSize + innerGap : iconSize;
        }
        // The segment's right edge is exclusive here: QRect::right() is one pixel short.
        int labelRoom = sr.x() + sr.width() - padding - x;
        // The count takes its room first: when space is short the label is elided and the count
        // stays whole.
        if (s.count)
            labelRoom -= innerGap + cfm.horizontalAdvance(*s.count);
        const QString shown =
            labelShown ? fm.elidedText(s.label, Qt::ElideRight, std::max(0, labelRoom)) : QString();
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRect(x, sr.y(), fm.horizontalAdvance(shown) + 1, sr.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   shown);
        x += fm.horizontalAdvance(shown);
        if (s.count) {
            x += innerGap;
            p.setFont(countFont);
            p.setPen(isEnabled() ? pal.inkMuted() : kit::withAlpha(pal.inkMuted(), 0.5));
            p.drawText(QRect(x, sr.y(), cfm.horizontalAdvance(*s.count) + 1, sr.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, *s.count);
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* e)
{
    const int n = int(m_segments.size());
    // The modulo below would divide by zero without segments. The ignored event goes on to the
    // parent.
    if (n == 0) {
        e->ignore();
        return;
    }
    const int cur = currentIndex();
    int target = -1;
    switch (e->key()) {
    case Qt::Key_Right:
        // The arrows wrap around: of 4 segments, Right leads from 3 to 0 and Left from 0 to (0 +
        // 3) % 4 = 3. With nothing selected, Right enters at the first segment and Left at the
        // last.
        target = cur < 0 ? 0 : (cur + 1) % n;
        break;
    case Qt::Key_Left:
        target = cur < 0 ? n - 1 : (cur + n - 1) % n;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        e->ignore();
        return;
    }
    // The arrows report even the current value: the owner decides what a repeat means.
    Q_EMIT changeRequested(m_segments[target].value);
    e->accept();
}

void SegmentedControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const int i = segmentAt(e->position().toPoint());
    // Unlike the keys, a click on the segment already selected reports nothing.
    if (i >= 0 && i != currentIndex())
        Q_EMIT changeRequested(m_segments[i].value);
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* e)
{
    const int i = segmentAt(e->position().toPoint());
    setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (i != m_hover) {
        m_hover = i;
        update();
    }
}

void SegmentedControl::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

bool SegmentedControl::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const int i = segmentAt(he->pos());
        QString tip = i >= 0 ? m_segments[i].tooltip : QString();
        if (i >= 0 && m_iconsOnly && !m_segments[i].icon.isNull())
            tip = tip.isEmpty() ? m_segments[i].label : m_segments[i].label + u'\n' + tip;
        if (!tip.isEmpty())
            QToolTip::showText(he->globalPos(), tip, this);
        else
            QToolTip::hideText();
        // Handled even without a tip to show; QWidget would otherwise answer with a tooltip set on
        // the whole control.
        return true;
    }
    // The focus ring is drawn from hasFocus(), so gaining or losing focus needs a repaint.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        update();
    return QWidget::event(e);
}

} // namespace kv
