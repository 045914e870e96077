/*
 * Builds a theme from the appearance choices and installs it in the application. followAppearance
 * watches the preferences and the desktop's colour scheme and calls applyTheme when they change;
 * applyTheme picks a ThemeSpec, derives palette, metrics, fonts and style sheet from it, then
 * publishes and installs them in a fixed order. The fonts in force sit in a file-level FontSetup
 * and the colours in ThemeHub, where text styles and the proxy style read them back. The proxy
 * style paints check boxes, arrows and scroll bars with the palette of the moment, so one instance
 * serves successive themes. The desktop's preference comes over D-Bus.
 */
#include "theme/theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A style sheet cannot draw: once a sheet styles the combo box's drop-down, the arrow must be
// an image. One small chevron per colour is drawn and kept in the cache folder.
QString chevronImage(Argb colour)
{
    // An empty location means that the platform names no cache folder; the temporary folder serves
    // then.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += u"/theme"_s;
    // The colour is part of the name, so a new theme needs no clearing of old files: 0xFF102030
    // gives chevron-ff102030.png. The shape is not part of it: a changed drawing needs a new name,
    // or the cached pictures go on being used.
    const QString path = folder + u"/chevron-"_s + QString::number(colour, 16) + u".png"_s;
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);
    // Drawn at twice the 12 pixels at which the sheet shows it.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(colour), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF points[] = {{6, 9.5}, {12, 15.5}, {18, 9.5}};
        p.drawPolyline(points, 3);
    }
    // Written aside and renamed, so a sheet never points at a half-written picture.
    const QString partial = path + u".part"_s;
    // QFile::rename does not overwrite, so it also fails when another process has put the picture
    // there meanwhile. The partial file is removed then, and the picture already there is used;
    // with none there, the path comes back empty.
    if (!image.save(partial, "PNG") || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return QFileInfo::exists(path) ? path : QString();
    }
    return path;
}

} // namespace

namespace {

// Drops the alpha, while hexArgb below keeps it: 0x80FF0000 becomes #ff0000 here and #80ff0000
// there.
QString hex(Argb c) { return QColor::fromRgba(c).name(QColor::HexRgb); }
QString hexArgb(Argb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }
// Error texts of the sign-in forms are an opaque red whatever the theme.
constexpr Argb kFixedErrorRed = 0xFFB91C1C;
// Takes the alpha from the parameter and ignores the one in the colour. It is written from 0 to
// 255: 0.45 gives 114.75, rounded to 115.
QString rgba(Argb c, double alpha)
{
    const QColor q = QColor::fromRgba(c);
    return u"rgba(%1, %2, %3, %4)"_s.arg(q.red()).arg(q.green()).arg(q.blue()).arg(int(std::lround(alpha * 255)));
}
// Sheets get whole pixels: 10.4 becomes "10px" and 10.6 becomes "11px".
QString px(double v) { return QString::number(int(std::lround(v))) + u"px"_s; }

// The font setup in force, replaced by setCurrent and read by the text styles when a caller passes
// no setup.
FontSetup g_fonts;

const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kPortalInterface = u"org.freedesktop.portal.Settings"_s;
const QString kAppearanceNamespace = u"org.freedesktop.appearance"_s;
const QString kColorScheme = u"color-scheme"_s;

// Goes through the wanted names in order, so an earlier one wins however the installed families
// are sorted. The result has the spelling of the installed family; when none matches, it is the
// system font's family.
QString firstPresent(const QStringList& wanted, QFontDatabase::SystemFont fallback)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& w : wanted)
        for (const QString& f : families)
            if (f.compare(w, Qt::CaseInsensitive) == 0)
                return f;
    return QFontDatabase::systemFont(fallback).family();
}

} // namespace

// ---- Text styles -----------------------------------------------------------------------------

TextStyleSpec TextStyles::roles(TextStyle style, double s, double amountScale)
{
    // Size and line box grow with the scale, letter spacing does not: headlineSmall at scale 1.5
    // is 42 in a box of 51, still with -0.5.
    auto make = [s](double size, int weight, double box, bool muted = false, double spacing = 0) {
        return TextStyleSpec{size * s, weight, box * s, spacing, muted, false};
    };
    switch (style) {
    case TextStyle::headlineSmall:
        return make(28, 600, 34, false, -0.5);
    case TextStyle::titleLarge:
        return make(22, 600, 28);
    case TextStyle::titleMedium:
        return make(17, 600, 24);
    case TextStyle::titleSmall:
        return make(14, 600, 20);
    case TextStyle::bodyLarge:
        return make(15, 400, 24);
    case TextStyle::bodyMedium:
        return make(13, 400, 18);
    case TextStyle::bodySmall:
        return make(11, 400, 14, true);
    case TextStyle::labelLarge:
        return make(13, 500, 18);
    case TextStyle::labelMedium:
        return make(12, 500, 16, true);
    case TextStyle::labelSmall:
        return make(11, 500, 14);
    case TextStyle::amount:
        // Amounts take both factors: scale 1.25 and amount scale 1.2 give 13 * 1.5 = 19.5 in a box
        // of 27. This is the one style marked mono.
        return TextStyleSpec{13 * s * amountScale, 400, 18 * s * amountScale, 0, false, true};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QFont TextStyles::font(TextStyle style, const FontSetup& setup)
{
    const TextStyleSpec sp = roles(style, setup.scale, setup.amountScale);
    // An empty UI family stands for the application's font, which is what resolveUiFamily returns
    // for "system".
    QFont f =
        sp.mono ? QFont(setup.monoFamily) : (setup.uiFamily.isEmpty() ? QApplication::font() : QFont(setup.uiFamily));
    // The family list replaces the single family set above, so that characters absent from the
    // mono font can come from the UI font.
    if (sp.mono) {
        f.setFamilies(monoFamilies(setup));
        f.setStyleHint(QFont::Monospace);
    }
    // QFont takes whole pixels; the exact size stays available through roles().
    f.setPixelSize(std::max(1, int(std::lround(sp.size))));
    // The weights used in roles() (400, 500, 600) are the values QFont gives Normal, Medium and
    // DemiBold, so a cast is enough.
    f.setWeight(QFont::Weight(sp.weight));
    if (sp.letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, sp.letterSpacing);
    return f;
}

QFont TextStyles::font(TextStyle style) { return font(style, g_fonts); }

// Gives the mono family first and the UI family second, since Qt tries them in that order for each
// character. An empty name in the setup is replaced by the system's fixed font or the
// application's font.
QStringList TextStyles::monoFamilies(const FontSetup& setup)
{
    const QString mono = setup.monoFamily.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                                                    : setup.monoFamily;
    const QString ui = setup.uiFamily.isEmpty() ? QApplication::font().family() : setup.uiFamily;
    QStringList families{mono};
    // Compared without case, so the same family is not listed twice when one font serves for both.
    if (!ui.isEmpty() && ui.compare(mono, Qt::CaseInsensitive) != 0)
        families << ui;
    return families;
}

QFont TextStyles::mono(int pixelSize)
{
    QFont f;
    f.setFamilies(monoFamilies());
    f.setStyleHint(QFont::Monospace);
    // Zero or a negative size leaves QFont's default size.
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}
const FontSetup& TextStyles::current() { return g_fonts; }
// Tells nobody: fonts handed out before keep their old families and sizes until their holders ask
// again.
void TextStyles::setCurrent(const FontSetup& setup) { g_fonts = setup; }

QString resolveUiFamily(const QString& chosen)
{
    // Returned before any lookup, so the list of substitutes below does not apply to this choice.
    if (chosen == u"system"_s)
        return {};
    // The chosen family stands first; the others count only when it is not installed.
    return firstPresent({chosen, u"Inter"_s, u"DejaVu Sans"_s, u"Noto Sans"_s, u"Liberation Sans"_s},
                        QFontDatabase::GeneralFont);
}

QString resolveMonoFamily(const QString& chosen)
{
    return firstPresent({chosen, u"JetBrains Mono"_s, u"DejaVu Sans Mono"_s, u"Noto Sans Mono"_s, u"Liberation Mono"_s},
                        QFontDatabase::FixedFont);
}

// ---- Theme -----------------------------------------------------------------------------------

ThemeMode Theme::modeFor(const AppPreferencesState& state)
{
    // Asked first: while the desktop is followed, the stored theme id has no say, here or in
    // specFor.
    if (state.followsSystem())
        return ThemeMode::system;
    return ThemeSpec::byId(state.themeId).dark ? ThemeMode::dark : ThemeMode::light;
}

const ThemeSpec& Theme::specFor(const AppPreferencesState& state, bool systemDark)
{
    // Following the desktop chooses between just these two themes; a fixed choice ignores
    // systemDark.
    if (state.followsSystem())
        return ThemeSpec::byId(systemDark ? u"encre"_s : u"papier"_s);
    return ThemeSpec::byId(state.themeId);
}

// Derives the whole theme without installing any of it. It does look up the installed fonts and,
// for a muted ink not seen before, writes a chevron picture to the cache.
ThemeData Theme::fromSpec(const ThemeSpec& base, const AppPreferencesState& state)
{
    ThemeData d;
    // High contrast is applied before anything is derived, so mixed colours and text tones start
    // from the adjusted roles. The code below must read roles, not base.
    const ThemeSpec roles = state.highContrast ? base.withHighContrast() : base;
    const double s = state.fontScale;
    const bool dark = roles.dark;
    d.palette.roles = roles;
    d.palette.density = state.density;
    d.palette.reduceMotion = state.reduceMotion;
    d.palette.scale = s;
    // These metrics also give the sheet its pixel sizes further down, so both follow the same
    // density and scale.
    d.metrics = DensityMetrics::of(state.density, s);
    d.fonts.uiFamily = resolveUiFamily(state.uiFontFamily);
    d.fonts.monoFamily = resolveMonoFamily(state.monoFontFamily);
    d.fonts.scale = s;
    d.fonts.amountScale = state.amountFontScale;

    auto c = [](Argb a) { return QColor::fromRgba(a); };
    // Used for the hovered filled button, whose accent moves by 0.12 towards white in a dark theme
    // and towards black in a light one.
    const Argb white = 0xFFFFFFFF;
    QPalette p;
    // Both groups get the same colours, so a window does not change its look when it loses the
    // focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c(roles.background));
        p.setColor(group, QPalette::WindowText, c(roles.ink));
        p.setColor(group, QPalette::Base, c(roles.surface));
        p.setColor(group, QPalette::AlternateBase, c(roles.surfaceAlt));
        p.setColor(group, QPalette::Text, c(roles.ink));
        p.setColor(group, QPalette::PlaceholderText, c(lerpArgb(roles.surface, roles.inkMuted, 0.7)));
        p.setColor(group, QPalette::Button, c(roles.surface));
        p.setColor(group, QPalette::ButtonText, c(roles.ink));
        p.setColor(group, QPalette::BrightText, c(roles.error));
        p.setColor(group, QPalette::Highlight, c(roles.accent));
        p.setColor(group, QPalette::HighlightedText, c(roles.onAccent()));
        // The accent is adapted to the surface it is read on; the sheet asks again for accentSoft,
        // the ground of tonal buttons and selected tabs.
        p.setColor(group, QPalette::Link, c(roles.accentTextOn(roles.surface)));
        p.setColor(group, QPalette::LinkVisited, c(roles.accentTextOn(roles.surface)));
        // A light theme turns its tooltips round, with ink as the ground and the background colour
        // as text; a dark one uses the alternate surface. The sheet's %TIPBG% and %TIPFG% repeat
        // this choice and must change with it.
        p.setColor(group, QPalette::ToolTipBase, c(dark ? roles.surfaceAlt : roles.ink));
        p.setColor(group, QPalette::ToolTipText, c(dark ? roles.ink : roles.background));
        p.setColor(group, QPalette::Light, c(roles.surface));
        p.setColor(group, QPalette::Midlight, c(roles.border));
        p.setColor(group, QPalette::Mid, c(roles.borderStrong));
        p.setColor(group, QPalette::Dark, c(roles.borderStrong));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Also fills %DISABLED%, so the palette and the sheet grey out text alike.
    const Argb disabledInk = lerpArgb(roles.surface, roles.inkMuted, 0.6);
    p.setColor(QPalette::Disabled, QPalette::Window, c(roles.background));
    p.setColor(QPalette::Disabled, QPalette::Base, c(roles.surfaceAlt));
    p.setColor(QPalette::Disabled, QPalette::Button, c(roles.surfaceAlt));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(disabledInk));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(roles.borderStrong));
    d.qpalette = p;

    const DensityMetrics& m = d.metrics;
    // The full height of a control, while a sheet's min-height covers the content alone, so the
    // borders come off. At 36 a field has 34 plus two borders of 1; with the focus, 32 plus two of
    // 2. The side padding shrinks by 1 at the same time, so neither the field nor its text moves
    // when the border thickens.
    const int h = m.controlHeight;
    // See-through, so that it tints whatever ground the hovered control has; a dark theme takes
    // less of it.
    const QString hoverOverlay = rgba(roles.accentSoft, dark ? 0.45 : 0.70);
    const QString tipBorder = dark ? u"1px solid %1"_s.arg(hex(roles.borderStrong)) : u"none"_s;
    // At height 36 a tab's content is 36 - 12 = 24 high, its padding of 6 above and below brings
    // it back to 36, and the radius is 24 / 2 = 12.
    const int tabPill = std::max(1, (h - 12) / 2);

    QString sheet;
    // A template: the names between percent signs are filled in from the table below. Where two
    // rules are equally specific the later one wins, so the order of the rules matters. The
    // kvTone, kvVariant, kvShape and kvError selectors match dynamic properties, and Qt does not
    // restyle a widget by itself when such a property changes after it was polished.
    sheet += uR"(
QWidget { color: %INK%; }
QLabel[kvTone="ink"] { color: %TONEINK%; }
QLabel[kvTone="muted"] { color: %TONEMUTED%; }
QLabel[kvTone="error"] { color: %TONEERROR%; }
QLabel[kvTone="success"] { color: %TONESUCCESS%; }
QLabel[kvTone="fixedRed"] { color: %TONEFIXEDRED%; }
QMainWindow, QDialog { background: %BG%; }
QToolTip { background: %TIPBG%; color: %TIPFG%; border: %TIPBORDER%; border-radius: 8px; padding: 4px 8px; }
QPushButton { min-height: %HB%; padding: 0 %PO%; border-radius: 8px; background: transparent; color: %INK%; border: 1px solid %BORDERSTRONG%; font-weight: 500; }
QPushButton:hover { background: %HOVER%; }
QPushButton:pressed { background: %ACCENTSOFT%; }
QPushButton:focus { border: 1px solid %ACCENT%; }
QPushButton:disabled { color: %DISABLED%; border-color: %BORDER%; }
QPushButton[kvVariant="filled"], QPushButton:default { background: %ACCENT%; color: %ONACCENT%; border: 1px solid %ACCENT%; }
QPushButton[kvVariant="filled"]:hover, QPushButton:default:hover { background: %ACCENTHOVER%; border-color: %ACCENTHOVER%; }
QPushButton[kvVariant="filled"]:disabled, QPushButton:default:disabled { background: %SURFACEALT%; color: %DISABLED%; border-color: %SURFACEALT%; }
QPushButton[kvVariant="text"] { border: none; padding: 0 %PT%; background: transparent; }
QPushButton[kvVariant="tonal"] { background: %ACCENTSOFT%; color: %ACCENTTEXT%; border: 1px solid %ACCENTSOFT%; }
QPushButton[kvVariant="tonal"]:hover { border-color: %ACCENT%; }
QPushButton[kvVariant="tonal"]:focus { border: 1px solid %ACCENT%; }
QPushButton[kvVariant="tonal"]:disabled { background: %SURFACEALT%; color: %DISABLED%; border-color: %SURFACEALT%; }
QPushButton[kvVariant="text"]:hover { background: %HOVER%; }
QPushButton[kvShape="pill"] { border-radius: %PILLB%; padding: 0 %PP%; }
QToolButton { border: none; border-radius: 8px; padding: 4px; background: transparent; color: %INK%; }
QToolButton:hover { background: %HOVER%; }
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox { background: %SURFACE%; color: %INK%; border: 1px solid %BORDERSTRONG%; border-radius: 8px; selection-background-color: %ACCENT%; selection-color: %ONACCENT%; }
QLineEdit, QAbstractSpinBox, QComboBox { min-height: %HF%; max-height: %HF%; padding: 0 %FP%; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus { border: 2px solid %ACCENT%; padding: 0 %FP1%; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus { min-height: %HF2%; max-height: %HF2%; }
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { background: %SURFACEALT%; color: %DISABLED%; border-color: %BORDER%; }
QLineEdit[kvError="true"], QComboBox[kvError="true"] { border-color: %ERROR%; }
QComboBox::drop-down { border: none; width: 24px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: url(%CHEVRON%); width: 12px; height: 12px; }
QComboBox QAbstractItemView { background: %SURFACE%; color: %INK%; border: 1px solid %BORDER%; selection-background-color: %HOVER%; selection-color: %INK%; outline: 0; padding: 6px; }
QMenu { background: %SURFACE%; color: %INK%; border: 1px solid %BORDER%; padding: 6px; }
QMenu::item { padding: 8px 12px; border-radius: 8px; min-height: 24px; }
QMenu::item:selected { background: %HOVER%; color: %INK%; }
QMenu::item:disabled { color: %MUTED%; }
QMenu::separator { height: 1px; background: %BORDER%; margin: 7px 4px; }
QMenuBar { background: %SURFACE%; color: %INK%; border-bottom: 1px solid %BORDER%; }
QMenuBar::item:selected { background: %HOVER%; border-radius: 6px; }
QTabWidget::pane { border: none; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { color: %MUTED%; background: transparent; padding: 6px 16px; margin: 0 2px; min-height: %HT%; border: none; border-radius: %PILL%; font-weight: 500; }
QTabBar::tab:selected { color: %ACCENTTEXT%; background: %ACCENTSOFT%; font-weight: 700; }
QTabBar::tab:hover:!selected { color: %INK%; }
QHeaderView { background: %SURFACE%; border: none; }
QHeaderView::section { background: %SURFACE%; color: %MUTED%; border: none; border-right: 1px solid %BORDER%; border-bottom: 1px solid %BORDER%; padding: 0 %CP%; min-height: %HH%; font-weight: 500; }
QHeaderView::section:last { border-right: none; }
QTableView, QTreeView, QListView { background: %SURFACE%; alternate-background-color: %SURFACEALT%; color: %INK%; gridline-color: %BORDER%; border: 1px solid %BORDER%; selection-background-color: %ACCENTSOFT%; selection-color: %INK%; }
QTableView::item { padding: 0 %CP%; }
QTableCornerButton::section { background: %SURFACE%; border: none; border-bottom: 1px solid %BORDER%; }
QScrollBar:vertical { background: transparent; border: none; width: 10px; margin: 0; padding: 2px; }
QScrollBar:horizontal { background: transparent; border: none; height: 10px; margin: 0; padding: 2px; }
QScrollBar::handle { background: %BORDERSTRONG%; border: none; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %MUTED%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow { width: 0; height: 0; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: transparent; border: none; }
QCheckBox, QRadioButton { color: %INK%; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled { color: %DISABLED%; }
QGroupBox { border: 1px solid %BORDER%; border-radius: 14px; margin-top: 14px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; color: %MUTED%; }
QSlider::groove:horizontal { height: 4px; background: %TRACK%; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %ACCENT%; border-radius: 2px; }
QSlider::handle:horizontal { background: white; border: 2px solid %ACCENT%; width: 12px; height: 12px; margin: -6px 0; border-radius: 8px; }
QProgressBar { background: %SURFACEALT%; border: none; border-radius: 4px; text-align: center; color: %INK%; }
QProgressBar::chunk { background: %ACCENT%; border-radius: 4px; }
)"_s;
    // The closing percent sign belongs to the key, so %ACCENT% does not match inside %ACCENTSOFT%,
    // nor %HF% inside %HF2%, and the order of these keys is free.
    const std::pair<const char16_t*, QString> vars[] = {
        {u"%INK%", hex(roles.ink)},
        // Text tones keep the roles' alpha, as the labels' own sheets did.
        {u"%TONEINK%", hexArgb(roles.ink)},
        {u"%TONEMUTED%", hexArgb(roles.inkMuted)},
        {u"%TONEERROR%", hexArgb(roles.error)},
        {u"%TONESUCCESS%", hexArgb(roles.success)},
        {u"%TONEFIXEDRED%", hexArgb(kFixedErrorRed)},
        {u"%CHEVRON%", chevronImage(roles.inkMuted)},
        {u"%MUTED%", hex(roles.inkMuted)},
        {u"%BG%", hex(roles.background)},
        {u"%SURFACE%", hex(roles.surface)},
        {u"%SURFACEALT%", hex(roles.surfaceAlt)},
        {u"%BORDER%", hex(roles.border)},
        {u"%BORDERSTRONG%", hex(roles.borderStrong)},
        {u"%ACCENT%", hex(roles.accent)},
        {u"%ACCENTHOVER%", hex(lerpArgb(roles.accent, dark ? white : 0xFF000000, 0.12))},
        {u"%ACCENTSOFT%", hex(roles.accentSoft)},
        {u"%ACCENTTEXT%", hex(roles.accentTextOn(roles.accentSoft))},
        {u"%ONACCENT%", hex(roles.onAccent())},
        {u"%ERROR%", hex(roles.error)},
        {u"%DISABLED%", hex(disabledInk)},
        {u"%HOVER%", hoverOverlay},
        {u"%TIPBG%", hex(dark ? roles.surfaceAlt : roles.ink)},
        {u"%TIPFG%", hex(dark ? roles.ink : roles.background)},
        {u"%TIPBORDER%", tipBorder},
        {u"%TRACK%", hex(dark ? roles.surfaceAlt : roles.border)},
        {u"%HB%", px(h - 2)}, // the 1-pixel border on each side completes the control height
        {u"%HF2%", px(h - 4)},
        {u"%HF%", px(h - 2)},
        {u"%HT%", px(std::max(0, h - 12))},
        {u"%HH%", px(m.headingRowHeight)},
        {u"%PILL%", px(tabPill)},
        {u"%PILLB%", px(h / 2)},
        {u"%PP%", px(2 * m.buttonPadding)},
        {u"%PO%", px(m.buttonPadding + 2)},
        {u"%PT%", px(m.buttonPadding)},
        {u"%FP%", px(m.fieldPadding)},
        {u"%FP1%", px(m.fieldPadding - 1)},
        // Cells and their headings start their text half a table margin in from the grid line.
        {u"%CP%", px(m.tableMargin / 2.0)},
    };
    // Replaces each occurrence of a key. A name used in the sheet but absent from the table would
    // stay there as plain text.
    for (const auto& [key, value] : vars)
        sheet.replace(QString::fromUtf16(key), value);
    d.styleSheet = sheet;
    return d;
}

// ---- Proxy style -----------------------------------------------------------------------------

ThemeProxyStyle::ThemeProxyStyle(QStyle* base) : QProxyStyle(base ? base : QStyleFactory::create(u"Fusion"_s)) {}

// Paints check marks and arrows itself, leaves out the focus frame and passes the other elements
// to the base style. Colours are read at each paint, so a repaint is enough to show a new palette.
void ThemeProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    // The box of a QCheckBox and the one inside an item view share this branch and look the same.
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) {
        const Palette& pal = Palette::current();
        // A partly checked box is filled like a checked one; the mark tells them apart, a dash
        // instead of a tick.
        const bool on = option->state & (State_On | State_NoChange);
        const bool enabled = option->state & State_Enabled;
        // An outline 1.5 wide reaches 0.75 beyond its path, so the inset keeps it within the
        // option's rectangle. The indicator of 18 becomes a box of 15.
        const QRectF r = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled ? pal.accent() : pal.borderStrong());
        } else {
            painter->setPen(QPen(enabled ? pal.borderStrong() : pal.border(), 1.5));
            painter->setBrush(Qt::NoBrush);
        }
        painter->drawRoundedRect(r, 4, 4);
        if (on) {
            QPen pen(pal.onAccent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(pen);
            if (option->state & State_NoChange) {
                // The dash leaves a quarter of the width free at either end: in a box of 15 it
                // runs from 3.75 to 11.25.
                painter->drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()),
                                  QPointF(r.right() - r.width() * 0.25, r.center().y()));
            } else {
                // The points are fractions of the box, so the tick grows with it: in a box of 15
                // its x runs from 3.3 over 6.3 to 11.7.
                QPainterPath tick;
                tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
                tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
                tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
                painter->drawPath(tick);
            }
        }
        painter->restore();
        return;
    }
    if (element == PE_FrameFocusRect)
        return; // focus is shown by the accent outline of the control itself
    if (element == PE_IndicatorArrowDown || element == PE_IndicatorArrowUp) {
        // A small chevron in muted ink (combo boxes, spin boxes, menu buttons).
        const Palette& pal = Palette::current();
        const QRectF r = QRectF(option->rect);
        // Takes the smaller side so the chevron fits a narrow button, and at most 10 so it stays
        // small in a large one.
        const double w = std::min({r.width(), r.height(), 10.0});
        if (w <= 0)
            return;
        const double half = w / 2;
        // At the full width of 10 the chevron is 5 high, with its ends and its tip 2.5 from the
        // centre on opposite sides.
        const double rise = w / 4;
        const QPointF c = r.center();
        // Since y grows downwards, 1 puts the tip below the ends and -1 mirrors the shape.
        const double dir = element == PE_IndicatorArrowDown ? 1 : -1;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option->state & State_Enabled ? pal.inkMuted() : pal.borderStrong(), 1.5, Qt::SolidLine,
                             Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        QPainterPath chevron;
        chevron.moveTo(c.x() - half, c.y() - dir * rise);
        chevron.lineTo(c.x(), c.y() + dir * rise);
        chevron.lineTo(c.x() + half, c.y() - dir * rise);
        painter->drawPath(chevron);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

namespace {
// These three repeat the sheet's scroll bar figures (10px wide, 2px padding, handle at least 24px
// long), so a bar looks the same whether the sheet or this style draws it. Change them together.
constexpr int kScrollBarExtent = 10;
constexpr int kScrollBarInset = 2;
constexpr int kScrollHandleMin = 24;
} // namespace

// Replaces the whole painting of scroll bars; other complex controls go to the base style.
void ThemeProxyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        // The track stays transparent: only the handle is drawn.
        const Palette& pal = Palette::current();
        // The handle's place comes from subControlRect below, so what is painted matches the
        // geometry reported to callers.
        const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // A disabled scroll bar shows nothing at all.
        if (handle.isEmpty() || !(option->state & State_Enabled))
            return;
        // The handle darkens or lightens to muted ink when it is itself hovered or pressed, not
        // when the pointer is elsewhere on the track.
        const bool hot = (option->state & State_MouseOver && option->activeSubControls & SC_ScrollBarSlider)
                         || (option->state & State_Sunken && option->activeSubControls & SC_ScrollBarSlider);
        const QRectF r = QRectF(handle).adjusted(kScrollBarInset, kScrollBarInset, -kScrollBarInset, -kScrollBarInset);
        // A bar 10 wide leaves 6 after the insets, hence a radius of 3, the same as in the sheet.
        const double radius = std::min(r.width(), r.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hot ? pal.inkMuted() : pal.borderStrong());
        painter->drawRoundedRect(r, radius, radius);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Lays out the scroll bar as sub-page, handle and add-page, end to end over its full length. Other
// controls keep the base style's geometry.
QRect ThemeProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                      const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* sb = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // The cast gives null when the option is of another type; the base style then decides.
        if (!sb)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        // No arrow buttons: the groove is the whole bar.
        const QRect groove = sb->rect;
        const bool horizontal = sb->orientation == Qt::Horizontal;
        const int length = horizontal ? groove.width() : groove.height();
        // Computed in 64 bits, because the distance between two int limits, and the product
        // further down, can exceed an int.
        const qint64 range = qint64(sb->maximum) - sb->minimum;
        // With nothing to scroll the handle fills the bar.
        int handleLength = length;
        if (range > 0) {
            const qint64 page = std::max(1, sb->pageStep);
            // The handle's share of the bar is the page's share of the content: length 200, range
            // 300 and page 100 give 100 * 200 / 400 = 50. With a range of 10000 the result would
            // be 1, so the minimum of 24 applies.
            handleLength = int(std::max<qint64>(kScrollHandleMin, page * length / (range + page)));
            // On a bar shorter than the minimum, the handle is cut to the bar's length.
            handleLength = std::min(handleLength, length);
        }
        // The position is mapped onto the room the handle leaves. In the example above that is 150
        // pixels, so position 150 of 0 to 300 starts at 75; the sub-page is then 0 to 75, the
        // handle 75 to 125 and the add-page 125 to 200.
        const int start = sliderPositionFromValue(sb->minimum, sb->maximum, sb->sliderPosition,
                                                  std::max(0, length - handleLength), sb->upsideDown);
        // Turns a stretch along the bar into a rectangle over its full thickness, so the cases
        // below serve both orientations.
        auto along = [&](int from, int len) {
            return horizontal ? QRect(groove.left() + from, groove.top(), len, groove.height())
                              : QRect(groove.left(), groove.top() + from, groove.width(), len);
        };
        QRect r;
        switch (sub) {
        case SC_ScrollBarGroove:
            r = groove;
            break;
        case SC_ScrollBarSlider:
            r = along(start, handleLength);
            break;
        case SC_ScrollBarSubPage:
            r = along(0, start);
            break;
        case SC_ScrollBarAddPage:
            r = along(start + handleLength, length - start - handleLength);
            break;
        // Parts this bar does not have get an empty rectangle and so take up no room.
        default:
            r = QRect();
            break; // SC_ScrollBarAddLine, SubLine, First, Last
        }
        // Mirrors the rectangle inside the bar when the layout runs right to left.
        return visualRect(sb->direction, sb->rect, r);
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

int ThemeProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The size from which drawPrimitive takes its inset.
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return 18;
    if (metric == PM_ScrollBarExtent)
        return kScrollBarExtent;
    // Must be the same minimum that subControlRect uses, or callers would reckon with another
    // handle than the one drawn.
    if (metric == PM_ScrollBarSliderMin)
        return kScrollHandleMin;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ThemeProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const
{
    // In milliseconds.
    if (hint == SH_ToolTip_WakeUpDelay)
        return 160;
    if (hint == SH_Menu_Scrollable)
        return 1; // long menus scroll within their height instead of breaking into columns
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// ---- Installing ------------------------------------------------------------------------------

namespace {
// Whether the application draws with our style already. Once a style sheet is set Qt wraps the
// style in one of its own that holds ours as its child, so the style itself is ours only before
// the first theme: taken for a foreign one, ours was replaced at every theme by a new one, and
// every widget polished anew before the style sheet polished them all again.
bool hasThemeStyle(const QApplication& app)
{
    const QStyle* style = app.style();
    return qobject_cast<const ThemeProxyStyle*>(style)
           || style->findChild<ThemeProxyStyle*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

// Builds the theme and installs it; the order of the steps below matters. The returned data is
// what was installed.
ThemeData applyTheme(QApplication& app, const AppPreferencesState& state, bool systemDark)
{
    ThemeData d = Theme::fromSpec(Theme::specFor(state, systemDark), state);
    // The application takes ownership of the style. It needs no replacement for a new theme, as it
    // holds no colours of its own.
    if (!hasThemeStyle(app))
        app.setStyle(new ThemeProxyStyle());
    // Set before the palette is published, so a slot of ThemeHub::changed that asks TextStyles for
    // a font already gets the new one.
    TextStyles::setCurrent(d.fonts);
    // The publication comes first so that widgets painting during the style change read the new roles.
    ThemeHub::instance().setPalette(d.palette);
    app.setPalette(d.qpalette);
    app.setFont(TextStyles::bodyMedium());
    // Comes last, because setting the sheet polishes the widgets again, and they should then find
    // the new palette and font in place. Callbacks registered through followTheme are queued and
    // run after this.
    app.setStyleSheet(d.styleSheet);
    return d;
}

// Applies the theme once now and again when the preferences or the desktop's colour scheme
// announce a change.
void followAppearance(QApplication& app)
{
    auto& scheme = SystemColorScheme::instance();
    // The desktop's answer comes later through the event loop, so the first theme below is built
    // with the value dark has now; the answer is handled through the connection to scheme.dark.
    scheme.start();
    // Re-polishing every widget is costly: only the choices the theme is built from count.
    auto reapply = [&app] {
        // Static because both connections hold a copy of this lambda: a captured key would be
        // separate in each, and one could not see what the other had applied.
        static QString applied;
        const auto& s = AppPreferences::instance().current();
        const bool dark = SystemColorScheme::instance().dark.value();
        // Has a part for each preference that fromSpec reads. One added there must be added here
        // too, or changing it alone would show no effect.
        const QString key = u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(Theme::specFor(s, dark).id)
                                .arg(s.highContrast)
                                .arg(s.fontScale)
                                .arg(s.uiFontFamily, s.monoFontFamily)
                                .arg(int(s.density))
                                .arg(s.reduceMotion)
                                .arg(s.amountFontScale)
                                .arg(dark);
        if (key == applied)
            return;
        // Noted before applying, so a change signal raised during applyTheme with the same choices
        // returns at once.
        applied = key;
        applyTheme(app, s, dark);
    };
    // With the application as context object, both connections end when it is destroyed, and the
    // captured reference is not used after that.
    QObject::connect(&AppPreferences::instance().state, &NotifierBase::changed, &app, reapply);
    QObject::connect(&scheme.dark, &NotifierBase::changed, &app, reapply);
    reapply();
}

// ---- Desktop colour scheme -------------------------------------------------------------------

SystemColorScheme& SystemColorScheme::instance()
{
    static SystemColorScheme scheme;
    return scheme;
}

bool SystemColorScheme::isDarkValue(const QVariant& value)
{
    QVariant v = value;
    // The portal wraps the value in one or two variants depending on its version.
    for (int i = 0; i < 3; ++i) {
        // Takes off up to three layers and stops at the first value that is not a wrapped one.
        if (v.metaType() == QMetaType::fromType<QDBusVariant>())
            v = qvariant_cast<QDBusVariant>(v).variant();
        else
            break;
    }
    bool ok = false;
    // Only a value that converts to 1 means dark; 0, 2 or something that is not a number gives
    // false.
    const uint n = v.toUInt(&ok);
    return ok && n == 1;
}

// Subscribes to the desktop portal's changes and asks for the present value without waiting for
// it.
void SystemColorScheme::start()
{
    if (m_started)
        return;
    // Set before the bus is checked: without a session bus, later calls do not try again and dark
    // keeps its value. It also keeps a second call from subscribing twice.
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the value is asked for, so a change in between is not missed. The slot is
    // found by its signature text at run time, so renaming onSettingChanged or changing its
    // parameter types must be repeated in SLOT.
    bus.connect(kPortalService, kPortalPath, kPortalInterface, u"SettingChanged"_s, this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, u"Read"_s);
    read << kAppearanceNamespace << kColorScheme;
    // The call returns at once and gives up after 2000 milliseconds, so a slow portal does not
    // hold up the start.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        // On an error, such as no portal or a timeout, dark keeps the value it had.
        if (!reply.isError())
            dark.set(isDarkValue(reply.argumentAt<0>()));
        // Deleted later, since this runs inside a signal of the watcher itself.
        w->deleteLater();
    });
}

void SystemColorScheme::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    // The portal reports changes of all its settings through this one signal, so those of other
    // namespaces and keys are passed over.
    if (nameSpace == kAppearanceNamespace && key == kColorScheme)
        dark.set(isDarkValue(value.variant()));
}

} // namespace kv
