#pragma once
// Money and other exact decimal quantities.
//
// Sums of amounts, balances and VAT previews must add up to the cent the way the
// service's books do, which binary floating point cannot promise. A Decimal is a
// signed 64-bit count of millionths: six decimals cover unit prices and rates,
// and the range (about nine thousand billion) covers any dossier's totals.
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace kv {

class Decimal {
public:
    static constexpr int kScaleDigits = 6;
    static constexpr std::int64_t kScale = 1'000'000;

    constexpr Decimal() = default;
    // Whole units: Decimal(12) is 12.000000.
    constexpr explicit Decimal(std::int64_t whole) : m_micros(whole * kScale) {}

    // `units` counted in 10^-digits (fromUnits(1234, 2) is 12.34); digits 0..6.
    static Decimal fromUnits(std::int64_t units, int digits);
    static Decimal fromMicros(std::int64_t micros);
    // Goes through the shortest text of the double, so 0.1 becomes exactly 0.1.
    // NaN and infinities give none.
    static std::optional<Decimal> fromDouble(double value);
    // Plain decimal text: optional sign, digits, optional point and digits, optional
    // exponent; blanks around it allowed. Digits beyond six decimals are rounded
    // half away from zero. None on anything else or out of range.
    static std::optional<Decimal> parse(const QString& text);
    // As parse, but a text with non-zero digits past the sixth decimal gives none instead of
    // being rounded: what was typed is either held exactly or refused.
    static std::optional<Decimal> parseExact(const QString& text);

    constexpr std::int64_t micros() const { return m_micros; }
    double toDouble() const { return static_cast<double>(m_micros) / static_cast<double>(kScale); }
    // Fixed number of decimals (rounded half away from zero); -1 trims trailing zeros.
    QString toString(int decimals = -1) const;

    // Half away from zero to `digits` decimals (0..6), as the books round.
    Decimal rounded(int digits) const;
    // The smallest value has no positive counterpart: its abs() throws like the arithmetic below.
    Decimal abs() const { return m_micros < 0 ? -*this : *this; }
    int sign() const { return (m_micros > 0) - (m_micros < 0); }
    bool isZero() const { return m_micros == 0; }

    // Arithmetic throws std::overflow_error past the range instead of wrapping. Sums and
    // differences are inline: totals of long entries add them in tight loops.
    Decimal operator+(Decimal o) const
    {
        Decimal r;
        if (__builtin_add_overflow(m_micros, o.m_micros, &r.m_micros))
            throwOverflow();
        return r;
    }
    Decimal operator-(Decimal o) const
    {
        Decimal r;
        if (__builtin_sub_overflow(m_micros, o.m_micros, &r.m_micros))
            throwOverflow();
        return r;
    }
    Decimal operator-() const;
    // Products and quotients keep six decimals, rounded half away from zero.
    Decimal operator*(Decimal o) const;
    // Division by zero throws std::domain_error.
    Decimal operator/(Decimal o) const;
    Decimal& operator+=(Decimal o) { return *this = *this + o; }
    Decimal& operator-=(Decimal o) { return *this = *this - o; }

    auto operator<=>(const Decimal&) const = default;

private:
    [[noreturn]] static void throwOverflow();
    static std::optional<Decimal> parseDigits(const QString& text, bool exact);

    std::int64_t m_micros = 0;
};

// The VAT of one line: base × rate / 100 (the rate a percentage), rounded to the cent with
// halves away from zero in one step, as the books round each line's VAT.
Decimal lineVat(Decimal base, Decimal ratePercent);

// The largest amount, either sign, that any field takes from the keyboard (entry forms and
// filters alike): nine thousand billion, just short of the type's ends, so that what was typed
// can always be rounded to the cent, negated and shown. Sums of such amounts can still pass the
// range; the forms that add them check their totals.
inline constexpr Decimal kTypedAmountLimit{9'000'000'000'000LL};

// Whether `value` lies within kTypedAmountLimit, either sign (the smallest value has no abs()).
constexpr bool withinTypedLimit(Decimal value)
{
    return value.micros() <= kTypedAmountLimit.micros() && value.micros() >= -kTypedAmountLimit.micros();
}

// Which blanks inside a typed amount are dropped.
enum class AmountBlanks {
    plain, // ordinary spaces (U+0020) only; any other blank inside makes the text unreadable
    any,   // every blank, no-break ones too (a grouping copied from a shown amount)
};

// The one reader of amounts people type, in every form and filter: the blanks `blanks` names
// are dropped ("1 234,50"), a comma is the decimal point, blanks around are ignored, a sign and
// an exponent are allowed. Grouping with points ("1.234,50"), "nan", "inf", amounts beyond
// kTypedAmountLimit and more decimals than the type holds exactly give none.
std::optional<Decimal> readAmount(const QString& text, AmountBlanks blanks = AmountBlanks::plain);

} // namespace kv
