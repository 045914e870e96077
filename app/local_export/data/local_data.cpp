/*
 * Wraps one JSON map and gives typed access to it: an absent, null or wrongly typed entry comes
 * out as empty or as nothing. The typed accessors go through entry, which hides a JSON null behind
 * nullptr. The storing times under "sources" are read one by one in sourceAt, and oldest compares
 * them.
 */
#include "local_export/data/local_data.h"

#include "util/json_text.h"

namespace kv {

namespace {

QString jsonText(const Json& value)
{
    if (value.is_string())
        return json::fromUtf8(value.get_ref<const std::string&>());
    return json::textOf(value);
}

} // namespace

// what() hands out a pointer into m_what, so the text is built once here; missing is declared
// before m_what and is therefore already set when the message reads it.
LocalDataMissing::LocalDataMissing(QString missing_)
    : missing(std::move(missing_)), m_what("local data missing: " + missing.toStdString())
{}

LocalDataset::LocalDataset(Json data)
{
    // Otherwise m_data keeps its empty object, so the lookups still meet a map.
    if (data.is_object())
        m_data = std::move(data);
}

LocalDataset LocalDataset::fromJson(const QByteArray& text)
{
    Json parsed = parseJson(text);
    if (parsed.is_discarded())
        return {};
    return LocalDataset(std::move(parsed));
}

const Json* LocalDataset::entry(std::string_view name) const
{
    const auto it = m_data.find(name);
    if (it == m_data.end() || it->is_null())
        return nullptr;
    // Points into m_data, as do the pointers from records: they are valid only while this dataset
    // lives and keeps its data.
    return &*it;
}

std::vector<const Json*> LocalDataset::records(std::string_view name) const
{
    std::vector<const Json*> out;
    const Json* value = entry(name);
    if (!value || !value->is_array())
        return out;
    out.reserve(value->size());
    for (const Json& element : *value)
        if (element.is_object())
            out.push_back(&element);
    return out;
}

std::vector<Json> LocalDataset::list(std::string_view name) const
{
    std::vector<Json> out;
    const Json* value = entry(name);
    if (!value || !value->is_array())
        return out;
    out.reserve(value->size());
    for (const Json& element : *value)
        if (element.is_object())
            out.push_back(element);
    return out;
}

std::optional<Json> LocalDataset::map(std::string_view name) const
{
    const Json* value = entry(name);
    if (!value || !value->is_object())
        return std::nullopt;
    return *value;
}

std::optional<Json> LocalDataset::fiscalYear() const { return map("fiscal_year"); }

Json LocalDataset::company() const { return map("company").value_or(Json::object()); }

QMap<QString, QString> LocalDataset::sources() const
{
    QMap<QString, QString> out;
    const Json* value = entry("sources");
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        out.insert(json::fromUtf8(it.key()), jsonText(it.value()));
    return out;
}

std::optional<QDateTime> LocalDataset::sourceAt(const QString& name) const
{
    const Json* value = entry("sources");
    if (!value || !value->is_object())
        return std::nullopt;
    const auto it = value->find(json::toUtf8(name));
    if (it == value->end() || it->is_null())
        return std::nullopt;
    // A time that parsed but is invalid becomes nothing, so oldest never compares with one.
    auto parsed = json::parseIsoDate(jsonText(*it));
    if (parsed && !parsed->isValid())
        return std::nullopt;
    return parsed;
}

std::optional<QDateTime> LocalDataset::oldest(const QStringList& names) const
{
    std::optional<QDateTime> earliest;
    for (const QString& name : names) {
        const auto at = sourceAt(name);
        // Unknown stamps are passed over: with accounts at 10:00, journals at 09:00 and entries
        // unknown, the result is 09:00.
        if (at && (!earliest || *at < *earliest))
            earliest = at;
    }
    return earliest;
}

} // namespace kv
