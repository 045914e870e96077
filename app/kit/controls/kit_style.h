#pragma once
// Small shared pieces of the hand-painted controls: the control height of the density, motion
// durations that collapse under reduced motion, colour mixing, the kit's fonts, and an
// accessibility bridge that lets painted widgets announce a role and a checked state.
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QWidget>

namespace kv::kit {

// 36/40/44 by density, times the font scale when it enlarges.
int controlHeight();
// `ms`, or 0 when the palette asks for reduced motion.
int motion(int ms);
// The kit's standard curve, cubic (0.2, 0.8, 0.2, 1.0).
QEasingCurve standardCurve();
QColor mix(const QColor& a, const QColor& b, double t); // t = 0 gives a
QColor withAlpha(QColor c, double alpha);
QFont font(int pixelSize, int weight = 400);

// Painted widgets announce themselves through these dynamic properties:
//   "kvRole" (QAccessible::Role as int), "kvCheckable" (bool), "kvChecked" (bool).
void installAccessibility();
void setAccessible(QWidget* w, int role, const QString& name, bool checkable = false, bool checked = false);
void notifyChecked(QWidget* w, bool checked);

} // namespace kv::kit

class QLabel;

namespace kv {

// The colour of a label's text by role. The theme's style sheet draws it (QLabel[kvTone=...]),
// so a toned label follows theme changes by itself. fixedRed is the opaque red of the sign-in
// forms' error texts, the same in every theme.
enum class TextTone { ink, muted, error, success, fixedRed };
void setTextTone(QLabel* label, TextTone tone);

} // namespace kv
