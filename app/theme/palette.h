#pragma once
// The colour roles, density and scale in force. Views read `Palette::current()` when they paint
// and repaint on `ThemeHub::changed`. Before the root view builds a theme the fallback holds:
// "papier", compact, no reduced motion, scale 1.
#include <QColor>
#include <QObject>

#include "theme/theme_catalogue.h"
#include "util/appearance.h"

namespace kv {

// The brand's two colours, the same in every theme: the mark, the wordmark and the accents drawn
// in its gradient (from sky to violet).
namespace brand {
inline constexpr QRgb kSky = 0xFF38BDF8;
inline constexpr QRgb kViolet = 0xFF7C3AED;
} // namespace brand

struct Palette {
    ThemeSpec roles = ThemeSpec::byId(QStringLiteral("papier")); // already high-contrast when that is on
    Density density = Density::compact;
    bool reduceMotion = false;
    double scale = 1.0; // interface font scale

    static const Palette& current();

    QColor color(Argb c) const { return QColor::fromRgba(c); }
    QColor background() const { return color(roles.background); }
    QColor surface() const { return color(roles.surface); }
    QColor surfaceAlt() const { return color(roles.surfaceAlt); }
    QColor border() const { return color(roles.border); }
    QColor borderStrong() const { return color(roles.borderStrong); }
    QColor ink() const { return color(roles.ink); }
    QColor inkMuted() const { return color(roles.inkMuted); }
    QColor accent() const { return color(roles.accent); }
    QColor accentSoft() const { return color(roles.accentSoft); }
    QColor success() const { return color(roles.success); }
    QColor warning() const { return color(roles.warning); }
    QColor error() const { return color(roles.error); }
    QColor onAccent() const { return color(roles.onAccent()); }
    QColor accentTextOn(const QColor& backdrop) const { return color(roles.accentTextOn(backdrop.rgba())); }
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
