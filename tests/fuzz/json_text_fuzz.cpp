// libFuzzer driver that holds parseJson (simdjson underneath) to nlohmann's own reading of the
// same text: the same tree, down to the kinds of its numbers and the order of its keys, or the
// same refusal with the same fault; and dumpJson to dump()'s bytes for what was read. Any
// difference aborts, leaving the input as a finding. readJsonList is held to the same tree:
// what it finds of a text writes as that text's list, member names and items do, and it finds
// the list of every text dumpJson writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "support/json_identical.h"
#include "util/json_list_text.h"
#include "util/json_reference_reader.h"
#include "util/json_text.h"

using namespace kv;

namespace {

// The list of a list answer as the offline layer finds it: the value, or an object's "data".
const Json* listIn(const Json& value)
{
    if (value.is_array())
        return &value;
    if (value.is_object())
        if (const auto it = value.find("data"); it != value.end() && it->is_array())
            return &*it;
    return nullptr;
}

void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "readJsonList: %s in %.*s\n", what, int(text.size() > 200 ? 200 : text.size()), text.data());
    std::abort();
}

// What readJsonList found of `text` is what the tree `value` holds.
void checkList(std::string_view text, const Json& value)
{
    const std::optional<JsonListText> found = readJsonList(text);
    const Json* list = value.is_discarded() ? nullptr : listIn(value);
    if (!found)
        return;
    if (!list)
        fail("a list found where the tree has none", text);
    if (found->items.size() != list->size())
        fail("another number of items", text);
    for (std::size_t i = 0; i < list->size(); ++i) {
        // What matters is the text written of it: "-0" reads back from "0" as the unsigned 0.
        const Json item = parseJsonReference(found->items[i].text);
        if (item.is_discarded() || dumpJson(item) != dumpJson((*list)[i]))
            fail("an item that reads otherwise", text);
        if (found->items[i].object != item.is_object())
            fail("an item taken for an object or not", text);
    }
    if (!found->array) {
        if (found->members.size() != value.size())
            fail("another number of members", text);
        std::size_t at = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++at) {
            if (found->members[at].key != it.key())
                fail("a member named otherwise", text);
            if (at != found->listMember
                && dumpJson(parseJsonReference(found->members[at].value)) != dumpJson(it.value()))
                fail("a member that reads otherwise", text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonFault fault = JsonFault::None;
    JsonFault expectedFault = JsonFault::None;
    const Json value = parseJson(text, &fault);
    const Json expected = parseJsonReference(text, &expectedFault);
    if (fault != expectedFault || value.is_discarded() != expected.is_discarded()) {
        std::fprintf(stderr, "parseJson: %s, nlohmann: %s\n", jsonFaultText(fault), jsonFaultText(expectedFault));
        std::abort();
    }
    if (!expected.is_discarded() && !kvtest::identicalJson(value, expected)) {
        std::fprintf(stderr, "parseJson: %s\nnlohmann:  %s\n", value.dump().c_str(), expected.dump().c_str());
        std::abort();
    }
    // What was read is written back byte for byte as nlohmann writes it.
    if (!expected.is_discarded() && dumpJson(expected) != expected.dump()) {
        std::fprintf(stderr, "dumpJson: %s\ndump:     %s\n", dumpJson(expected).c_str(), expected.dump().c_str());
        std::abort();
    }
    checkList(text, expected);
    // Every list dumpJson writes is found, as the offline cache stores its answers.
    if (!expected.is_discarded() && listIn(expected)) {
        const std::string written = dumpJson(expected);
        if (!readJsonList(written))
            fail("no list found in what dumpJson wrote", written);
        checkList(written, expected);
    }
    return 0;
}
