#include "offline/cache_text_list.h"

#include <algorithm>
#include <utility>

#include "models/json_tools.h"
#include "util/json_list_text.h"
#include "util/json_text.h"
#include "util/json_view.h"

namespace kv {

namespace {

// An "id" as jsonId reads it, from the text of its value: a plain integer at once, anything
// else through the tree.
std::optional<std::int64_t> idOfText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (!digits.empty() && digits.size() <= 18 && (digits.front() != '0' || digits.size() == 1)) {
        std::int64_t value = 0;
        bool plain = true;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain)
            return negative ? -value : value;
    }
    return jsonId(parseJson(text));
}

} // namespace

std::optional<CacheTextList> CacheTextList::read(std::unique_ptr<std::string>& text, bool readsInPlace)
{
    std::optional<JsonListText> index = readJsonList(*text, readsInPlace, text->capacity() - text->size());
    if (!index)
        return std::nullopt;
    CacheTextList list;
    list.m_array = index->array;
    list.m_listMember = index->listMember;
    list.m_members.reserve(index->members.size());
    for (JsonListText::Member& member : index->members)
        list.m_members.push_back(Member{std::move(member.key), member.value, std::nullopt});
    list.m_items.reserve(index->items.size() + 1);
    for (const JsonListText::Item& item : index->items)
        list.m_items.push_back(
            Item{item.text, std::nullopt, item.object ? idOfText(item.id) : std::nullopt, item.object});
    list.m_text = std::move(text);
    return list;
}

std::unordered_map<std::int64_t, int> CacheTextList::ids() const
{
    std::unordered_map<std::int64_t, int> held;
    held.reserve(m_items.size());
    for (const Item& item : m_items)
        if (item.id)
            ++held[*item.id];
    return held;
}

bool CacheTextList::holds(std::int64_t id) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const Item& item) { return item.id == id; });
}

Json* CacheTextList::item(std::int64_t id)
{
    for (Item& item : m_items) {
        if (item.id != id)
            continue;
        if (!item.tree)
            item.tree = parseJson(item.text);
        return &*item.tree;
    }
    return nullptr;
}

std::vector<Json*> CacheTextList::items(std::int64_t id)
{
    std::vector<Json*> found;
    for (Item& item : m_items) {
        if (item.id != id)
            continue;
        if (!item.tree)
            item.tree = parseJson(item.text);
        found.push_back(&*item.tree);
    }
    return found;
}

void CacheTextList::removeId(std::int64_t id)
{
    std::erase_if(m_items, [&](const Item& item) { return item.id == id; });
}

void CacheTextList::removeFirst(std::int64_t id)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.id == id; });
    if (found != m_items.end())
        m_items.erase(found);
}

void CacheTextList::insertFront(const Json& record, std::optional<std::int64_t> id)
{
    m_items.insert(m_items.begin(), Item{{}, record, record.is_object() ? id : std::nullopt, record.is_object()});
}

std::optional<std::int64_t> CacheTextList::popBack()
{
    const std::optional<std::int64_t> id = m_items.back().id;
    m_items.pop_back();
    return id;
}

const CacheTextList::Member* CacheTextList::find(std::string_view key) const
{
    if (m_array)
        return nullptr;
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (i != m_listMember && m_members[i].key == key)
            return &m_members[i];
    return nullptr;
}

std::optional<Json> CacheTextList::member(std::string_view key) const
{
    const Member* found = find(key);
    if (!found)
        return std::nullopt;
    return found->written ? parseJson(*found->written) : parseJson(found->value);
}

void CacheTextList::setMember(std::string_view key, const Json& value)
{
    if (const Member* found = find(key))
        const_cast<Member*>(found)->written = dumpJson(value);
}

Json CacheTextList::itemAt(std::size_t at) const
{
    const Item& item = m_items[at];
    return item.tree ? *item.tree : parseJson(item.text);
}

Json* CacheTextList::buildAt(std::size_t at)
{
    Item& item = m_items[at];
    if (!item.tree)
        item.tree = parseJson(item.text);
    return &*item.tree;
}

void CacheTextList::writeItemAt(std::size_t at, std::string& out) const
{
    const Item& item = m_items[at];
    if (item.tree)
        dumpJson(*item.tree, out);
    else
        out += item.text;
}

std::optional<std::string> CacheTextList::itemText(std::int64_t id) const
{
    for (std::size_t at = 0; at < m_items.size(); ++at) {
        if (m_items[at].id != id)
            continue;
        std::string out;
        writeItemAt(at, out);
        return out;
    }
    return std::nullopt;
}

std::string CacheTextList::textAround(std::string_view list,
                                      const std::vector<std::pair<std::string_view, std::string>>& set) const
{
    if (m_array)
        return std::string(list);
    std::string out;
    out.reserve(list.size() + 256);
    std::vector<bool> placed(set.size(), false);
    out += '{';
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        if (i > 0)
            out += ',';
        dumpJson(Json(member.key), out);
        out += ':';
        if (i == m_listMember) {
            out += list;
            continue;
        }
        const auto over = std::find_if(set.begin(), set.end(), [&](const auto& s) { return s.first == member.key; });
        if (over != set.end()) {
            placed[std::size_t(over - set.begin())] = true;
            out += over->second;
        } else {
            out += member.written ? std::string_view(*member.written) : member.value;
        }
    }
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (placed[i])
            continue;
        out += ',';
        dumpJson(Json(std::string(set[i].first)), out);
        out += ':';
        out += set[i].second;
    }
    out += '}';
    return out;
}

Json CacheTextList::frame() const
{
    if (m_array)
        return Json::array();
    // Member names are unique (read() takes no text that repeats one), so each lands apart.
    Json out = Json::object();
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        if (i == m_listMember)
            out[member.key] = Json::array();
        else
            out[member.key] = member.written ? parseJson(*member.written) : parseJson(member.value);
    }
    return out;
}

// A text reads in place when simdjson takes it (JSON, numbers in range, within the depth
// bound), no object repeats a key, and it holds no "-0" beside an integer 0. The answer's
// text is the fragments kept from the text read, which read in place where they stand, the
// fragments written anew, and between them brackets, commas and the frame's own keys, which
// the text read held once each. Each condition holds of the whole exactly when it holds of
// every fragment at its depth: the objects, numbers and strings of a fragment are all within
// it, and a "-0" is itself an integer 0, so a fragment that reads in place holds none, and
// neither did the text read. Asking the few fragments a pull changed spares walking the whole
// page again, which cost a store's write of a patched page more than its sealing.
std::string CacheTextList::text(bool* readsInPlace) const
{
    std::string out;
    out.reserve(m_text->size() + 256);
    // Where the fragments written anew lie in `out`, and how many containers enclose each.
    struct Fresh {
        std::size_t from;
        std::size_t to;
        std::size_t depth;
    };
    std::vector<Fresh> fresh;
    const std::size_t itemDepth = m_array ? 1 : 2;
    const auto writeItems = [&] {
        out += '[';
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (i > 0)
                out += ',';
            if (m_items[i].tree) {
                const std::size_t from = out.size();
                dumpJson(*m_items[i].tree, out);
                if (readsInPlace)
                    fresh.push_back(Fresh{from, out.size(), itemDepth});
            } else {
                out += m_items[i].text;
            }
        }
        out += ']';
    };
    if (m_array) {
        writeItems();
    } else {
        out += '{';
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            if (i > 0)
                out += ',';
            dumpJson(Json(m_members[i].key), out);
            out += ':';
            if (i == m_listMember) {
                writeItems();
            } else if (m_members[i].written) {
                if (readsInPlace)
                    fresh.push_back(Fresh{out.size(), out.size() + m_members[i].written->size(), 1});
                out += *m_members[i].written;
            } else {
                out += m_members[i].value;
            }
        }
        out += '}';
    }
    if (readsInPlace) {
        *readsInPlace = true;
        std::string fragment;
        for (const Fresh& f : fresh) {
            fragment.assign(f.depth, '[');
            fragment.append(out, f.from, f.to - f.from);
            fragment.append(f.depth, ']');
            if (!jsonReadsInPlace(fragment)) {
                *readsInPlace = false;
                break;
            }
        }
    }
    return out;
}

} // namespace kv
