#include "local_export/report/report.h"

#include <limits>

#include "local_export/report/fingerprint.h"

namespace kv {

ReportValue reportValueOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::monostate{};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
        return static_cast<double>(u);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return json::fromUtf8(value.get_ref<const std::string&>());
    default:
        return json::fromUtf8(value.dump());
    }
}

void CarryValues::normalise()
{
    bool increasing = true;
    for (std::size_t i = 1; i < m_values.size() && increasing; ++i)
        increasing = m_values[i - 1].first < m_values[i].first;
    if (increasing)
        return;
    // As a map made from the same list: column order, the first value of a column kept.
    std::stable_sort(m_values.begin(), m_values.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    m_values.erase(std::unique(m_values.begin(), m_values.end(),
                               [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                   m_values.end());
}

Report::Report(QString code_, QString title_) : code(std::move(code_)), title(std::move(title_)) {}

void Report::table(std::vector<ReportColumn> columns, std::vector<ReportRow> rows, TableOptions options)
{
    auto section = std::make_unique<TableSection>();
    section->title = std::move(options.title);
    section->sheet = std::move(options.sheet);
    section->note = std::move(options.note);
    section->pageBreak = options.pageBreak;
    section->wrap = options.wrap;
    section->carry = options.carry;
    section->font = options.font;
    section->columns = std::move(columns);
    section->rows = std::move(rows);
    sections.push_back(std::move(section));
}

void Report::keyValues(std::vector<KeyValuePair> pairs, std::optional<QString> title_)
{
    auto section = std::make_unique<KeyValueSection>();
    section->title = std::move(title_);
    section->pairs = std::move(pairs);
    sections.push_back(std::move(section));
}

void Report::text(QStringList paragraphs)
{
    auto section = std::make_unique<TextSection>();
    section->paragraphs = std::move(paragraphs);
    sections.push_back(std::move(section));
}

void Report::checks(std::vector<CheckItem> items, std::optional<QString> title_, bool pageBreak)
{
    auto section = std::make_unique<ChecksSection>();
    section->title = std::move(title_);
    section->pageBreak = pageBreak;
    section->items = std::move(items);
    sections.push_back(std::move(section));
}

std::int64_t Report::rowCount() const
{
    std::int64_t count = 0;
    for (const auto& section : sections) {
        if (const auto* table = dynamic_cast<const TableSection*>(section.get()))
            count += static_cast<std::int64_t>(table->rows.size());
        else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get()))
            count += static_cast<std::int64_t>(pairs->pairs.size());
        else if (const auto* text = dynamic_cast<const TextSection*>(section.get()))
            count += text->paragraphs.size();
        else if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get()))
            count += static_cast<std::int64_t>(checks->items.size());
    }
    return count;
}

QString Report::fingerprint() const { return reportFingerprint(*this); }

} // namespace kv
