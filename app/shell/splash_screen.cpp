/*
 * Plays a timed picture over a hidden child widget, then uncovers that child. m_run moves
 * m_progress from 0 to 1, and a paint derives the whole picture from that number through
 * frameAt(), so any moment can be shown without playing what precedes it. The end, reached by the
 * clock or by seek(), goes through complete(), which shows the child beneath the canvas and starts
 * m_fade to lower m_canvasOpacity. finishCrossFade() then hides the canvas. m_done separates the
 * two phases and lets complete() take effect once.
 */
#include "shell/splash_screen.h"

#include <QEasingCurve>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>

#include "kit/icons/brand_mark.h"
#include "kit/icons/wordmark.h"
#include "theme/palette.h"

namespace kv {

namespace {

// Fixed colours of the picture: it is the same on every light theme and every dark one.
constexpr QRgb kDarkBackground = 0xFF0B1220;
constexpr QRgb kLightBackground = 0xFFF8FAFC;
constexpr QRgb kDarkWord = 0xFFE6EDF7;
constexpr QRgb kLightWord = 0xFF0F172A;

constexpr double kMarkSize = 132;
constexpr double kWordSize = 32;
constexpr double kWordGap = 30;
constexpr double kWordRise = 14;
constexpr double kFinalGrowth = 0.06;

QEasingCurve cubic(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

const QEasingCurve& arrive()
{
    static const QEasingCurve c = cubic({0.16, 1.0}, {0.3, 1.0});
    return c;
}
const QEasingCurve& easeInOut()
{
    static const QEasingCurve c = cubic({0.42, 0.0}, {0.58, 1.0});
    return c;
}
const QEasingCurve& easeIn()
{
    static const QEasingCurve c = cubic({0.42, 0.0}, {1.0, 1.0});
    return c;
}

// Maps the part of the run between `begin` and `end` to 0..1 and eases it; `end` must be greater
// than `begin`. With 0.10 to 0.32, a progress of 0.21 gives t = 0.5 before easing. Outside the
// window the result is exactly 0 or 1, without asking the curve.
double interval(double progress, double begin, double end, const QEasingCurve& curve)
{
    const double t = std::clamp((progress - begin) / (end - begin), 0.0, 1.0);
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    return curve.valueForProgress(t);
}

bool darkTheme() { return Palette::current().background().lightnessF() < 0.5; }

} // namespace

// Paints the picture over the child; while cross-fading it only shows the background fading out.
class SplashCanvas : public QWidget {
public:
    explicit SplashCanvas(SplashScreen* owner) : QWidget(owner), m_owner(owner)
    {
        // The canvas takes the mouse while it is visible, so clicks during the cross-fade do not
        // reach the child below.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_owner->m_canvasOpacity);
        p.fillRect(rect(), SplashScreen::backgroundColour());
        if (m_owner->m_done)
            return;
        const auto f = SplashScreen::frameAt(m_owner->m_progress);
        const double groupOpacity = 1.0 - f.fadeOut;
        if (groupOpacity <= 0.0)
            return;

        const QSizeF word = WordmarkPainter::measure(kWordSize);
        const double groupHeight = kMarkSize + kWordGap + word.height();
        const QPointF centre(width() / 2.0, height() / 2.0);
        // With the origin in the middle, the scale below grows the group about the window's
        // centre, and `top` is negative.
        p.translate(centre);
        const double groupScale = 1.0 + kFinalGrowth * f.fadeOut;
        p.scale(groupScale, groupScale);
        const double top = -groupHeight / 2.0;

        // The mark grows from 55 % about its own centre.
        const double tile = std::clamp(f.tile, 0.0, 1.0);
        p.save();
        // setOpacity replaces the previous value instead of multiplying it, so each call has to
        // carry the full product, canvas opacity included.
        p.setOpacity(m_owner->m_canvasOpacity * groupOpacity * tile);
        p.translate(0, top + kMarkSize / 2.0);
        const double markScale = 0.55 + 0.45 * f.tile;
        p.scale(markScale, markScale);
        BrandMarkPainter::paint(p, QPointF(-kMarkSize / 2.0, -kMarkSize / 2.0), kMarkSize,
                                BrandMarkState{f.stroke1, f.stroke2, f.stroke3, f.shine});
        p.restore();

        p.setOpacity(m_owner->m_canvasOpacity * groupOpacity * std::clamp(f.word, 0.0, 1.0));
        // The word starts 14 units below its resting place, is 7 below at f.word = 0.5 and rests
        // at 1.
        const QPointF wordAt(-word.width() / 2.0, top + kMarkSize + kWordGap + kWordRise * (1.0 - f.word));
        WordmarkPainter::paint(p, wordAt, kWordSize, SplashScreen::wordColour());
    }

private:
    SplashScreen* m_owner;
};

SplashScreen::SplashScreen(QWidget* child, std::chrono::milliseconds duration, QWidget* parent)
    : QWidget(parent), m_child(child)
{
    if (m_child) {
        m_child->setParent(this);
        // A child hidden explicitly stays hidden when its parent is shown, so showing the splash
        // does not reveal it early.
        m_child->hide();
    }
    m_canvas = new SplashCanvas(this);
    m_canvas->raise();
    // Colours are read at paint time, so a repaint is enough to follow a theme change.
    connect(&ThemeHub::instance(), &ThemeHub::changed, m_canvas, qOverload<>(&QWidget::update));

    m_run = new QVariantAnimation(this);
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    m_run->setDuration(static_cast<int>(duration.count()));
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        m_canvas->update();
    });
    connect(m_run, &QVariantAnimation::finished, this, &SplashScreen::complete);
    m_run->start();
}

SplashScreen::Frame SplashScreen::frameAt(double progress)
{
    // The windows overlap: at 0.30 the tile is complete, the three strokes are under way and the
    // word has not started. Nothing moves between 0.78 and 0.86, about 168 ms of the default
    // duration.
    Frame f;
    f.tile = interval(progress, 0.00, 0.20, arrive());
    f.stroke1 = interval(progress, 0.10, 0.32, arrive());
    f.stroke2 = interval(progress, 0.18, 0.40, arrive());
    f.stroke3 = interval(progress, 0.26, 0.48, arrive());
    f.word = interval(progress, 0.34, 0.58, arrive());
    f.shine = interval(progress, 0.52, 0.78, easeInOut());
    f.fadeOut = interval(progress, 0.86, 1.00, easeIn());
    return f;
}

QColor SplashScreen::backgroundColour() { return QColor::fromRgba(darkTheme() ? kDarkBackground : kLightBackground); }

QColor SplashScreen::wordColour() { return QColor::fromRgba(darkTheme() ? kDarkWord : kLightWord); }

void SplashScreen::seek(double progress)
{
    if (m_done)
        return;
    // Stopping before the end does not emit finished, hence the direct call to complete() below.
    // The run is not resumed: after a seek to 0.5 the picture stays there until another seek.
    m_run->stop();
    m_progress = std::clamp(progress, 0.0, 1.0);
    m_canvas->update();
    if (m_progress >= 1.0)
        complete();
}

void SplashScreen::complete()
{
    if (m_done)
        return;
    // Set before anything else so that a repeated call returns early and the canvas paints only
    // its background from here on.
    m_done = true;
    m_progress = 1.0;
    if (m_child) {
        m_child->setGeometry(rect());
        m_child->show();
    }
    m_canvas->raise();
    // The child comes in under a fading copy of the bare background (the picture is fully
    // transparent at its last frame), easing out.
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(static_cast<int>(kCrossFade.count()));
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_canvasOpacity = v.toDouble();
        m_canvas->update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, &SplashScreen::finishCrossFade);
    m_fade->start();
    // Emitted as the cross-fade begins, not when it ends: the child is already shown, but the
    // canvas still covers it.
    Q_EMIT done();
}

void SplashScreen::finishCrossFade()
{
    // m_fade is null until complete() has run. When the fade ended by itself it is already
    // stopped, and this changes nothing.
    if (m_fade)
        m_fade->stop();
    m_canvasOpacity = 0;
    m_canvas->hide();
}

void SplashScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the two, so both are sized here. The child is resized even while hidden
    // and already fits when it appears.
    if (m_child)
        m_child->setGeometry(rect());
    m_canvas->setGeometry(rect());
}

} // namespace kv
