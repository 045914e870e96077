/*
 * Keeps the colour themes in one constant table, finds a theme by its id and works out the shades
 * that depend on contrast. The table is built on the first call and lookups return a reference
 * into it, so no theme is copied. The contrast methods work alike: they mix a candidate colour,
 * compare its luminance with the ground's as a ratio, and take the first mix that reaches 4.5.
 * Luminance ignores alpha, so colours are compared as if opaque.
 */
#include "theme/theme_catalogue.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The list is read by position, so it must hold twelve colours in the order of the assignments
// below. Two swapped values still compile and show only on screen.
ThemeSpec roles(QString id, bool dark, std::initializer_list<Argb> colours)
{
    const Argb* r = colours.begin();
    ThemeSpec s;
    s.id = std::move(id);
    s.dark = dark;
    s.background = r[0];
    s.surface = r[1];
    s.surfaceAlt = r[2];
    s.border = r[3];
    s.borderStrong = r[4];
    s.ink = r[5];
    s.inkMuted = r[6];
    s.accent = r[7];
    s.accentSoft = r[8];
    s.success = r[9];
    s.warning = r[10];
    s.error = r[11];
    return s;
}

double channelLuminance(int c)
{
    const double v = c / 255.0;
    // The sRGB curve: a straight line near black, a power above it. Channel 10 gives 0.0392 and
    // takes the line, 11 gives 0.0431 and takes the power.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(Argb c)
{
    return 0.2126 * channelLuminance((c >> 16) & 0xFF) + 0.7152 * channelLuminance((c >> 8) & 0xFF)
           + 0.0722 * channelLuminance(c & 0xFF);
}

} // namespace

const std::vector<ThemeSpec>& themeCatalogue()
{
    static const std::vector<ThemeSpec> themes = {
        roles(u"papier"_s, false,
              {0xFFF7F8FA, 0xFFFFFFFF, 0xFFEEF0F3, 0xFFE4E7EC, 0xFFB8BEC9, 0xFF121826, 0xFF5B6472, 0xFF6D28D9,
               0xFFEDE9FE, 0xFF15803D, 0xFFB45309, 0xFFB91C1C}),
        roles(u"encre"_s, true,
              {0xFF0B1020, 0xFF121A2E, 0xFF1B2540, 0xFF232D45, 0xFF3A4660, 0xFFE7EAF3, 0xFF9AA3B8, 0xFFA78BFA,
               0xFF2E2452, 0xFF4ADE80, 0xFFFBBF24, 0xFFF87171}),
        roles(u"ocean"_s, false,
              {0xFFF1F6FB, 0xFFFFFFFF, 0xFFE6EFF8, 0xFFD8E4F0, 0xFFA9BCD0, 0xFF0D1B2A, 0xFF4A5D72, 0xFF0B63C5,
               0xFFDCEBFB, 0xFF15803D, 0xFFB45309, 0xFFB91C1C}),
        roles(u"ocean_nuit"_s, true,
              {0xFF08141F, 0xFF0E1E2D, 0xFF16293C, 0xFF1F3347, 0xFF385069, 0xFFE4EEF7, 0xFF93A8BC, 0xFF5CB2FF,
               0xFF123A5E, 0xFF4ADE80, 0xFFFBBF24, 0xFFF87171}),
        roles(u"emeraude"_s, false,
              {0xFFF1F8F4, 0xFFFFFFFF, 0xFFE5F1EA, 0xFFD6E7DD, 0xFFA5C2B1, 0xFF0F1F17, 0xFF4A6155, 0xFF047857,
               0xFFD5F0E4, 0xFF15803D, 0xFFB45309, 0xFFB91C1C}),
        roles(u"emeraude_nuit"_s, true,
              {0xFF08150F, 0xFF0F2019, 0xFF172C23, 0xFF20382E, 0xFF3A5548, 0xFFE5F3EC, 0xFF94ADA1, 0xFF34D399,
               0xFF0F3D2C, 0xFF4ADE80, 0xFFFBBF24, 0xFFF87171}),
        roles(u"ambre"_s, false,
              {0xFFFBF6EE, 0xFFFFFFFF, 0xFFF6ECDD, 0xFFEDE0CC, 0xFFCDB99A, 0xFF201608, 0xFF665641, 0xFFB4470F,
               0xFFFBE6D3, 0xFF15803D, 0xFFA16207, 0xFFB91C1C}),
        roles(u"ambre_nuit"_s, true,
              {0xFF17110A, 0xFF211910, 0xFF2C2218, 0xFF392D20, 0xFF56462F, 0xFFF6EEE2, 0xFFB3A28B, 0xFFFBBF24,
               0xFF4A3510, 0xFF4ADE80, 0xFFFB923C, 0xFFF87171}),
        roles(u"brume"_s, false,
              {0xFFEEF1F4, 0xFFF7F9FB, 0xFFE6EBF0, 0xFFD9DFE6, 0xFFAEB8C3, 0xFF141A20, 0xFF50606E, 0xFF2E5C8A,
               0xFFDCE8F4, 0xFF187A4E, 0xFFA05000, 0xFFC42A31}),
        roles(u"sable"_s, false,
              {0xFFF5F0E6, 0xFFFBF8F1, 0xFFEFE8DA, 0xFFE4DCCB, 0xFFC2B79F, 0xFF1E1A14, 0xFF5F5747, 0xFF8A4B12,
               0xFFF3E4D2, 0xFF1B7A4C, 0xFF9E4E00, 0xFFC4262E}),
        roles(u"polaire"_s, false,
              {0xFFFFFFFF, 0xFFFFFFFF, 0xFFF3F4F6, 0xFFD0D4D8, 0xFF9AA1A8, 0xFF000000, 0xFF4A5056, 0xFF1D4ED8,
               0xFFDBEAFE, 0xFF117A45, 0xFF9A4A00, 0xFFC21F27}),
        roles(u"lagune"_s, false,
              {0xFFEAF3F2, 0xFFF4FAF9, 0xFFE1ECEA, 0xFFD2E2E0, 0xFFA3BDB9, 0xFF10201E, 0xFF4E6663, 0xFF0F6E68,
               0xFFD3ECE9, 0xFF157548, 0xFFA04E00, 0xFFC22A31}),
        roles(u"minuit"_s, true,
              {0xFF000000, 0xFF0B0B0B, 0xFF161616, 0xFF1F1F1F, 0xFF3A3A3A, 0xFFF2F2F2, 0xFF9A9A9A, 0xFFC4B5FD,
               0xFF2A2340, 0xFF3DD68C, 0xFFFFB224, 0xFFFF6369}),
        roles(u"fjord"_s, true,
              {0xFF10161C, 0xFF161E26, 0xFF1D2732, 0xFF263341, 0xFF3C4D60, 0xFFE6EDF3, 0xFF94A5B6, 0xFF9CC4FF,
               0xFF1E3350, 0xFF3DD68C, 0xFFFFB224, 0xFFFF6369}),
        roles(u"ardoise"_s, true,
              {0xFF171C21, 0xFF1D2329, 0xFF242B32, 0xFF2F3841, 0xFF475361, 0xFFF0F3F6, 0xFFA1AEBB, 0xFFB8C7D6,
               0xFF2E3A47, 0xFF3DD68C, 0xFFFFB224, 0xFFFF6369}),
        roles(u"foret"_s, true,
              {0xFF121814, 0xFF171E19, 0xFF1E2620, 0xFF28322B, 0xFF3E4C42, 0xFFEBF1EB, 0xFF9AAA9E, 0xFFB7D1B9,
               0xFF263A2C, 0xFF4FD98F, 0xFFFFB224, 0xFFFF6B70}),
        roles(u"aurore"_s, true,
              {0xFF1A1418, 0xFF221A1F, 0xFF2B2127, 0xFF382A32, 0xFF52404A, 0xFFF4ECF0, 0xFFB09CA6, 0xFFF0A3C4,
               0xFF43293A, 0xFF3DD68C, 0xFFFFB224, 0xFFFF6B70}),
        roles(u"orchidee"_s, true,
              {0xFF17131A, 0xFF1F1A23, 0xFF28212D, 0xFF33293A, 0xFF4C3F55, 0xFFF0E9F2, 0xFFA596AB, 0xFFE879C6,
               0xFF3F2640, 0xFF3DD68C, 0xFFFFB224, 0xFFFF6369}),
    };
    return themes;
}

const ThemeSpec& ThemeSpec::byId(const QString& id)
{
    const auto& all = themeCatalogue();
    for (const auto& t : all)
        if (t.id == id)
            return t;
    // The fallback goes by position: putting another theme at the head of the table changes what
    // unknown ids get.
    return all.front();
}

QString ThemeSpec::label() const
{
    // For ids whose name cannot be had by capitalising the first letter. "polaire" needs no entry
    // and becomes "Polaire"; without one, "ocean_nuit" would read "Ocean_nuit".
    static const std::pair<const char16_t*, const char16_t*> accented[] = {
        {u"foret", u"Forêt"},           {u"orchidee", u"Orchidée"},     {u"ocean", u"Océan"},
        {u"ocean_nuit", u"Océan nuit"}, {u"emeraude", u"Émeraude"},     {u"emeraude_nuit", u"Émeraude nuit"},
        {u"ambre", u"Ambre"},           {u"ambre_nuit", u"Ambre nuit"},
    };
    for (const auto& [key, text] : accented)
        if (id == QStringView(key))
            return QString::fromUtf16(text);
    if (id.isEmpty())
        return {};
    return id.left(1).toUpper() + id.mid(1);
}

Argb ThemeSpec::onAccent() const
{
    // A tie goes to the background. In "papier" the dark violet accent gets white; in "encre" the
    // pale violet one gets the near-black background.
    return contrastRatio(background, accent) >= contrastRatio(0xFFFFFFFF, accent) ? background : 0xFFFFFFFF;
}

Argb ThemeSpec::accentTextOn(Argb backdrop) const
{
    // Tries the pure accent first, then tenths of the way up to 0.9. If none passes, the ink is
    // returned without a check of its own.
    for (int i = 0; i < 10; ++i) {
        const Argb c = lerpArgb(accent, ink, i / 10.0);
        if (contrastRatio(c, backdrop) >= 4.5)
            return c;
    }
    return ink;
}

ThemeSpec ThemeSpec::withHighContrast() const
{
    // The mixes read this theme's own fields, not the copy's, so the new strong border starts from
    // the old one even though that has just become the plain border. In "polaire" the muted ink
    // 4A5056 moves halfway to black and becomes 25282B.
    ThemeSpec s = *this;
    s.inkMuted = lerpArgb(inkMuted, ink, 0.5);
    s.border = borderStrong;
    s.borderStrong = lerpArgb(borderStrong, ink, 0.35);
    return s;
}

double contrastRatio(Argb a, Argb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Putting the lighter colour on top makes the order of arguments irrelevant. The 0.05 keeps
    // black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Argb readableOn(Argb ink, Argb ground)
{
    constexpr double kBodyText = 4.5;
    const Argb opaque = ink | 0xFF000000;
    // Near 0.18 white and black contrast about equally: 1.05 / 0.23 is 4.57 and 0.23 / 0.05 is
    // 4.6. The end chosen therefore passes 4.5 on any ground, at step 20 at the latest.
    const Argb toward = luminance(ground) < 0.18 ? 0xFFFFFFFF : 0xFF000000;
    for (int step = 0; step <= 20; ++step) {
        const Argb shade = lerpArgb(opaque, toward, step / 20.0);
        // The ratio is measured on opaque colours; the ink's own alpha is put back only in the
        // result.
        if (contrastRatio(shade, ground | 0xFF000000) >= kBodyText)
            return (shade & 0x00FFFFFF) | (ink & 0xFF000000);
    }
    return toward;
}

Argb lerpArgb(Argb a, Argb b, double t)
{
    Argb out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Signed, because the difference below is negative when a channel darkens. From 255 to 0
        // at 0.1 gives 229.5, cut to 229. Alpha is mixed like the colours.
        const int ca = int((a >> shift) & 0xFF);
        const int cb = int((b >> shift) & 0xFF);
        const int v = std::clamp(int(ca + (cb - ca) * t), 0, 255);
        out |= Argb(v) << shift;
    }
    return out;
}

} // namespace kv
