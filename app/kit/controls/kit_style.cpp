/*
 * Gives the painted controls their sizes, colours and fonts, and describes them to assistive
 * technology through dynamic properties. setAccessible registers the factory and writes the
 * properties; the factory turns a widget that has kvRole into a PaintedAccessible, which reads the
 * checked state afresh at each query. Label tones work by a property too, matched by the theme's
 * style sheet.
 */
#include "kit/controls/kit_style.h"

#include "kit/controls/motion.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QStyle>
#include <QVariant>

#include <cmath>

namespace kv::kit {

int controlHeight() { return ControlMetrics::height(); }

int motion(int ms) { return Motion::of(ms); }

QEasingCurve standardCurve() { return Motion::standardCurve(); }

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Alpha is mixed like the other channels: from 1.0 to 0.5 at t = 0.5 gives 0.75. t is not
    // clamped, so callers keep it within 0 to 1.
    auto l = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(l(a.redF(), b.redF())), float(l(a.greenF(), b.greenF())),
                            float(l(a.blueF(), b.blueF())), float(l(a.alphaF(), b.alphaF())));
}

QColor withAlpha(QColor c, double alpha)
{
    // Scales the alpha the colour already has: 0.5 with a factor of 0.5 gives 0.25.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QFont font(int pixelSize, int weight)
{
    QFont f;
    // A scale below 1 does not shrink the font: 11 px becomes 14 at 1.25 (13.75 rounded) and stays
    // 11 at 0.9.
    f.setPixelSize(int(std::lround(pixelSize * std::max(1.0, Palette::current().scale))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

namespace {
class PaintedAccessible : public QAccessibleWidget {
public:
    PaintedAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property("kvCheckable").toBool()) {
            s.checkable = true;
            s.checked = widget()->property("kvChecked").toBool();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    // The role is read once, when the interface is made, so it should be set before that.
    // Returning null leaves other objects to Qt's own interfaces.
    const QVariant role = w->property("kvRole");
    if (!role.isValid())
        return nullptr;
    return new PaintedAccessible(w, QAccessible::Role(role.toInt()));
}
} // namespace

void installAccessibility()
{
    // The static runs its initialiser once, so the factory is registered once however many widgets
    // call this.
    static const bool done = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)done;
}

void setAccessible(QWidget* w, int role, const QString& name, bool checkable, bool checked)
{
    installAccessibility();
    w->setProperty("kvRole", role);
    w->setProperty("kvCheckable", checkable);
    w->setProperty("kvChecked", checked);
    w->setAccessibleName(name);
}

void notifyChecked(QWidget* w, bool checked)
{
    if (w->property("kvChecked").toBool() == checked)
        return;
    // Written before the event goes out, because a listener may answer it by asking for the state.
    w->setProperty("kvChecked", checked);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // Names the flag that changed, not its new value, so it is true for switching off too.
        changed.checked = true;
        QAccessibleStateChangeEvent ev(w, changed);
        QAccessible::updateAccessibility(&ev);
    }
}

} // namespace kv::kit

namespace kv {

void setTextTone(QLabel* label, TextTone tone)
{
    const char* name = "ink";
    switch (tone) {
    case TextTone::ink:
        name = "ink";
        break;
    case TextTone::muted:
        name = "muted";
        break;
    case TextTone::error:
        name = "error";
        break;
    case TextTone::success:
        name = "success";
        break;
    case TextTone::fixedRed:
        name = "fixedRed";
        break;
    }
    const QString value = QString::fromLatin1(name);
    // An unchanged tone skips the restyling below.
    if (label->property("kvTone").toString() == value)
        return;
    label->setProperty("kvTone", value);
    // A selector on a dynamic property is only matched again when the widget is restyled.
    if (label->testAttribute(Qt::WA_WState_Polished)) {
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->update();
    }
}

} // namespace kv
