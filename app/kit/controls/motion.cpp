/*
 * Answers how long and on which curve the kit animates, and gathers the inputs of the modal blur
 * decision. of() follows the palette's reduced-motion flag alone. The desktop's requests are kept
 * apart in two flags of this file, written by setPlatformRequests() and read through
 * modalReduced() and modalBlurAllowed().
 */
#include "kit/controls/motion.h"

#include <QGraphicsOpacityEffect>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/blur_policy.h"

namespace kv {

namespace {
bool g_platformReduce = false;
bool g_platformHighContrast = false;
} // namespace

bool Motion::reduced() { return Palette::current().reduceMotion; }

int Motion::of(int ms) { return reduced() ? 0 : ms; }

bool Motion::modalReduced() { return reduced() || platformReducesAnimations(); }

bool Motion::platformReducesAnimations() { return g_platformReduce; }

bool Motion::platformHighContrast() { return g_platformHighContrast; }

void Motion::setPlatformRequests(bool reduceAnimations, bool highContrast)
{
    g_platformReduce = reduceAnimations;
    g_platformHighContrast = highContrast;
}

QEasingCurve Motion::standardCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

double Motion::springAt(double t)
{
    // Under-damped: damping 36 is below the critical 2 * sqrt(520).
    static const double zetaOmega = 36.0 / 2.0;
    // 520 - 18 * 18 = 196, so this is 14; a damping at or above the critical one would leave no
    // positive number under the root.
    static const double omegaD = std::sqrt(520.0 - zetaOmega * zetaOmega);
    if (t <= 0.0)
        return 0.0;
    const double s = t * 0.3;
    // The spring overshoots: at t = 1, s is 0.3 and the result is about 1.007, so the last
    // position is close to 1 but not equal to it.
    return 1.0 - std::exp(-zetaOmega * s) * (std::cos(omegaD * s) + zetaOmega / omegaD * std::sin(omegaD * s));
}

bool modalBlurAllowed(bool nested)
{
    BlurPolicy::Inputs in;
    in.modalBlurPreference = AppPreferences::instance().current().modalBlur;
    in.nested = nested;
    in.platformReducesMotion = Motion::platformReducesAnimations();
    in.platformHighContrast = Motion::platformHighContrast();
    return BlurPolicy::instance().allowed(in);
}

void Motion::unfold(QWidget* area, int ms)
{
    const int duration = of(ms);
    // Leaves before the height is capped, so without an animation the area simply keeps its
    // natural height.
    if (!area || duration <= 0)
        return;
    const int target = area->sizeHint().height();
    area->setMaximumHeight(0);
    auto* animation = new QVariantAnimation(area);
    animation->setEasingCurve(standardCurve());
    animation->setDuration(duration);
    animation->setStartValue(0);
    animation->setEndValue(target);
    QObject::connect(animation, &QVariantAnimation::valueChanged, area,
                     [area](const QVariant& value) { area->setMaximumHeight(value.toInt()); });
    // Lifts the cap; left at the target, it would cut off content that grows later.
    QObject::connect(animation, &QVariantAnimation::finished, area,
                     [area] { area->setMaximumHeight(QWIDGETSIZE_MAX); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void setFadeOpacity(QGraphicsOpacityEffect* effect, double opacity)
{
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1.0);
}

} // namespace kv
