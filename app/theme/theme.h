#pragma once
// Turns the appearance choices and a catalogue theme into what the widgets use: a QPalette,
// one application style sheet, a proxy style for what a sheet cannot reach (check boxes),
// the text styles in the chosen fonts and the density metrics; publishes the palette roles.
#include <QDBusVariant>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QProxyStyle>
#include <QString>

#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/notifier.h"

class QApplication;

namespace kv {

enum class TextStyle {
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
    amount
};

// The numbers of a text style at a given scale (sizes and line boxes in logical pixels).
struct TextStyleSpec {
    double size = 13;
    int weight = 400;
    double lineBox = 18;
    double letterSpacing = 0;
    bool muted = false; // inkMuted instead of ink
    bool mono = false;
};

// Fonts in force: families already resolved to installed ones.
struct FontSetup {
    QString uiFamily; // empty: the platform's font
    QString monoFamily;
    double scale = 1.0;
    double amountScale = 1.0;
};

class TextStyles {
public:
    static TextStyleSpec roles(TextStyle style, double scale, double amountScale = 1.0);
    static QFont font(TextStyle style, const FontSetup& setup);
    // The fonts of the theme in force.
    static QFont font(TextStyle style);
    static const FontSetup& current();
    static void setCurrent(const FontSetup& setup);

    static QFont headlineSmall() { return font(TextStyle::headlineSmall); }
    static QFont titleLarge() { return font(TextStyle::titleLarge); }
    static QFont titleMedium() { return font(TextStyle::titleMedium); }
    static QFont titleSmall() { return font(TextStyle::titleSmall); }
    static QFont bodyLarge() { return font(TextStyle::bodyLarge); }
    static QFont bodyMedium() { return font(TextStyle::bodyMedium); }
    static QFont bodySmall() { return font(TextStyle::bodySmall); }
    static QFont labelLarge() { return font(TextStyle::labelLarge); }
    static QFont labelMedium() { return font(TextStyle::labelMedium); }
    static QFont labelSmall() { return font(TextStyle::labelSmall); }
    // Monospaced (Qt 6.4 offers no font-feature switch for tabular figures, so a fixed pitch keeps
    // the columns of amounts aligned).
    static QFont amount() { return font(TextStyle::amount); }
    // The monospaced family in force, for code, identifiers and figures outside the amount role
    // (the grids' figures): every monospaced text of the application asks for this one family.
    static QFont mono(int pixelSize);
    // The families a monospaced text asks for, in order: the monospaced one, then the
    // interface's, which lends the glyphs the first lacks (JetBrains Mono has no narrow
    // no-break space, the French thousands separator). Without it the system would find another
    // monospaced font for that one glyph and keep a whole second family loaded.
    static QStringList monoFamilies(const FontSetup& setup);
    static QStringList monoFamilies() { return monoFamilies(current()); }
};

// Installed family for a chosen one: itself when present, "Inter" next, then a present sans
// (or monospaced) family. "system" gives an empty name (the platform's font).
QString resolveUiFamily(const QString& chosen);
QString resolveMonoFamily(const QString& chosen);

struct ThemeData {
    Palette palette; // roles in force (high contrast applied), density, motion, scale
    DensityMetrics metrics;
    FontSetup fonts;
    QPalette qpalette;
    QString styleSheet;
};

enum class ThemeMode { system, light, dark };

class Theme {
public:
    // The theme data of one roles under the appearance choices.
    static ThemeData fromSpec(const ThemeSpec& roles, const AppPreferencesState& state);
    // "system": papier for light and encre for dark, mode system; otherwise the chosen roles for
    // both and the mode of its kind.
    static ThemeMode modeFor(const AppPreferencesState& state);
    static const ThemeSpec& specFor(const AppPreferencesState& state, bool systemDark);
};

// Checks, arrows, scroll bars and other indicators drawn in the theme's roles (so that they follow the
// theme also where the application style sheet does not reach); everything else goes to the base style.
class ThemeProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit ThemeProxyStyle(QStyle* base = nullptr);
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    // Scroll bars: a thin rounded handle on a transparent track, no arrow buttons.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
};

// Builds the theme for the state and the desktop's scheme, installs it on the application and
// publishes the palette through ThemeHub. Returns what it installed.
ThemeData applyTheme(QApplication& app, const AppPreferencesState& state, bool systemDark);
// Applies the theme now and again on every change of the appearance choices or of the desktop's
// colour scheme (starts listening to the portal). For the start-up of the root view.
void followAppearance(QApplication& app);

// The desktop's light or dark preference from the XDG settings portal
// ("org.freedesktop.appearance" / "color-scheme": 1 = dark), light when absent; follows changes.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    static SystemColorScheme& instance();
    // Reads the portal once (without blocking) and listens to its changes; safe to call again.
    void start();
    Notifier<bool> dark{false};

    // A portal value (possibly wrapped in variants) read as dark.
    static bool isDarkValue(const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    bool m_started = false;
};

} // namespace kv
