/*
 * Paints an on/off switch, animates it, and wraps it in a tile with a title and subtitle. Clicks
 * and the Space key end in toggle, which only emits toggleRequested; the shown value changes in
 * setValue, so the owner has to answer the request with it. animate then leads m_pos and m_press
 * towards m_on and m_pressed, and paintSwitch draws from those numbers alone, so it can also draw
 * a switch without a widget. The tile keeps no value of its own and passes calls and requests
 * through its switch.
 */
#include "kit/controls/kv_switch.h"

#include "kit/controls/kit_style.h"
#include "kit/navigation/focus_path.h"
#include "theme/palette.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kv {

namespace {
// The thumb and an inset above and below make up the track's height, 16 + 2 + 2 = 20, so these
// change together.
constexpr int trackW = 34, trackH = 20, padX = 2, padY = 6, thumb = 16, inset = 2;
const QColor focusGlow = QColor::fromRgba(brand::kSky);
} // namespace

KvSwitch::KvSwitch(QWidget* parent) : QWidget(parent)
{
    // 42 by 32, the same as switchSize(). It leaves 4 px beside the track and 6 above and below,
    // room for the 3 px focus glow.
    setFixedSize(trackW + 2 * padX + 4, trackH + 2 * padY);
    setMouseTracking(true);
    kit::setAccessible(this, QAccessible::CheckBox, QString(), true, false);
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        // The animation yields the share of the way covered, not the position: starting at 0.25
        // towards on, a share of 0.5 gives 0.25 + 0.75 * 0.5 = 0.625. The targets are read live,
        // so a change to m_on or m_pressed has to be followed by animate(), or the thumb jumps.
        m_pos = m_fromPos + ((m_on ? 1.0 : 0.0) - m_fromPos) * t;
        m_press = m_fromPress + ((m_pressed ? 1.0 : 0.0) - m_fromPress) * t;
        update();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    setInteractive(true);
}

// Emits no toggleRequested, so an owner may call it in answer to that signal without a loop.
void KvSwitch::setValue(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    kit::notifyChecked(this, on);
    animate();
}

void KvSwitch::setInteractive(bool interactive)
{
    m_interactive = interactive;
    // Held while its work runs, the switch pressed from the keyboard lets it go rather than hand
    // it to the next control of the window, and takes it back once it may be used again: it takes
    // the keyboard again before it is on again.
    if (interactive)
        setFocusPolicy(Qt::StrongFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setEnabledKeepingFocus(this, interactive);
    if (!interactive)
        setFocusPolicy(Qt::NoFocus);
    if (!interactive) {
        // A press under way is dropped, so its release toggles nothing.
        m_pressed = m_hovered = m_focusGlow = false;
        animate();
    }
    update();
}

// The width paintSwitch draws, 16 at rest and 20 fully pressed; the two formulas have to stay the
// same.
double KvSwitch::thumbWidth() const { return thumb + 4.0 * m_press; }

void KvSwitch::setFocusHighlight(bool on)
{
    // A request made while the switch is not interactive is dropped, not kept for later.
    m_focusGlow = on && m_interactive;
    update();
}

void KvSwitch::setHoverLook(bool on)
{
    m_hovered = on && m_interactive;
    update();
}

void KvSwitch::animate()
{
    m_anim->stop();
    const int ms = kit::motion(180);
    // Reduced motion gives 0: the end state is set at once and the animation is not started.
    if (ms == 0) {
        m_pos = m_on ? 1.0 : 0.0;
        m_press = m_pressed ? 1.0 : 0.0;
        update();
        return;
    }
    // Starting from what is shown now lets a change halfway turn back without a jump.
    m_fromPos = m_pos;
    m_fromPress = m_press;
    m_anim->setDuration(ms);
    m_anim->setEasingCurve(kit::standardCurve());
    m_anim->start();
}

void KvSwitch::toggle()
{
    // The opposite of what is shown now, even if the owner has not caught up yet.
    if (m_interactive)
        Q_EMIT toggleRequested(!m_on);
}

void KvSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSwitch(p, QRectF(rect()),
                SwitchLook{.position = m_pos,
                           .press = m_press,
                           .interactive = m_interactive,
                           .hovered = m_hovered,
                           .focusGlow = m_focusGlow});
}

QSize switchSize() { return {trackW + 2 * padX + 4, trackH + 2 * padY}; }

void paintSwitch(QPainter& p, const QRectF& box, const SwitchLook& look)
{
    const Palette& pal = Palette::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!look.interactive)
        p.setOpacity(p.opacity() * 0.45);

    // Centred across the width but hung padY below the top, so a box taller than switchSize() does
    // not centre the track vertically.
    const QRectF track(box.left() + (box.width() - trackW) / 2.0, box.top() + padY, trackW, trackH);
    const QColor offColour = pal.roles.dark ? pal.surfaceAlt() : kit::withAlpha(pal.borderStrong(), 0.55);
    QColor onHover = kit::mix(pal.accent(), Qt::black, 0.08);
    // The ink takes the off colour's alpha, so with an opaque ink hovering changes the shade and
    // not the transparency.
    QColor offHover = kit::mix(offColour, kit::withAlpha(pal.ink(), offColour.alphaF()), 0.08);
    QColor off = look.hovered ? offHover : offColour;
    QColor on = look.hovered ? onHover : pal.accent();
    const QColor fill = kit::mix(off, on, look.position);

    if (look.focusGlow) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(focusGlow, 0.55));
        p.drawRoundedRect(track.adjusted(-3, -3, 3, 3), (trackH + 6) / 2.0, (trackH + 6) / 2.0);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, trackH / 2.0, trackH / 2.0);

    const double tw = thumb + 4.0 * look.press;
    // The free run shrinks as the thumb widens: with the track at 0, a resting thumb goes from 2
    // to 34 - 2 - 16 = 16, a pressed one from 2 to 12. Its right end is at 32 in both cases, so it
    // stays inside the track.
    const double x = track.left() + inset + (trackW - 2 * inset - tw) * look.position;
    const QRectF t(x, track.top() + inset, tw, thumb);
    p.setBrush(QColor::fromRgba(0x22000000));
    p.drawRoundedRect(t.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 1), thumb / 2.0, thumb / 2.0);
    p.setBrush(Qt::white);
    p.drawRoundedRect(t, thumb / 2.0, thumb / 2.0);
    p.restore();
}

void KvSwitch::mousePressEvent(QMouseEvent* e)
{
    if (!m_interactive || e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    animate();
}

void KvSwitch::mouseMoveEvent(QMouseEvent* e)
{
    // Dragging off the switch cancels the press.
    if (m_pressed && !rect().contains(e->position().toPoint())) {
        // Coming back over the switch does not restore the press.
        m_pressed = false;
        animate();
    }
}

// The event stays accepted, so a click on the switch inside a SwitchTile is not handed up to the
// tile and requested twice.
void KvSwitch::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    animate();
    if (rect().contains(e->position().toPoint()))
        toggle();
}

void KvSwitch::keyPressEvent(QKeyEvent* e)
{
    if (m_interactive && e->key() == Qt::Key_Space) {
        toggle();
        e->accept();
        return;
    }
    // Other keys go on to the parent widget.
    e->ignore();
}

void KvSwitch::enterEvent(QEnterEvent*)
{
    if (m_interactive) {
        m_hovered = true;
        update();
    }
}

void KvSwitch::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void KvSwitch::focusInEvent(QFocusEvent* e)
{
    // The glow is for keyboard navigation only, not for a click.
    const auto r = e->reason();
    m_focusGlow =
        m_interactive && (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason);
    update();
}

void KvSwitch::focusOutEvent(QFocusEvent*)
{
    m_focusGlow = false;
    update();
}

// ---- tile ----

SwitchTile::SwitchTile(const QString& title, const QString& subtitle, QWidget* leading, QWidget* parent)
    : QWidget(parent), m_switch(new KvSwitch(this)), m_title(new QLabel(title, this)),
      m_subtitle(new QLabel(subtitle, this))
{
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    // A hidden label takes no room in the layout, so a tile without a subtitle is lower.
    m_subtitle->setVisible(!subtitle.isEmpty());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(12);
    if (leading)
        row->addWidget(leading);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The texts take all spare width, which keeps the switch at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(m_switch);
    connect(m_switch, &KvSwitch::toggleRequested, this, &SwitchTile::toggleRequested);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &SwitchTile::applyColours);
    setCursor(Qt::PointingHandCursor);
    applyColours();
}

void SwitchTile::applyColours()
{
    const Palette& pal = Palette::current();
    // Fonts are set again with the colours, as their size follows the theme's scale.
    m_title->setFont(kit::font(14, 500));
    m_subtitle->setFont(kit::font(12));
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, pal.ink());
    m_title->setPalette(tp);
    QPalette sp = m_subtitle->palette();
    sp.setColor(QPalette::WindowText, pal.inkMuted());
    m_subtitle->setPalette(sp);
    update();
}

void SwitchTile::setValue(bool on) { m_switch->setValue(on); }

// The tile itself stays enabled and goes on tracking the pointer. Its hover wash and clicks are
// held back by the switch's interactive state instead, so the wash returns under a resting pointer
// once the tile may be used again.
void SwitchTile::setInteractive(bool interactive)
{
    m_switch->setInteractive(interactive);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_title->setEnabled(interactive);
    m_subtitle->setEnabled(interactive);
    update();
}

// Dense takes 4 px off the top and bottom margins, making the tile 8 px lower.
void SwitchTile::setDense(bool dense) { layout()->setContentsMargins(16, dense ? 4 : 8, 12, dense ? 4 : 8); }

void SwitchTile::paintEvent(QPaintEvent*)
{
    if (!m_hovered || !m_switch->isInteractive())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(Palette::current().ink(), 0.04));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void SwitchTile::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        m_switch->toggle();
}

void SwitchTile::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void SwitchTile::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

} // namespace kv
