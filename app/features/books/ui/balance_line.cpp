/*
 * Draws a thin bar for a form's balance state and animates between states. setState stores the new
 * inputs, then retarget records what is drawn now and what must be drawn next; an animation moves
 * m_progress from 0 to 1, and paintEvent reads the mix through shownHalves and m_shownFill. The
 * saving state is drawn from a second, looping animation that updateSweep starts and stops. Halves
 * are stored as fractions and become pixels when they are read.
 */
#include "features/books/ui/balance_line.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "kit/controls/kit_style.h"
#include "theme/palette.h"
#include "theme/tones.h"

namespace kv {

namespace {

const QColor kSky = QColor::fromRgba(brand::kSky);
const QColor kViolet = QColor::fromRgba(brand::kViolet);

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

// The colours come in the order leftFrom, leftTo, rightFrom, rightTo. Balanced runs sky to violet
// and back to sky, so the inner ends of both halves have the same colour. States that paintEvent
// draws without this fill still get the plain one, which serves as the starting colour of the next
// change.
BalanceLine::Fill BalanceLine::fillFor(BalanceState state, bool dark, const QColor& onSurface)
{
    switch (state) {
    case BalanceState::balanced:
        return {kSky, kViolet, kViolet, kSky};
    case BalanceState::warning: {
        const QColor amber = warningAmber(dark);
        return {amber, amber, amber, amber};
    }
    default:
        return {onSurface, onSurface, onSurface, onSurface};
    }
}

BalanceLine::BalanceLine(BalanceState state, double gap, QWidget* parent) : QWidget(parent), m_state(state), m_gap(gap)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Gives m_shownFill valid colours before the first paint; until this call they are default,
    // invalid QColors.
    retarget(false);
    // m_toFill holds copies of palette colours, so a theme switch has to compute them again. It
    // jumps to the new colours without animating.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { retarget(false); });
}

QSize BalanceLine::sizeHint() const { return {int(kBalanceUnboundedWidth), kHeight}; }

double BalanceLine::drawWidth() const
{
    // A width of zero is passed on as no width at all, not as a bar of length zero.
    return balanceLineWidth(width() > 0 ? std::optional<double>(width()) : std::nullopt);
}

void BalanceLine::setState(BalanceState state, double gap)
{
    // Repeating the current values returns here, so a change that is still running is not
    // restarted.
    if (state == m_state && gap == m_gap)
        return;
    m_state = state;
    m_gap = gap;
    retarget(true);
    // Has to follow the assignment of m_state, which updateSweep reads.
    updateSweep();
}

BalanceHalves BalanceLine::shownHalves() const
{
    // With a width of 400, a left half going from 0.2 to 0.6 and m_progress at 0.25, the fraction
    // is 0.3 and the left half is 120 pixels.
    const double w = drawWidth();
    return {lerp(m_fromLeft, m_toLeft, m_progress) * w, lerp(m_fromRight, m_toRight, m_progress) * w};
}

void BalanceLine::retarget(bool animate)
{
    const Palette& pal = Palette::current();
    // Start from what is drawn now, so a change in the middle of another one stays smooth.
    const double w = drawWidth();
    // Read before the m_from and m_to fields and m_progress are overwritten, because shownHalves
    // depends on all of them.
    const BalanceHalves now = shownHalves();
    m_fromLeft = w > 0 ? now.left / w : 0;
    m_fromRight = w > 0 ? now.right / w : 0;
    m_fromFill = m_shownFill;
    // Asking for a width of 1.0 yields fractions, the same unit as m_fromLeft and m_fromRight.
    const BalanceHalves target = balanceHalves(m_state, 1.0, m_gap);
    m_toLeft = target.left;
    m_toRight = target.right;
    m_toFill = fillFor(m_state, pal.roles.dark, pal.ink());

    // The old animation stops before m_progress is reset, otherwise its ticks would go on writing
    // into the new change.
    if (m_change) {
        m_change->stop();
        m_change->deleteLater();
    }
    const int ms = animate ? kit::motion(kChangeMs) : 0;
    // Jumps to the target when no motion is wanted, and also on the first call, when there is no
    // valid colour to mix from.
    if (ms <= 0 || !m_fromFill.leftFrom.isValid()) {
        m_progress = 1;
        m_shownFill = m_toFill;
        update();
        return;
    }
    m_progress = 0;
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(ms);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(kit::standardCurve());
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        const auto mixed = [this](const QColor& a, const QColor& b) { return kit::mix(a, b, m_progress); };
        m_shownFill = {mixed(m_fromFill.leftFrom, m_toFill.leftFrom), mixed(m_fromFill.leftTo, m_toFill.leftTo),
                       mixed(m_fromFill.rightFrom, m_toFill.rightFrom), mixed(m_fromFill.rightTo, m_toFill.rightTo)};
        update();
    });
    connect(anim, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        m_shownFill = m_toFill;
        update();
    });
    // m_change is a QPointer, so it turns null by itself once the finished animation has been
    // deleted.
    m_change = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void BalanceLine::finishChange()
{
    // Moving to the end time also stops the animation. The lines after it set the same end values
    // when nothing was running.
    if (m_change)
        m_change->setCurrentTime(m_change->duration());
    m_progress = 1;
    m_shownFill = m_toFill;
    update();
}

void BalanceLine::updateSweep()
{
    // Showing and hiding the widget both come back here, so a hidden bar does not keep a timer
    // busy.
    const bool wanted = m_state == BalanceState::saving && isVisible();
    if (wanted && !m_sweep) {
        auto* sweep = new QVariantAnimation(this);
        sweep->setDuration(kSweepMs);
        sweep->setStartValue(0.0);
        sweep->setEndValue(1.0);
        sweep->setLoopCount(-1);
        sweep->setEasingCurve(kit::standardCurve());
        connect(sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_sweepValue = v.toDouble();
            update();
        });
        m_sweep = sweep;
        m_sweepValue = 0;
        sweep->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (!wanted && m_sweep) {
        m_sweep->stop(); // deletes itself
        // Deletion waits for the event loop, so the pointer is cleared by hand; otherwise a quick
        // return to saving would find the stopped sweep and start no new one.
        m_sweep = nullptr;
    }
}

// The halves are fractions of the width, so a repaint is enough to fit the new size.
void BalanceLine::resizeEvent(QResizeEvent*) { update(); }

void BalanceLine::showEvent(QShowEvent*) { updateSweep(); }

void BalanceLine::hideEvent(QHideEvent*) { updateSweep(); }

void BalanceLine::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    const double w = drawWidth();
    const double h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto bar = [&](const QRectF& r, const QBrush& brush) {
        if (r.width() <= 0)
            return;
        QPainterPath path;
        path.addRoundedRect(r, 1, 1);
        p.fillPath(path, brush);
    };
    // The track goes first and lies under whatever follows; in the empty state it is all that is
    // drawn.
    bar(QRectF(0, 0, w, h), pal.border());

    switch (m_state) {
    case BalanceState::empty:
        return;
    case BalanceState::locked:
        for (const auto& [x, length] : balanceDashes(w))
            p.fillRect(QRectF(x, 0, length, h), pal.borderStrong());
        return;
    case BalanceState::saving:
        bar(QRectF(0, 0, w * m_sweepValue, h), pal.ink());
        return;
    default:
        break;
    }
    const BalanceHalves halves = shownHalves();
    // Gradient ends are widget coordinates, not offsets within the half. With w at 400 and a right
    // half of 100, the right gradient runs from 300 to 400.
    const auto gradient = [&](double x0, double x1, const QColor& a, const QColor& b) {
        QLinearGradient g(x0, 0, x1, 0);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        return QBrush(g);
    };
    bar(QRectF(0, 0, halves.left, h), gradient(0, halves.left, m_shownFill.leftFrom, m_shownFill.leftTo));
    bar(QRectF(w - halves.right, 0, halves.right, h),
        gradient(w - halves.right, w, m_shownFill.rightFrom, m_shownFill.rightTo));
}

} // namespace kv
