#pragma once
// The drawing the agenda's painted views share: an item's colour, its one-line chip, today's
// gradient and the date words of the interface language.
#include <QColor>
#include <QFont>

#include <chrono>
#include <compare>
#include <map>

#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QRectF>
#include <QWidget>

#include "features/agenda/logic/agenda_item.h"
#include "theme/palette.h"

namespace kv::agendaui {

inline constexpr int kChipHeight = 18;
// How long a refused request's red bar stays.
inline constexpr std::chrono::seconds kFailureFor{8};
inline constexpr int kChipGap = 2;
// How long the pointer rests on a chip or a block before it names its event.
inline constexpr std::chrono::milliseconds kChipTipAfter{400};

QColor itemColour(const agenda::AgendaItem& item, const Palette& palette);
// The colour a tint stands for in `palette`.
QColor tintColour(const agenda::ItemTint& tint, const Palette& palette);
// The formatting locale of the interface language.
QLocale formattingLocale();
// "09:05": a wall time's hours and minutes.
QString hm(int minuteOfDay);
// An avatar's letter: the first character as a reader sees it (an accented letter or an emoji
// whole), in capitals; "?" for an empty name.
QString initialOf(const QString& name);
// Sky to violet, left to right, across `box`.
QLinearGradient todayGradient(const QRectF& box);

// Rounded boxes drawn once for each size and pair of colours, then copied: a month holds 42
// cells and as many chips as fit, and the raster engine's antialiased rounded outlines cost
// far more than copying their pixels. A tile is drawn small, its corners kept and its
// straight middle stretched to the size asked, the pixels a full drawing gives.
class BoxTiles {
public:
    // `box` in whole logical pixels; `border` (a 1 px outline) may be transparent. Where the
    // painter scales or a box is too small for its corners, the box is drawn as it is.
    void draw(QPainter& p, const QRect& box, int radius, const QColor& fill, const QColor& border);

private:
    struct Key {
        int width;
        int height;
        int radius;
        int scale;
        QRgb fill;
        QRgb border;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, QImage> m_tiles;
};

// One chip: a tinted box with a bar of the item's colour on its left and its title (timed:
// after its start time). With `tiles`, the box is taken to whole pixels and copied from them.
void paintChip(QPainter& p, const QRectF& box, const agenda::AgendaItem& item, const Palette& palette, bool dark,
               BoxTiles* tiles = nullptr);
// One line of `text` in the painter's font, at the left of `box` (or across its middle, with
// Qt::AlignHCenter) and centred in its height, cut with an ellipsis where it is wider.
void drawLine(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment across = Qt::AlignLeft);
// The lines of an item's tooltip: title, dossier, start.
QString chipTip(const agenda::AgendaItem& item);
bool isDark(const Palette& palette);
// `widget`'s font at `px` logical pixels, a fraction of a pixel included, in `weight`.
QFont pixelFont(const QWidget* widget, double px, QFont::Weight weight);

} // namespace kv::agendaui
