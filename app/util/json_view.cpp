#include "util/json_view.h"

// As in json_text.cpp: the Debian library is built with threads, which adds a member to its
// parser, and the header must see the same.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <algorithm>
#include <functional>
#include <array>
#include <vector>

#include "util/json_fast_rules.h"

namespace kv {

class JsonDocumentAccess {
public:
    static JsonView root(const simdjson::dom::document& doc)
    {
        // The tape starts with the root word; the text's value follows it.
        return JsonView(doc.tape.get(), doc.string_buf.get(), 1);
    }
    static JsonView at(const JsonView& of, std::uint32_t index) { return JsonView(of.m_tape, of.m_strings, index); }
    static std::uint32_t index(const JsonView& v) { return v.m_at; }
    static std::uint32_t after(const JsonView& v) { return v.after(); }
    static std::uint32_t closing(const JsonView& v) { return v.closing(); }
    static const std::uint64_t* tape(const JsonView& v) { return v.m_tape; }
    static const std::uint8_t* strings(const JsonView& v) { return v.m_strings; }
};

namespace {

using Access = JsonDocumentAccess;

// Where the next key of the objects being read most likely stands, as the tree's key cursor
// keeps it (models/json_read.cpp): the key after the one found last in the same object is
// tried first, then the rest of the object from there, wrapping round. Keys are unique in a
// document read in place (one with a repeated key is read through the tree), so the key found
// from the cursor is the one a search from the start would find. A cursor is a place in one
// document's tape: every text read forgets them all, since the next text takes the same tape
// (a reading that goes on after a text read inside it only searches again).
class KeyCursors {
public:
    void forget() { m_cursors = {}; }

    JsonView find(const JsonView& object, std::string_view key)
    {
        const std::uint32_t first = Access::index(object) + 1;
        const std::uint32_t end = Access::closing(object);
        if (first >= end)
            return {};
        Cursor& cursor = cursorOf(Access::tape(object), Access::index(object));
        std::uint32_t at = cursor.next >= first && cursor.next < end ? cursor.next : first;
        const std::uint32_t start = at;
        // Each member takes two words at least: the walk ends even were a cursor astray.
        for (std::uint32_t steps = 0; steps < end - first; ++steps) {
            const JsonView name = Access::at(object, at);
            const JsonView value = Access::at(object, at + 1);
            at = Access::after(value);
            if (name.string() == key) {
                cursor.next = at;
                return value;
            }
            if (at >= end)
                at = first;
            if (at == start)
                break;
        }
        return {};
    }

private:
    struct Cursor {
        const std::uint64_t* tape = nullptr;
        std::uint32_t object = 0;
        std::uint32_t next = 0;
    };

    Cursor& cursorOf(const std::uint64_t* tape, std::uint32_t object)
    {
        for (Cursor& c : m_cursors)
            if (c.tape == tape && c.object == object)
                return c;
        Cursor& taken = m_cursors[m_oldest];
        m_oldest = (m_oldest + 1) % m_cursors.size();
        taken = Cursor{tape, object, 0};
        return taken;
    }

    std::array<Cursor, 4> m_cursors{};
    std::size_t m_oldest = 0;
};

thread_local KeyCursors cursors;

// Containers nest at most this deep in simdjson's pass: one past the bound, so that a text
// at the bound reads and one past it is left to nlohmann, which names the fault.
constexpr std::size_t kSimdMaxDepth = kJsonMaxDepth + 1;
// Parser buffers past this are given back after the reading (see json_text.cpp).
constexpr std::size_t kKeptCapacity = std::size_t(16) << 20;

// The texts of one document made into QStrings, so that a text met again is handed back
// shared instead of made anew: a page of records repeats its statuses, codes, labels and
// names thousands of times, and each QString of its own would take a block of the heap with
// its header and the allocator's overhead. A text may stand in one of two slots found by its
// hash; a text met twice keeps its slot, so that the texts met once (numbers, references) that
// come between the repeats take the others' places only. A text that finds no slot is only
// not shared: a slot never changes a value. A slot's key is the text in the document, so the
// pool is emptied when its reading ends.
class TextPool {
public:
    QString take(std::string_view text)
    {
        if (text.size() > kLongest)
            return made(text);
        const std::size_t hash = std::hash<std::string_view>{}(text);
        Slot* const candidates[] = {&m_slots[hash & (kSlots - 1)], &m_slots[(hash >> 32) & (kSlots - 1)]};
        for (Slot* slot : candidates)
            if (slot->filled && slot->key == text) {
                slot->repeated = true;
                return slot->text;
            }
        for (Slot* slot : candidates) {
            if (slot->repeated)
                continue;
            if (!slot->filled) {
                slot->filled = true;
                m_filled.push_back(static_cast<std::uint16_t>(slot - m_slots.data()));
            }
            slot->key = text;
            slot->text = made(text);
            return slot->text;
        }
        return made(text);
    }

    void clear()
    {
        for (const std::uint16_t at : m_filled)
            m_slots[at] = Slot{};
        m_filled.clear();
    }

private:
    // Longer texts seldom repeat (a subject, an address, a link) and cost more to compare.
    static constexpr std::size_t kLongest = 64;
    static constexpr std::size_t kSlots = 2048;
    struct Slot {
        std::string_view key;
        QString text;
        bool filled = false;
        bool repeated = false;
    };

    static QString made(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
    std::vector<std::uint16_t> m_filled;
};

// The pool of the document this thread reads in place, none outside a reading.
thread_local TextPool* currentPool = nullptr;

struct Parser {
    simdjson::dom::parser parser;
    TextPool pool;
    bool busy = false;

    Parser() { reset(); }
    void reset()
    {
        parser = simdjson::dom::parser();
        [[maybe_unused]] const simdjson::error_code error = parser.allocate(64 * 1024, kSimdMaxDepth);
    }
};

// Whether the document may be read in place: nlohmann would read the same values from the
// text (no repeated key, no -0) and keep them (no container past the depth bound). Each
// container is walked over its own members, jumping over those it holds once they are walked
// in turn: where a member is a key or a value is then known from its place, and a page of
// records, one object after another of the same shape, takes the same branches each time. A
// walk of the whole tape that kept the kind of every open container on a stack of its own
// cost more than half of simdjson's whole parse.
class Admission {
public:
    explicit Admission(std::string_view text) : m_text(text) {}

    bool admits(const JsonView& root)
    {
        m_tape = Access::tape(root);
        m_strings = Access::strings(root);
        const std::uint32_t at = Access::index(root);
        const char tag = static_cast<char>(m_tape[at] >> 56);
        if (tag == '{' || tag == '[') {
            if (!admitsContainer(at, 1))
                return false;
        } else if (tag == 'l' || tag == 'u') {
            m_sawZero = m_tape[at + 1] == 0;
        }
        return !(m_sawZero && jsonfast::mayHoldMinusZero(m_text));
    }

private:
    // Objects up to this many members compare each key with the earlier ones; larger ones sort
    // their keys once at their end.
    static constexpr std::size_t kSmall = 32;

    // A key, and its length and first bytes in one word: most keys differ there already.
    struct Key {
        std::uint64_t head;
        std::string_view text;
    };

    // The container opened at `at`, `depth` containers deep counting itself.
    bool admitsContainer(std::uint32_t at, std::size_t depth)
    {
        if (depth > std::size_t(kJsonMaxDepth))
            return false;
        const std::uint64_t open = m_tape[at];
        // The opening word holds the place just past its closing one.
        const std::uint32_t end = static_cast<std::uint32_t>(open) - 1;
        std::uint32_t i = at + 1;
        if (static_cast<char>(open >> 56) == '[') {
            while (i < end)
                if (!admitsValue(i, depth))
                    return false;
            return true;
        }
        const bool large = members(open) > kSmall;
        const std::size_t keysFrom = m_heads.size();
        while (i < end) {
            const std::uint64_t name = m_tape[i++];
            const std::uint64_t head = headOf(m_strings, name);
            if (!large)
                for (std::size_t k = keysFrom; k < m_heads.size(); ++k)
                    if (m_heads[k] == head && textOf(m_strings, m_names[k]) == textOf(m_strings, name))
                        return false;
            m_heads.push_back(head);
            m_names.push_back(name);
            if (!admitsValue(i, depth))
                return false;
        }
        if (large && !keysDiffer(keysFrom))
            return false;
        m_heads.resize(keysFrom);
        m_names.resize(keysFrom);
        return true;
    }

    // The value at `at` inside a container `depth` deep; `at` moves past it.
    bool admitsValue(std::uint32_t& at, std::size_t depth)
    {
        const std::uint64_t word = m_tape[at];
        switch (static_cast<char>(word >> 56)) {
        case '{':
        case '[':
            if (!admitsContainer(at, depth + 1))
                return false;
            at = static_cast<std::uint32_t>(word);
            return true;
        case 'l':
        case 'u':
            // As nlohmann reads them, 0 is unsigned: "-0" would be read signed.
            m_sawZero = m_sawZero || m_tape[at + 1] == 0;
            at += 2;
            return true;
        case 'd':
            at += 2;
            return true;
        default:
            ++at;
            return true;
        }
    }

    // The text of the key whose tape word is `word`.
    static std::string_view textOf(const std::uint8_t* strings, std::uint64_t word)
    {
        const std::uint8_t* at = strings + (word & 0x00FFFFFFFFFFFFFFull);
        std::uint32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        return {reinterpret_cast<const char*>(at + sizeof length), length};
    }
    static std::uint64_t headOf(const std::uint8_t* strings, std::uint64_t word)
    {
        const std::string_view text = textOf(strings, word);
        // Eight bytes at once, whatever the key's length: simdjson's string buffer ends in its
        // padding, so the load never leaves it; the bytes past the key are masked off.
        std::uint64_t head = 0;
        std::memcpy(&head, text.data(), sizeof head);
        const std::size_t kept = text.size() < 7 ? text.size() : 7;
        head &= (std::uint64_t(1) << (8 * kept)) - 1;
        return head | (std::uint64_t(text.size() < 255 ? text.size() : 255) << 56);
    }
    // An object's member count as its tape word holds it; the count saturates, and a
    // saturated one is large all the same.
    static std::size_t members(std::uint64_t word) { return static_cast<std::size_t>((word >> 32) & 0xFFFFFF); }

    bool keysDiffer(std::size_t from)
    {
        m_sorted.clear();
        for (std::size_t i = from; i < m_heads.size(); ++i)
            m_sorted.push_back(Key{m_heads[i], textOf(m_strings, m_names[i])});
        std::sort(m_sorted.begin(), m_sorted.end(),
                  [](const Key& a, const Key& b) { return a.head != b.head ? a.head < b.head : a.text < b.text; });
        for (std::size_t i = 1; i < m_sorted.size(); ++i)
            if (m_sorted[i].head == m_sorted[i - 1].head && m_sorted[i].text == m_sorted[i - 1].text)
                return false;
        return true;
    }

    std::string_view m_text;
    const std::uint64_t* m_tape = nullptr;
    const std::uint8_t* m_strings = nullptr;
    bool m_sawZero = false;
    // The keys of the objects open, as their heads and their tape words.
    std::vector<std::uint64_t> m_heads;
    std::vector<std::uint64_t> m_names;
    std::vector<Key> m_sorted;
};

} // namespace

std::size_t JsonView::size() const
{
    if (!is_array() && !is_object())
        return 0;
    const std::size_t count = static_cast<std::size_t>((m_tape[m_at] >> 32) & 0xFFFFFF);
    if (count < 0xFFFFFF)
        return count;
    // The count saturates: a container this large is counted by walking it.
    std::size_t n = 0;
    if (is_array()) {
        for ([[maybe_unused]] const JsonView item : items())
            ++n;
    } else {
        forEachMember([&](std::string_view, const JsonView&) { ++n; });
    }
    return n;
}

JsonView JsonView::find(std::string_view key) const
{
    if (!is_object())
        return {};
    return cursors.find(*this, key);
}

QString JsonView::text() const
{
    const std::string_view utf8 = string();
    if (currentPool)
        return currentPool->take(utf8);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Json JsonView::toJson() const
{
    if (!exists())
        return Json();
    switch (tag()) {
    case '{': {
        Json out(Json::value_t::object);
        auto& map = *out.get_ptr<Json::object_t*>();
        map.reserve(size());
        forEachMember([&](std::string_view key, const JsonView& value) {
            map.emplace_back(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
                             std::forward_as_tuple(value.toJson()));
        });
        return out;
    }
    case '[': {
        Json out(Json::value_t::array);
        auto& items = *out.get_ptr<Json::array_t*>();
        items.reserve(size());
        for (const JsonView item : this->items())
            items.push_back(item.toJson());
        return out;
    }
    case '"': {
        const std::string_view text = string();
        return Json(Json::string_t(text.data(), text.size()));
    }
    case 'l': {
        const std::int64_t value = word<std::int64_t>();
        if (value < 0)
            return Json(Json::number_integer_t(value));
        return Json(Json::number_unsigned_t(value));
    }
    case 'u':
        return Json(Json::number_unsigned_t(word<std::uint64_t>()));
    case 'd':
        return Json(Json::number_float_t(word<double>()));
    case 't':
        return Json(true);
    case 'f':
        return Json(false);
    default:
        return Json(nullptr);
    }
}

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

std::string paddedJsonText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + kJsonPadding);
    out.assign(text);
    return out;
}

namespace {

// This thread's parser, its buffers kept from one text to the next.
Parser& threadParser()
{
    thread_local Parser shared;
    return shared;
}

// A reading's hold on its parser: its text pool is the one the views' texts are shared
// through, and it is busy meanwhile, so that a text a reader reads of its own meanwhile takes
// a parser of its own.
struct ReadingHold {
    Parser& p;
    TextPool* outer = currentPool;
    explicit ReadingHold(Parser& parser) : p(parser)
    {
        p.busy = true;
        currentPool = &p.pool;
    }
    ~ReadingHold()
    {
        p.pool.clear();
        currentPool = outer;
        p.busy = false;
        if (p.parser.capacity() > kKeptCapacity)
            p.reset();
    }
    ReadingHold(const ReadingHold&) = delete;
    ReadingHold& operator=(const ReadingHold&) = delete;
};

// A kept document given back is taken by the next text kept on its thread, up to this
// capacity (text bytes; its buffers take about ten times that): a page's document made anew
// for every answer cost its allocation and the first touch of its pages each time.
constexpr std::size_t kSpareCapacity = std::size_t(1) << 20;

// The document given back last on this thread, for the next text kept. `spareGone` tells a
// document given back while the thread ends, after its spare went, to go its own way.
struct Spare {
    simdjson::dom::document doc;
    Spare() = default;
    ~Spare();
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
};
thread_local bool spareGone = false;
thread_local Spare spareDocument;
Spare::~Spare() { spareGone = true; }

} // namespace

// A document is only ever swapped, never moved from: simdjson's moved-from document keeps
// the capacity its buffers had.
class JsonDocument {
public:
    JsonDocument()
    {
        if (!spareGone)
            std::swap(doc, spareDocument.doc);
    }
    ~JsonDocument()
    {
        if (!spareGone && doc.capacity() <= kSpareCapacity && doc.capacity() > spareDocument.doc.capacity())
            std::swap(doc, spareDocument.doc);
    }
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    simdjson::dom::document doc;
};

namespace jsonview {

void read(const JsonDocument& document, const Reading& reading)
{
    Parser& shared = threadParser();
    std::optional<Parser> own;
    ReadingHold hold(shared.busy ? own.emplace() : shared);
    cursors.forget();
    reading.inPlace(reading.reader, JsonDocumentAccess::root(document.doc));
}

Kept keep(std::string_view text, bool padded, bool admitted, std::size_t maxBytes)
{
    Kept kept;
    if (maxBytes > 0 && text.size() > maxBytes) {
        kept.fault = JsonFault::TooLarge;
        return kept;
    }
    {
        // The parser's buffers only serve the parse here, and no reader runs meanwhile; but a
        // parser a reading holds is left as it is, not given back when it grew large.
        Parser& shared = threadParser();
        std::optional<Parser> own;
        Parser& p = shared.busy ? own.emplace() : shared;
        auto document = std::make_shared<JsonDocument>();
        simdjson::dom::element root;
        const bool parsed = !p.parser.parse_into_document(document->doc, text.data(), text.size(), !padded).get(root);
        if (!shared.busy && p.parser.capacity() > kKeptCapacity)
            p.reset();
        if (parsed && (admitted || Admission(text).admits(JsonDocumentAccess::root(document->doc)))) {
            kept.document = std::move(document);
            return kept;
        }
    }
    // The rare text read otherwise: its tree, as parseJson makes it.
    Json tree = parseJson(text, &kept.fault);
    if (!tree.is_discarded())
        kept.tree = std::move(tree);
    return kept;
}

JsonFault read(std::string_view text, bool padded, bool admitted, std::size_t maxBytes, const Reading& reading)
{
    if (maxBytes > 0 && text.size() > maxBytes)
        return JsonFault::TooLarge;
    Parser& shared = threadParser();
    std::optional<Parser> own;
    Parser& p = shared.busy ? own.emplace() : shared;
    ReadingHold hold(p);

    cursors.forget();
    simdjson::dom::element root;
    // A padded text is read where it lies: copying it into the parser's buffer first costs as
    // much as a page of it read from the store.
    if (!p.parser.parse(text.data(), text.size(), !padded).get(root)) {
        const JsonView view = JsonDocumentAccess::root(p.parser.doc);
        if (admitted || Admission(text).admits(view)) {
            reading.inPlace(reading.reader, view);
            return JsonFault::None;
        }
    }
    // The rare text read otherwise: through the tree, as parseJson reads it.
    JsonFault fault = JsonFault::None;
    const Json tree = parseJson(text, &fault);
    if (tree.is_discarded())
        return fault;
    reading.fromTree(reading.reader, tree);
    return JsonFault::None;
}

} // namespace jsonview

bool jsonReadsInPlace(std::string_view text)
{
    bool inPlace = false;
    const jsonview::Reading reading{&inPlace, [](void* out, JsonView) { *static_cast<bool*>(out) = true; },
                                    [](void*, const Json&) {}};
    return jsonview::read(text, false, false, 0, reading) == JsonFault::None && inPlace;
}

} // namespace kv
