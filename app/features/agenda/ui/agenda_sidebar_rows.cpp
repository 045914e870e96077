/*
 * Buttons of the agenda's sidebar that paint themselves: the create pill, the rows with a coloured
 * tick box and the team's member rows. Their base class supplies what they share, namely the hover
 * and press tint, a focus ring for the keyboard and a repaint when the theme changes. Each
 * paintEvent() works from the button's text and state and reads the palette afresh, so nothing
 * coloured is cached between themes. Clicks are left to whoever connects to them.
 */
#include "features/agenda/ui/agenda_sidebar_rows.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <chrono>

#include "features/agenda/logic/agenda_geometry.h"
#include "features/agenda/ui/agenda_paint.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "theme/palette.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCheckRowHeight = 32;
constexpr int kMemberRowHeight = 36;
// The same as the sidebar's heading inset, so the tick boxes line up with the headings; the two
// have to change together.
constexpr int kRowInset = 6;
constexpr int kBox = 18;
constexpr double kBoxRadius = 4;
constexpr int kBoxBorder = 2;
constexpr int kBoxGap = 12;
constexpr int kAvatar = 24;
constexpr int kAvatarGap = 10;
constexpr int kTick = 16;
// More than half of a member row's height of 36, so the ends of the selected row come out fully
// round.
constexpr double kSelectedRadius = 20;
constexpr int kDisc = 30;
constexpr int kPillHeight = 42;
constexpr int kPillShadow = 3;
constexpr std::chrono::milliseconds kTipAfter{600};
constexpr int kTickMs = 140;

} // namespace

// WA_Hover makes Qt repaint the button as the pointer enters and leaves, which the tint in
// paintBackdrop() relies on. The buttons are checkable unless a subclass turns that off.
AgendaSideButton::AgendaSideButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void AgendaSideButton::focusInEvent(QFocusEvent* event)
{
    // The ring shows where the keyboard is, not where a click landed.
    const Qt::FocusReason r = event->reason();
    // Any other reason counts as no keyboard, also when focus returns because the window became
    // active again.
    m_keyFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void AgendaSideButton::focusOutEvent(QFocusEvent* event)
{
    m_keyFocus = false;
    QAbstractButton::focusOutEvent(event);
}

// Meant to be called after a button's own background and before its content. It leaves its pen and
// brush set on the painter, so the caller has to choose its own afterwards.
void AgendaSideButton::paintBackdrop(QPainter& p, const QRectF& box, double radius, bool hoverFill) const
{
    const Palette& pal = Palette::current();
    if (hoverFill && (underMouse() || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(pal.ink(), isDown() ? 0.09 : 0.05));
        p.drawRoundedRect(box, radius, radius);
    }
    if (m_keyFocus && hasFocus()) {
        p.setPen(QPen(pal.accent(), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on its path, so pulling the path in by 1 keeps the whole ring
        // inside the box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
}

// ---- create pill ----

AgendaCreatePill::AgendaCreatePill(QWidget* parent) : AgendaSideButton(parent)
{
    // The pill is an action without a state, so it drops the base's checkable flag, and it keeps
    // to its own width instead of filling the column.
    setCheckable(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tip goes in as a function because its text is set after construction, and again when the
    // language changes.
    new DelayedTip(this, kTipAfter, [this] { return tip(); });
}

QSize AgendaCreatePill::sizeHint() const
{
    const QFontMetrics fm(agendaui::pixelFont(this, 15, QFont::DemiBold));
    // The font has to be the one paintEvent() uses, or the words would not fit. Words 80 pixels
    // wide give 6 + 30 + 10 + 80 + 20 + 2 = 148, of which the last 2 are a pixel on either side of
    // the pill. The height is 1 above the pill, 42 for it and 3 for the shadow.
    return {kRowInset + kDisc + 10 + fm.horizontalAdvance(text()) + 20 + 2, kPillHeight + kPillShadow + 1};
}

void AgendaCreatePill::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(1, 1, width() - 2, kPillHeight);
    const double r = pill.height() / 2;
    // A slight shadow: a few widening veils under the pill.
    p.setPen(Qt::NoPen);
    // Each veil lies one pixel lower and reaches half a pixel further out on both sides than the
    // one before. They overlap, so the shadow is darkest close to the pill, and the last one ends
    // at the widget's bottom edge.
    for (int i = 1; i <= kPillShadow; ++i) {
        p.setBrush(tone::shade(pal.roles.dark ? 0.16 : 0.05));
        p.drawRoundedRect(pill.translated(0, i).adjusted(-0.5 * i, 0, 0.5 * i, 0), r, r);
    }
    QColor fill = pal.roles.dark ? pal.surfaceAlt() : pal.surface();
    // The tint is mixed into the fill, so the pill stays opaque over its shadow. That is why
    // paintBackdrop() is called below without its hover fill and adds just the focus ring.
    if (underMouse() || isDown())
        fill = kit::mix(fill, pal.ink(), isDown() ? 0.08 : 0.04);
    p.setBrush(fill);
    p.setPen(QPen(pal.border(), 1));
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    paintBackdrop(p, pill, r, false);

    const QRectF disc(pill.left() + kRowInset, pill.center().y() - kDisc / 2.0, kDisc, kDisc);
    p.setPen(Qt::NoPen);
    p.setBrush(agendaui::todayGradient(disc));
    p.drawEllipse(disc);
    QPen plus(tone::onTone(), 2);
    plus.setCapStyle(Qt::RoundCap);
    p.setPen(plus);
    const QPointF c = disc.center();
    p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));

    p.setFont(agendaui::pixelFont(this, 15, QFont::DemiBold));
    p.setPen(pal.ink());
    // The words start 10 pixels after the disc and have the rest of the pill, which at the hinted
    // width is their own width and 20 pixels more.
    agendaui::drawLine(p, QRectF(disc.right() + 10, pill.top(), pill.right() - disc.right() - 10, pill.height()),
                       text());
}

// ---- switch row ----

AgendaCheckRow::AgendaCheckRow(std::function<QColor()> colour, QWidget* parent)
    : AgendaSideButton(parent), m_colour(std::move(colour))
{
    new DelayedTip(this, kTipAfter, [this] { return tip(); });
    // The animation drives m_fill between 0, an empty box, and 1, a filled one; painting reads
    // m_fill and not the checked state.
    m_anim = new QVariantAnimation(this);
    m_anim->setEasingCurve(kit::standardCurve());
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fill = v.toDouble();
        update();
    });
    // Listens to toggled, so the box follows a tick set by setChecked() as well as one made by a
    // click.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_anim->stop();
        const int ms = kit::motion(kTickMs);
        // Without a duration the fill jumps to its end, and no animation is started.
        if (ms == 0) {
            m_fill = on ? 1 : 0;
            update();
            return;
        }
        m_anim->setDuration(ms);
        // Starts from the current fill, so a change of mind halfway does not jump: a box unticked
        // at 0.6 runs from 0.6 down to 0.
        m_anim->setStartValue(m_fill);
        m_anim->setEndValue(on ? 1.0 : 0.0);
        m_anim->start();
    });
}

// The 120 is a mere starting width, as the base's Expanding policy lets the layout stretch the
// row; the height is fixed.
QSize AgendaCheckRow::sizeHint() const { return {120, kCheckRowHeight}; }

void AgendaCheckRow::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackdrop(p, QRectF(rect()), 8);
    // The colour is asked for at every paint, so it follows the theme. A row made without a colour
    // function takes the accent.
    const QColor colour = m_colour ? m_colour() : pal.accent();
    const QRectF box(kRowInset, (height() - kBox) / 2.0, kBox, kBox);
    // The border drawn inside the box, the fill growing into it.
    const QRectF inner = box.adjusted(kBoxBorder / 2.0, kBoxBorder / 2.0, -kBoxBorder / 2.0, -kBoxBorder / 2.0);
    p.setPen(QPen(colour, kBoxBorder));
    p.setBrush(kit::withAlpha(colour, colour.alphaF() * m_fill));
    // The path runs 1 pixel inside the box, half the border's width, so its radius is 1 smaller to
    // give the outer edge a radius of 4.
    p.drawRoundedRect(inner, kBoxRadius - 1, kBoxRadius - 1);
    // The tick fades in with the fill and is left out altogether while the box is empty.
    if (m_fill > 0) {
        QPen tick(kit::withAlpha(tone::onTone(), m_fill), 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(box.left() + 4.5, box.top() + 9.5);
        path.lineTo(box.left() + 7.5, box.top() + 12.5);
        path.lineTo(box.left() + 13.5, box.top() + 5.5);
        p.drawPath(path);
    }
    p.setFont(agendaui::pixelFont(this, 13.5, QFont::Normal));
    p.setPen(pal.ink());
    const double x = box.right() + kBoxGap;
    agendaui::drawLine(p, QRectF(x, 0, width() - x - kRowInset, height()), text());
}

// ---- member row ----

AgendaMemberRow::AgendaMemberRow(std::optional<std::int64_t> id, const QString& name, QWidget* parent)
    : AgendaSideButton(parent), m_id(id), m_initial(agendaui::initialOf(name))
{}

QSize AgendaMemberRow::sizeHint() const { return {120, kMemberRowHeight}; }

// The whole team's row has no id and so no hue, and takes the muted ink.
QColor AgendaMemberRow::colour() const
{
    return m_id ? hueColour(agenda::memberColour(*m_id)) : Palette::current().inkMuted();
}

void AgendaMemberRow::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(rect());
    // The selection's fill goes under the backdrop, so the hover tint and the focus ring stay
    // visible on a selected row.
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawRoundedRect(row, kSelectedRadius, kSelectedRadius);
    }
    paintBackdrop(p, row, kSelectedRadius);

    const QColor c = colour();
    const QRectF avatar(kRowInset + 2, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(c, 0.18));
    p.drawEllipse(avatar);
    // An empty id never equals kUnassigned, so the whole team's row gets an initial like a
    // member's; the unassigned row shows a symbol instead.
    if (m_id == agenda::kUnassigned) {
        const QRectF symbol(avatar.center().x() - 6.5, avatar.center().y() - 6.5, 13, 13);
        drawIcon(p, symbol, icon::personOff, PaletteRole::inkMuted);
    } else {
        p.setFont(agendaui::pixelFont(this, 11, QFont::Bold));
        p.setPen(c);
        p.drawText(avatar, Qt::AlignCenter, m_initial);
    }

    const double x = avatar.right() + kAvatarGap;
    // The text gives way to the tick. In a row 243 pixels wide it starts at 42 and ends at 237, or
    // at 211 when checked: the tick's left edge is 243 - 6 - 4 - 16 = 217, less a gap of 6.
    double end = width() - kRowInset;
    if (isChecked()) {
        const QRectF tick(width() - kRowInset - 4 - kTick, (height() - kTick) / 2.0, kTick, kTick);
        drawIcon(p, tick, icon::check, PaletteRole::accent);
        end = tick.left() - 6;
    }
    p.setFont(agendaui::pixelFont(this, 13.5, isChecked() ? QFont::Bold : QFont::Normal));
    p.setPen(pal.ink());
    agendaui::drawLine(p, QRectF(x, 0, end - x, height()), text());
}

} // namespace kv
