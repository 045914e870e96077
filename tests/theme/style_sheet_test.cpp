// The style sheets the screens set through the theme's helpers, and the fixed tones: what the
// sheet says is what Qt reads, so a colour written the wrong way (its alpha dropped or misplaced)
// changes what users see.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <functional>

#include "support/restyle_count.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(StyleRule, WritesItsDeclarationsInOrderUnderItsSelector)
{
    QColor tint(0x7C, 0x3A, 0xED);
    tint.setAlpha(31);
    const struct {
        StyleRule rule;
        QString want;
    } cases[] = {
        {StyleRule().color(QColor(0x12, 0x18, 0x26)), u"color: #121826;"_s},
        {StyleRule(u"QLabel"_s).color(QColor(0x7C, 0x3A, 0xED)).background(tint).radius(6),
         u"QLabel { color: #7c3aed; background: #1f7c3aed; border-radius: 6px; }"_s},
        {StyleRule(u"#card"_s).border(QColor(0xE4, 0xE7, 0xEC)).padding(u"2px 9px"_s).fontWeight(600),
         u"#card { border: 1px solid #e4e7ec; padding: 2px 9px; font-weight: 600; }"_s},
        {StyleRule(u"QLineEdit"_s).transparentBackground().noBorder().minHeight(40).fontSize(18),
         u"QLineEdit { background: transparent; border: none; min-height: 40px; font-size: 18px; }"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rule.text(), c.want);
}

TEST(StyleHelpers, SetTheWidgetsSheetAndGiveItBack)
{
    QLabel label;
    setTextColour(&label, toneColour(Tone::amber));
    EXPECT_EQ(label.styleSheet(), u"color: #b45309;"_s);
    applyStyle(&label, {StyleRule(u"QLabel"_s).radius(8), StyleRule(u"QLabel:hover"_s).background(Qt::white)});
    EXPECT_EQ(label.styleSheet(), u"QLabel { border-radius: 8px; } QLabel:hover { background: #ffffff; }"_s);

    QLineEdit field;
    markInvalid(&field, true);
    EXPECT_EQ(field.styleSheet(), u"QLineEdit { border: 1px solid #b91c1c; color: #b91c1c; }"_s);
    markInvalid(&field, false);
    EXPECT_TRUE(field.styleSheet().isEmpty()) << "the field takes the application's look again";

    QToolButton button;
    hideMenuIndicator(&button);
    EXPECT_EQ(button.styleSheet(), u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
}

// A sheet set again as it stands leaves the widget as it is; another one, or none, styles it anew
// (a view following every keystroke set the same sheets again, each time styling the widget).
TEST(StyleHelpers, TheSameSheetSetAgainLeavesTheWidgetAsItIs)
{
    QLineEdit field;
    field.ensurePolished();
    const struct {
        const char* name;
        std::function<void()> set;
        bool restyles;
    } cases[] = {
        {"a sheet", [&] { setTextColour(&field, toneColour(Tone::amber)); }, true},
        {"the same sheet", [&] { setTextColour(&field, toneColour(Tone::amber)); }, false},
        {"another sheet", [&] { markInvalid(&field, true); }, true},
        {"the field marked again", [&] { markInvalid(&field, true); }, false},
        {"the mark taken away", [&] { markInvalid(&field, false); }, true},
        {"taken away again", [&] { clearStyle(&field); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::RestyleCount styled(&field);
        c.set();
        EXPECT_EQ(styled.count() > 0, c.restyles);
    }
}

// The tones are opaque and stay what the screens showed before they had names.
TEST(Tones, AreOpaqueAndTheSameInEveryTheme)
{
    const struct {
        Tone tone;
        Argb argb;
    } cases[] = {
        {Tone::green, 0xFF15803D},  {Tone::amber, 0xFFB45309}, {Tone::red, 0xFFB91C1C},  {Tone::slate, 0xFF5B6472},
        {Tone::violet, 0xFF7C3AED}, {Tone::teal, 0xFF0F766E},  {Tone::blue, 0xFF0369A1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toneArgb(c.tone), c.argb);
        EXPECT_EQ(toneColour(c.tone), QColor::fromRgba(c.argb));
        EXPECT_EQ(toneColour(c.tone).alpha(), 255);
    }
    EXPECT_EQ(tone::shade(140 / 255.0), QColor(0, 0, 0, 140));
}

} // namespace
