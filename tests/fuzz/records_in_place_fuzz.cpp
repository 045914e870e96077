// libFuzzer driver that holds the records read in place from a text to the records read from
// the tree parseJson makes of it: for every record type read in place, the same fields (kinds
// of numbers and zones of dates included) or the same refusal with the same message. Any
// difference aborts, leaving the input as a finding; a crash or a sanitizer report in the
// reading of the view is one too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/record_fields.h"

namespace {

template <typename R>
void compare(std::string_view text, const char* name)
{
    const std::string inPlace = kvtest::readOutcome<R>(text, true);
    const std::string fromTree = kvtest::readOutcome<R>(text, false);
    if (inPlace == fromTree)
        return;
    std::fprintf(stderr, "%s read in place:\n%s\nfrom the tree:\n%s\n", name, inPlace.c_str(), fromTree.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Zone-less dates read as local time: the zone most users live in, as the tests pin it.
    setenv("TZ", "Europe/Brussels", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kvtest::forEachInPlaceRecord([&]<typename R>(const char* name) { compare<R>(text, name); });
    return 0;
}
