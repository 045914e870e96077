// The phone number module: libphonenumber behind the table App loads on first use.
#include "util/phone_number_table.h"

#include <phonenumbers/phonenumberutil.h>

#include <cstring>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

int readNumber(const char* text, const char* region, char* out, std::size_t capacity, int* valid)
{
    // A 0 return leaves both out and *valid untouched, since they are written only after the last
    // check.
    if (!text || !region || !out || capacity == 0 || !valid)
        return 0;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // The region matters only for text without an international prefix.
    if (util->Parse(text, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return 0;
    std::string e164;
    util->Format(number, PhoneNumberUtil::E164, &e164);
    // Equality is refused too, as the terminating null needs a byte: "+32470123456" has 12
    // characters and needs a capacity of 13.
    if (e164.empty() || e164.size() >= capacity)
        return 0;
    std::memcpy(out, e164.c_str(), e164.size() + 1);
    *valid = util->IsValidNumber(number) ? 1 : 0;
    // 1 means parsed and copied; a number that parses can still be invalid.
    return 1;
}

constexpr kv::PhoneNumberTable kTable{kv::kPhoneNumberTableVersion, &readNumber};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* kv_phone_number_table()
{
    return &kTable;
}
