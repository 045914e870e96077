#include "util/user_time.h"

#include "util/preferences.h"

namespace kv {

namespace {
const QString kDefaultZone = QStringLiteral("Europe/Brussels");
const QString kKey = QStringLiteral("kestravon.user_timezone");

QString known(const QString& name)
{
    return !name.isEmpty() && QTimeZone::isTimeZoneIdAvailable(name.toUtf8()) ? name : kDefaultZone;
}
} // namespace

UserTime& UserTime::instance()
{
    static UserTime time;
    return time;
}

void UserTime::remember(const QString& name)
{
    const QString applied = known(name);
    zone.set(applied);
    if (m_prefs)
        m_prefs->setString(kKey, applied);
}

void UserTime::restore()
{
    zone.set(known(m_prefs ? m_prefs->string(kKey).value_or(QString()) : QString()));
}

} // namespace kv
