#pragma once
// Answers no service should give, for the tests that check the program refuses them whole:
// JSON nested far past what a stack holds, and JSON past the size bound of an answer.
#include <algorithm>
#include <string>

#include "core/test_service.h"
#include "util/json_text.h"

namespace kvtest {

// {"a":{"a":...{}...}}: 100,000 levels take some 600 KB.
inline std::string deepJsonText(int levels = 100000)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(levels) * 6 + 2);
    for (int i = 0; i < levels; ++i)
        text += "{\"a\":";
    text += "{}";
    text.append(static_cast<std::size_t>(levels), '}');
    return text;
}

// [{},{},...] just past the bound of an answer: the shape that costs the most memory per byte.
inline std::string hugeJsonText()
{
    const auto bytes = static_cast<std::size_t>(kv::kJsonMaxAnswerBytes) + 16;
    // The "{}," that take the text past `bytes`, doubled in place: a few dozen copies where
    // eleven million appends, as unoptimised test code in the sanitizer build, took a second
    // for each answer made.
    const std::size_t items = (bytes + 1) / 3;
    std::string text = "[{},";
    text.reserve(3 * items + 4);
    while (text.size() - 1 < 3 * items)
        text.append(text, 1, std::min(text.size() - 1, 3 * items - (text.size() - 1)));
    text += "{}]";
    return text;
}

// The stand-in service's answer with such a text as a JSON body.
inline kvts::ForcedAnswer jsonAnswer(std::string text, int status = 200)
{
    return {.status = status, .body = kvts::Json(std::move(text)), .contentType = "application/json"};
}

struct HostileAnswer {
    const char* name;
    std::string (*text)();
    kv::JsonFault fault;
};

// Each hostile answer with the fault the reader names for it.
inline const HostileAnswer kHostileAnswers[] = {
    {"nested 100,000 levels", [] { return deepJsonText(); }, kv::JsonFault::TooDeep},
    {"past the size bound", hugeJsonText, kv::JsonFault::TooLarge},
};

} // namespace kvtest
