// The print-system module: libcups behind the table the kit loads when a PDF is printed.
#include "kit/platform/print_system_table.h"

#include <cups/cups.h>

namespace {

// Null when there is no default printer; the string belongs to libcups, so the caller must not
// free it.
const char* defaultPrinter() { return cupsGetDefault2(CUPS_HTTP_DEFAULT); }

int printFile(const char* printer, const char* file, const char* title, const kv::PrintSystemOption* options,
              int optionCount)
{
    // Null options are accepted when the count is 0.
    if (!printer || !file || !title || optionCount < 0 || (optionCount > 0 && !options))
        return 0;
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    // cupsAddOption may move the array and returns its new length, so both are carried forward; a
    // repeated name replaces the earlier value.
    for (int i = 0; i < optionCount; ++i)
        count = cupsAddOption(options[i].name, options[i].value, count, &cupsOptions);
    // The job id, or 0 on failure, as for refused arguments.
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer, file, title, count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    return job;
}

const char* lastError() { return cupsLastErrorString(); }

constexpr kv::PrintSystemTable kTable{kv::kPrintSystemTableVersion, &defaultPrinter, &printFile, &lastError};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* kv_print_system_table()
{
    return &kTable;
}
