#pragma once
// The exact amounts of the entry routes. The service books whole cents: an amount sent as a
// text ("1234.50") or a JSON number is read digit by digit, never through a binary float,
// and one finer than a cent is refused rather than rounded away. A VAT rate kept as a float
// (5.5, 2.1) is read back through its shortest round-trip text, so 5.5 is exactly 5.5; the VAT
// of a line is base x rate / 100 to the cent, halves away from zero.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kvts {

// A decimal number: units / 10^scale, scale 0..18.
struct ExactDecimal {
    std::int64_t units = 0;
    int scale = 0;

    bool operator==(const ExactDecimal&) const = default;
};

// "12", "-0.5", ".5", "1e3", "2.675E-1": a sign, digits with at most one point, an exponent.
// None for anything else, and for values that need more than 18 digits.
std::optional<ExactDecimal> parseExactDecimal(std::string_view text);

struct CentsReading {
    std::optional<std::int64_t> cents; // none: absent, null, unreadable or finer than a cent
    bool finerThanCent = false;        // readable, but with a non-zero digit past the cents
};

// An amount sent as a text or a JSON number, in whole cents.
CentsReading readCents(const nlohmann::ordered_json* value);

// A rate kept as a binary float, as the decimal its shortest round-trip text names.
std::optional<ExactDecimal> rateOf(double stored);

// base x rate / 100, to the cent, halves away from zero.
std::int64_t lineVatCents(std::int64_t baseCents, const ExactDecimal& rate);

// "1234.50", "-10.00", "0.05".
std::string centsText(std::int64_t cents);

} // namespace kvts
