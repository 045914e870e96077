#pragma once
// Durations and curves of the kit's animations, and whether a modal may blur its backdrop.
// Every animation of the kit takes its duration through Motion::of, which gives zero when the
// user asked for reduced motion.
#include <QEasingCurve>

class QGraphicsOpacityEffect;
class QWidget;

namespace kv {

struct Motion {
    static constexpr int pageForwardMs = 280;
    static constexpr int pageReverseMs = 220;
    static constexpr int dialogForwardMs = 300;
    static constexpr int dialogReverseMs = 160;
    static constexpr int sheetForwardMs = 250;
    static constexpr int sheetReverseMs = 200;
    static constexpr int generalDialogMs = 220;
    static constexpr int fadeSlideInMs = 160;

    // The reduced-motion flag of the palette in force (the appearance preference).
    static bool reduced();
    // `ms`, or zero under reduced motion.
    static int of(int ms);
    // Modals also honour the desktop's own request to drop animations.
    static bool modalReduced();

    // The desktop's "reduce animations" and high-contrast requests. Qt 6.4 exposes neither, so
    // they read as off unless the frame (or a test) sets them.
    static bool platformReducesAnimations();
    static bool platformHighContrast();
    static void setPlatformRequests(bool reduceAnimations, bool highContrast);

    // The kit's usual curve: cubic (0.2, 0.8, 0.2, 1.0).
    static QEasingCurve standardCurve();
    // Position at t * 0.3 s of a spring from 0 to 1 (mass 1, stiffness 520, damping 36).
    static double springAt(double t);
    // Grows a freshly shown `area` from no height to its natural one over `ms` on the usual
    // curve (at once under reduced motion); its height is free again at the end.
    static void unfold(QWidget* area, int ms);
};

// Sets a fade's opacity, switching the effect off at full opacity. A fully opaque opacity effect
// draws its widget straight with the window's own painter; a widget inside that carries an enabled
// effect of its own (a control dimmed while the service is out of reach) then finds the window
// taken by that painter and is left undrawn.
void setFadeOpacity(QGraphicsOpacityEffect* effect, double opacity);

// Whether a dialog or sheet may blur what lies behind it: the modal-blur preference, the run-wide
// switch of the blur policy, the nested flag and the desktop's requests.
bool modalBlurAllowed(bool nested);

} // namespace kv
