#pragma once
// A JSON text read in place: the records' readers walk the parsed document itself instead of
// a tree made from it. Making and destroying that tree cost more than the parse and the
// reading together.
//
// A JsonView stands for one value of a parsed document (simdjson's tape, read here without its
// header) or for nothing: "absent". It answers the questions the readers ask of a Json value
// with the same answers nlohmann's tree of the same text would give: a non-negative integer
// is unsigned, 3 stays apart from 3.0, 64-bit integers are exact, members keep their order.
// It lives only as long as the readJsonText (or readJsonDocument) call that handed it out.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "util/json_text.h"

namespace kv {

class JsonView {
public:
    // Absent: no value at all (a missing key).
    JsonView() = default;

    bool exists() const { return m_tape != nullptr; }
    explicit operator bool() const { return exists(); }
    // A view is its own handle: the readers treat it as they treat a `const Json*`.
    const JsonView* operator->() const { return this; }
    const JsonView& operator*() const { return *this; }

    bool is_null() const { return !exists() || tag() == 'n'; }
    bool is_object() const { return exists() && tag() == '{'; }
    bool is_array() const { return exists() && tag() == '['; }
    bool is_string() const { return exists() && tag() == '"'; }
    bool is_boolean() const { return exists() && (tag() == 't' || tag() == 'f'); }
    bool is_number() const { return exists() && (tag() == 'l' || tag() == 'u' || tag() == 'd'); }
    bool is_number_integer() const { return exists() && (tag() == 'l' || tag() == 'u'); }
    // As nlohmann reads them, integers written without a minus are unsigned.
    bool is_number_unsigned() const { return exists() && (tag() == 'u' || (tag() == 'l' && word<std::int64_t>() >= 0)); }
    bool is_number_float() const { return exists() && tag() == 'd'; }

    // The text of a string (its UTF-8 bytes, escapes resolved); empty for any other kind.
    std::string_view string() const
    {
        if (!is_string())
            return {};
        const std::uint8_t* at = m_strings + payload();
        std::uint32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        return {reinterpret_cast<const char*>(at + sizeof length), length};
    }
    // The same text as a QString (empty for any other kind). While its document is read, a
    // short text met again comes back as the QString made the first time, shared: the texts
    // that repeat down a page (a status, a code, an account's label, a party's name) then
    // keep one block between all the records that hold them, not one each.
    QString text() const;
    bool boolean() const { return exists() && tag() == 't'; }
    // Integers as nlohmann's get<std::int64_t>() and get<std::uint64_t>() give them.
    std::int64_t int64() const
    {
        return tag() == 'd' ? static_cast<std::int64_t>(word<double>()) : word<std::int64_t>();
    }
    std::uint64_t uint64() const
    {
        return tag() == 'd' ? static_cast<std::uint64_t>(word<double>()) : word<std::uint64_t>();
    }
    // Any number as a double, as get<double>() gives it.
    double number() const
    {
        switch (tag()) {
        case 'l':
            return static_cast<double>(word<std::int64_t>());
        case 'u':
            return static_cast<double>(word<std::uint64_t>());
        case 'd':
            return word<double>();
        default:
            return 0.0;
        }
    }

    // Items of an array, members of an object; 0 for any other kind.
    std::size_t size() const;

    // The value under `key` of an object as it stands (null included); absent when this is no
    // object or has no such key. Keys are asked for mostly in the order the service writes
    // them: the search starts where the last key found in this object stood.
    JsonView find(std::string_view key) const;

    // The items of an array, in order (none for any other kind).
    class Items {
    public:
        class iterator {
        public:
            JsonView operator*() const { return {m_tape, m_strings, m_at}; }
            iterator& operator++()
            {
                m_at = JsonView(m_tape, m_strings, m_at).after();
                return *this;
            }
            bool operator==(const iterator& o) const { return m_at == o.m_at; }
            bool operator!=(const iterator& o) const { return m_at != o.m_at; }

        private:
            friend class Items;
            iterator(const std::uint64_t* tape, const std::uint8_t* strings, std::uint32_t at)
                : m_tape(tape), m_strings(strings), m_at(at)
            {
            }
            const std::uint64_t* m_tape;
            const std::uint8_t* m_strings;
            std::uint32_t m_at;
        };
        iterator begin() const { return {m_tape, m_strings, m_from}; }
        iterator end() const { return {m_tape, m_strings, m_to}; }

    private:
        friend class JsonView;
        Items(const std::uint64_t* tape, const std::uint8_t* strings, std::uint32_t from, std::uint32_t to)
            : m_tape(tape), m_strings(strings), m_from(from), m_to(to)
        {
        }
        const std::uint64_t* m_tape;
        const std::uint8_t* m_strings;
        std::uint32_t m_from;
        std::uint32_t m_to;
    };
    // So that `for (auto item : *list)` reads an array as it reads a Json array.
    Items::iterator begin() const { return items().begin(); }
    Items::iterator end() const { return items().end(); }
    Items items() const
    {
        if (!is_array())
            return {m_tape, m_strings, 0, 0};
        return {m_tape, m_strings, m_at + 1, closing()};
    }

    // Calls f(key, value) for each member of an object, in order.
    template <typename F>
    void forEachMember(F&& f) const
    {
        if (!is_object())
            return;
        const std::uint32_t end = closing();
        for (std::uint32_t at = m_at + 1; at < end;) {
            const JsonView key(m_tape, m_strings, at);
            const JsonView value(m_tape, m_strings, at + 1);
            f(key.string(), value);
            at = value.after();
        }
    }

    // The value made as a tree: for the parts a record keeps as they came. Absent is null.
    Json toJson() const;

private:
    friend class JsonDocumentAccess;
    JsonView(const std::uint64_t* tape, const std::uint8_t* strings, std::uint32_t at)
        : m_tape(tape), m_strings(strings), m_at(at)
    {
    }

    char tag() const { return static_cast<char>(m_tape[m_at] >> 56); }
    std::uint64_t payload() const { return m_tape[m_at] & 0x00FFFFFFFFFFFFFFull; }
    template <typename T>
    T word() const
    {
        T out;
        std::memcpy(&out, &m_tape[m_at + 1], sizeof out);
        return out;
    }
    // Where the value after this one starts.
    std::uint32_t after() const
    {
        switch (tag()) {
        case '{':
        case '[':
            return static_cast<std::uint32_t>(m_tape[m_at]);
        case 'l':
        case 'u':
        case 'd':
            return m_at + 2;
        default:
            return m_at + 1;
        }
    }
    // The closing brace's place, for a container.
    std::uint32_t closing() const { return static_cast<std::uint32_t>(m_tape[m_at]) - 1; }

    const std::uint64_t* m_tape = nullptr;
    const std::uint8_t* m_strings = nullptr;
    std::uint32_t m_at = 0;
};

// A view never turns into a tree unasked: a reader not written for views fails to compile
// rather than reading a converted value.
static_assert(!std::is_constructible_v<Json, JsonView>);

// The text dumpJson writes of the tree of the same value, written from the view itself.
std::string dumpJson(const JsonView& value);
void dumpJson(const JsonView& value, std::string& out);

// The bytes the parser may read past a text's end. A text whose buffer runs that far past it
// is read where it lies; any other is first copied into the parser's own padded buffer.
inline constexpr std::size_t kJsonPadding = 64;

// `text` in a string whose buffer runs kJsonPadding bytes past its end: what a text kept to be
// read (a cached or received answer) is made as, so that no reading of it copies it again.
std::string paddedJsonText(std::string_view text);

// A text's parsed document, kept for the readings to come (keepJsonText): an answer's body
// holds the one its text was parsed into when it was taken, so that the records' readers read
// that document instead of parsing the text again. It goes with the last body that holds it.
class JsonDocument;

namespace jsonview {
// The two ways a text reaches its reader: in place, or (the rare text simdjson reads
// otherwise than nlohmann, or refuses) through the tree nlohmann makes of it.
struct Reading {
    void* reader;
    void (*inPlace)(void* reader, JsonView root);
    void (*fromTree)(void* reader, const Json& root);
};
// `padded`: the text's buffer runs kJsonPadding bytes past its end. `admitted`: the text is
// known to read in place (readAdmittedJsonText), so it is not walked to ask.
JsonFault read(std::string_view text, bool padded, bool admitted, std::size_t maxBytes, const Reading& reading);
// Reads a kept document in place.
void read(const JsonDocument& document, const Reading& reading);

// What keeping a text gives: its document when it reads in place, else the tree nlohmann makes
// of it, else neither and the fault as parseJson gives it.
struct Kept {
    std::shared_ptr<const JsonDocument> document;
    std::optional<Json> tree;
    JsonFault fault = JsonFault::None;
};
Kept keep(std::string_view text, bool padded, bool admitted, std::size_t maxBytes);

template <typename F>
auto readText(std::string_view text, bool padded, F& read, JsonFault* fault, std::size_t maxBytes,
              bool admitted = false) -> std::optional<std::invoke_result_t<F&, JsonView>>
{
    using Result = std::invoke_result_t<F&, JsonView>;
    struct Context {
        F& read;
        std::optional<Result> out;
    } context{read, std::nullopt};
    const jsonview::Reading reading{
        &context, [](void* c, JsonView root) { static_cast<Context*>(c)->out.emplace(static_cast<Context*>(c)->read(root)); },
        [](void* c, const Json& root) { static_cast<Context*>(c)->out.emplace(static_cast<Context*>(c)->read(root)); }};
    const JsonFault why = jsonview::read(text, padded, admitted, maxBytes, reading);
    if (fault)
        *fault = why;
    return std::move(context.out);
}
} // namespace jsonview

// Whether `text` is JSON that readJsonText hands its reader as a view (not as the tree of the
// rare text read otherwise): what a text kept to be read again can be marked with, so that
// its later readings take it as readAdmittedJsonText does.
bool jsonReadsInPlace(std::string_view text);

// Reads `text` and hands its root to `read`, which the records' readers implement for a
// JsonView and a `const Json&` alike (one generic reader); its answer, or none when the text
// is no JSON (the fault as parseJson gives it). What `read` throws passes through.
template <typename F>
auto readJsonText(std::string_view text, F&& read, JsonFault* fault = nullptr, std::size_t maxBytes = 0)
    -> std::optional<std::invoke_result_t<F&, JsonView>>
{
    return jsonview::readText(text, false, read, fault, maxBytes);
}

// The same for a string: one with room past its end (paddedJsonText) is read where it lies.
template <typename S, typename F>
    requires std::same_as<S, std::string>
auto readJsonText(const S& text, F&& read, JsonFault* fault = nullptr, std::size_t maxBytes = 0)
    -> std::optional<std::invoke_result_t<F&, JsonView>>
{
    return jsonview::readText(text, text.capacity() - text.size() >= kJsonPadding, read, fault, maxBytes);
}

// The same for a text already read in place once (an answer's body keeps its text only
// then), without walking its document again to ask whether it may be: that walk costs more
// than a third of simdjson's parse, and the answer for the same text is the same. A text that
// simdjson refuses all the same is read as readJsonText reads it.
template <typename S, typename F>
    requires std::same_as<S, std::string>
auto readAdmittedJsonText(const S& text, F&& read, JsonFault* fault = nullptr)
    -> std::optional<std::invoke_result_t<F&, JsonView>>
{
    return jsonview::readText(text, text.capacity() - text.size() >= kJsonPadding, read, fault, 0, true);
}

// Parses `text` once for readings to come: its document when it reads in place (each of
// those readings then reads it as readJsonText would have read the text, without parsing it
// again), else the tree of the rare text read otherwise, else the fault. `admitted`: the text
// was found to read in place when it was kept (jsonReadsInPlace), so it is only parsed, not
// walked again to ask; one simdjson refuses all the same is taken as any other text.
template <typename S>
    requires std::same_as<S, std::string>
jsonview::Kept keepJsonText(const S& text, std::size_t maxBytes = 0, bool admitted = false)
{
    return jsonview::keep(text, text.capacity() - text.size() >= kJsonPadding, admitted, maxBytes);
}

// Reads a document keepJsonText kept: its root handed to `read` as a view, as readJsonText
// hands it. What `read` throws passes through.
template <typename F>
auto readJsonDocument(const JsonDocument& document, F&& read) -> std::invoke_result_t<F&, JsonView>
{
    using Result = std::invoke_result_t<F&, JsonView>;
    struct Context {
        F& read;
        std::optional<Result> out;
    } context{read, std::nullopt};
    const jsonview::Reading reading{
        &context, [](void* c, JsonView root) { static_cast<Context*>(c)->out.emplace(static_cast<Context*>(c)->read(root)); },
        [](void*, const Json&) {}};
    jsonview::read(document, reading);
    return std::move(*context.out);
}
} // namespace kv
