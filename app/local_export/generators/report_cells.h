#pragma once
// The cell values the generators share: euros from cents, stored values as they are, amounts
// read from a cached answer, days. Internal to the generators.
#include <algorithm>
#include <span>

#include "local_export/generators/local_reports.h"

namespace kv::cells {

// Whole cents as a real number of euros.
inline ReportValue euros(std::int64_t cents) { return eur(cents); }
// The value exactly as the dataset holds it; nothing for an absent value.
inline ReportValue stored(const Json* value) { return json::absent(value) ? ReportValue{} : reportValueOf(*value); }
// An amount copied from a cached answer: the value read as a decimal number; nothing when
// unreadable (non-finite texts included).
inline ReportValue decimalOrNothing(const Json* value)
{
    if (json::absent(value))
        return {};
    if (auto d = decimalOf(*value))
        return *d;
    return {};
}
// The same, but an unreadable value is the whole number 0 (which the fingerprint tells apart
// from the real 0.0).
inline ReportValue decimalOrZero(const Json* value)
{
    ReportValue v = decimalOrNothing(value);
    return isNull(v) ? ReportValue{std::int64_t(0)} : v;
}
inline ReportValue optText(const std::optional<QString>& value) { return value ? ReportValue{*value} : ReportValue{}; }
// `dayOf` of a stored date; the empty text when missing.
inline QString day(const Json* value) { return json::absent(value) ? QString() : dayOf(*value).value_or(QString()); }
inline std::optional<QString> dayOrNothing(const Json* value)
{
    return json::absent(value) ? std::nullopt : dayOf(*value);
}
inline ReportRow row(const QString& kind, std::vector<ReportValue> values)
{
    return ReportRow{kind, std::move(values), std::nullopt, false};
}
inline ReportRow plain(std::vector<ReportValue> values) { return row(QString(), std::move(values)); }
// The leading cells of a row followed by amounts in cents, as euros.
inline std::vector<ReportValue> withEuros(std::vector<ReportValue> head, std::span<const std::int64_t> amounts)
{
    for (const std::int64_t cents : amounts)
        head.push_back(euros(cents));
    return head;
}

// Items with sort keys of one width, kept side by side in one flat list (a ledger sorts a
// hundred thousand lines: one key list each would cost as much as the sort), sorted with the
// generators' one comparison; equal keys keep the order the items were added in.
template <typename T>
class Keyed {
public:
    explicit Keyed(std::size_t width) : m_width(width) {}
    void add(T item, std::initializer_list<SortValue> key)
    {
        m_items.push_back(std::move(item));
        m_keys.insert(m_keys.end(), key);
    }
    std::vector<T> sorted() const
    {
        std::vector<std::uint32_t> order(m_items.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const auto keyOf = [this](std::uint32_t i) {
            return std::span<const SortValue>(m_keys).subspan(i * m_width, m_width);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return compareKeys(keyOf(a), keyOf(b)) < 0; });
        std::vector<T> out;
        out.reserve(order.size());
        for (const std::uint32_t i : order)
            out.push_back(m_items[i]);
        return out;
    }

private:
    std::size_t m_width;
    std::vector<T> m_items;
    std::vector<SortValue> m_keys;
};

// Sums kept per account id in the order accounts are first met; the lines without a readable
// account id share one.
template <typename T>
class ByAccount {
public:
    template <typename Make>
    T& at(std::optional<std::int64_t> id, Make make)
    {
        std::optional<std::size_t>& slot = id ? m_byId[*id] : m_noId;
        if (!slot) {
            slot = items.size();
            items.push_back(make());
        }
        return items[*slot];
    }
    std::vector<T> items;

private:
    QHash<std::int64_t, std::optional<std::size_t>> m_byId;
    std::optional<std::size_t> m_noId;
};

} // namespace kv::cells
