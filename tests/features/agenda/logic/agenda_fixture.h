#pragma once
// Items of the agenda as a test writes them: a line of JSON, read in the Brussels zone on a
// machine whose own clock is on London time, so that a reading in the machine's zone shows.
#include <QString>

#include "features/agenda/logic/agenda_item.h"
#include "support/pinned_zone.h"

namespace kvtest {

inline const QString kBrussels = QStringLiteral("Europe/Brussels");
inline const kv::agenda::WallTime kNow{QDate(2024, 10, 15), 14 * 60};

inline kv::Json jsonOf(const char* text) { return kv::Json::parse(text); }

inline kv::agenda::AgendaItem event(const char* text)
{
    return kv::agenda::AgendaItem::event(jsonOf(text), kBrussels, kNow);
}

inline kv::agenda::AgendaItem deadline(const char* text)
{
    return kv::agenda::AgendaItem::deadline(jsonOf(text), kNow);
}

// A timed event between two wall times of one or two days, written as Brussels instants.
inline kv::agenda::AgendaItem timed(const QString& title, const QString& startsAt, const QString& endsAt = {})
{
    kv::Json j = kv::Json::object();
    j["title"] = title.toStdString();
    j["starts_at"] = startsAt.toStdString();
    if (!endsAt.isEmpty())
        j["ends_at"] = endsAt.toStdString();
    return kv::agenda::AgendaItem::event(j, kBrussels, kNow);
}

class LondonMachineTest : public PinnedZoneTest {
protected:
    LondonMachineTest() : PinnedZoneTest("Europe/London") {}
};

} // namespace kvtest
