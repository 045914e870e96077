// The theme catalogue: lookup fallbacks, readable text on the accent and on tinted backdrops,
// and the high-contrast variant.
#include <gtest/gtest.h>

#include "theme/palette.h"
#include "theme/theme_catalogue.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ThemeSpec, CatalogueHoldsEightLightAndTenDark)
{
    const auto& all = kv::themeCatalogue();
    // The test stops here on a wrong size, because front() and back() on an empty catalogue would
    // be undefined.
    ASSERT_EQ(all.size(), 18u);
    // Light themes are not counted on their own: 18 in all less 10 dark leaves the eight.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const kv::ThemeSpec& t) { return t.dark; }), 10);
    EXPECT_EQ(all.front().id, u"papier"_s);
    EXPECT_EQ(all.back().id, u"orchidee"_s);
}

TEST(ThemeSpec, ByIdFallsBackToPapier)
{
    // "Encre" falls back although "encre" is a theme, so ids are matched with their case.
    for (const QString& id : {u"system"_s, u"neon"_s, QString(), u"Encre"_s})
        EXPECT_EQ(kv::ThemeSpec::byId(id).id, u"papier"_s) << id.toStdString();
    EXPECT_EQ(kv::ThemeSpec::byId(u"ocean_nuit"_s).accent, 0xFF5CB2FFu);
}

TEST(ThemeSpec, Labels)
{
    EXPECT_EQ(kv::ThemeSpec::byId(u"foret"_s).label(), u"Forêt"_s);
    EXPECT_EQ(kv::ThemeSpec::byId(u"emeraude_nuit"_s).label(), u"Émeraude nuit"_s);
    EXPECT_EQ(kv::ThemeSpec::byId(u"papier"_s).label(), u"Papier"_s);
    EXPECT_EQ(kv::ThemeSpec::byId(u"ardoise"_s).label(), u"Ardoise"_s);
    kv::ThemeSpec empty;
    EXPECT_EQ(empty.label(), QString());
}

TEST(ThemeSpec, OnAccent)
{
    EXPECT_EQ(kv::ThemeSpec::byId(u"papier"_s).onAccent(), 0xFFFFFFFFu);
    EXPECT_EQ(kv::ThemeSpec::byId(u"encre"_s).onAccent(), 0xFF0B1020u);
}

TEST(ThemeSpec, AccentTextOnAccentSoftIsTheAccentEverywhere)
{
    for (const auto& t : kv::themeCatalogue()) {
        // The accent comes back unchanged wherever it already reaches 4.5 on the backdrop, which
        // the next check confirms for each theme.
        EXPECT_EQ(t.accentTextOn(t.accentSoft), t.accent) << t.id.toStdString();
        EXPECT_GE(kv::contrastRatio(t.accent, t.accentSoft), 4.5) << t.id.toStdString();
    }
    const auto& ambre = kv::ThemeSpec::byId(u"ambre"_s);
    // At 4.51 this pair has almost no margin: a slight change to either colour can take it under
    // 4.5.
    EXPECT_NEAR(kv::contrastRatio(ambre.accent, ambre.accentSoft), 4.51, 0.01);
}

TEST(ThemeSpec, AccentTextMovesTowardsInkOnlyAsFarAsNeeded)
{
    const auto& ambre = kv::ThemeSpec::byId(u"ambre"_s);
    // 4.19 is under 4.5, so the accent has to move; the colour it moves to reaches 4.77.
    EXPECT_NEAR(kv::contrastRatio(ambre.accent, ambre.border), 4.19, 0.01);
    EXPECT_EQ(ambre.accentTextOn(ambre.border), 0xFFA5420Eu);
    EXPECT_NEAR(kv::contrastRatio(0xFFA5420E, ambre.border), 4.77, 0.01);
    // A backdrop nothing can read on gives the ink.
    EXPECT_EQ(ambre.accentTextOn(ambre.ink), ambre.ink);
}

TEST(ThemeSpec, HighContrastOfPapier)
{
    // Only outlines and muted ink are expected to differ by name here; the id and the accent stay
    // those of the plain theme.
    const auto hc = kv::ThemeSpec::byId(u"papier"_s).withHighContrast();
    EXPECT_EQ(hc.border, 0xFFB8BEC9u);
    EXPECT_EQ(hc.borderStrong, 0xFF7D838Fu);
    EXPECT_EQ(hc.inkMuted, 0xFF363E4Cu);
    EXPECT_EQ(hc.id, u"papier"_s);
    EXPECT_EQ(hc.accent, 0xFF6D28D9u);
}

TEST(ThemeSpec, ContrastAndInterpolation)
{
    EXPECT_NEAR(kv::contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(kv::contrastRatio(0xFF777777, 0xFF777777), 1.0, 1e-9);
    // Each channel lands on 127.5, which is cut to 127, or 0x7F.
    EXPECT_EQ(kv::lerpArgb(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF7F7F7Fu); // truncated
    // Alpha is interpolated like the colours: 0x00 becomes 0xFF at the far end.
    EXPECT_EQ(kv::lerpArgb(0x00102030, 0xFF102030, 1.0), 0xFF102030u);
}

TEST(ThemeSpec, PaletteFallbackIsPapierCompact)
{
    // A default-built palette already names a real theme, so code that reads it before a theme is
    // applied gets usable values.
    const kv::Palette fallback;
    EXPECT_EQ(fallback.roles.id, u"papier"_s);
    EXPECT_EQ(fallback.density, kv::Density::compact);
    EXPECT_FALSE(fallback.reduceMotion);
    EXPECT_EQ(fallback.scale, 1.0);
}

} // namespace
