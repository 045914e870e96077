#include "util/json_list_text.h"

// As in json_text.cpp: the Debian library is built with threads, and its parser's layout
// depends on it.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <algorithm>
#include <utility>

#include "util/json_text.h"

namespace kv {

namespace {

namespace od = simdjson::ondemand;

// What stands after a value's last character up to the next one's: only whitespace, which a
// token's text may carry at its end.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty()) {
        const char c = text.back();
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            break;
        text.remove_suffix(1);
    }
    return text;
}

// The parsers of this thread with their buffers, and the padded copy both read (on-demand
// reading looks past the end of its text).
struct ListReader {
    simdjson::dom::parser whole;
    od::parser inPlace;
    std::string padded;

    // Buffers grown past this for one large answer are given back after it.
    static constexpr std::size_t kKept = std::size_t(16) << 20;

    void shrink()
    {
        if (whole.capacity() > kKept)
            whole = simdjson::dom::parser();
        if (inPlace.capacity() > kKept)
            inPlace = od::parser();
        if (padded.capacity() > kKept)
            std::string().swap(padded);
    }
};

// The text of any value, which it consumes.
bool rawOf(od::value value, std::string_view& out)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    if (type == od::json_type::object) {
        od::object object;
        return !value.get_object().get(object) && !object.raw_json().get(out);
    }
    if (type == od::json_type::array) {
        od::array array;
        return !value.get_array().get(array) && !array.raw_json().get(out);
    }
    out = trimmed(value.raw_json_token());
    return true;
}

bool readItem(od::value value, JsonListText::Item& item)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    if (type != od::json_type::object)
        return rawOf(value, item.text);
    item.object = true;
    od::object object;
    if (value.get_object().get(object))
        return false;
    for (auto field : object) {
        od::field member;
        if (std::move(field).get(member))
            return false;
        if (member.key() != "id")
            continue;
        od::value id = member.value();
        od::json_type idType;
        if (id.type().get(idType))
            return false;
        if (idType != od::json_type::object && idType != od::json_type::array)
            item.id = trimmed(id.raw_json_token());
        break;
    }
    bool rewound = false;
    return !object.reset().get(rewound) && !object.raw_json().get(item.text);
}

bool readItems(od::array array, std::vector<JsonListText::Item>& items)
{
    for (auto element : array) {
        od::value value;
        if (std::move(element).get(value))
            return false;
        JsonListText::Item& item = items.emplace_back();
        if (!readItem(value, item))
            return false;
        item.text = trimmed(item.text);
    }
    return true;
}

} // namespace

std::optional<JsonListText> readJsonList(std::string_view text, bool admitted, std::size_t room)
{
    thread_local ListReader reader;
    struct Shrink {
        ListReader& reader;
        ~Shrink() { reader.shrink(); }
    } shrink{reader};

    const bool inPlace = room >= simdjson::SIMDJSON_PADDING;
    if (!inPlace) {
        reader.padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        reader.padded.assign(text);
    }
    const char* const base = inPlace ? text.data() : reader.padded.data();
    const std::size_t capacity = inPlace ? text.size() + room : reader.padded.capacity();
    // The whole text checked first, as parseJson's faster reader checks it: reading on
    // demand leaves unchecked what it steps over, and a text that reader refuses goes to the
    // tree, which says what the stored answer is worth. A text found to read in place was
    // taken by that reader whole, at the same bound, when it was kept.
    // Nesting counted as that reader counts it: a text at the bound reads, one past it not.
    constexpr std::size_t depth = std::size_t(kJsonMaxDepth) + 1;
    const std::size_t buffers = std::max(text.size(), std::size_t(64 * 1024));
    if (!admitted) {
        if (reader.whole.capacity() < text.size() || reader.whole.max_depth() != depth) {
            if (reader.whole.allocate(buffers, depth))
                return std::nullopt;
        }
        simdjson::dom::element root;
        if (reader.whole.parse(base, text.size(), false).get(root))
            return std::nullopt;
    }
    if (reader.inPlace.capacity() < text.size() || reader.inPlace.max_depth() != depth) {
        if (reader.inPlace.allocate(buffers, depth))
            return std::nullopt;
    }
    od::document document;
    if (reader.inPlace.iterate(base, text.size(), capacity).get(document))
        return std::nullopt;

    JsonListText out;
    od::json_type type;
    if (document.type().get(type))
        return std::nullopt;
    if (type == od::json_type::array) {
        out.array = true;
        od::array array;
        if (document.get_array().get(array) || !readItems(array, out.items))
            return std::nullopt;
    } else if (type == od::json_type::object) {
        od::object object;
        if (document.get_object().get(object))
            return std::nullopt;
        bool found = false;
        for (auto field : object) {
            od::field member;
            std::string_view key;
            if (std::move(field).get(member) || member.unescaped_key().get(key))
                return std::nullopt;
            for (const JsonListText::Member& earlier : out.members)
                if (earlier.key == key)
                    return std::nullopt;
            JsonListText::Member& kept = out.members.emplace_back();
            kept.key = std::string(key);
            od::value value = member.value();
            if (!found && key == "data") {
                od::json_type valueType;
                if (value.type().get(valueType))
                    return std::nullopt;
                if (valueType == od::json_type::array) {
                    found = true;
                    out.listMember = out.members.size() - 1;
                    od::array array;
                    if (value.get_array().get(array) || !readItems(array, out.items))
                        return std::nullopt;
                    continue;
                }
            }
            if (!rawOf(value, kept.value))
                return std::nullopt;
        }
        if (!found)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Every view into the caller's text rather than the copy read.
    const auto moved = [&](std::string_view view) {
        return view.empty() ? view : text.substr(std::size_t(view.data() - base), view.size());
    };
    for (JsonListText::Item& item : out.items) {
        item.text = moved(item.text);
        item.id = moved(item.id);
    }
    for (JsonListText::Member& member : out.members)
        member.value = moved(member.value);
    return out;
}

} // namespace kv
