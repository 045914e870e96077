/*
 * Reads values out of JSON answers whose shape is not guaranteed and turns them into objects,
 * lists, texts, amounts and days ready to show. The map and list readers that take a key look it
 * up with json::at, then pass the value found to the same conversion as their plain counterpart,
 * or give the empty result. Types are tested before a typed read, because the JSON library's typed
 * getters throw on a mismatch. No result is kept between calls; the label lookup also depends on
 * the app's current language.
 */
#include "features/fiduciary/logic/fidu_readers.h"

#include <QLocale>
#include <QRegularExpression>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

Json fdMap(const Json& value) { return value.is_object() ? value : Json::object(); }

std::vector<Json> fdList(const Json& value)
{
    std::vector<Json> rows;
    if (!value.is_array())
        return rows;
    rows.reserve(value.size());
    for (const Json& element : value)
        rows.push_back(fdMap(element));
    return rows;
}

QStringList fdStrings(const Json& value)
{
    QStringList texts;
    if (!value.is_array())
        return texts;
    for (const Json& element : value)
        texts << (element.is_string() ? json::fromUtf8(element.get_ref<const std::string&>()) : json::textOf(element));
    return texts;
}

QString fdAmount(const Json* value, NumberFormatStyle style, const QString& language)
{
    if (json::absent(value) || (value->is_string() && value->get_ref<const std::string&>().empty()))
        return u"-"_s;
    // Starts at zero and stays there for a boolean, an object or a list, which neither branch
    // below reads.
    Decimal amount;
    if (value->is_number())
        amount = Decimal::parse(json::textOf(value)).value_or(Decimal());
    else if (value->is_string())
        amount = Decimal::parse(json::fromUtf8(value->get_ref<const std::string&>()).trimmed()).value_or(Decimal());
    return formatAmount(amount, style, language);
}

QString fdDate(const Json* value, const QString& language, const QString& zone)
{
    const QString text = json::absent(value) ? QString() : json::textOf(value).trimmed();
    const std::optional<QDateTime> read = text.isEmpty() ? std::nullopt : json::parseIsoDate(text);
    if (!read)
        return u"-"_s;
    const QLocale locale(intlTagFor(language));
    // A calendar date names a day, not an instant: moving it through a zone would show the day
    // before to everyone west of this machine.
    static const QRegularExpression dayOnly(u"^[+-]?\\d{4,6}-?\\d\\d-?\\d\\d$"_s);
    // "2026-03-31" and "20260331" match and keep their day. "2026-03-31T23:30:00Z" does not match:
    // in a zone two hours ahead of UTC it shows 1 April.
    if (dayOnly.match(text).hasMatch())
        return locale.toString(read->date(), datePatternFor(language));
    return locale.toString(UserTime::wallIn(zone, *read).date(), datePatternFor(language));
}

QString fdText(const Json& map, std::string_view key)
{
    const Json* v = json::at(map, key);
    return json::absent(v) ? QString() : json::textOf(v);
}

bool fdTrue(const Json& map, std::string_view key)
{
    const Json* v = json::at(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

QStringList fdStringsAt(const Json& map, std::string_view key)
{
    const Json* v = json::at(map, key);
    return v ? fdStrings(*v) : QStringList();
}

Json fdMapAt(const Json& map, std::string_view key)
{
    const Json* v = json::at(map, key);
    return v ? fdMap(*v) : Json::object();
}

std::vector<Json> fdListAt(const Json& map, std::string_view key)
{
    const Json* list = map.is_object() ? json::at(map, key) : nullptr;
    return list ? fdList(*list) : std::vector<Json>();
}

QString fdCodeLabel(const QString& prefix, const QString& code)
{
    const QString key = prefix + code;
    return Strings::has(AppLocale::instance().code.value(), key) ? Strings::of(key) : code;
}

QString fdDayPart(const Json* value)
{
    if (json::absent(value))
        return {};
    const QString text = json::textOf(value);
    // A plain cut, with no parsing and no change of zone: "2026-03-31T23:30:00Z" gives
    // "2026-03-31" for every user, where fdDate could show the next day.
    const qsizetype t = text.indexOf(u'T');
    return t < 0 ? text : text.left(t);
}

} // namespace kv
