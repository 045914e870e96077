/*
 * Reads, keeps and writes an ordered list of unique ids, where every insertion goes through add so
 * that uniqueness and the size limit hold.
 */
#include "features/messenger/logic/handled_set.h"

#include <algorithm>
#include <cmath>

namespace kv::messenger {

namespace {

std::optional<std::int64_t> markOf(const Json& e)
{
    if (e.is_number_integer())
        return e.get<std::int64_t>();
    if (e.is_number_float()) {
        const double d = e.get<double>();
        // The bound lies just under 2^63, about 9.22e18, beyond which the cast to a 64-bit integer
        // would be undefined. Below it 5.9 gives 5 and -5.9 gives -5.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (e.is_null())
        return std::nullopt;
    const QString text = e.is_string() ? json::fromUtf8(e.get<std::string>()) : json::textOf(e);
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The whole trimmed text must be a number: " 42 " gives 42, while "4.2" gives nothing.
    const qlonglong n = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

} // namespace

HandledSet::HandledSet(std::initializer_list<std::int64_t> ids)
{
    for (const std::int64_t id : ids)
        add(id);
}

HandledSet HandledSet::parse(const Json& value)
{
    HandledSet set;
    if (!value.is_array())
        return set;
    for (const Json& e : value)
        if (const auto id = markOf(e))
            set.add(*id);
    return set;
}

void HandledSet::add(std::int64_t id)
{
    // Removing first keeps the id unique and moves it to the end: adding 1 to 1, 2, 3 leaves 2, 3,
    // 1.
    remove(id);
    m_ids.push_back(id);
    if (m_ids.size() > kLimit)
        m_ids.erase(m_ids.begin(), m_ids.begin() + static_cast<std::ptrdiff_t>(m_ids.size() - kLimit));
}

void HandledSet::remove(std::int64_t id) { std::erase(m_ids, id); }

bool HandledSet::contains(std::int64_t id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }

Json HandledSet::toJson() const
{
    Json out = Json::array();
    for (const std::int64_t id : m_ids)
        out.push_back(id);
    return out;
}

Json HandledSet::toTextList() const
{
    Json out = Json::array();
    for (const std::int64_t id : m_ids)
        out.push_back(std::to_string(id));
    return out;
}

} // namespace kv::messenger
