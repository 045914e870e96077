/*
 * Converts between UTC instants and the wall time of a named zone, using only the offsets and
 * summer-time rules in kZones. offsetOf() applies a zone's rule to an instant; offsetMinutes()
 * adds the lookup by name, and wallIn() and instantIn() both build on it, so the two directions
 * agree. The UserTime object adds the zone in force and its storage under a key that depends on
 * the owner. The preference store and the owner must therefore be set before restore() or
 * remember() is called.
 */
#include "util/user_time.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <optional>

#include "util/preferences.h"

namespace kv {

namespace {

const QString kTimeZoneKey = QStringLiteral("kestravon.user_timezone");

enum class Dst { none, eu, us };

// The offset outside summer time, in minutes east of UTC; both summer-time rules add 60 to it.
struct Zone {
    int standardMinutes;
    Dst dst;
};

struct ZoneRow {
    const char16_t* name;
    Zone zone;
};

// The whole of the application's zone knowledge, in declared order.
constexpr ZoneRow kZones[] = {
    {u"UTC", {0, Dst::none}},
    {u"Europe/Brussels", {60, Dst::eu}},
    {u"Europe/Paris", {60, Dst::eu}},
    {u"Europe/Amsterdam", {60, Dst::eu}},
    {u"Europe/Luxembourg", {60, Dst::eu}},
    {u"Europe/Berlin", {60, Dst::eu}},
    {u"Europe/Madrid", {60, Dst::eu}},
    {u"Europe/Rome", {60, Dst::eu}},
    {u"Europe/Vienna", {60, Dst::eu}},
    {u"Europe/Zurich", {60, Dst::eu}},
    {u"Europe/Copenhagen", {60, Dst::eu}},
    {u"Europe/Stockholm", {60, Dst::eu}},
    {u"Europe/Oslo", {60, Dst::eu}},
    {u"Europe/Prague", {60, Dst::eu}},
    {u"Europe/Warsaw", {60, Dst::eu}},
    {u"Europe/Budapest", {60, Dst::eu}},
    {u"Europe/Monaco", {60, Dst::eu}},
    {u"Europe/London", {0, Dst::eu}},
    {u"Europe/Dublin", {0, Dst::eu}},
    {u"Europe/Lisbon", {0, Dst::eu}},
    {u"Europe/Athens", {120, Dst::eu}},
    {u"Europe/Helsinki", {120, Dst::eu}},
    {u"Europe/Bucharest", {120, Dst::eu}},
    {u"Europe/Sofia", {120, Dst::eu}},
    {u"Europe/Kyiv", {120, Dst::eu}},
    {u"Europe/Istanbul", {180, Dst::none}},
    {u"Europe/Moscow", {180, Dst::none}},
    {u"Africa/Casablanca", {60, Dst::none}},
    {u"Africa/Kinshasa", {60, Dst::none}},
    {u"Africa/Dakar", {0, Dst::none}},
    {u"Africa/Abidjan", {0, Dst::none}},
    {u"Africa/Johannesburg", {120, Dst::none}},
    {u"America/New_York", {-300, Dst::us}},
    {u"America/Toronto", {-300, Dst::us}},
    {u"America/Chicago", {-360, Dst::us}},
    {u"America/Denver", {-420, Dst::us}},
    {u"America/Los_Angeles", {-480, Dst::us}},
    {u"America/Sao_Paulo", {-180, Dst::none}},
    {u"Asia/Dubai", {240, Dst::none}},
    {u"Asia/Kolkata", {330, Dst::none}},
    {u"Asia/Bangkok", {420, Dst::none}},
    {u"Asia/Shanghai", {480, Dst::none}},
    {u"Asia/Singapore", {480, Dst::none}},
    {u"Asia/Tokyo", {540, Dst::none}},
    {u"Australia/Sydney", {600, Dst::none}},
};

// Built once, on first use, for lookup by name; kZones itself stays the single place to add a
// zone.
const QHash<QString, Zone>& zoneTable()
{
    static const QHash<QString, Zone> table = [] {
        QHash<QString, Zone> t;
        for (const auto& row : kZones)
            t.insert(QString::fromUtf16(row.name), row.zone);
        return t;
    }();
    return table;
}

// Sunday counted as 7, as the day rules are written.
QDate lastSunday(int year, int month)
{
    // Qt numbers Sunday 7, so the remainder is the number of days to step back: 31 October 2024 is
    // a Thursday (4), giving the 27th, and a month that ends on a Sunday steps back 0.
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    return last.addDays(-(last.dayOfWeek() % 7));
}

QDate nthSunday(int year, int month, int n)
{
    // The inner term is the number of days from the 1st to the first Sunday, 0 when the 1st is
    // one. March 2024 starts on a Friday (5), so the second Sunday is 1 + 2 + 7 = the 10th.
    const int w = QDate(year, month, 1).dayOfWeek();
    return QDate(year, month, 1 + ((7 - w % 7) % 7) + 7 * (n - 1));
}

QDateTime utcAt(QDate day, int minutesOfDay)
{
    // The minutes are added to midnight instead of being put into a QTime, so values below 0 or
    // past 1439 roll into the neighbouring day.
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(qint64(minutesOfDay) * 60);
}

int offsetOf(const Zone& zone, const QDateTime& instant)
{
    const QDateTime t = instant.toUTC();
    const int year = t.date().year();
    switch (zone.dst) {
    case Dst::none:
        return zone.standardMinutes;
    case Dst::eu: {
        // The European zones all change at the same instant, 01:00 UTC, so the zone's own offset
        // plays no part in the limits.
        const QDateTime start = utcAt(lastSunday(year, 3), 60);
        const QDateTime end = utcAt(lastSunday(year, 10), 60);
        return (t >= start && t < end) ? zone.standardMinutes + 60 : zone.standardMinutes;
    }
    case Dst::us: {
        // 02:00 local standard time in March, 02:00 local summer time in November.
        const QDateTime start = utcAt(nthSunday(year, 3, 2), 120 - zone.standardMinutes);
        // The offset in force before each change turns its local hour into UTC. For New York
        // (-300) summer time starts at 120 + 300 = 420, or 07:00 UTC, and ends at 120 + 240 = 360,
        // or 06:00 UTC.
        const QDateTime end = utcAt(nthSunday(year, 11, 1), 120 - (zone.standardMinutes + 60));
        return (t >= start && t < end) ? zone.standardMinutes + 60 : zone.standardMinutes;
    }
    }
    return zone.standardMinutes;
}

} // namespace

const QString& UserTime::defaultZone()
{
    static const QString name = QStringLiteral("Europe/Brussels");
    return name;
}

bool UserTime::isKnown(const QString& name) { return zoneTable().contains(name); }

QString UserTime::configure(const std::optional<QString>& name)
{
    const QString applied = (name && isKnown(*name)) ? *name : defaultZone();
    zone.set(applied);
    return applied;
}

// User 42 gets "kestravon.user_timezone.42"; changing the format would orphan the zones already
// stored.
QString UserTime::storeKey() const { return m_owner ? kTimeZoneKey + u'.' + QString::number(*m_owner) : kTimeZoneKey; }

void UserTime::remember(const QString& name)
{
    const QString applied = configure(name);
    if (m_prefs)
        m_prefs->setString(storeKey(), applied);
}

void UserTime::restore()
{
    // A stored name that the table does not know counts as absent and leads to the device's zone,
    // whereas configure() alone would fall back to the default. Nothing is written back.
    const std::optional<QString> stored = m_prefs ? m_prefs->string(storeKey()) : std::nullopt;
    configure(stored && isKnown(*stored) ? *stored : deviceZone());
}

QString UserTime::deviceZone()
{
    const QString system = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return isKnown(system) ? system : defaultZone();
}

const QStringList& UserTime::available()
{
    static const QStringList names = [] {
        QStringList list;
        for (const auto& row : kZones)
            list << QString::fromUtf16(row.name);
        // Plain code-unit order, not a locale collation.
        std::sort(list.begin(), list.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        return list;
    }();
    return names;
}

int UserTime::offsetMinutes(const QString& name, const QDateTime& instant)
{
    const auto& table = zoneTable();
    const auto it = table.constFind(name);
    return offsetOf(it != table.constEnd() ? *it : table.value(defaultZone()), instant);
}

QDateTime UserTime::wallIn(const QString& name, const QDateTime& instant)
{
    // The shifted value stays marked as UTC, so 22:30 UTC on 1 July reads as 00:30 on 2 July for
    // Brussels. Passing it back in as an instant would apply the offset twice.
    const QDateTime utc = instant.toUTC();
    return utc.addSecs(qint64(offsetMinutes(name, utc)) * 60);
}

QDateTime UserTime::wall(const QDateTime& instant) const { return wallIn(zone.value(), instant); }

QDateTime UserTime::instantIn(const QString& name, QDate day, int minuteOfDay)
{
    const QDateTime fields = utcAt(day, minuteOfDay);
    // No zone of the table changes its offset twice within a day, so the offsets a day
    // either side are the two a wall time can mean.
    const int before = offsetMinutes(name, fields.addDays(-1));
    const int after = offsetMinutes(name, fields.addDays(1));
    std::optional<QDateTime> first;
    // An offset counts only if it is really in force at the instant it produces. For Brussels,
    // 02:30 on 27 October 2024 fits both 00:30 UTC (+120) and 01:30 UTC (+60), and the earlier is
    // kept. 02:30 on 31 March 2024 fits neither, so the fallback below gives 01:30 UTC, shown as
    // 03:30.
    for (const int offset : {before, after}) {
        const QDateTime candidate = fields.addSecs(-qint64(offset) * 60);
        if (offsetMinutes(name, candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    if (first)
        return *first;
    // Skipped: read with the offset in force before the change, the instant lands past it,
    // where the clocks show the same time plus the gap.
    return fields.addSecs(-qint64(before) * 60);
}

QDateTime UserTime::instant(QDate day, int minuteOfDay) const { return instantIn(zone.value(), day, minuteOfDay); }

// The zone is the one given at construction, so a later change of UserTime::zone needs a new
// format object. The formatted value is marked as UTC, so a pattern that prints a zone would name
// UTC.
QString UserDateFormat::format(const QDateTime& instant) const
{
    return m_locale.toString(UserTime::wallIn(m_zone, instant), m_pattern);
}

} // namespace kv
