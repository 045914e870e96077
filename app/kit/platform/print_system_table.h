#pragma once
// The table of the print-system module (modules/print_system): plain C across the boundary, so
// that libcups, and the TLS, Kerberos and service-discovery libraries it pulls in, stay out of
// App until something is printed.
#include <cstdint>

namespace kv {

inline constexpr const char* kPrintSystemModuleFile = "print_system.so";
inline constexpr const char* kPrintSystemModuleEntry = "kv_print_system_table";
inline constexpr std::uint32_t kPrintSystemTableVersion = 1;

struct PrintSystemOption {
    const char* name;
    const char* value;
};

struct PrintSystemTable {
    std::uint32_t version;
    // The default queue's name, or null when none is set up; valid until the next call.
    const char* (*defaultPrinter)();
    // Queues `file` on `printer` under `title` with the options; the job's id, 0 when refused.
    int (*printFile)(const char* printer, const char* file, const char* title, const PrintSystemOption* options,
                     int optionCount);
    // Why the last call of this thread was refused, in the print system's words.
    const char* (*lastError)();
};

} // namespace kv
