/*
 * Paints the animated start screen over its parent and emits done once when its time is up. A
 * timer calls advance, which asks the timeline for the phase at the current time and then either
 * finishes or requests a repaint. Each paint works out every position and opacity from the time
 * alone, so a late or skipped frame causes no drift. After done the widget stops ticking but
 * neither hides nor deletes itself.
 */
#include "mobile/ui/mobile_splash.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "kit/icons/brand_mark.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// About 62 ticks a second.
constexpr auto kFrame = std::chrono::milliseconds(16);
const QString kWord = u"Kestravon"_s;

// Clamped because QColor takes an alpha from 0 to 1.
QColor withAlpha(Argb rgb, double alpha)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}
QColor white(double alpha)
{
    QColor colour = tone::onTone();
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}
// Fast at first, then slowing: 0.5 gives 1 - 0.125 = 0.875.
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }
// Shoots past 1 and swings back: 0.2 gives 0.25 * 0.5 + 1 = 1.125. The ends are returned as they
// are, since the formula gives about 1.0005 at 1.
double elasticOut(double t)
{
    if (t <= 0 || t >= 1)
        return t;
    return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * std::numbers::pi / 3)) + 1;
}
} // namespace

MobileSplash::MobileSplash(std::chrono::milliseconds hold, std::function<std::chrono::milliseconds()> elapsed,
                           QWidget* parent)
    : QWidget(parent), m_elapsed(std::move(elapsed))
{
    setObjectName(u"mobileSplash"_s);
    m_timeline.hold = hold;
    // Read once, so a change of the setting does not alter a splash already running.
    m_timeline.reducedMotion = Palette::current().reduceMotion;
    // Time counts from construction, not from the first paint.
    m_clock.start();
    m_ticks.setInterval(kFrame);
    connect(&m_ticks, &QTimer::timeout, this, &MobileSplash::advance);
    m_ticks.start();
}

bool MobileSplash::event(QEvent* event)
{
    // On entering a parent the splash takes its full size and starts watching it for resizes.
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
    }
    return QWidget::event(event);
}

bool MobileSplash::eventFilter(QObject* watched, QEvent* event)
{
    // A former parent may still carry the filter, so its events are told apart here. The event is
    // not swallowed, and the parent handles its resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

std::chrono::milliseconds MobileSplash::now() const
{
    // A function given to the constructor replaces the widget's own clock.
    return m_elapsed ? m_elapsed() : std::chrono::milliseconds(m_clock.elapsed());
}

void MobileSplash::advance()
{
    if (m_finished)
        return;
    // The flag is set and the timer stopped before the signal goes out, so done cannot be emitted
    // twice, whatever its receiver does.
    if (m_timeline.phaseAt(now()) == SplashTimeline::Phase::done) {
        m_finished = true;
        m_ticks.stop();
        qCDebug(lcUi).noquote() << "phone splash done";
        Q_EMIT done();
        return;
    }
    // Still while it holds with reduced motion: nothing moves until it leaves.
    if (!m_timeline.reducedMotion || m_timeline.phaseAt(now()) == SplashTimeline::Phase::exiting)
        update();
}

void MobileSplash::paintEvent(QPaintEvent*)
{
    // Read once, so all parts of a frame show the same moment.
    const std::chrono::milliseconds t = now();
    const double enter = m_timeline.enterAt(t);
    const double intro = m_timeline.introAt(t);
    const double loop = m_timeline.loopAt(t);
    const double dots = m_timeline.dotsAt(t);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_timeline.opacityAt(t));
    const double scale = m_timeline.scaleAt(t);
    // Moves the origin to the centre and back, so scaling keeps the middle in place.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);

    // Backdrop: a turning three-stop gradient, a glow and a darkening towards the bottom.
    painter.fillRect(rect(), QColor::fromRgba(phone_tone::kNightBase));
    // One turn takes 14 seconds. At 0 the gradient starts at 0.85 of the width on the top edge; at
    // 3500 ms it starts at mid-width, a tenth of the way down. Reduced motion keeps the first
    // position.
    const double a = 2 * std::numbers::pi * (m_timeline.reducedMotion ? 0.0 : double(t.count() % 14000) / 14000.0);
    const QPointF from(width() * (0.5 + 0.35 * std::cos(a)), height() * (0.5 * (0.2 * std::sin(a) - 1) + 0.5));
    const QPointF to(width() * (0.5 - 0.35 * std::cos(a)), height());
    QLinearGradient ground(from, to);
    ground.setColorAt(0, QColor::fromRgba(phone_tone::kNightBase));
    ground.setColorAt(0.5, QColor::fromRgba(phone_tone::kIndigoDeep));
    ground.setColorAt(1, QColor::fromRgba(phone_tone::kVioletDeep));
    painter.save();
    // setOpacity replaces the old value, so the fade is multiplied into the splash's own opacity.
    // The backdrop is fully in when enter reaches 0.3.
    painter.setOpacity(painter.opacity() * easeOut(std::clamp(enter / 0.3, 0.0, 1.0)));
    painter.fillRect(rect(), ground);
    QRadialGradient glow(QPointF(width() / 2.0, height() * 0.425), 0.85 * std::max(width(), height()) / 2.0);
    glow.setColorAt(0, withAlpha(brand::kSky, 0x57 / 255.0));
    glow.setColorAt(0.45, withAlpha(brand::kViolet, 0x1F / 255.0));
    glow.setColorAt(1, withAlpha(brand::kViolet, 0));
    painter.fillRect(rect(), glow);
    QLinearGradient dusk(QPointF(0, 0), QPointF(0, height()));
    dusk.setColorAt(0, withAlpha(phone_tone::kNightBase, 0));
    dusk.setColorAt(1, withAlpha(phone_tone::kNightBase, 0x66 / 255.0));
    painter.fillRect(rect(), dusk);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(0.07), 1));
    // Centred on the right edge, 60 below the top; the second circle is centred on the bottom left
    // corner.
    painter.drawEllipse(QRectF(width() - 260, -200, 520, 520));
    painter.setPen(QPen(white(0.05), 1));
    painter.drawEllipse(QRectF(-150, height() - 150, 300, 300));
    painter.restore();

    // The column: mark, word, dots, slogan.
    const double s = SplashTimeline::logoSize(std::min(width(), height()));
    // Sizes below are given for a mark of 180 and scaled by this: a mark of 90 halves them.
    const double u = s / 180.0;
    const double wordSize = 30 * u;
    // Must match the steps added to y below, or the column sits off centre. For a mark of 180 it
    // is 180 + 34 + 39 + 30 + 9 + 16 + 20 = 328.
    const double columnHeight = s + 34 * u + wordSize * 1.3 + 30 * u + 9 * u + 16 * u + 20;
    double y = (height() - columnHeight) / 2.0;

    const double spring = elasticOut(std::clamp(intro / 0.7, 0.0, 1.0));
    // Height and width change in opposition: at 1.025 the mark is 2.5% taller and 2.5% narrower.
    const double breath = 1 + 0.025 * std::sin(4 * std::numbers::pi * loop);
    painter.save();
    painter.translate(width() / 2.0, y + s / 2.0);
    painter.rotate(0.05 * std::sin(2 * std::numbers::pi * loop) * 180.0 / std::numbers::pi);
    painter.scale(spring * (2 - breath), spring * breath);
    // The shine runs while the value is below 1, then rests: loop 0.5 gives 0.8, loop 0.75 gives
    // 1.2 and so none.
    const double shine = std::fmod(1.6 * loop, 1.6);
    BrandMarkPainter::paint(painter, QPointF(-s / 2.0, -s / 2.0), s,
                            BrandMarkState{.stroke1 = 1, .stroke2 = 1, .stroke3 = 1, .shine = shine < 1 ? shine : 0});
    painter.restore();
    y += s + 34 * u;

    QFont font(u"Inter"_s);
    // Kept at 1 or more, since QFont does not accept a pixel size of zero.
    font.setPixelSize(std::max(1, int(wordSize)));
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double x = (width() - metrics.horizontalAdvance(kWord)) / 2.0;
    for (int i = 0; i < kWord.size(); ++i) {
        const double p = SplashTimeline::letterProgress(i, intro);
        // Each letter drops in from 28 units above. The wave starts once the intro is complete,
        // each letter 0.08 of a loop ahead of the one before.
        double offset = -28 * u * (1 - p);
        if (intro >= 1.0 && !m_timeline.reducedMotion)
            offset += 2.5 * std::sin(2 * std::numbers::pi * (loop + 0.08 * i));
        painter.setPen(white(p));
        painter.drawText(QPointF(x, y + metrics.ascent() + offset), kWord.mid(i, 1));
        x += metrics.horizontalAdvance(kWord.at(i));
    }
    y += wordSize * 1.3 + 30 * u;

    // Fades in while enter goes from 0.55 to 0.8.
    const double dotsOpacity = easeOut(std::clamp((enter - 0.55) / 0.25, 0.0, 1.0));
    const double dot = 9 * u;
    const double gap = 11 * u;
    double dx = (width() - (4 * dot + 3 * gap)) / 2.0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const double lift = SplashTimeline::dotLift(i, dots);
        // A lift of 1 raises the dot by 0.9 of its size and brings it from 60% to full strength.
        painter.setBrush(withAlpha(phone_tone::kDotHues[i], (0.6 + 0.4 * lift) * dotsOpacity));
        painter.drawEllipse(QRectF(dx, y - 0.9 * dot * lift, dot, dot));
        dx += dot + gap;
    }
    y += dot + 16 * u;

    QFont small = this->font();
    small.setPixelSize(14);
    painter.setFont(small);
    // The slogan comes last, from 0.65 to 0.9 of enter, and stops at 55% white.
    painter.setPen(white(0.55 * easeOut(std::clamp((enter - 0.65) / 0.25, 0.0, 1.0))));
    painter.drawText(QRectF(16, y, width() - 32, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     Strings::of(u"mob.splash_slogan"_s));
}

} // namespace kv
