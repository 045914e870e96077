#pragma once
// Amounts typed at the ends of what an amount field takes, and past them. Each field's tests run
// every one through the field's reader and through what the field then shows; the sanitizer
// build runs them under UBSan, so a wrapped sum or a negated smallest value fails there too.
#include <QString>

namespace kvtest {

struct ExtremeAmount {
    const char16_t* typed;
    bool reads; // within the bound of typed amounts (nine thousand billion, either sign)
};

inline constexpr ExtremeAmount kExtremeAmounts[] = {
    {u"9 000 000 000 000", true},
    {u"-9000000000000,00", true},
    {u"8999999999999,995", true}, // rounds up to the bound itself
    {u"9 000 000 000 000,01", false},
    {u"-9000000000000,000001", false},
    {u"9 223 372 036 854,775807", false}, // the decimal type's largest value
    {u"-9223372036854,775808", false},    // and its smallest, which has no positive counterpart
    {u"9223372036854775807", false},
    {u"1e13", false},
    {u"-1e4000", false},
};

} // namespace kvtest
