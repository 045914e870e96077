#pragma once
// Where simdjson's document and nlohmann's reading of the same text could differ, as both
// readers of that document check it: a repeated key (nlohmann keeps one, with the last value)
// and the integer -0 (simdjson reads 0, nlohmann keeps it signed).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace kv::jsonfast {

// Keys an object has taken so far, to find a repeated key without comparing each new key with
// every earlier one: a 256-bit filter first, and a hash set once the object is large.
class KeySeen {
public:
    explicit KeySeen(std::size_t members) : m_large(members > kSmall) {}

    // True when `key` may have been seen already (the caller then looks); records it either way.
    bool insert(std::string_view key)
    {
        if (m_large)
            return !m_set.insert(key).second;
        const std::uint64_t hash = hashOf(key);
        const std::uint64_t bit = std::uint64_t(1) << (hash & 63);
        std::uint64_t& word = m_bits[(hash >> 6) & 3];
        const bool maybe = (word & bit) != 0;
        word |= bit;
        return maybe;
    }

private:
    static constexpr std::size_t kSmall = 48;

    static std::uint64_t hashOf(std::string_view key)
    {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        const std::size_t n = key.size();
        std::memcpy(&head, key.data(), n < 8 ? n : 8);
        if (n > 8)
            std::memcpy(&tail, key.data() + (n > 16 ? n - 8 : 8), n > 16 ? 8 : n - 8);
        std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 31);
    }

    bool m_large;
    std::array<std::uint64_t, 4> m_bits{};
    std::unordered_set<std::string_view> m_set;
};

// Whether the JSON text may hold the integer -0. A "-0" inside a string is no number: strings
// hold one often (a queued record's "tmp-0d81-..." id, a reference), and taking it for one sent
// every such answer that also held a zero through the tree, at random where the string was
// random. A text with no "-0" at all is not walked.
inline bool mayHoldMinusZero(std::string_view text)
{
    if (text.find("-0") == std::string_view::npos)
        return false;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' || at + 1 >= text.size() || text[at + 1] != '0')
            continue;
        const std::size_t next = at + 2;
        if (next == text.size())
            return true;
        const char d = text[next];
        if (d != '.' && d != 'e' && d != 'E' && (d < '0' || d > '9'))
            return true;
    }
    return false;
}

} // namespace kv::jsonfast
