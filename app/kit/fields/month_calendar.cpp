/*
 * Draws one month as a grid of six weeks, reports mouse and keyboard input on it, and draws
 * checkable pills with an optional count. The calendar does not change its own month, range or
 * hover: clicks and moves emit signals, and the display follows when setInputs brings a new state.
 * Painting, hit testing and the accessible buttons share one geometry counted from the grid's
 * first day, so a cell is drawn where it is clicked. A month change slides from a snapshot of the
 * old month to the new one, while the hover tint runs on a separate fade.
 */
#include "kit/fields/month_calendar.h"

#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/fields/date_picker_model.h"
#include "l10n/strings.h"
#include "theme/palette.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace kv {

namespace {
constexpr int padLeft = 10, padTop = 8, padBottom = 10;
constexpr int header = 32, weekdayRow = 20;
// The first week starts at 8 + 32 + 4 + 20 + 2 = 66. paintMonth places the weekday names with the
// same first three terms, so a change here must be repeated there.
int gridTop() { return padTop + header + 4 + weekdayRow + 2; }

void drawChevron(QPainter& p, QPointF c, bool left, const QColor& colour)
{
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Mirrors the shape: at 1 the tip lies 3 pixels left of the centre, at -1 it lies 3 pixels
    // right.
    const double d = left ? 1 : -1;
    p.drawPolyline(QPolygonF(
        {QPointF(c.x() + 3 * d, c.y() - 6), QPointF(c.x() - 3 * d, c.y()), QPointF(c.x() + 3 * d, c.y() + 6)}));
}
} // namespace

MonthCalendar::MonthCalendar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFixedSize(sizeHint());
    kit::setAccessible(this, QAccessible::Table, QString());
    m_slideAnimation = new QVariantAnimation(this);
    m_slideAnimation->setStartValue(0.0);
    m_slideAnimation->setEndValue(1.0);
    m_slideAnimation->setEasingCurve(Motion::standardCurve());
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_slide = v.toDouble();
        update();
    });
    // Dropping the snapshot brings paintEvent back to its plain path and frees the pixmap. A slide
    // stopped midway does not emit finished, so setInputs resets the slide itself.
    connect(m_slideAnimation, &QVariantAnimation::finished, this, [this] {
        m_slide = 1.0;
        m_slideDirection = 0;
        m_leaving = QPixmap();
        update();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hoverFade = v.toDouble();
        update();
    });
    // Colours are read from the palette at each paint, so a theme change needs only a repaint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

// Six rows are reserved even for a month that needs fewer, so the height does not jump between
// months.
QSize MonthCalendar::sizeHint() const { return {calendarWidth, gridTop() + 6 * cell + padBottom}; }

// Lists 42 days in a row, so the first and last cells can belong to the neighbouring months.
// Position i is row i / 7, column i % 7, as in dayRect and dayAt.
QList<QDate> MonthCalendar::gridDays(QDate month)
{
    QList<QDate> out;
    const QDate start = dates::gridStart(month);
    for (int i = 0; i < 42; ++i)
        out << start.addDays(i);
    return out;
}

// Replaces the whole state. The order matters: the hover and month comparisons and the snapshot
// need the old m_in, while the accessible name and buttons need the new one.
void MonthCalendar::setInputs(Inputs in)
{
    const bool hoverMoved = in.hover != m_in.hover;
    const QDate before = m_in.month;
    // The first call has no valid month before it, so nothing slides. Whole dates are compared, so
    // callers should pass the same day of the month each time: 1 May and 2 May would count as a
    // change.
    const bool monthChanged = before.isValid() && in.month.isValid() && in.month != before;
    const int slideMs = kit::motion(kSlideMs);
    if (monthChanged && slideMs > 0 && isVisible() && width() > 0) {
        // The month on screen now is what slides out; a change during a slide starts from
        // what is drawn at that moment.
        m_slideAnimation->stop();
        m_slide = 1.0;
        m_slideDirection = 0;
        // The animation is stopped by now, so paintEvent takes its plain path and the snapshot
        // holds the month in m_in whole and unshifted.
        m_leaving = grab();
        m_slideDirection = in.month > before ? 1 : -1;
        m_slide = 0.0;
        m_slideAnimation->setDuration(slideMs);
        m_slideAnimation->start();
    }
    m_in = std::move(in);
    setAccessibleName(dates::monthTitle(m_in.month, m_in.language));
    if (hoverMoved) {
        // Remembers which day the fade belongs to. The day left behind loses its tint at once;
        // only the new one fades in.
        m_hoverShown = m_in.hover;
        m_fade->stop();
        const int ms = kit::motion(120);
        if (ms == 0) {
            m_hoverFade = 1.0;
        } else {
            m_fade->setDuration(ms);
            m_hoverFade = 0.0;
            m_fade->start();
        }
    }
    rebuildAccessible();
    update();
}

QRect MonthCalendar::dayRect(QDate day) const
{
    const QDate start = dates::gridStart(m_in.month);
    // Days before or after the 42 cells give an empty rectangle. Index 9, for example, is row 1,
    // column 2.
    const qint64 i = start.daysTo(day);
    if (i < 0 || i >= 42)
        return {};
    return QRect(padLeft + int(i % 7) * cell, gridTop() + int(i / 7) * cell, cell, cell);
}

QRect MonthCalendar::previousButtonRect() const { return QRect(padLeft, padTop, 32, 32); }
QRect MonthCalendar::nextButtonRect() const { return QRect(width() - padLeft - 32, padTop, 32, 32); }

QDate MonthCalendar::dayAt(QPoint p) const
{
    // Must come before the division, which rounds towards zero: a point 3 pixels left of the grid
    // would otherwise land in column 0. The result can be a day of a neighbouring month, so
    // callers also ask enabledDay.
    if (p.x() < padLeft || p.y() < gridTop())
        return {};
    const int col = (p.x() - padLeft) / cell, row = (p.y() - gridTop()) / cell;
    if (col > 6 || row > 5)
        return {};
    return dates::gridStart(m_in.month).addDays(row * 7 + col);
}

bool MonthCalendar::enabledDay(QDate d) const
{
    // Cells of the neighbouring months are refused before the predicate is asked. With no
    // predicate set, the whole month can be chosen.
    if (d.month() != m_in.month.month() || d.year() != m_in.month.year())
        return false;
    return !m_in.selectable || m_in.selectable(d);
}

void MonthCalendar::rebuildAccessible()
{
    // One announced button per selectable day, rebuilt when the month or the selection changes.
    qDeleteAll(m_proxies);
    m_proxies.clear();
    const QLocale loc = dates::localeFor(m_in.language);
    for (const QDate& d : gridDays(m_in.month)) {
        if (!enabledDay(d))
            continue;
        auto* proxy = new QWidget(this);
        // The proxies lie over the day cells, so they must let the mouse through or the calendar
        // would lose its hover and clicks. They take no focus either, which leaves the keyboard
        // with the calendar.
        proxy->setAttribute(Qt::WA_TransparentForMouseEvents);
        proxy->setFocusPolicy(Qt::NoFocus);
        // Just the two ends of the range are announced as selected, not the days between them.
        const bool selected = m_in.range && (d == m_in.range->first || d == m_in.range->second);
        kit::setAccessible(proxy, QAccessible::Button, loc.toString(d, QStringLiteral("dddd d MMMM yyyy")), true,
                           selected);
        proxy->setGeometry(dayRect(d));
        // A child added to a parent that is already visible stays hidden until it is shown.
        proxy->show();
        m_proxies << proxy;
    }
}

bool MonthCalendar::isSliding() const { return m_slideAnimation->state() == QAbstractAnimation::Running; }

void MonthCalendar::paintEvent(QPaintEvent*)
{
    if (!isSliding() || m_leaving.isNull()) {
        QPainter p(this);
        paintMonth(p);
        return;
    }
    // The new month fades in sliding from 6 % of the width on its side; the old one fades
    // out sliding the other way.
    const qreal ratio = devicePixelRatioF();
    // The new month is first drawn into a pixmap so that the opacity applies to it as one picture,
    // not to each overlapping shape. The pixmap is sized in device pixels to stay sharp on scaled
    // screens.
    QPixmap arriving(size() * ratio);
    arriving.setDevicePixelRatio(ratio);
    arriving.fill(Qt::transparent);
    {
        // The braces end this painter before the pixmap is drawn from.
        QPainter q(&arriving);
        paintMonth(q);
    }
    const double t = m_slide;
    // At a width of 300 the travel is 18 pixels. Going to a later month, at t = 0.5 the old one
    // sits at -9 and the new one at +9, both half opaque.
    const double shift = width() * 0.06 * m_slideDirection;
    QPainter p(this);
    p.setOpacity(1.0 - t);
    p.drawPixmap(QPointF(-shift * t, 0), m_leaving);
    p.setOpacity(t);
    p.drawPixmap(QPointF(shift * (1.0 - t), 0), arriving);
}

void MonthCalendar::paintMonth(QPainter& p)
{
    const Palette& pal = Palette::current();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(frame, 10, 10);

    // Header
    p.setFont(kit::font(14, 600));
    p.setPen(pal.ink());
    // Leaves 32 pixels free on both sides even when a button is hidden, so the title stays
    // centred.
    p.drawText(QRect(padLeft + 32, padTop, width() - 2 * padLeft - 64, header), Qt::AlignCenter,
               dates::monthTitle(m_in.month, m_in.language));
    if (m_in.showPrevious)
        drawChevron(p, QRectF(previousButtonRect()).center(), true, pal.ink());
    if (m_in.showNext)
        drawChevron(p, QRectF(nextButtonRect()).center(), false, pal.ink());

    // Weekdays
    p.setFont(kit::font(11, 500));
    p.setPen(pal.inkMuted());
    const QStringList names = dates::weekdayNames(m_in.language);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(padLeft + i * cell, padTop + header + 4, cell, weekdayRow), Qt::AlignCenter, names.value(i));

    const QColor band = kit::withAlpha(pal.accent(), 0.12);
    for (const QDate& d : gridDays(m_in.month)) {
        const QRectF r = dayRect(d);
        const bool outside = d.month() != m_in.month.month() || d.year() != m_in.month.year();
        const bool enabled = enabledDay(d);
        bool isStart = false, isEnd = false, multi = false, between = false;
        if (m_in.range) {
            // The range must come with the earlier day first, or no day would lie between. Equal
            // ends mean a single day, which gets a disc but no band.
            const auto [lo, hi] = *m_in.range;
            isStart = d == lo;
            isEnd = d == hi;
            multi = lo != hi;
            between = multi && lo < d && d < hi;
        }
        const bool today = d == m_in.today;
        const bool focused = m_in.showFocus && m_in.focused && d == *m_in.focused;
        const bool hovered = m_in.hover && d == *m_in.hover;
        // A range end that falls among the neighbouring month's cells is not filled; it shows
        // again as selected in its own month.
        const bool selected = (isStart || isEnd) && !outside;

        // The band is laid in half cells so that it does not stick out past the ends: for 3 to 5
        // May, the 3rd gets the right half, the 4th both and the 5th the left.
        if (!outside && (between || (multi && (isStart || isEnd)))) {
            p.setPen(Qt::NoPen);
            p.setBrush(band);
            if (between || isEnd)
                p.drawRect(QRectF(r.left(), r.top() + 2, r.width() / 2, r.height() - 4));
            if (between || isStart)
                p.drawRect(QRectF(r.center().x(), r.top() + 2, r.width() / 2, r.height() - 4));
        }
        QColor disc = Qt::transparent;
        if (selected)
            disc = pal.accent();
        else if (hovered && enabled && !m_in.suppressHover && !isStart && !isEnd)
            disc = kit::withAlpha(pal.ink(), 0.06 * (m_hoverShown == d ? m_hoverFade : 1.0));
        // The shape is drawn even with a transparent fill, because the same call draws the focus
        // outline.
        p.setPen(focused ? QPen(pal.accent(), 1.5) : Qt::NoPen);
        p.setBrush(disc);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);

        QColor ink = pal.ink();
        if (selected)
            ink = pal.onAccent();
        else if (outside)
            ink = kit::withAlpha(pal.inkMuted(), 0.45);
        else if (!enabled)
            ink = kit::withAlpha(pal.inkMuted(), 0.6);
        p.setFont(kit::font(13, (selected || today) ? 600 : 400));
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, QString::number(d.day()));
        // The dot turns to the contrasting colour on a selected day, where an accent dot would
        // vanish into the accent disc.
        if (today && !outside) {
            p.setPen(Qt::NoPen);
            p.setBrush(selected ? pal.onAccent() : pal.accent());
            p.drawEllipse(QPointF(r.center().x(), r.bottom() - 5 - 2), 2, 2);
        }
    }
}

void MonthCalendar::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const QDate d = dayAt(pos);
    const bool overButton =
        (m_in.showPrevious && previousButtonRect().contains(pos)) || (m_in.showNext && nextButtonRect().contains(pos));
    setCursor((d.isValid() && enabledDay(d)) || overButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_in.showPrevious && previousButtonRect().contains(pos))
        setToolTip(Strings::of(QStringLiteral("dpk.nav_previous")));
    else if (m_in.showNext && nextButtonRect().contains(pos))
        setToolTip(Strings::of(QStringLiteral("dpk.nav_next")));
    else
        setToolTip({});
    // An invalid date stands for no hover. Comparing with the hover from the inputs limits the
    // signal to real changes, provided the receiver feeds the new day back through setInputs;
    // otherwise it repeats at each move.
    const QDate hovered = d.isValid() && enabledDay(d) ? d : QDate();
    const QDate current = m_in.hover ? *m_in.hover : QDate();
    if (hovered != current)
        Q_EMIT hoverChanged(hovered);
}

void MonthCalendar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    if (m_in.showPrevious && previousButtonRect().contains(pos)) {
        Q_EMIT previousMonth();
        return;
    }
    if (m_in.showNext && nextButtonRect().contains(pos)) {
        Q_EMIT nextMonth();
        return;
    }
    // A press on a disabled day, outside the grid or where a hidden button would be does nothing.
    const QDate d = dayAt(pos);
    if (d.isValid() && enabledDay(d)) {
        setFocus(Qt::MouseFocusReason);
        Q_EMIT dayTapped(d);
    }
}

void MonthCalendar::leaveEvent(QEvent*)
{
    if (m_in.hover)
        Q_EMIT hoverChanged(QDate());
}

void MonthCalendar::keyPressEvent(QKeyEvent* e)
{
    // With no handler set, or one that returns false, the event is ignored and travels on to the
    // parent widget.
    if (keyHandler && keyHandler(e)) {
        e->accept();
        return;
    }
    e->ignore();
}

// Both focus handlers send the current hover again unchanged, so a receiver must accept
// hoverChanged without a new day.
void MonthCalendar::focusInEvent(QFocusEvent*) { Q_EMIT hoverChanged(m_in.hover ? *m_in.hover : QDate()); }
void MonthCalendar::focusOutEvent(QFocusEvent*) { Q_EMIT hoverChanged(m_in.hover ? *m_in.hover : QDate()); }

// ---- pill ----

ShortcutPill::ShortcutPill(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    // A click flips the checked state before the clicked signal goes out, so an owner that wants
    // another state has to set it with setSelected.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void ShortcutPill::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

void ShortcutPill::setCount(std::optional<int> count)
{
    m_count = count;
    updateGeometry();
    update();
}

QSize ShortcutPill::sizeHint() const
{
    // Measured in the heavier weight of the selected state, so selecting the pill does not change
    // its width. A 50-pixel label with a 14-pixel count asks for 24 + 50 + 6 + 14 = 94.
    int w = 24 + QFontMetrics(kit::font(13, 600)).horizontalAdvance(text());
    if (m_count)
        w += 6 + QFontMetrics(kit::font(11, 500)).horizontalAdvance(QString::number(*m_count));
    return {w, 34};
}

void ShortcutPill::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool sel = isChecked();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = sel ? kit::withAlpha(pal.accent(), 0.12) : QColor(Qt::transparent);
    // The hover tint is for unselected pills; a selected one keeps its accent fill under the
    // mouse.
    if (!sel && underMouse())
        fill = kit::withAlpha(pal.ink(), 0.04);
    p.setPen(QPen(hasFocus() ? pal.accent() : pal.border(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 8, 8);
    const QFont f = kit::font(13, sel ? 600 : 500);
    p.setFont(f);
    p.setPen(sel ? pal.accentTextOn(pal.surface()) : pal.ink());
    // Uses the weight actually drawn, so the count sits 6 pixels after the visible text. The 2
    // extra pixels below keep rounding from clipping the last letter.
    const int tw = QFontMetrics(f).horizontalAdvance(text());
    p.drawText(QRect(12, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_count) {
        p.setFont(kit::font(11, 500));
        p.setPen(pal.inkMuted());
        p.drawText(QRect(12 + tw + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::number(*m_count));
    }
}

} // namespace kv
