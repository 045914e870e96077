#pragma once
// The colour roles, density and scale in force. Views read `Palette::current()` when they paint
// and repaint on `ThemeHub::changed`. Before the root view builds a theme the fallback holds:
// "papier", compact, no reduced motion, scale 1.
#include <QColor>
#include <QObject>

#include "theme/theme_catalogue.h"
#include "util/appearance.h"

namespace kv {

struct Palette {
    ThemeSpec spec = ThemeSpec::byId(QStringLiteral("papier")); // already high-contrast when that is on
    Density density = Density::compact;
    bool reduceMotion = false;
    double scale = 1.0; // interface font scale

    static const Palette& current();

    QColor color(Argb c) const { return QColor::fromRgba(c); }
    QColor background() const { return color(spec.background); }
    QColor surface() const { return color(spec.surface); }
    QColor surfaceAlt() const { return color(spec.surfaceAlt); }
    QColor border() const { return color(spec.border); }
    QColor borderStrong() const { return color(spec.borderStrong); }
    QColor ink() const { return color(spec.ink); }
    QColor inkMuted() const { return color(spec.inkMuted); }
    QColor accent() const { return color(spec.accent); }
    QColor accentSoft() const { return color(spec.accentSoft); }
    QColor success() const { return color(spec.success); }
    QColor warning() const { return color(spec.warning); }
    QColor error() const { return color(spec.error); }
    QColor onAccent() const { return color(spec.onAccent()); }
    QColor accentTextOn(const QColor& backdrop) const { return color(spec.accentTextOn(backdrop.rgba())); }
};

// Publishes the palette in force. The root view sets it whenever the appearance choices or the
// desktop's colour scheme change.
class ThemeHub : public QObject {
    Q_OBJECT
public:
    static ThemeHub& instance();

    const Palette& palette() const { return m_palette; }
    void setPalette(const Palette& palette);

Q_SIGNALS:
    void changed();

private:
    Palette m_palette;
};

} // namespace kv
