/*
 * Narrows zone names by plain substring: "brus" finds "Europe/Brussels". Blanks in the query are
 * not trimmed and must match too.
 */
#include "features/compliance/logic/time_zone_filter.h"

namespace kv {

QStringList zonesMatching(const QStringList& zones, const QString& query)
{
    const QString wanted = query.toLower();
    if (wanted.isEmpty())
        return zones;
    QStringList out;
    for (const QString& zone : zones)
        if (zone.toLower().contains(wanted))
            out << zone;
    return out;
}

} // namespace kv
