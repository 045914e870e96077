#pragma once
// The cell values the generators share: euros from cents, stored values as they are, amounts
// read from a cached answer, days. Internal to the generators.
#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <utility>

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

// Keys of `bits` bits with their places, already in place order, sorted by key with ties
// in place order: a stable sort by 11 bits at a time, from the lowest, over as many digits
// as the keys use (a ledger's keys take five passes where a comparison sort takes 17).
inline void radixSort(std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys, int bits)
{
    if (keys.size() < 256) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    constexpr int kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigit;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> other(keys.size());
    std::vector<std::size_t> counts(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto& k : keys)
            ++counts[(k.first >> shift) & (kBuckets - 1)];
        std::size_t at = 0;
        for (std::size_t& c : counts)
            at += std::exchange(c, at);
        for (const auto& k : keys)
            other[counts[(k.first >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(other);
    }
}

// When the values of each position, less their smallest, fit side by side in 64 bits
// (ranks of a few hundred texts, ids of a year's entries), the keys are packed into one
// number each, compared at once.
inline std::optional<std::vector<std::uint32_t>> packedOrder(const std::vector<std::int64_t>& flat,
                                                             std::size_t n, std::size_t wide)
{
    if (n == 0)
        return std::vector<std::uint32_t>{};
    std::vector<std::int64_t> lowest(wide), highest(wide);
    for (std::size_t p = 0; p < wide; ++p)
        lowest[p] = highest[p] = flat[p];
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t p = 0; p < wide; ++p) {
            const std::int64_t v = flat[i * wide + p];
            lowest[p] = std::min(lowest[p], v);
            highest[p] = std::max(highest[p], v);
        }
    }
    std::vector<int> bits(wide);
    int total = 0;
    for (std::size_t p = 0; p < wide; ++p) {
        const auto span = static_cast<std::uint64_t>(highest[p]) - static_cast<std::uint64_t>(lowest[p]);
        bits[p] = static_cast<int>(std::bit_width(span));
        total += bits[p];
    }
    if (total > 64)
        return std::nullopt;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t key = 0;
        for (std::size_t p = 0; p < wide; ++p) {
            const auto v = static_cast<std::uint64_t>(flat[i * wide + p]) - static_cast<std::uint64_t>(lowest[p]);
            key = bits[p] == 64 ? v : (key << bits[p]) | v;
        }
        keys[i] = {key, static_cast<std::uint32_t>(i)};
    }
    radixSort(keys, total);
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = keys[i].second;
    return order;
}

// The places of the items in key order, ties by place: the keys travel with the places,
// so the sort reads no memory of its own outside the records it moves.
template <std::size_t W>
std::vector<std::uint32_t> sortedPlaces(const std::vector<std::int64_t>& flat, std::size_t n)
{
    struct Record {
        std::array<std::int64_t, W> key;
        std::uint32_t place;
    };
    std::vector<Record> records(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::copy_n(flat.begin() + std::ptrdiff_t(i * W), W, records[i].key.begin());
        records[i].place = static_cast<std::uint32_t>(i);
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        for (std::size_t p = 0; p < W; ++p)
            if (a.key[p] != b.key[p])
                return a.key[p] < b.key[p];
        return a.place < b.place;
    });
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = records[i].place;
    return order;
}
inline std::vector<std::uint32_t> sortedPlaces(const std::vector<std::int64_t>& flat, std::size_t n, std::size_t wide)
{
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::int64_t* x = flat.data() + std::size_t(a) * wide;
        const std::int64_t* y = flat.data() + std::size_t(b) * wide;
        for (std::size_t p = 0; p < wide; ++p)
            if (x[p] != y[p])
                return x[p] < y[p];
        return a < b;
    });
    return order;
}

// The places of `n` keys of `wide` whole numbers each, laid side by side in `flat`, in key
// order (position by position, ties by place).
inline std::vector<std::uint32_t> numberOrder(const std::vector<std::int64_t>& flat, std::size_t n, std::size_t wide)
{
    if (auto packed = packedOrder(flat, n, wide))
        return std::move(*packed);
    switch (wide) {
    case 1: return sortedPlaces<1>(flat, n);
    case 2: return sortedPlaces<2>(flat, n);
    case 3: return sortedPlaces<3>(flat, n);
    case 4: return sortedPlaces<4>(flat, n);
    case 5: return sortedPlaces<5>(flat, n);
    case 6: return sortedPlaces<6>(flat, n);
    default: return sortedPlaces(flat, n, wide);
    }
}

// Items with sort keys of one width, sorted with the order of the generators' one comparison
// (`compareKeys`: numbers by value, texts by UTF-16 code units, a number before a text);
// equal keys keep the order the items were added in. A ledger sorts a hundred thousand lines,
// so no comparison touches a text: each text is given an id as it comes, the distinct texts
// of a position are ranked once, and the sort compares whole numbers only, kept side by side
// with their item's place.
template <typename T>
class Keyed {
public:
    explicit Keyed(std::size_t width) : m_width(width), m_positions(width) {}
    void add(T item, std::initializer_list<SortValue> key)
    {
        Q_ASSERT(key.size() == m_width);
        m_items.push_back(std::move(item));
        std::size_t p = 0;
        for (const SortValue& value : key) {
            Position& position = m_positions[p++];
            if (const auto* n = std::get_if<std::int64_t>(&value)) {
                m_values.push_back(*n);
                position.hasNumbers = true;
            } else {
                m_values.push_back(position.idOf(std::get<QString>(value)));
                position.hasTexts = true;
            }
            m_isText.push_back(!std::holds_alternative<std::int64_t>(value));
        }
    }
    std::size_t size() const { return m_items.size(); }
    void reserve(std::size_t items)
    {
        m_items.reserve(items);
        m_values.reserve(items * m_width);
        m_isText.reserve(items * m_width);
    }
    // The items in key order.
    std::vector<T> sorted() const
    {
        std::vector<T> out;
        out.reserve(m_items.size());
        for (const std::uint32_t i : order())
            out.push_back(m_items[i]);
        return out;
    }
    // The places of the items (in the order they were added) in key order, for a caller that
    // keeps the items where they are (`takeItems`).
    std::vector<std::uint32_t> order() const
    {
        // Each position becomes one whole number per item (a text its rank), or two when the
        // position mixes numbers and texts: the kind first (numbers first), then the value.
        std::vector<std::vector<std::int64_t>> ranks(m_width);
        std::size_t wide = 0;
        for (std::size_t p = 0; p < m_width; ++p) {
            const Position& position = m_positions[p];
            wide += position.hasNumbers && position.hasTexts ? 2 : 1;
            if (!position.hasTexts)
                continue;
            std::vector<std::uint32_t> byText(position.distinct.size());
            for (std::uint32_t i = 0; i < byText.size(); ++i)
                byText[i] = i;
            std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
                return compareText(position.distinct[a], position.distinct[b]) < 0;
            });
            ranks[p].resize(byText.size());
            for (std::size_t r = 0; r < byText.size(); ++r)
                ranks[p][byText[r]] = static_cast<std::int64_t>(r);
        }
        const std::size_t n = m_items.size();
        bool anyText = false;
        for (const Position& position : m_positions)
            anyText = anyText || position.hasTexts;
        // Keys of whole numbers only (a ledger's, whose texts came ranked) are sorted as they are.
        if (!anyText)
            return numberOrder(m_values, n, wide);
        std::vector<std::int64_t> flat;
        flat.reserve(n * wide);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t p = 0; p < m_width; ++p) {
                const std::size_t at = i * m_width + p;
                const bool text = m_isText[at];
                if (m_positions[p].hasNumbers && m_positions[p].hasTexts)
                    flat.push_back(text ? 1 : 0);
                flat.push_back(text ? ranks[p][static_cast<std::size_t>(m_values[at])] : m_values[at]);
            }
        }
        return numberOrder(flat, n, wide);
    }
    std::vector<T> takeItems() { return std::move(m_items); }

private:
    // The texts met at one position, each under the id of its first appearance.
    struct Position {
        bool hasNumbers = false;
        bool hasTexts = false;
        QHash<QString, std::uint32_t> ids;
        std::vector<QString> distinct;
        std::int64_t idOf(const QString& text)
        {
            // The lines of one entry share their texts: the last one met is tried first, by
            // its buffer (held here, so no other text can take its place in memory).
            if (!distinct.empty() && text.constData() == last.constData() && text.size() == last.size())
                return lastId;
            const auto it = ids.constFind(text);
            std::uint32_t id;
            if (it != ids.constEnd()) {
                id = *it;
            } else {
                id = static_cast<std::uint32_t>(distinct.size());
                ids.insert(text, id);
                distinct.push_back(text);
            }
            last = text;
            lastId = id;
            return id;
        }
        QString last;
        std::uint32_t lastId = 0;
    };
    std::size_t m_width;
    std::vector<Position> m_positions;
    std::vector<T> m_items;
    std::vector<std::int64_t> m_values; // a number, or a text's id at its position
    std::vector<bool> m_isText;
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
