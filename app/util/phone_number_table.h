#pragma once
// The table of the phone number module (modules/phone_numbers): plain C across the boundary,
// so that the module's libraries (libphonenumber, protobuf) never meet App's.
#include <cstddef>
#include <cstdint>

namespace kv {

inline constexpr const char* kPhoneNumberModuleFile = "phone_numbers.so";
inline constexpr const char* kPhoneNumberModuleEntry = "kv_phone_number_table";
inline constexpr std::uint32_t kPhoneNumberTableVersion = 1;

struct PhoneNumberTable {
    std::uint32_t version;
    // Reads `text` ("+" and digits, or a national number of `region`, two letters or "ZZ").
    // On success writes its E.164 form, NUL-terminated, into `out` (`capacity` bytes), sets
    // `valid` to whether it is a number in use in its country's plan, and returns 1; else 0.
    int (*read)(const char* text, const char* region, char* out, std::size_t capacity, int* valid);
};

} // namespace kv
