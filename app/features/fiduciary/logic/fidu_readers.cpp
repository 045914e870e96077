#include "features/fiduciary/logic/fidu_readers.h"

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
    Decimal amount;
    if (value->is_number())
        amount = Decimal::parse(json::textOf(value)).value_or(Decimal());
    else if (value->is_string())
        amount = Decimal::parse(json::fromUtf8(value->get_ref<const std::string&>()).trimmed()).value_or(Decimal());
    return formatAmount(amount, style, language);
}

} // namespace kv
