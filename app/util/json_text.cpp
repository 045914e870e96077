#include "util/json_text.h"

// The Debian library is built with threads, which adds a member to its parser: the header must
// see the same. The project's targets do not take this setting from the library, so that the
// precompiled header all layers share stays valid.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "util/json_fast_rules.h"
#include "util/json_reference_reader.h"
#include "util/json_view.h"

namespace kv {

namespace {

// ---- nlohmann's parser, depth-bound ---------------------------------------------------------

// nlohmann's own tree builder behind a depth count. Its parser walks the text without
// recursion; only the value it builds could be too deep, so the count stops the walk at the
// first container past the bound, before that container is made.
class DepthBoundBuilder {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    explicit DepthBoundBuilder(Json& root) : m_builder(root, false) {}

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return m_builder.number_float(value, text);
    }
    bool string(Json::string_t& value) { return m_builder.string(value); }
    bool binary(Json::binary_t& value) { return m_builder.binary(value); }
    bool start_object(std::size_t size) { return deeper() && m_builder.start_object(size); }
    bool key(Json::string_t& value) { return m_builder.key(value); }
    bool end_object()
    {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && m_builder.start_array(size); }
    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& error)
    {
        return m_builder.parse_error(at, token, error);
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    bool deeper()
    {
        if (++m_depth <= kJsonMaxDepth)
            return true;
        m_tooDeep = true;
        return false;
    }

    Builder m_builder;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// ---- simdjson, building the same tree -------------------------------------------------------

namespace dom = simdjson::dom;

// Containers nest at most this deep in simdjson's own pass: one past our bound, so that a text
// at the bound reads and one past it is left to nlohmann, which names the fault. It also bounds
// the builder's recursion.
constexpr std::size_t kSimdMaxDepth = kJsonMaxDepth + 1;

// A parser keeps its buffers (about 14 bytes per byte of text) for the next text; one that grew
// past this gives them back, so that the rare large answer does not pin its memory.
constexpr std::size_t kKeptCapacity = std::size_t(16) << 20;

// One parser per thread, its buffers kept for the next text (simdjson copies the text into one
// of them, with the padding it reads past the end).
struct FastReader {
    dom::parser parser;

    FastReader() { reset(); }

    void reset()
    {
        parser = dom::parser();
        // Should this fail, the parse that follows fails too and nlohmann reads the text.
        [[maybe_unused]] const simdjson::error_code error = parser.allocate(64 * 1024, kSimdMaxDepth);
    }
};

// Builds the tree nlohmann would build from simdjson's document. Each value is made where it
// will stand (an item appended, a member with its key made in place) rather than made empty
// and assigned: that spared a fifth of the building. fits() answers false where the two
// parsers could disagree, so that nlohmann reads that text instead.
class TreeBuilder {
public:
    Json make(dom::element element, std::size_t depth)
    {
        switch (element.type()) {
        case dom::element_type::ARRAY: {
            if (depth >= std::size_t(kJsonMaxDepth))
                return refuse();
            const dom::array array = element.get_array().value_unsafe();
            Json out(Json::value_t::array);
            auto& items = *out.get_ptr<Json::array_t*>();
            items.reserve(array.size());
            for (const dom::element child : array)
                items.push_back(make(child, depth + 1));
            return out;
        }
        case dom::element_type::OBJECT: {
            if (depth >= std::size_t(kJsonMaxDepth))
                return refuse();
            const dom::object object = element.get_object().value_unsafe();
            const std::size_t members = object.size();
            Json out(Json::value_t::object);
            auto& map = *out.get_ptr<Json::object_t*>();
            map.reserve(members);
            jsonfast::KeySeen seen(members);
            for (const dom::key_value_pair field : object) {
                // nlohmann keeps a repeated key where it first stood, with the last value.
                if (seen.insert(field.key)) {
                    if (Json* earlier = find(map, field.key)) {
                        *earlier = make(field.value, depth + 1);
                        continue;
                    }
                }
                map.emplace_back(std::piecewise_construct, std::forward_as_tuple(field.key.data(), field.key.size()),
                                 std::forward_as_tuple(make(field.value, depth + 1)));
            }
            return out;
        }
        case dom::element_type::STRING: {
            const std::string_view text = element.get_string().value_unsafe();
            return Json(Json::string_t(text.data(), text.size()));
        }
        case dom::element_type::INT64: {
            // nlohmann reads every integer written without a minus as unsigned.
            const std::int64_t value = element.get_int64().value_unsafe();
            if (value < 0)
                return Json(Json::number_integer_t(value));
            m_sawZero = m_sawZero || value == 0;
            return Json(Json::number_unsigned_t(value));
        }
        case dom::element_type::UINT64:
            return Json(Json::number_unsigned_t(element.get_uint64().value_unsafe()));
        case dom::element_type::DOUBLE:
            return Json(Json::number_float_t(element.get_double().value_unsafe()));
        case dom::element_type::BOOL:
            return Json(element.get_bool().value_unsafe());
        case dom::element_type::NULL_VALUE:
            return Json(nullptr);
        }
        return refuse();
    }

    // Whether the tree made stands for the text as nlohmann reads it. simdjson reads "-0" as
    // the integer 0, which nlohmann keeps signed (not unsigned).
    bool fits(std::string_view text) const { return !m_refused && !(m_sawZero && jsonfast::mayHoldMinusZero(text)); }

private:
    // What stands in the place of a container past the depth bound: nothing deeper is made.
    Json refuse()
    {
        m_refused = true;
        return Json();
    }

    static Json* find(Json::object_t& map, std::string_view key)
    {
        for (auto& [name, value] : map)
            if (name == key)
                return &value;
        return nullptr;
    }

    bool m_sawZero = false;
    bool m_refused = false;
};

// The tree, or nothing when nlohmann must read this text (it refuses it, or reads it in a way
// the tree built from simdjson would not match).
std::optional<Json> readFast(std::string_view text)
{
    thread_local FastReader reader;
    std::optional<Json> result;
    dom::element root;
    if (!reader.parser.parse(text.data(), text.size(), true).get(root)) {
        TreeBuilder builder;
        Json value = builder.make(root, 0);
        if (builder.fits(text))
            result = std::move(value);
    }
    if (reader.parser.capacity() > kKeptCapacity)
        reader.reset();
    return result;
}

// ---- writing ----------------------------------------------------------------------------

// After a backslash, what stands for each ASCII character that must be escaped: the letter of
// its short escape, or 'u' for \u00xx; 0 for a character written as it is.
constexpr std::array<char, 128> kEscapes = [] {
    std::array<char, 128> table{};
    for (std::size_t c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}();

// Writes what nlohmann's serializer writes with dump(): no spaces, no escapes beyond the
// required ones (lower-case \u00xx for the other control characters), doubles by nlohmann's
// own shortest form. What it cannot write the same way ends the writing with Unwritable, and
// nlohmann's dump() writes (or refuses) the value instead. It writes into the string's own
// storage, grown by doubling, and trims it at the end.
class TextWriter {
public:
    struct Unwritable {};

    explicit TextWriter(std::string& out) : m_out(out), m_used(out.size()) {}
    ~TextWriter() { m_out.resize(m_used); }

    void write(const Json& value)
    {
        switch (value.type()) {
        case Json::value_t::null:
            put("null", 4);
            return;
        case Json::value_t::boolean:
            if (value.get<bool>())
                put("true", 4);
            else
                put("false", 5);
            return;
        case Json::value_t::number_integer:
            writeInteger(value.get<Json::number_integer_t>());
            return;
        case Json::value_t::number_unsigned:
            writeInteger(value.get<Json::number_unsigned_t>());
            return;
        case Json::value_t::number_float:
            writeDouble(value.get<Json::number_float_t>());
            return;
        case Json::value_t::string:
            writeString(value.get_ref<const Json::string_t&>());
            return;
        case Json::value_t::array: {
            put('[');
            bool first = true;
            for (const Json& item : value.get_ref<const Json::array_t&>()) {
                if (!first)
                    put(',');
                first = false;
                write(item);
            }
            put(']');
            return;
        }
        case Json::value_t::object: {
            put('{');
            bool first = true;
            for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
                if (!first)
                    put(',');
                first = false;
                writeString(key);
                put(':');
                write(item);
            }
            put('}');
            return;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
        }
        throw Unwritable{};
    }

    // A value read in place, written as the tree of the same text would be: its integers
    // without a minus are the tree's unsigned ones, and the view holds no repeated member.
    void write(const JsonView& value)
    {
        if (value.is_null()) {
            put("null", 4);
        } else if (value.is_boolean()) {
            if (value.boolean())
                put("true", 4);
            else
                put("false", 5);
        } else if (value.is_number_float()) {
            writeDouble(value.number());
        } else if (value.is_number_unsigned()) {
            writeInteger(value.uint64());
        } else if (value.is_number_integer()) {
            writeInteger(value.int64());
        } else if (value.is_string()) {
            writeString(value.string());
        } else if (value.is_array()) {
            put('[');
            bool first = true;
            for (const JsonView item : value.items()) {
                if (!first)
                    put(',');
                first = false;
                write(item);
            }
            put(']');
        } else {
            put('{');
            bool first = true;
            value.forEachMember([&](std::string_view key, const JsonView& item) {
                if (!first)
                    put(',');
                first = false;
                writeString(key);
                put(':');
                write(item);
            });
            put('}');
        }
    }

private:
    // Room for n more bytes at the end of what is written.
    char* room(std::size_t n)
    {
        if (m_out.size() - m_used < n)
            m_out.resize(std::max(m_out.size() * 2, m_used + n + 256));
        return m_out.data() + m_used;
    }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void put(const char* text, std::size_t n)
    {
        std::memcpy(room(n), text, n);
        m_used += n;
    }

    template <class Integer>
    void writeInteger(Integer value)
    {
        char* at = room(24);
        m_used += std::size_t(std::to_chars(at, at + 24, value).ptr - at);
    }

    void writeDouble(double value)
    {
        if (!std::isfinite(value)) {
            put("null", 4);
            return;
        }
        char* at = room(64);
        m_used += std::size_t(nlohmann::detail::to_chars(at, at + 64, value) - at);
    }

    void writeString(std::string_view text)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        room(text.size() + 2);
        put('"');
        const char* run = text.data();
        const char* const end = text.data() + text.size();
        unsigned char seen = 0;
        for (const char* at = run; at != end; ++at) {
            const auto c = static_cast<unsigned char>(*at);
            seen |= c;
            if (c >= 0x80 || kEscapes[c] == 0)
                continue;
            put(run, std::size_t(at - run));
            run = at + 1;
            if (const char letter = kEscapes[c]; letter != 'u') {
                const char escape[] = {'\\', letter};
                put(escape, sizeof escape);
            } else {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                put(escape, sizeof escape);
            }
        }
        put(run, std::size_t(end - run));
        put('"');
        // nlohmann refuses a text that is not UTF-8; only a byte past ASCII can make one.
        if ((seen & 0x80) != 0 && !simdjson::validate_utf8(text.data(), text.size()))
            throw Unwritable{};
    }

    std::string& m_out;
    std::size_t m_used;
};

} // namespace

Json parseJsonReference(std::string_view text, JsonFault* fault)
{
    const auto refuse = [fault](JsonFault why) {
        if (fault)
            *fault = why;
        return Json(Json::value_t::discarded);
    };
    Json value;
    DepthBoundBuilder builder(value);
    bool complete = false;
    try {
        complete = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception&) {
        // Only a container announcing more elements than memory could hold throws here.
        complete = false;
    }
    if (builder.tooDeep())
        return refuse(JsonFault::TooDeep);
    if (!complete)
        return refuse(JsonFault::Malformed);
    if (fault)
        *fault = JsonFault::None;
    return value;
}

Json parseJson(std::string_view text, JsonFault* fault, std::size_t maxBytes)
{
    if (maxBytes > 0 && text.size() > maxBytes) {
        if (fault)
            *fault = JsonFault::TooLarge;
        return Json(Json::value_t::discarded);
    }
    // simdjson refuses what nlohmann refuses and more (a byte order mark, integers past 64 bits,
    // nesting past the bound): nlohmann then decides, so a refusal and its fault are its own.
    if (std::optional<Json> value = readFast(text)) {
        if (fault)
            *fault = JsonFault::None;
        return std::move(*value);
    }
    return parseJsonReference(text, fault);
}

void dumpJson(const Json& value, std::string& out)
{
    const std::size_t start = out.size();
    try {
        TextWriter(out).write(value);
    } catch (const TextWriter::Unwritable&) {
        out.resize(start); // the writer trimmed to what it wrote before it stopped
        out += value.dump();
    }
}

std::string dumpJson(const Json& value)
{
    std::string out;
    dumpJson(value, out);
    return out;
}

void dumpJson(const JsonView& value, std::string& out) { TextWriter(out).write(value); }

std::string dumpJson(const JsonView& value)
{
    std::string out;
    dumpJson(value, out);
    return out;
}

const char* jsonFaultText(JsonFault fault)
{
    switch (fault) {
    case JsonFault::None:
        return "no fault";
    case JsonFault::Malformed:
        return "not JSON";
    case JsonFault::TooDeep:
        return "nested too deeply";
    case JsonFault::TooLarge:
        return "too large";
    }
    return "unknown fault";
}

} // namespace kv
