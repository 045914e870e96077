#pragma once
// The named colour themes and their twelve colour roles. Views never write a literal colour:
// they take a role of the theme in force (see theme/palette.h).
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

namespace kv {

using Argb = std::uint32_t;

struct ThemeSpec {
    QString id; // stored and synchronised name
    bool dark = false;
    Argb background = 0;   // window and page background
    Argb surface = 0;      // cards, panels, dialogs, menus, app bar, input fill
    Argb surfaceAlt = 0;   // alternate areas, dark tooltips and snack bars, dark slider track
    Argb border = 0;       // hairlines: dividers, card, dialog and menu outlines
    Argb borderStrong = 0; // control outlines: fields, outlined buttons, checkboxes
    Argb ink = 0;          // main text and icons
    Argb inkMuted = 0;     // secondary text, hints, unselected items
    Argb accent = 0;       // buttons, focus, selection
    Argb accentSoft = 0;   // selected chips and tabs, container backgrounds
    Argb success = 0;      // success and positive amounts
    Argb warning = 0;
    Argb error = 0;

    // The first catalogue theme with this id; "papier" for "system" and unknown ids.
    static const ThemeSpec& byId(const QString& id);

    // Display name; not translated.
    QString label() const;
    // Text and icons on `accent`: the background when it contrasts at least as well as white.
    Argb onAccent() const;
    // Accent-coloured text on `backdrop`, moved towards the ink only as far as readability needs.
    Argb accentTextOn(Argb backdrop) const;
    ThemeSpec withHighContrast() const;

    bool operator==(const ThemeSpec&) const = default;
};

// The eighteen themes in catalogue order (eight light, ten dark).
const std::vector<ThemeSpec>& themeCatalogue();

// WCAG 2 contrast ratio of two opaque colours.
double contrastRatio(Argb a, Argb b);
// Per channel a + (b - a) * t, truncated and kept within 0..255.
Argb lerpArgb(Argb a, Argb b, double t);
// `ink` when it reads on `ground` as body text must (4.5:1), else the nearest shade of it that
// does: lighter on a dark ground, darker on a light one. A tone keeps its hue in every theme.
Argb readableOn(Argb ink, Argb ground);
inline QColor readableOn(const QColor& ink, const QColor& ground)
{
    return QColor::fromRgba(readableOn(Argb(ink.rgba()), Argb(ground.rgba())));
}
// A tone's text on a badge tinted with the same tone at `tint` (0..1) over `under`.
inline QColor readableOnTint(const QColor& tone, double tint, const QColor& under)
{
    return readableOn(tone, QColor::fromRgba(lerpArgb(Argb(under.rgba()), Argb(tone.rgba()), tint)));
}

} // namespace kv
