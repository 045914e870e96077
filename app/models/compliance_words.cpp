/*
 * Turns the service's status words and dates into tones and display texts. Both date functions
 * start from readDate, which takes the value's text from cpWord, parses it and notes whether it
 * names a calendar day or an instant. cpDate needs that note to decide on the zone conversion, and
 * cpAgo hands older dates to cpDate. A value that is no date gives an empty text in both.
 */
#include "models/compliance_words.h"

#include <QRegularExpression>

#include "l10n/strings.h"
#include "models/json_read.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

struct ReadDate {
    QDateTime value;
    bool calendarDay = false; // no time of day: a day, not an instant
};

std::optional<ReadDate> readDate(const Json* value)
{
    const QString text = cpWord(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> parsed = json::parseIsoDate(text);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    // The text is judged, not the parsed value, because a QDateTime has a time even when none was
    // sent: "2024-03-01" and "20240301" match, "2024-03-01T00:00:00Z" does not.
    static const QRegularExpression dayOnly(u"^[+-]?\\d{4,6}-?\\d\\d-?\\d\\d$"_s);
    return ReadDate{*parsed, dayOnly.match(text).hasMatch()};
}

QString dayText(const QDate& day) { return day.toString(u"dd/MM/yyyy"_s); }

} // namespace

CpTone cpToneOf(const QString& word)
{
    if (word == u"active" || word == u"valid" || word == u"clear" || word == u"registered" || word == u"ok")
        return CpTone::ok;
    if (word == u"ceased" || word == u"invalid" || word == u"debt" || word == u"critical")
        return CpTone::bad;
    if (word == u"unregistered" || word == u"warning" || word == u"not_in_vies")
        return CpTone::warn;
    if (word == u"info")
        return CpTone::info;
    // The comparisons are exact and case-sensitive, so a word not listed above, or "Active" with a
    // capital, ends here.
    return CpTone::neutral;
}

QString cpStatusLabel(const QString& kind, const QString& status)
{
    return Strings::of(u"cp."_s + kind + u'.' + (status.isEmpty() ? u"unknown"_s : status));
}

QString cpWord(const Json* value)
{
    if (!value || value->is_null() || value->is_object() || value->is_array())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_boolean())
        return value->get<bool>() ? u"true"_s : u"false"_s;
    return QString::fromStdString(value->dump());
}

QString cpDate(const Json* value, const QString& zone)
{
    const auto read = readDate(value);
    if (!read)
        return {};
    if (read->calendarDay)
        return dayText(read->value.date());
    // The move can change the day: 23:30 UTC on 31 January reads 01/02 in Brussels.
    return dayText(UserTime::wallIn(zone, read->value).date());
}

QString cpAgo(const Json* value, const QDateTime& now, const QString& zone)
{
    const auto read = readDate(value);
    if (!read)
        return {};
    const qint64 seconds = read->value.secsTo(now);
    // Whole units, cut and not rounded: 7199 seconds count as 119 minutes or 1 hour.
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    if (minutes < 1)
        return Strings::of(u"cp.ago.now"_s);
    if (minutes < 60)
        return Strings::of(u"cp.ago.min"_s, {{u"n"_s, QString::number(minutes)}});
    if (hours < 24)
        return Strings::of(u"cp.ago.h"_s, {{u"n"_s, QString::number(hours)}});
    if (days < 8)
        return Strings::of(u"cp.ago.d"_s, {{u"n"_s, QString::number(days)}});
    return cpDate(value, zone);
}

} // namespace kv
