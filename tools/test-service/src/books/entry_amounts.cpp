/*
 * Turns amounts and VAT rates into exact decimals and computes with them in integers, so that no
 * cent depends on binary rounding. Texts go through parseExactDecimal, which yields units and a
 * scale with the trailing zeros removed; readCents and rateOf first write a JSON number with a
 * fraction as its shortest text and then take the same path. lineVatCents multiplies cents by such
 * a rate in 128 bits and rounds once, at the end. The functions share no state, and unreadable
 * input comes back as an empty optional, not as an exception.
 */
#include "books/entry_amounts.h"

#include <cstdlib>
#include <limits>

namespace kvts {

namespace {

// 10^18 is the largest power of ten that fits a signed 64-bit integer.
constexpr int kMaxScale = 18;

// GCC's 128-bit integer: products of cents and rates with 18 decimals overflow 64 bits before
// they are divided back. An extension of the compiler, taken knowingly.
__extension__ typedef __int128 Wide;

Wide powerOfTen(int exponent)
{
    Wide p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

bool fitsInt64(Wide value)
{
    return value >= std::numeric_limits<std::int64_t>::min() && value <= std::numeric_limits<std::int64_t>::max();
}

// numerator / denominator (denominator > 0), halves away from zero.
Wide divideHalfAway(Wide numerator, Wide denominator)
{
    const bool negative = numerator < 0;
    const Wide magnitude = negative ? -numerator : numerator;
    // Adding half the divisor before the truncating division rounds to the nearest: 50 / 100
    // becomes (100 + 100) / 200 = 1. Working on the magnitude makes -50 / 100 give -1, not 0.
    const Wide quotient = (2 * magnitude + denominator) / (2 * denominator);
    return negative ? -quotient : quotient;
}

} // namespace

std::optional<ExactDecimal> parseExactDecimal(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    Wide units = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        // Leading zeros do not count against the 18 digits.
        if (units != 0 || c != '0')
            ++digits;
        // A 19th digit is let through here and judged at the end, since "1.000000000000000000"
        // still shrinks to 1. Nineteen digits times the 10^19 allowed below stay under 10^38,
        // which Wide holds.
        if (digits > kMaxScale + 1)
            return std::nullopt;
        units = units * 10 + (c - '0');
        if (point)
            ++fraction;
    }
    const std::size_t mantissaEnd = i;
    const std::size_t firstDigit = (text.size() > 0 && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    const std::size_t mantissaLength = mantissaEnd - firstDigit;
    if (mantissaLength == 0 || (point && mantissaLength == 1))
        return std::nullopt; // no digit at all ("", "-", ".")
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        const std::size_t start = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 100)
                return std::nullopt;
        }
        if (i == start)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    // "1e3" gives 0 - 3 = -3 and is multiplied out to 1000; "2.675E-1" gives 3 + 1 = 4, so 2675 /
    // 10^4.
    int scale = fraction - exponent;
    if (scale < 0) {
        if (units == 0)
            return ExactDecimal{0, 0};
        if (-scale > kMaxScale + 1)
            return std::nullopt;
        units *= powerOfTen(-scale);
        scale = 0;
    }
    // Trailing zeros past the point say nothing.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    if (scale > kMaxScale || !fitsInt64(units))
        return std::nullopt;
    return ExactDecimal{static_cast<std::int64_t>(negative ? -units : units), scale};
}

CentsReading readCents(const nlohmann::ordered_json* value)
{
    if (!value || value->is_null())
        return {};
    std::optional<ExactDecimal> decimal;
    if (value->is_number_integer())
        decimal = ExactDecimal{value->get<std::int64_t>(), 0};
    else if (value->is_number())
        decimal = parseExactDecimal(value->dump()); // the shortest text that reads back the same
    else if (value->is_string())
        decimal = parseExactDecimal(value->get<std::string>());
    if (!decimal)
        return {};
    // The scale is already the smallest possible, so "12.500" arrives as 125 / 10 and passes,
    // while "12.505" keeps scale 3 and is refused.
    if (decimal->scale > 2)
        return CentsReading{std::nullopt, true};
    const Wide cents = static_cast<Wide>(decimal->units) * powerOfTen(2 - decimal->scale);
    if (!fitsInt64(cents))
        return {};
    return CentsReading{static_cast<std::int64_t>(cents), false};
}

std::optional<ExactDecimal> rateOf(double stored) { return parseExactDecimal(nlohmann::ordered_json(stored).dump()); }

std::int64_t lineVatCents(std::int64_t baseCents, const ExactDecimal& rate)
{
    // 123.45 at 5.5 %: 12345 x 55 = 678975 over 100 x 10 = 1000 is 678.975, booked as 679 cents.
    const Wide numerator = static_cast<Wide>(baseCents) * rate.units;
    const Wide denominator = 100 * powerOfTen(rate.scale);
    return static_cast<std::int64_t>(divideHalfAway(numerator, denominator));
}

std::string centsText(std::int64_t cents)
{
    const bool negative = cents < 0;
    // Negated as unsigned, because the smallest 64-bit value has no positive signed counterpart.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2)
        fraction.insert(0, 1, '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

} // namespace kvts
