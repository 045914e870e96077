// Theme data: density metrics under the interface scale, text sizes, high-contrast outlines,
// the choice of light or dark when following the desktop, and font fallbacks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusVariant>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPointer>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include "theme/metrics.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ControlMetrics, HeightsByDensityAndScale)
{
    struct Case {
        kv::Density d;
        double s;
        int h;
    };
    // The base heights are 36, 40 and 44. Scales above 1 multiply them and give whole pixels: 40 x
    // 1.25 = 50, 44 x 1.3 = 57.2 gives 57, 36 x 1.15 = 41.4 gives 41. A scale under 1 does not
    // shrink them: 36 x 0.9 would be 32.4, yet 36 is kept.
    const Case cases[] = {
        {kv::Density::compact, 1.0, 36},  {kv::Density::normal, 1.0, 40},  {kv::Density::comfortable, 1.0, 44},
        {kv::Density::normal, 1.25, 50},  {kv::Density::compact, 0.9, 36}, {kv::Density::comfortable, 1.3, 57},
        {kv::Density::compact, 1.15, 41},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::ControlMetrics::heightFor(c.d, c.s), c.h) << int(c.d) << " at " << c.s;
    EXPECT_EQ(kv::ControlMetrics::verticalDensityFor(kv::Density::compact), -3);
    EXPECT_EQ(kv::ControlMetrics::verticalDensityFor(kv::Density::normal), -2);
    EXPECT_EQ(kv::ControlMetrics::verticalDensityFor(kv::Density::comfortable), -1);
}

TEST(ControlMetrics, SpacingSteps)
{
    EXPECT_EQ(kv::Spacing::page(kv::Density::compact), 12);
    EXPECT_EQ(kv::Spacing::gap(kv::Density::normal), 12);
    EXPECT_EQ(kv::Spacing::card(kv::Density::comfortable), 16);
}

TEST(Responsive, PhoneBreakpoint)
{
    // Width alone decides, and 720 is the first width that is no longer a phone: 719 by 900 is
    // one, 720 by 300 is not, however low it is.
    EXPECT_TRUE(kv::Responsive::isPhoneSize(QSize(719, 900)));
    EXPECT_FALSE(kv::Responsive::isPhoneSize(QSize(720, 300)));
    QWidget window;
    window.resize(700, 500);
    // The child is far wider than the breakpoint while its window is under it, so the two would
    // give opposite answers.
    QWidget child(&window);
    child.resize(2000, 10);
    EXPECT_TRUE(kv::Responsive::isPhone(&child)); // the window decides, not the child
    window.resize(1024, 500);
    EXPECT_FALSE(kv::Responsive::useCompactLists(&child));
}

TEST(DensityMetrics, LargeScaleGrowsHeightsAndIcons)
{
    // The control height is a whole number while row heights keep their fraction: 44 x 1.3 gives
    // 57 for the one and 57.2 for the other.
    const auto m = kv::DensityMetrics::of(kv::Density::comfortable, 1.3);
    EXPECT_EQ(m.controlHeight, 57);
    EXPECT_NEAR(m.headingRowHeight, 46.8, 1e-9);
    EXPECT_NEAR(m.rowHeightMin, 52.0, 1e-9);
    EXPECT_NEAR(m.rowHeightMax, 57.2, 1e-9);
    // Icons grow less than the text: 20.7 is only 1.15 times the 18 that the compact density gives
    // at a small scale.
    EXPECT_NEAR(m.iconSize, 20.7, 1e-9);
    EXPECT_EQ(m.appBarHeight, 56);
}

TEST(DensityMetrics, SmallScaleShrinksTextButKeepsHeights)
{
    // Under a scale of 1 the heights and the icon stay at their unscaled values, so targets do not
    // become too small to hit, while the text does shrink: 13 x 0.85 = 11.05.
    const auto m = kv::DensityMetrics::of(kv::Density::compact, 0.85);
    EXPECT_EQ(m.controlHeight, 36);
    EXPECT_EQ(m.headingRowHeight, 28);
    EXPECT_EQ(m.rowHeightMin, 28);
    EXPECT_EQ(m.rowHeightMax, 30);
    EXPECT_EQ(m.iconSize, 18);
    EXPECT_NEAR(kv::TextStyles::roles(kv::TextStyle::bodyMedium, 0.85).size, 11.05, 1e-9);
    // The line box follows the scale as the size does: 34 x 1.3 = 44.2.
    EXPECT_NEAR(kv::TextStyles::roles(kv::TextStyle::headlineSmall, 1.3).lineBox, 44.2, 1e-9);
    // Amounts take a second factor on top of the interface scale: 13 x 1.2 x 1.1 = 17.16.
    const auto amount = kv::TextStyles::roles(kv::TextStyle::amount, 1.2, 1.1);
    EXPECT_NEAR(amount.size, 13 * 1.2 * 1.1, 1e-9);
    EXPECT_TRUE(amount.mono);
}

TEST(Theme, FontsAreSizedFromTheStyles)
{
    // The families go through the resolvers first, so the test also works where Inter or JetBrains
    // Mono is not installed.
    kv::FontSetup setup{kv::resolveUiFamily(u"Inter"_s), kv::resolveMonoFamily(u"JetBrains Mono"_s), 1.3, 1.0};
    const QFont title = kv::TextStyles::font(kv::TextStyle::titleLarge, setup);
    // QFont holds pixel sizes as whole numbers, so the size has to be rounded; cutting the
    // fraction would give 28.
    EXPECT_EQ(title.pixelSize(), 29); // 22 x 1.3 = 28.6
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    const QFont amount = kv::TextStyles::font(kv::TextStyle::amount, setup);
    // QFontInfo describes the font that was really matched, where QFont would only repeat what was
    // asked for.
    EXPECT_TRUE(QFontInfo(amount).fixedPitch()) << amount.family().toStdString();
}

// French amounts group their digits with a narrow no-break space, which JetBrains Mono lacks:
// the figures take it from the interface's family, already in use, and the system never has to
// find (and keep loaded) a second monospaced family for that one glyph.
TEST(Theme, TheFiguresFindTheFrenchSeparatorInTheInterfacesFamily)
{
    const kv::FontSetup setup{kv::resolveUiFamily(u"Inter"_s), kv::resolveMonoFamily(u"JetBrains Mono"_s), 1.0, 1.0};
    const QStringList asked = kv::TextStyles::monoFamilies(setup);
    // The monospaced family must come first: the interface's family is there only for glyphs the
    // first one lacks. value(0) gives an empty string on an empty list, so this fails cleanly
    // instead of reading out of range.
    ASSERT_EQ(asked.value(0), setup.monoFamily);
    // Both ways to get such a font are checked: from a setup passed in, and from the current setup
    // through mono(). The second needs the shared setup replaced for a moment, and it is put back
    // at once so that later tests do not inherit it.
    for (const QFont& font : {kv::TextStyles::font(kv::TextStyle::amount, setup), [&] {
             const kv::FontSetup before = kv::TextStyles::current();
             kv::TextStyles::setCurrent(setup);
             QFont mono = kv::TextStyles::mono(13);
             kv::TextStyles::setCurrent(before);
             return mono;
         }()}) {
        EXPECT_EQ(font.families(), asked);
        // The separators are U+202F, the one glyph here likely to send Qt looking in another
        // family.
        QTextLayout layout(u"-1\u202F234\u202F567,89"_s, font);
        // glyphRuns() has nothing to return until a line has been created between beginLayout()
        // and endLayout().
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Each run carries the font its glyphs were drawn with, so a separator taken from a family
        // outside the list shows up as a run with that family's name.
        for (const QGlyphRun& run : layout.glyphRuns())
            EXPECT_TRUE(asked.contains(run.rawFont().familyName(), Qt::CaseInsensitive))
                << run.rawFont().familyName().toStdString();
    }
}

TEST(Theme, UnknownFontsFallBackToInstalledFamilies)
{
    const QStringList families = QFontDatabase::families();
    const QString ui = kv::resolveUiFamily(u"Nunito Sans"_s);
    const QString mono = kv::resolveMonoFamily(u"Fira Code"_s);
    EXPECT_FALSE(ui.isEmpty());
    EXPECT_FALSE(mono.isEmpty());
    // "system" is not looked up among the installed families: it gives an empty name.
    EXPECT_TRUE(kv::resolveUiFamily(u"system"_s).isEmpty());
    // Some platforms, such as a headless one, may list no family at all; then only the non-empty
    // names above can be checked.
    if (!families.isEmpty()) {
        EXPECT_TRUE(families.contains(ui)) << ui.toStdString();
        EXPECT_TRUE(families.contains(mono)) << mono.toStdString();
    }
}

TEST(Theme, HighContrastPapierOutlinesAndDividers)
{
    kv::AppPreferencesState state;
    state.themeId = u"papier"_s;
    state.highContrast = true;
    // The plain spec is passed in, so it is fromSpec that applies the high contrast asked for by
    // the state.
    const auto d = kv::Theme::fromSpec(kv::ThemeSpec::byId(state.themeId), state);
    EXPECT_EQ(d.palette.roles.borderStrong, 0xFF7D838Fu);
    EXPECT_EQ(d.palette.roles.border, 0xFFB8BEC9u);
    // Fields are outlined with borderStrong and dividers, below, with border. The sheet writes
    // colours without their alpha: 0xFF7D838F becomes #7d838f.
    EXPECT_TRUE(d.styleSheet.contains(
        u"QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox { background: #ffffff; color: #121826; border: 1px solid #7d838f"_s));
    EXPECT_TRUE(d.styleSheet.contains(u"border-bottom: 1px solid #b8bec9"_s));
    // The Qt palette must carry the same strong outline, since code that draws from QPalette does
    // not read the sheet.
    EXPECT_EQ(d.qpalette.color(QPalette::Mid), QColor(0x7D, 0x83, 0x8F));
    EXPECT_FALSE(d.styleSheet.contains(u'%')); // every placeholder filled

    state.highContrast = false;
    const auto plain = kv::Theme::fromSpec(kv::ThemeSpec::byId(state.themeId), state);
    // The colour that only divided under high contrast now outlines. "border: 1px" cannot match
    // "border-bottom: 1px", so this finds a full outline and not a divider.
    EXPECT_TRUE(plain.styleSheet.contains(u"border: 1px solid #b8bec9"_s));
}

TEST(Theme, SystemFollowsTheDesktop)
{
    kv::AppPreferencesState state; // "system"
    EXPECT_EQ(kv::Theme::modeFor(state), kv::ThemeMode::system);
    // The second argument says whether the desktop is dark. It counts only for "system"; further
    // down, fjord stays fjord although the desktop is light.
    EXPECT_EQ(kv::Theme::specFor(state, false).id, u"papier"_s);
    EXPECT_EQ(kv::Theme::specFor(state, true).id, u"encre"_s);
    state.themeId = u"fjord"_s;
    EXPECT_EQ(kv::Theme::modeFor(state), kv::ThemeMode::dark);
    EXPECT_EQ(kv::Theme::specFor(state, false).id, u"fjord"_s);
    state.themeId = u"sable"_s;
    EXPECT_EQ(kv::Theme::modeFor(state), kv::ThemeMode::light);

    // In the desktop portal's color-scheme setting 1 asks for dark, 2 for light and 0 states no
    // preference. Anything but 1, an invalid variant included, reads as not dark.
    EXPECT_TRUE(kv::SystemColorScheme::isDarkValue(QVariant(uint(1))));
    EXPECT_FALSE(kv::SystemColorScheme::isDarkValue(QVariant(uint(2)))); // prefers light
    EXPECT_FALSE(kv::SystemColorScheme::isDarkValue(QVariant(uint(0))));
    EXPECT_FALSE(kv::SystemColorScheme::isDarkValue(QVariant()));
    // A D-Bus reply can hold a variant inside a variant, so the value has to be unwrapped until
    // the number is reached; unwrapping once would leave a QDBusVariant here.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    EXPECT_TRUE(kv::SystemColorScheme::isDarkValue(wrapped));
}

TEST(Theme, ApplyPublishesThePalette)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The test must stop on null, as app is dereferenced below.
    ASSERT_NE(app, nullptr);
    kv::AppPreferencesState state;
    state.density = kv::Density::normal;
    state.fontScale = 1.1;
    int changes = 0;
    // The hub outlives this test while the lambda refers to a local counter, so the connection is
    // kept and cut before the end.
    auto conn = QObject::connect(&kv::ThemeHub::instance(), &kv::ThemeHub::changed, [&] { ++changes; });
    // The state keeps its default "system" theme, so the dark desktop passed as true is what
    // selects encre.
    kv::applyTheme(*app, state, true);
    EXPECT_EQ(kv::Palette::current().roles.id, u"encre"_s);
    EXPECT_EQ(kv::Palette::current().density, kv::Density::normal);
    // height() takes no arguments: it reads the density and scale just published, 40 x 1.1 = 44.
    EXPECT_EQ(kv::ControlMetrics::height(), 44);
    // The number of emissions is left open; only that listeners hear of the change matters.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(app->palette().color(QPalette::Window), QColor(0x0B, 0x10, 0x20));
    // Besides checking the way back to light, this leaves the default theme in place for the tests
    // that follow.
    kv::applyTheme(*app, kv::AppPreferencesState{}, false);
    EXPECT_EQ(kv::Palette::current().roles.id, u"papier"_s);
    QObject::disconnect(conn);
    // The sheet belongs to the application and would otherwise go on styling the widgets of later
    // tests.
    app->setStyleSheet(QString());
}

// A change of theme keeps the application's style: the style sheet of the new theme polishes
// every widget once, where a new style would first polish them all once more.
TEST(Theme, AnotherThemeKeepsTheApplicationsStyle)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QWidget window;
    window.show();
    kv::AppPreferencesState light;
    light.themeId = u"papier"_s;
    kv::applyTheme(*app, light, false);
    // QPointer becomes null when the style is deleted. A plain pointer could still compare equal
    // if a new style happened to get the same address.
    const QPointer<QStyle> style = app->style();
    kv::AppPreferencesState dark = light;
    dark.themeId = u"encre"_s;
    dark.density = kv::Density::normal;
    // Light is already applied, so dark goes first: that way both passes are real changes of theme
    // and density.
    for (const kv::AppPreferencesState& state : {dark, light}) {
        kv::applyTheme(*app, state, false);
        EXPECT_EQ(app->style(), style.data()) << state.themeId.toStdString();
        EXPECT_EQ(kv::Palette::current().roles.id, state.themeId);
        // Still drawn with the theme's own style under the sheet's.
        EXPECT_TRUE(qobject_cast<kv::ThemeProxyStyle*>(app->style())
                    || app->style()->findChild<kv::ThemeProxyStyle*>(QString(), Qt::FindDirectChildrenOnly));
    }
    app->setStyleSheet(QString());
}

TEST(TextFit, EmptyAndNarrow)
{
    const QFont f = kv::TextStyles::font(kv::TextStyle::bodyMedium, kv::FontSetup{});
    // Text made only of white space is empty once trimmed and takes no line at all.
    EXPECT_EQ(kv::fitTextToLines(u"   \n\t "_s, f, 200).lines, 0);
    // With no width there is nothing to break against: the trimmed text comes back whole, as one
    // line and without an ellipsis.
    const auto narrow = kv::fitTextToLines(u"  a few words  "_s, f, 0);
    EXPECT_EQ(narrow.text, u"a few words"_s);
    EXPECT_EQ(narrow.lines, 1);
    const auto shortText = kv::fitTextToLines(u"Short text"_s, f, 400);
    EXPECT_EQ(shortText.text, u"Short text"_s);
    EXPECT_EQ(shortText.lines, 1);
}

TEST(TextFit, LongTextIsCutAfterAWord)
{
    const QFont f = kv::TextStyles::font(kv::TextStyle::bodyMedium, kv::FontSetup{});
    const QString word = u"lorem"_s;
    // The width is measured from the font itself, so three words fit a line whichever family is
    // installed.
    const double width = QFontMetricsF(f).horizontalAdvance(u"lorem lorem lorem "_s);
    QStringList words;
    for (int i = 0; i < 24; ++i) // three words a line: eight lines
        words << word;
    const QString text = words.join(u' ');
    const auto fitted = kv::fitTextToLines(text, f, width);
    EXPECT_TRUE(fitted.text.endsWith(u"\u2026"_s));
    EXPECT_GE(fitted.lines, 1);
    EXPECT_LE(fitted.lines, 5);
    // The ellipsis is a single character, so dropping one leaves the text that was kept.
    const QString stem = fitted.text.chopped(1);
    // A space must follow the kept part in the source. A cut inside a word, such as "lor", would
    // be followed by a letter.
    EXPECT_TRUE(text.startsWith(stem + u' ')) << fitted.text.toStdString();
    // Five full lines hold 15 words, or 89 characters with their spaces. The bound of 50 leaves
    // room for the ellipsis and for differences between fonts, yet catches a cut made far too
    // early.
    EXPECT_GT(stem.size(), 10 * word.size()); // it keeps as much as five lines hold

    // A word with no space offers no place to cut, so it is kept whole with the ellipsis added and
    // reported as the full five lines.
    const QString longWord(400, u'w');
    const auto single = kv::fitTextToLines(longWord, f, 60);
    EXPECT_EQ(single.text, longWord + u"\u2026"_s);
    EXPECT_EQ(single.lines, 5);
}

TEST(TextFit, LineHeightHoldsAccentAndDescender)
{
    const QFont f = kv::TextStyles::font(kv::TextStyle::bodyLarge, kv::FontSetup{});
    // A line lower than the ascent would clip accented capitals.
    EXPECT_GE(kv::measureLineHeight(f), QFontMetricsF(f).ascent());
}

} // namespace
