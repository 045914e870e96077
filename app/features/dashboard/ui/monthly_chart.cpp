/*
 * Paints two amounts per month with QPainter and lets the pointer pick one month. The constructor
 * derives the labels and the common scale, then starts an animation whose value is the elapsed
 * time; the paint methods turn that time into eased heights. Pointer events go through hoverAt to
 * setHovered, which stores the index and repaints: the bars answer with a tooltip, the areas with
 * a guide line, marks and a painted card. The hovered index is -1 for no month and otherwise
 * indexes both the figures and the labels, so months and figures must come in the same order and
 * number.
 */
#include "features/dashboard/ui/monthly_chart.h"
#include "features/dashboard/ui/shown_amount.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "features/dashboard/logic/dashboard_rules.h"
#include "kit/controls/motion.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace dashboard;

namespace {

constexpr int kBarRiseMs = 500;
// Lengthens the rise of each further month rather than delaying its start: all bars set off
// together and the later ones take longer to arrive.
constexpr int kBarStaggerMs = 40;
constexpr int kAreaRiseMs = 650;
constexpr double kLabelGap = 6.0;
constexpr double kCornerRadius = 4.0;
constexpr double kStroke = 2.4;
constexpr double kMarkRadius = 5.0;
constexpr double kMarkCore = 2.2;
// Alpha out of 255: a fill starts at about 32% at the top of the plot and fades to about 2% at its
// foot.
constexpr int kTopAlpha = 82;
constexpr int kBottomAlpha = 5;

double easedOut(double t) { return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(t, 0.0, 1.0)); }

// The time until the last bar is up, so it must agree with the divisor in barProgress: 12 months
// take 500 + 40 * 11 = 940 ms. The lower bound of zero keeps an empty list at 500 rather than 460.
int riseMs(MonthlyChart::Kind kind, int months)
{
    return kind == MonthlyChart::Kind::bars ? kBarRiseMs + kBarStaggerMs * std::max(0, months - 1) : kAreaRiseMs;
}

} // namespace

// The scale is computed from the member m_figures, since the parameter has been moved from by
// then; this relies on m_figures being declared before m_scale in the class.
MonthlyChart::MonthlyChart(Kind kind, QStringList months, std::vector<MonthFigures> figures, QColor revenue,
                           QColor expenses, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_months(std::move(months)), m_figures(std::move(figures)),
      m_scale(chartScale(m_figures)), m_revenue(revenue), m_expenses(expenses)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would pick
    // no month.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    const QStringList names = Strings::of(u"dash.months"_s).split(u',');
    const bool withYear = monthsSpanYears(m_months);
    for (const auto& month : m_months)
        m_labels << monthLabel(month, withYear, names);

    const int total = Motion::of(riseMs(m_kind, int(m_figures.size())));
    // With no time to animate, the clock is put at the end of the rise, so the first paint shows
    // full heights; left at 0 the chart would stay at its starting heights. No animation is
    // created then.
    if (total <= 0) {
        m_elapsedMs = riseMs(m_kind, int(m_figures.size()));
        return;
    }
    m_rise = new QVariantAnimation(this);
    m_rise->setStartValue(0.0);
    // The value runs linearly from 0 to the duration, so it is simply the milliseconds elapsed.
    // Easing is applied later, because each bar has its own duration.
    m_rise->setEndValue(double(total));
    m_rise->setDuration(total);
    connect(m_rise, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_elapsedMs = value.toDouble();
        update();
    });
    m_rise->start();
}

QSize MonthlyChart::sizeHint() const { return {600, 220}; }

// Takes -1 or a valid index into the figures; there is no range check here. An unchanged index
// returns early, so moving within one month neither rebuilds the tooltip nor repaints.
void MonthlyChart::setHovered(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    if (m_kind == Kind::bars && index >= 0) {
        const auto& month = m_figures[std::size_t(index)];
        setToolTip(m_labels[index] + u'\n'
                   + Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"dash.legend_revenue"_s)},
                                                        {u"value"_s, shownAmount(month.revenue)}})
                   + u'\n'
                   + Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"dash.legend_expenses"_s)},
                                                        {u"value"_s, shownAmount(month.expenses)}}));
    }
    update();
}

// At 250 ms the first bar is at 250 / 500 = 0.5, eased to 0.875, while the twelfth is at 250 / 940
// = 0.27, eased to about 0.60. Past its own duration a bar stays at 1, since easedOut clamps.
double MonthlyChart::barProgress(int index) const
{
    return easedOut(m_elapsedMs / double(kBarRiseMs + kBarStaggerMs * index));
}

void MonthlyChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    // This return also keeps paintArea and its point(0) from being reached when the chart counts
    // as empty.
    if (chartIsEmpty(m_figures)) {
        painter.setPen(palette.inkMuted());
        painter.setFont(TextStyles::font(TextStyle::bodyMedium));
        painter.drawText(rect(), Qt::AlignCenter, Strings::of(u"dash.chart_empty"_s));
        return;
    }
    const double plotHeight = height() - kLabelBand;
    if (m_kind == Kind::bars)
        paintBars(painter, plotHeight);
    else
        paintArea(painter, plotHeight);

    // Month labels along the bottom, one per equal cell.
    painter.setFont(TextStyles::font(TextStyle::labelSmall));
    const double step = monthStep(width(), int(m_figures.size()));
    for (int i = 0; i < int(m_figures.size()); ++i) {
        // The bars stand on the plot's bottom edge, so their labels start 6 px lower and the cell
        // is shortened by as much; in both forms it ends at the widget's bottom.
        const QRectF cell(i * step, plotHeight + (m_kind == Kind::bars ? kLabelGap : 0), step,
                          kLabelBand - (m_kind == Kind::bars ? kLabelGap : 0));
        painter.setPen(m_kind == Kind::area && i == m_hovered ? palette.ink() : palette.inkMuted());
        painter.drawText(cell, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_labels[i], Qt::ElideRight, int(step)));
    }
    if (m_kind == Kind::area && m_hovered >= 0)
        paintReadout(painter);
}

void MonthlyChart::paintBars(QPainter& painter, double plotHeight)
{
    const double step = monthStep(width(), int(m_figures.size()));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < int(m_figures.size()); ++i) {
        const auto& month = m_figures[std::size_t(i)];
        const double centre = (i + 0.5) * step;
        const double rise = barProgress(i);
        // The pair sits around the month's centre with half the gap on each side: with a step of
        // 50, the month at index 2 has its centre at 125.
        const struct {
            Decimal value;
            QColor colour;
            double left;
        } bars[] = {{month.revenue, m_revenue, centre - kBarGap / 2 - kBarWidth},
                    {month.expenses, m_expenses, centre + kBarGap / 2}};
        for (const auto& bar : bars) {
            const double full = barHeight(bar.value, m_scale, height());
            // Grows from the stub's height, not from zero, so a bar is already visible in the
            // first frame.
            const double shown = kBarStub + (full - kBarStub) * rise;
            QPainterPath path;
            // Rounded at the top only: the bottom corners are squared off by a plain rectangle.
            const QRectF box(bar.left, plotHeight - shown, kBarWidth, shown);
            // The radius is held to half the height, so a very low bar does not get corners taller
            // than itself.
            path.addRoundedRect(box, std::min(kCornerRadius, shown / 2), std::min(kCornerRadius, shown / 2));
            path.addRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2));
            // The rounded box and the rectangle overlap; under the default odd-even rule the
            // overlap would be left unpainted. The rule has to be set before simplified() merges
            // the two.
            path.setFillRule(Qt::WindingFill);
            painter.setBrush(bar.colour);
            painter.drawPath(path.simplified());
        }
    }
}

void MonthlyChart::paintArea(QPainter& painter, double plotHeight)
{
    const Palette& palette = Palette::current();
    const int count = int(m_figures.size());
    QColor grid = palette.border();
    grid.setAlphaF(0.5);
    painter.setPen(QPen(grid, 1));
    for (int quarter = 1; quarter <= 3; ++quarter)
        painter.drawLine(QPointF(0, plotHeight * quarter / 4), QPointF(width(), plotHeight * quarter / 4));
    const double step = monthStep(width(), count);
    if (m_hovered >= 0) {
        painter.setPen(QPen(palette.border(), 1));
        painter.drawLine(QPointF((m_hovered + 0.5) * step, 0), QPointF((m_hovered + 0.5) * step, plotHeight));
    }
    const double progress = easedOut(m_elapsedMs / kAreaRiseMs);
    // Drawn in this order, so expenses lie over revenue where the two cross.
    const struct {
        bool revenue;
        QColor colour;
    } series[] = {{true, m_revenue}, {false, m_expenses}};
    for (const auto& one : series) {
        const auto point = [&](int j) {
            const auto& month = m_figures[std::size_t(j)];
            return areaPoint(j, one.revenue ? month.revenue : month.expenses, m_scale, width(), plotHeight, count,
                             progress);
        };
        QPainterPath curve(point(0));
        for (int j = 1; j < count; ++j) {
            const auto [first, second] = curveControls(point(j - 1), point(j));
            curve.cubicTo(first, second, point(j));
        }
        // A copy is closed along the bottom for the fill; the curve itself stays open, so its
        // stroke does not run down the sides and along the base.
        QPainterPath area = curve;
        area.lineTo(point(count - 1).x(), plotHeight);
        area.lineTo(point(0).x(), plotHeight);
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, plotHeight);
        QColor top = one.colour, bottom = one.colour;
        top.setAlpha(kTopAlpha);
        bottom.setAlpha(kBottomAlpha);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter.fillPath(area, fill);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(one.colour, kStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(curve);
        // A single month gives a curve of one point, with no segment to stroke, so its mark is
        // shown without hovering. Otherwise only the hovered month is marked, and -1 draws none.
        const int marked = count == 1 ? 0 : m_hovered;
        if (marked >= 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(one.colour);
            painter.drawEllipse(point(marked), kMarkRadius, kMarkRadius);
            painter.setBrush(tone::onTone());
            painter.drawEllipse(point(marked), kMarkCore, kMarkCore);
        }
    }
}

// Needs a hovered month, which paintEvent checks before calling. The card is three lines high, the
// month and the two amounts, and never wider than the widget.
void MonthlyChart::paintReadout(QPainter& painter)
{
    const Palette& palette = Palette::current();
    const auto& month = m_figures[std::size_t(m_hovered)];
    const QFont bold = [] {
        QFont f = TextStyles::font(TextStyle::labelLarge);
        f.setBold(true);
        return f;
    }();
    const QFont body = TextStyles::font(TextStyle::bodySmall);
    const int line = QFontMetrics(body).height() + 4;
    const int pad = Spacing::card();
    const QRectF card(readoutLeft(m_hovered, width(), int(m_figures.size())), 4,
                      std::min(kReadoutWidth, double(width())), pad * 2 + line * 3);
    painter.setPen(QPen(palette.border(), 1));
    painter.setBrush(palette.surface());
    painter.drawRoundedRect(card, Radii::control, Radii::control);
    painter.setFont(bold);
    painter.setPen(palette.ink());
    const double left = card.left() + pad;
    painter.drawText(QRectF(left, card.top() + pad, card.width() - 2 * pad, line), Qt::AlignVCenter,
                     m_labels[m_hovered]);
    painter.setFont(body);
    const struct {
        QColor colour;
        QString text;
    } rows[] = {{m_revenue, Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"dash.legend_revenue"_s)},
                                                               {u"value"_s, shownAmount(month.revenue)}})},
                {m_expenses, Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"dash.legend_expenses"_s)},
                                                                {u"value"_s, shownAmount(month.expenses)}})}};
    double y = card.top() + pad + line;
    for (const auto& row : rows) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.colour);
        // The 8 px swatch is centred on its line: with a line of 20 it spans y + 6 to y + 14. The
        // text starts 14 px in, 6 px after the swatch, and its width is cut by the same 14.
        painter.drawRoundedRect(QRectF(left, y + line / 2.0 - 4, 8, 8), 2, 2);
        painter.setPen(palette.inkMuted());
        painter.drawText(QRectF(left + 14, y, card.width() - 2 * pad - 14, line), Qt::AlignVCenter, row.text);
        y += line;
    }
}

// On an empty chart the hovered index is left alone, so no tooltip or read-out is made for months
// that are not drawn.
void MonthlyChart::hoverAt(double x)
{
    if (!chartIsEmpty(m_figures))
        setHovered(hoveredMonth(x, width(), int(m_figures.size())));
}

void MonthlyChart::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position().x()); }

// A press picks the month too, for a tap that no pointer movement came before.
void MonthlyChart::mousePressEvent(QMouseEvent* event) { hoverAt(event->position().x()); }

void MonthlyChart::leaveEvent(QEvent*) { setHovered(-1); }

} // namespace kv
