// libFuzzer driver that holds parseJson (simdjson underneath) to nlohmann's own reading of the
// same text: the same tree, down to the kinds of its numbers and the order of its keys, or the
// same refusal with the same fault; and dumpJson to dump()'s bytes for what was read. Any
// difference aborts, leaving the input as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/json_identical.h"
#include "util/json_reference_reader.h"
#include "util/json_text.h"

using namespace kv;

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
    return 0;
}
