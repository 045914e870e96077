/*
 * Turns doubles into text in two steps: to_chars yields the shortest digits that read back as the
 * same value, then one shared layout places the point or exponent. The append functions settle
 * non-finite values, zero and the sign first, because the digit step takes only finite, positive
 * input. The variant that keeps a point tries integer arithmetic on whole hundredths before the
 * general path. Truncation to an integer stands apart and prints fixed digits directly.
 */
#include "local_export/formats/real_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kv {

namespace {

// The shortest round-trip digits of a finite, positive value and the position of its decimal
// point (n in ECMAScript's terms: the value is 0.d1d2...dk times 10^n).
struct ShortestDigits {
    std::string digits;
    int pointPosition = 0;
};

// 12.5 comes from to_chars as "1.25e+01": digits "125", exponent 1, so the point position is 2.
ShortestDigits shortestDigits(double positive)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, positive, std::chars_format::scientific);
    ShortestDigits out;
    const char* p = buffer;
    const char* end = result.ptr;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            out.digits.push_back(*p);
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is skipped.
    if (p < end && *p == 'e')
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    out.pointPosition = exponent + 1;
    return out;
}

// Whether the value written by appendEcmaNumber uses plain decimals.
bool plainDecimal(int n) { return n > -6 && n <= 21; }

void appendLayout(std::string& out, const ShortestDigits& d)
{
    const int k = static_cast<int>(d.digits.size());
    const int n = d.pointPosition;
    // Integral: 100 has digits "1" and n = 3, so two zeros follow.
    if (k <= n && n <= 21) {
        out += d.digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(d.digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(n), std::string::npos);
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n = -5: five zeros, then "1".
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += d.digits;
    } else {
        out += d.digits[0];
        if (k > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        // The exponent counts from after the first digit, hence n - 1: 1.5e-7 has n = -6 and
        // prints "e-7".
        out += std::to_string(std::abs(n - 1));
    }
}

} // namespace

void appendEcmaNumber(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    if (value < 0)
        out += '-';
    appendLayout(out, shortestDigits(std::fabs(value)));
}

char* writeHundredths(char* to, double value)
{
    // A decimal of at most 15 significant digits is the one text of its length that reads back
    // as its double: the hundredths' own digits are then the shortest round-trip digits.
    const double scaled = std::nearbyint(value * 100.0);
    // 0.125 scales to 12.5 and rounds to 12; 0.12 is not 0.125, so it is refused. The negated
    // comparison also refuses NaN.
    if (value == 0 || !(std::fabs(scaled) < 1e15) || scaled / 100.0 != value)
        return nullptr;
    auto hundredths = static_cast<std::int64_t>(scaled);
    if (hundredths < 0) {
        *to++ = '-';
        hundredths = -hundredths;
    }
    to = std::to_chars(to, to + 16, hundredths / 100).ptr;
    *to++ = '.';
    const auto fraction = static_cast<int>(hundredths % 100);
    *to++ = static_cast<char>('0' + fraction / 10);
    // The first decimal is written even when zero, so 12 gives "12.0"; only a second zero is
    // dropped, so 12.5 stays "12.5".
    if (fraction % 10 != 0)
        *to++ = static_cast<char>('0' + fraction % 10);
    return to;
}

void appendRealWithPoint(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        appendEcmaNumber(out, value);
        return;
    }
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    char hundredths[24];
    if (const char* end = writeHundredths(hundredths, value)) {
        out.append(hundredths, std::size_t(end - hundredths));
        return;
    }
    if (value < 0)
        out += '-';
    const ShortestDigits d = shortestDigits(std::fabs(value));
    appendLayout(out, d);
    // No more digits than places before the point means an integral value.
    if (plainDecimal(d.pointPosition) && static_cast<int>(d.digits.size()) <= d.pointPosition)
        out += ".0";
}

QString ecmaNumberText(double value)
{
    std::string out;
    appendEcmaNumber(out, value);
    return QString::fromLatin1(out);
}

QString realWithPointText(double value)
{
    std::string out;
    appendRealWithPoint(out, value);
    return QString::fromLatin1(out);
}

QString truncatedIntegerText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double t = std::trunc(value);
    // Catches -0.5 too, whose truncation is negative zero and would print "-0".
    if (t == 0)
        return QStringLiteral("0");
    // The largest double has 309 integer digits, so sign and digits fit.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, t, std::chars_format::fixed, 0);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace kv
