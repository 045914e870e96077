#pragma once
// The bodies the agenda sends for its quick actions on one event.
#include <QDateTime>
#include <QString>

#include "features/agenda/logic/agenda_item.h"
#include "util/hue.h"

namespace kv::agenda {

// An instant as the service reads it: UTC, milliseconds, a final Z.
QString utcText(const QDateTime& instant);
// A wall time of `zone` as that text.
QString utcText(const QString& zone, const WallTime& wall);

// A new event with the same content (not its done mark nor its guests).
Json duplicateBody(const AgendaItem& item, const QString& zone);
Json colourBody(const QString& colour);
// Flips the event's done mark.
Json toggleDoneBody(const AgendaItem& item);

// The swatches an event may be coloured with, in the order they are offered; an event keeps
// one as its text (hueText).
inline constexpr Hue kSwatches[] = {Hue::violet, Hue::sky, Hue::emerald, Hue::amber, Hue::red, Hue::pink, Hue::slate};

} // namespace kv::agenda
