#pragma once
// The drawing the agenda's painted views share: an item's colour, its one-line chip, today's
// gradient and the date words of the interface language.
#include <QColor>

#include <chrono>

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QRectF>

#include "features/agenda/logic/agenda_item.h"
#include "theme/palette.h"

namespace kv::agendaui {

inline constexpr int kChipHeight = 18;
// How long a refused request's red bar stays.
inline constexpr std::chrono::seconds kFailureFor{8};
// Below this window width the agenda takes its phone layout and the editor a sheet.
inline constexpr int kPhoneBelow = 720;
inline constexpr int kChipGap = 2;

QColor itemColour(const agenda::AgendaItem& item, const Palette& palette);
// The formatting locale of the interface language.
QLocale formattingLocale();
// "09:05": a wall time's hours and minutes.
QString hm(int minuteOfDay);
// Sky to violet, left to right, across `box`.
QLinearGradient todayGradient(const QRectF& box);
// One chip: a tinted box with a bar of the item's colour on its left and its title (timed:
// after its start time).
void paintChip(QPainter& p, const QRectF& box, const agenda::AgendaItem& item, const Palette& palette, bool dark);
// The lines of an item's tooltip: title, dossier, start.
QString chipTip(const agenda::AgendaItem& item);
bool isDark(const Palette& palette);

} // namespace kv::agendaui
