/*
 * Turns the service's time texts into labels: instantOf parses the text, then the instant is moved
 * to the user's zone before its day or hour is taken. The caller passes `now`, so labels built
 * with the same value agree on what today is.
 */
#include "features/messenger/logic/messenger_stamps.h"

#include "l10n/strings.h"
#include "models/json_read.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv::messenger {

namespace {

std::optional<QDateTime> instantOf(const QString& value)
{
    auto parsed = json::parseIsoDate(value.trimmed());
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

QString MessengerStamps::day(const QString& value, const QDateTime& now) const
{
    const auto instant = instantOf(value);
    if (!instant)
        return {};
    // Days are compared on the user's wall clock: 23:30 UTC on 1 May is already 2 May in Paris.
    const QDate date = UserTime::wallIn(m_zone, *instant).date();
    const QDate today = UserTime::wallIn(m_zone, now).date();
    if (date == today)
        return Strings::of(u"messenger.today"_s);
    if (date == today.addDays(-1))
        return Strings::of(u"messenger.yesterday"_s);
    return date.toString(u"dd/MM/yyyy"_s);
}

QString MessengerStamps::time(const QString& value) const
{
    const auto instant = instantOf(value);
    return instant ? UserDateFormat(u"HH:mm"_s, m_locale, m_zone).format(*instant) : QString();
}

QString MessengerStamps::stamp(const QString& value, const QDateTime& now) const
{
    return day(value, now) + u' ' + time(value);
}

QString MessengerStamps::when(const QString& value, const QDateTime& now) const
{
    const auto instant = instantOf(value);
    if (!instant)
        return {};
    const QDateTime wall = UserTime::wallIn(m_zone, *instant);
    if (wall.date() == UserTime::wallIn(m_zone, now).date())
        return time(value);
    // Every other day lands here, a later one included, and the year is not shown.
    return wall.date().toString(u"dd/MM"_s);
}

} // namespace kv::messenger
