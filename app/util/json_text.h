#pragma once
// The one way JSON text becomes a value in this program: service answers, the offline
// store's records, the preferences file, catalogues and saved layouts all come through here.
//
// A nested value is copied, compared, printed and destroyed by recursion, so a text nested a
// hundred thousand levels deep would end the program wherever that value went. The reader
// therefore refuses nesting past kJsonMaxDepth before any such value exists: it stops at the
// first container too deep, with nothing deeper built.
#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kv {

using Json = nlohmann::ordered_json;

// Far beyond anything the service or this program writes (a handful of levels), far below
// what the stack holds when such a value is copied or printed.
inline constexpr int kJsonMaxDepth = 256;

// The most a JSON answer of the service may take, in bytes. A parsed value takes some ten
// times its text (an empty object in a list: 3 bytes of text, 30 in memory), so this keeps
// the worst answer to a few hundred megabytes; real answers are paged and far smaller.
// Downloads into files have limits of their own.
inline constexpr qsizetype kJsonMaxAnswerBytes = qsizetype(32) << 20;

enum class JsonFault {
    None,
    Malformed, // not JSON at all (or cut off)
    TooDeep,   // nested past kJsonMaxDepth
    TooLarge,  // longer than the bound it was read with
};

// Reads `text` as one JSON value. Never throws: on any fault the value is discarded
// (is_discarded()) and `fault`, when given, says why. `maxBytes` (0: none) refuses a longer
// text unread.
Json parseJson(std::string_view text, JsonFault* fault = nullptr, std::size_t maxBytes = 0);
inline Json parseJson(const QByteArray& bytes, JsonFault* fault = nullptr, std::size_t maxBytes = 0)
{
    return parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), fault, maxBytes);
}

// The text value.dump() gives, byte for byte (compact, UTF-8 kept as it is), written in runs
// rather than character by character: cached answers and queued bodies keep their bytes.
// Throws what dump() throws (a text that is not UTF-8).
std::string dumpJson(const Json& value);
// The same text, appended to `out`.
void dumpJson(const Json& value, std::string& out);

// For logs: "nested too deeply", "too large", "not JSON".
const char* jsonFaultText(JsonFault fault);

} // namespace kv
