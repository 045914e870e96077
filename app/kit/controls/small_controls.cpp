/*
 * Paints and lays out small widgets by hand: a two-way view switch, rows of equally wide cards,
 * badges, an error panel and a wrapper that fades its child in. The drawing helpers take a box and
 * a colour and scale to them, so one shape serves several sizes. Palette colours are read while
 * painting, or painted in again after a theme change where a pixmap holds them. The card row
 * measures and places with the same routine, so the height it asks for matches what it lays out.
 * The switch only reports a choice and waits for its owner to set it.
 */
#include "kit/controls/small_controls.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a * c.alphaF()));
    return c;
}

// The widget is also the connection's context, so the connection ends with it and the captured
// pointer is not used afterwards.
void repaintOnTheme(QWidget* w)
{
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, w, [w] {
        w->updateGeometry();
        w->update();
    });
}

QString segmentLabel(ListLayout l)
{
    return Strings::of(l == ListLayout::grid ? u"disc.view_grid"_s : u"disc.view_list"_s);
}

void drawGridIcon(QPainter& p, const QRectF& box, const QColor& c)
{
    // The four cells fill the middle 76 % of the box. In a box of 18 the gap is 2.16 and a cell
    // (13.68 - 2.16) / 2 = 5.76.
    const double gap = box.width() * 0.12;
    const double cell = (box.width() * 0.76 - gap) / 2;
    const QPointF o = box.topLeft() + QPointF(box.width() * 0.12, box.height() * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k)
            p.drawRoundedRect(QRectF(o.x() + k * (cell + gap), o.y() + r * (cell + gap), cell, cell), 1.5, 1.5);
}

void drawListIcon(QPainter& p, const QRectF& box, const QColor& c)
{
    QPen pen(c, box.height() * 0.11, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    for (int i = 0; i < 3; ++i) {
        // The rows lie at 28, 50 and 72 % of the height, evenly about the middle.
        const double y = box.top() + box.height() * (0.28 + 0.22 * i);
        // With a round cap a point comes out as a dot as wide as the pen: the bullet of the row.
        p.drawPoint(QPointF(box.left() + box.width() * 0.18, y));
        p.drawLine(QPointF(box.left() + box.width() * 0.36, y), QPointF(box.right() - box.width() * 0.14, y));
    }
}

void drawRefresh(QPainter& p, const QRectF& box, const QColor& c)
{
    const double w = box.width();
    QPen pen(c, std::max(1.5, w * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(w * 0.2, w * 0.2, -w * 0.2, -w * 0.2);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 60 to 350 degrees and leaves 70 open for the arrow. Its start must match the M_PI / 3
    // below, where the sine is subtracted because y grows downwards.
    p.drawArc(ring, 60 * 16, 290 * 16);
    // Arrow head at the start of the arc (top right).
    const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(M_PI / 3),
                      ring.center().y() - ring.height() / 2 * std::sin(M_PI / 3));
    QPainterPath head;
    head.moveTo(tip + QPointF(-w * 0.2, -w * 0.04));
    head.lineTo(tip);
    head.lineTo(tip + QPointF(-w * 0.02, -w * 0.2));
    p.drawPath(head);
}

void drawCloudOff(QPainter& p, const QRectF& box, const QColor& c)
{
    const double w = box.width();
    QPen pen(c, std::max(1.5, w * 0.06), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath cloud;
    const double base = box.top() + w * 0.72;
    cloud.moveTo(box.left() + w * 0.26, base);
    // Negative sweeps go clockwise, so the three arcs run over the top from left to right. Both
    // outer circles reach down to the base at 0.72 of the width (0.44 + 0.28 and 0.42 + 0.3), so
    // closing the path draws a flat foot.
    cloud.arcTo(QRectF(box.left() + w * 0.08, box.top() + w * 0.44, w * 0.28, w * 0.28), 270, -180);
    cloud.arcTo(QRectF(box.left() + w * 0.24, box.top() + w * 0.24, w * 0.4, w * 0.4), 160, -150);
    cloud.arcTo(QRectF(box.left() + w * 0.6, box.top() + w * 0.42, w * 0.3, w * 0.3), 90, -180);
    cloud.closeSubpath();
    p.drawPath(cloud);
    p.drawLine(QPointF(box.left() + w * 0.12, box.top() + w * 0.14),
               QPointF(box.right() - w * 0.12, box.bottom() - w * 0.14));
}

class CloudOffIcon : public QWidget {
public:
    explicit CloudOffIcon(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        repaintOnTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawCloudOff(p, QRectF(rect()), Palette::current().inkMuted());
    }
};

} // namespace

QIcon refreshIcon(const QColor& colour, int size)
{
    // Painted at twice the size for sharp edges on dense screens: an icon of 18 is drawn on 36 by
    // 36 pixels.
    QPixmap pm(size * 2, size * 2);
    // A new pixmap has undefined content, so it must be cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap goes into the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        drawRefresh(p, QRectF(0, 0, size * 2, size * 2), colour);
    }
    // Set only after painting. With the ratio set earlier the painter would count in logical
    // pixels, and the box above would be twice too large.
    pm.setDevicePixelRatio(2);
    return QIcon(pm);
}

// ---- Layout toggle ---------------------------------------------------------------------------

LayoutSegment::LayoutSegment(ListLayout layout, QWidget* parent) : QAbstractButton(parent), m_layout(layout)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_anim = new QVariantAnimation(this);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fill = v.toDouble();
        update();
    });
}

void LayoutSegment::setSelected(bool selected, bool animate)
{
    // The checked state changes at once; only the fill is animated.
    setChecked(selected);
    const double target = selected ? 1.0 : 0.0;
    m_anim->stop();
    const int ms = animate ? Motion::of(160) : 0;
    // Without animation or motion the fill jumps to its target, as when the switch is first built.
    if (ms == 0) {
        m_fill = target;
        update();
        return;
    }
    m_anim->setDuration(ms);
    // Starts from the fill now shown, so a change of mind halfway does not jump: stopped at 0.4,
    // it fades from 0.4 back to 0.
    m_anim->setStartValue(m_fill);
    m_anim->setEndValue(target);
    m_anim->start();
}

// Two pixels less than the control height, for the border line of the switch above and below.
QSize LayoutSegment::sizeHint() const { return {36, std::max(1, kit::controlHeight() - 2)}; }

void LayoutSegment::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (m_fill > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(pal.accentSoft(), m_fill));
        p.drawRoundedRect(r, 7, 7);
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
    }
    // The icon's colour follows the same fraction as the fill behind it, so the two stay matched
    // in mid-fade.
    const QColor icon = kit::mix(pal.inkMuted(), pal.accentTextOn(pal.accentSoft()), m_fill);
    const QRectF box(r.center().x() - 9, r.center().y() - 9, 18, 18);
    if (m_layout == ListLayout::grid)
        drawGridIcon(p, box, icon);
    else
        drawListIcon(p, box, icon);
}

LayoutToggle::LayoutToggle(ListLayout current, std::function<void(ListLayout)> onChosen, QWidget* parent)
    : QWidget(parent), m_current(current), m_onChosen(std::move(onChosen))
{
    m_grid = new LayoutSegment(ListLayout::grid, this);
    m_list = new LayoutSegment(ListLayout::list, this);
    for (LayoutSegment* s : {m_grid, m_list}) {
        s->setSelected(s->layout() == current, false);
        connect(s, &QAbstractButton::clicked, this, [this, s] {
            // The button toggled itself; the selection follows the current layout only.
            s->setChecked(s->layout() == m_current);
            // Reads the segment's own layout, not its checked state, which the line above has just
            // put back.
            choose(s->layout());
        });
    }
    applyTexts();
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    repaintOnTheme(this);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        m_grid->update();
        m_list->update();
    });
}

LayoutSegment* LayoutToggle::segment(ListLayout layout) const { return layout == ListLayout::grid ? m_grid : m_list; }

void LayoutToggle::choose(ListLayout layout)
{
    if (layout == m_current)
        return; // tapping the selected segment does nothing
    // The callback hears the choice before the signal does. m_current is left alone here: the
    // highlight moves when setCurrent() is called, and until then another click on the same
    // segment reports again.
    if (m_onChosen)
        m_onChosen(layout);
    Q_EMIT chosen(layout);
}

void LayoutToggle::setCurrent(ListLayout layout)
{
    // Also spares both segments a restarted animation when the owner confirms the layout already
    // shown.
    if (layout == m_current)
        return;
    m_current = layout;
    m_grid->setSelected(layout == ListLayout::grid, true);
    m_list->setSelected(layout == ListLayout::list, true);
    applyTexts();
}

void LayoutToggle::applyTexts()
{
    for (LayoutSegment* s : {m_grid, m_list}) {
        const QString label = segmentLabel(s->layout());
        s->setToolTip(label);
        // The tooltip is the bare label, while the accessible name joins it with the name of the
        // switch, so a segment makes sense when announced alone.
        s->setAccessibleName(
            Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"disc.view_toggle"_s)}, {u"value"_s, label}}));
    }
}

// Two segments of 36 and a border pixel on either side make 74, which resizeEvent() shares out in
// the same way.
QSize LayoutToggle::sizeHint() const { return {2 * 36 + 2, kit::controlHeight()}; }

void LayoutToggle::resizeEvent(QResizeEvent*)
{
    const int h = std::max(1, height() - 2);
    m_grid->setGeometry(1, 1, 36, h);
    m_list->setGeometry(1 + 36, 1, 36, h);
}

void LayoutToggle::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.borderStrong(), 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- Key-figure rows ------------------------------------------------------------------------

KpiRow::KpiRow(QList<QWidget*> cards, int minCardWidth, int spacing, std::optional<int> maxColumns, QWidget* parent)
    : QWidget(parent), m_cards(std::move(cards)), m_minCardWidth(minCardWidth), m_spacing(spacing),
      m_maxColumns(maxColumns)
{
    // The row becomes the parent, so the cards are deleted with it. No layout manages them;
    // place() sets their geometry.
    for (QWidget* c : m_cards)
        c->setParent(this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A narrower row has fewer columns and so more rows. The flag lets the surrounding layout ask
    // for the height that goes with a width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int KpiRow::columnsFor(int count, std::optional<int> maxColumns, int minCardWidth, bool isPhone, int spacing,
                       double width)
{
    if (count < 1)
        return 1;
    // Off the phone, n cards need n * minimum + (n - 1) * spacing. Adding one spacing to both
    // sides turns that into a plain division: with minimum 200, spacing 16 and width 640 it is 656
    // / 216, rounded down to 3. Phones ignore the minimum and go by the 400 limit alone.
    int fit;
    if (isPhone)
        fit = width >= 400 ? 2 : 1;
    else
        fit = int(std::floor((width + spacing) / double(minCardWidth + spacing)));
    if (maxColumns)
        fit = std::min(fit, *maxColumns);
    // There are no more columns than cards, and at least one, even when the width is below a
    // single card or the maximum is 0.
    return std::max(1, std::min(count, fit));
}

QList<KpiRow::Cell> KpiRow::cellsFor(int count, int columns, int spacing, int width)
{
    QList<Cell> cells;
    // Guards the divisions below against a column count of 0 or less.
    columns = std::max(1, columns);
    // A short last row keeps the widths of the full rows: every row is cut into `columns` cells.
    const double cellWidth = std::max(0.0, (width - spacing * (columns - 1)) / double(columns));
    for (int i = 0; i < count; ++i) {
        const int col = i % columns;
        // Both edges are rounded from their exact positions, so rounding does not add up along the
        // row. Width 100, spacing 10 and 3 columns give cells of 26.67, placed at 0 to 27, 37 to
        // 63 and 73 to 100: widths 27, 26 and 27.
        const int x = int(std::lround(col * (cellWidth + spacing)));
        const int right = int(std::lround(col * (cellWidth + spacing) + cellWidth));
        cells.append({i / columns, x, right - x});
    }
    return cells;
}

int KpiRow::columnsAt(int width) const
{
    return columnsFor(int(m_cards.size()), m_maxColumns, m_minCardWidth, Responsive::isPhone(this), m_spacing, width);
}

int KpiRow::columns() const { return columnsAt(width()); }

// Goes through the cards row by row and returns the total height. Without `apply` it only
// measures, which is how heightForWidth() and sizeHint() use it; resizeEvent() passes true to move
// the cards.
int KpiRow::place(int width, bool apply) const
{
    if (m_cards.isEmpty())
        return 0;
    const int cols = columnsAt(width);
    const QList<Cell> cells = cellsFor(int(m_cards.size()), cols, m_spacing, width);
    int y = 0;
    int row = 0;
    int i = 0;
    while (i < m_cards.size()) {
        // Every cell of a row takes the height of the tallest.
        int tallest = 0;
        int j = i;
        // Leaves j at the first card of the next row. The row's height is known only then, so
        // geometry is set in a second pass from i to j.
        for (; j < m_cards.size() && cells[j].row == row; ++j) {
            QWidget* c = m_cards[j];
            const int wanted = c->hasHeightForWidth() ? c->heightForWidth(cells[j].width) : c->sizeHint().height();
            // A card's own bounds hold: one of a fixed height whose hint asks less (room kept for
            // a caption it lacks) must not be cut at its row's foot.
            tallest = std::max(tallest, std::clamp(wanted, c->minimumHeight(), c->maximumHeight()));
        }
        if (apply)
            for (int k = i; k < j; ++k)
                m_cards[k]->setGeometry(cells[k].x, y, cells[k].width, tallest);
        y += tallest;
        i = j;
        ++row;
        // Spacing goes between rows and not below the last: two rows of 80 with spacing 16 give
        // 176.
        if (i < m_cards.size())
            y += m_spacing;
    }
    return y;
}

int KpiRow::heightForWidth(int width) const { return place(width, false); }

QSize KpiRow::sizeHint() const
{
    // Unbounded width: the minimum card width for every card.
    const int w = m_cards.isEmpty() ? 0 : m_minCardWidth * int(m_cards.size());
    return {w, place(w, false)};
}

void KpiRow::resizeEvent(QResizeEvent*) { place(width(), true); }

// ---- Badges and chips ------------------------------------------------------------------------

QColor BadgeInk::colour() const { return m_role ? roleColour(Palette::current(), *m_role) : m_tone; }

StatusBadge::StatusBadge(const QString& label, const BadgeInk& ink, const QIcon& icon, bool tabular, QWidget* parent)
    : QWidget(parent), m_label(label), m_ink(ink), m_icon(icon), m_tabular(tabular)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    repaintOnTheme(this);
}

namespace {

// Shared by the size hint and the painting. A change here moves both, so the label still fits the
// size asked for.
constexpr int kBadgePad = 8;
constexpr int kBadgeIcon = 12;
constexpr int kBadgeIconGap = 4;
constexpr int kBadgeVPad = 3;
constexpr double kBadgeRadius = 6;

// Measuring and painting both take the font from here. Letter spacing counts in the measured
// width, so it must be set before the metrics are made.
QFont statusBadgeFont(bool tabular)
{
    if (tabular) {
        QFont f = TextStyles::amount();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        return f;
    }
    QFont f = kit::font(11, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

// Leaves room for the icon even when there is none, so badges with and without one are equally
// high: a font height of 14 gives 20, one of 10 gives 18.
int statusBadgeHeight(const QFontMetrics& fm) { return kBadgeVPad + std::max(fm.height(), kBadgeIcon) + kBadgeVPad; }

// The pill on the colour at 12 %, the tinted icon when there is one, and the label.
void paintStatusBadge(QPainter& p, const QRect& box, const QString& label, const QColor& colour, const QFont& font,
                      const QIcon& icon, double dpr)
{
    // The painter can belong to a caller who goes on drawing, as in paintInCell(), so its pen,
    // brush and font are put back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(colour, 0.12));
    p.drawRoundedRect(QRectF(box), kBadgeRadius, kBadgeRadius);
    int x = box.left() + kBadgePad;
    if (!icon.isNull()) {
        // Icons of the kit are line masks: tinted in the badge colour.
        QPixmap pm = icon.pixmap(QSize(kBadgeIcon, kBadgeIcon), dpr);
        {
            QPainter tint(&pm);
            // Fills only where the icon has opaque pixels. The block around it ends this painter
            // before the pixmap is drawn.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pm.rect(), colour);
        }
        p.drawPixmap(QRect(x, box.top() + (box.height() - kBadgeIcon) / 2, kBadgeIcon, kBadgeIcon), pm);
        x += kBadgeIcon + kBadgeIconGap;
    }
    p.setFont(font);
    p.setPen(colour);
    // The text may run to the pill's edge, over the right padding. The + 1 makes up for
    // QRect::right() being one less than left plus width.
    p.drawText(QRect(x, box.top(), box.right() + 1 - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.restore();
}

} // namespace

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics fm(statusBadgeFont(m_tabular));
    const int icon = m_icon.isNull() ? 0 : kBadgeIcon + kBadgeIconGap;
    // A label 40 wide gives 8 + 40 + 8 = 56, and 72 with an icon and its gap.
    return {kBadgePad + icon + fm.horizontalAdvance(m_label) + kBadgePad, statusBadgeHeight(fm)};
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintStatusBadge(p, rect(), m_label, m_ink.colour(), statusBadgeFont(m_tabular), m_icon, devicePixelRatioF());
}

// Draws a badge without a widget, at the left of the cell and centred in its height. The pill does
// not leave the cell: a long label is elided and both sides are capped.
void StatusBadge::paintInCell(QPainter& painter, const QRect& cell, const QString& label, const BadgeInk& ink)
{
    const QColor colour = ink.colour();
    const QFont font = statusBadgeFont(false);
    const QFontMetrics fm(font);
    // Room for the text is the cell less both paddings: 64 in a cell 80 wide, and 0 rather than
    // negative in one below 16.
    const QString shown = fm.elidedText(label, Qt::ElideRight, std::max(0, cell.width() - 2 * kBadgePad));
    const int width = std::min(cell.width(), kBadgePad + fm.horizontalAdvance(shown) + kBadgePad);
    const int height = std::min(cell.height(), statusBadgeHeight(fm));
    const QRect box(cell.left(), cell.top() + (cell.height() - height) / 2, width, height);
    paintStatusBadge(painter, box, shown, colour, font, {},
                     painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
}

BarDivider::BarDivider(int height, int space, QWidget* parent) : QWidget(parent), m_space(space)
{
    // One pixel of line with `space` on each side: a space of 8 makes the widget 17 wide, with the
    // line at x = 8.
    setFixedSize(1 + 2 * space, height);
    repaintOnTheme(this);
}

void BarDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(m_space, 0, 1, height()), Palette::current().border());
}

// ---- Error panel -----------------------------------------------------------------------------

ErrorMessage::ErrorMessage(const QString& message, std::function<void()> retry, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // This stretch and the equal one at the end keep the icon, text and button centred in height.
    layout->addStretch(1);
    auto* icon = new CloudOffIcon(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_text = new QLabel(message, this);
    // Shows the message letter for letter; a label left to detect the format could take angle
    // brackets in it for markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    // Without a retry function no button is made, and applyTexts() then has nothing to update.
    if (retry) {
        layout->addSpacing(12);
        m_retry = new QPushButton(this);
        m_retry->setIconSize(QSize(18, 18));
        connect(m_retry, &QPushButton::clicked, this, std::move(retry));
        layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    applyTexts();
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    // The button's icon is a pixmap with the ink painted in, so a repaint alone would keep the old
    // theme's colour.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { applyTexts(); });
}

QString ErrorMessage::message() const { return m_text->text(); }

void ErrorMessage::applyTexts()
{
    if (!m_retry)
        return;
    m_retry->setText(Strings::of(u"common.retry"_s));
    m_retry->setIcon(refreshIcon(Palette::current().ink(), 18));
}

// ---- Entrance animation ----------------------------------------------------------------------

FadeSlideIn::FadeSlideIn(QWidget* child, int extraMs, QWidget* parent)
    : QWidget(parent), m_child(child), m_extraMs(extraMs)
{
    m_child->setParent(this);
    m_opacity = new QGraphicsOpacityEffect(m_child);
    // The child takes ownership of the effect, which covers everything inside it as well.
    m_child->setGraphicsEffect(m_opacity);
    // Surrounding layouts see only the wrapper, so it takes over the child's policy here and
    // passes on its size hints below.
    setSizePolicy(m_child->sizePolicy());
    // Puts the child in its starting state before the first show, so it does not flash up in its
    // final place.
    apply(0);
}

int FadeSlideIn::durationMs() const { return Motion::of(Motion::fadeSlideInMs + m_extraMs); }

QSize FadeSlideIn::sizeHint() const { return m_child->sizeHint(); }
QSize FadeSlideIn::minimumSizeHint() const { return m_child->minimumSizeHint(); }
bool FadeSlideIn::hasHeightForWidth() const { return m_child->hasHeightForWidth(); }
int FadeSlideIn::heightForWidth(int width) const { return m_child->heightForWidth(width); }

void FadeSlideIn::apply(double v)
{
    // Kept so that a resize in mid-animation places the child at the same stage. At 0.25 the child
    // sits 6 pixels below its final place.
    m_value = v;
    setFadeOpacity(m_opacity, v);
    // The child is shifted down by (1 - v) * 8 and comes up into place.
    m_child->setGeometry(0, int(std::lround((1.0 - v) * 8)), width(), height());
}

void FadeSlideIn::resizeEvent(QResizeEvent*) { apply(m_value); }

bool FadeSlideIn::event(QEvent* event)
{
    // The child is placed by hand, so no layout of ours hears it ask for a new size (a child
    // refilled in place whose new widgets show only after the refill): the request goes on to
    // the layout around us, or the child stays at its former height.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void FadeSlideIn::showEvent(QShowEvent*)
{
    if (m_started)
        return;
    m_started = true; // once, on the first show
    const int ms = durationMs();
    // With no motion the child must still be brought to its end state, as it was left at 0 by the
    // constructor.
    if (ms == 0) {
        apply(1.0);
        return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(ms);
    anim->setEasingCurve(Motion::standardCurve());
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    // Sets the end state outright, whatever value the last step reported.
    connect(anim, &QVariantAnimation::finished, this, [this] { apply(1.0); });
    // The animation deletes itself when it ends; as a child of the wrapper it also goes if the
    // wrapper is destroyed first.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kv
