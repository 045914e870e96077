/*
 * Reads single JSON values into plain ones and formats dates, falling back to a neutral value or
 * the original text instead of failing. The readers take a pointer that may be null, so a lookup's
 * result can be passed straight in.
 */
#include "features/connector/logic/json_readers.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

#include "util/formats.h"

namespace kv::connector {

using namespace Qt::StringLiterals;

QString textOf(const Json* value) { return json::absent(value) ? QString() : json::textOf(value); }

Json mapOf(const Json* value)
{
    if (value && value->is_object())
        return *value;
    return Json::object();
}

std::vector<Json> objectsOf(const Json* value)
{
    std::vector<Json> out;
    if (!value || !value->is_array())
        return out;
    for (const Json& entry : *value)
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

std::int64_t integerOf(const Json* value)
{
    if (json::absent(value))
        return 0;
    if (value->is_number_integer()) {
        // An unsigned value above the int64 maximum would turn negative when read as signed, so it
        // gives 0.
        if (value->is_number_unsigned()
            && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return 0;
        return value->get<std::int64_t>();
    }
    // Read through the service's own printing of the value, never a cast: a fraction's shortest
    // text is cut, not rounded, and one in exponent form reads as no whole number.
    bool ok = false;
    const qlonglong n = json::textOf(value).trimmed().section(u'.', 0, 0).toLongLong(&ok);
    return ok ? n : 0;
}

double realOf(const Json* value)
{
    if (json::absent(value) || value->is_boolean())
        return 0;
    if (value->is_number()) {
        const double d = value->get<double>();
        return std::isfinite(d) ? d : 0;
    }
    if (!value->is_string())
        return 0;
    bool ok = false;
    const double d = json::textOf(value).trimmed().toDouble(&ok);
    // Text such as "inf" or "nan" converts without an error, so the result must also be checked to
    // be finite.
    return ok && std::isfinite(d) ? d : 0;
}

bool isTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }
bool isFalse(const Json* value) { return value && value->is_boolean() && !value->get<bool>(); }

namespace {

std::optional<QDate> plainDate(const QString& text)
{
    // The whole text must have this shape, which keeps out an instant such as "2024-03-05T10:00";
    // dateTimeText relies on that to tell the two apart.
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    // The shape alone lets "2024-02-30" through; the calendar check stops it.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QString dateText(const Json* value)
{
    const QString text = textOf(value);
    if (text.isEmpty())
        return {};
    const auto date = plainDate(text.left(10));
    return date ? dateFormat().format(*date) : text;
}

QString dateTimeText(const Json* value, const QString& zone)
{
    const QString text = textOf(value);
    if (text.isEmpty())
        return {};
    // A date alone is caught before the instant is parsed, since converting it from midnight to
    // another zone could move it to the day before.
    if (const auto date = plainDate(text))
        return dateFormat().format(*date);
    const auto instant = json::parseIsoDate(text);
    if (!instant || !instant->isValid())
        return text;
    return dateTimeFormat(zone).format(*instant);
}

} // namespace kv::connector
