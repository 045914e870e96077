/*
 * Reads, computes and writes exact decimals held as a signed 64-bit count of millionths. Typed
 * text goes from readAmount through parseExact to parseDigits, which parse shares; fromDouble
 * falls back on parse when its quick path cannot take the digits. Products, quotients and rounding
 * are worked out in 128 bits, rounded by divRound, then narrowed by checked. Unreadable or
 * out-of-range text gives nullopt, while arithmetic past the range throws.
 */
#include "util/decimal.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kv {

namespace {

// Products of two 64-bit amounts need 128 bits before they are scaled back.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

constexpr std::int64_t kPow10[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};

// Tests the range before narrowing, because the cast alone would silently change a value that does
// not fit.
std::int64_t checked(i128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("decimal out of range");
    return static_cast<std::int64_t>(v);
}

// n / d rounded half away from zero (d > 0).
i128 divRound(i128 n, i128 d)
{
    const i128 q = n / d;
    const i128 r = n % d;
    if (r == 0)
        return q;
    // Comparing twice the remainder with d catches exact ties without fractions. The direction
    // comes from n, because a quotient of 0 has lost the sign: -1 / 2 gives q = 0, r = -1 and
    // twice = 2, so the result is -1.
    const i128 twice = (r < 0 ? -r : r) * 2;
    if (twice >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

} // namespace

Decimal Decimal::fromMicros(std::int64_t micros)
{
    Decimal d;
    d.m_micros = micros;
    return d;
}

Decimal Decimal::fromUnits(std::int64_t units, int digits)
{
    if (digits < 0 || digits > kScaleDigits)
        throw std::invalid_argument("decimal digits out of range");
    return fromMicros(checked(static_cast<i128>(units) * kPow10[kScaleDigits - digits]));
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    // Amounts read from answers come here by the thousand: their shortest text ("-1234.5") is
    // read straight from the buffer; exponents and finer fractions take the general reader.
    const char* p = buf;
    const bool negative = *p == '-';
    p += negative;
    std::int64_t micros = 0;
    int digits = 0;
    int decimals = -1;
    // decimals stays at -1 until the point is met, then counts the digits after it. An exponent, a
    // 19th digit or a seventh decimal goes to parse; stopping at 18 digits keeps micros below
    // 10^18, inside 64 bits.
    for (; p != res.ptr; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (*p < '0' || *p > '9' || ++digits > 18 || decimals >= kScaleDigits)
            return parse(QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf)));
        micros = micros * 10 + (*p - '0');
        decimals += decimals >= 0;
    }
    // Scales up by the decimals not written: "1234.5" leaves micros = 12345 and decimals = 1, so
    // 12345 × 10^5 = 1,234,500,000.
    const i128 scaled = static_cast<i128>(micros) * kPow10[kScaleDigits - std::max(decimals, 0)];
    if (digits == 0 || scaled > std::numeric_limits<std::int64_t>::max())
        return parse(QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf)));
    const auto whole = static_cast<std::int64_t>(scaled);
    return fromMicros(negative ? -whole : whole);
}

std::optional<Decimal> Decimal::parse(const QString& text) { return parseDigits(text, false); }

std::optional<Decimal> Decimal::parseExact(const QString& text) { return parseDigits(text, true); }

std::optional<Decimal> Decimal::parseDigits(const QString& text, bool exact)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    QString frac = m.captured(3);
    // The pattern lets both parts be empty, so "", "." and "-" match it and are refused here,
    // while "5." and ".5" pass.
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    int exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();

    // Shift the point by the exponent within the digit string.
    QString digits = whole + frac;
    // For "5e-3" the point lands at 1 - 3 = -2, so two zeros go in front and "005" is all
    // fraction. For "1.5e3" it lands at 4, and "15" is padded to "1500".
    int pointPos = static_cast<int>(whole.size()) + exponent;
    if (pointPos < 0) {
        digits = QString(-pointPos, u'0') + digits;
        pointPos = 0;
    }
    if (pointPos > digits.size())
        digits += QString(pointPos - digits.size(), u'0');
    const QString intPart = digits.left(pointPos);
    const QString fracPart = digits.mid(pointPos);

    i128 micros = 0;
    for (QChar c : intPart) {
        micros = micros * 10 + (c.unicode() - u'0');
        // An exponent can bring thousands of digits, so this stops well before 128 bits overflow;
        // the precise range test waits until the sign is applied.
        if (micros > (static_cast<i128>(1) << 63) * 10)
            return std::nullopt;
    }
    micros *= kScale;
    for (int i = 0; i < kScaleDigits; ++i)
        micros +=
            static_cast<i128>(i < fracPart.size() ? fracPart[i].unicode() - u'0' : 0) * kPow10[kScaleDigits - 1 - i];
    if (exact && fracPart.size() > kScaleDigits) {
        for (qsizetype i = kScaleDigits; i < fracPart.size(); ++i)
            if (fracPart[i] != u'0')
                return std::nullopt;
    }
    // Round on the first dropped digit; any later non-zero digit only matters for ties,
    // and half away from zero treats a tie the same as above half.
    if (fracPart.size() > kScaleDigits && fracPart[kScaleDigits].unicode() - u'0' >= 5)
        micros += 1;
    // The sign comes after rounding, so halves move away from zero on both sides, and before the
    // range test, since the negative end reaches one micro further.
    if (m.captured(1) == u"-")
        micros = -micros;
    if (micros > std::numeric_limits<std::int64_t>::max() || micros < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return fromMicros(static_cast<std::int64_t>(micros));
}

QString Decimal::toString(int decimals) const
{
    if (decimals > kScaleDigits)
        throw std::invalid_argument("decimal digits out of range");
    // Rounded on the magnitude in 128 bits: the largest values round up past the type's range,
    // and a text of them must still come out.
    const bool negative = m_micros < 0;
    u128 mag = negative ? -static_cast<i128>(m_micros) : static_cast<i128>(m_micros);
    if (decimals >= 0) {
        // For 1.005 with two decimals, step is 10,000 and (1,005,000 + 5,000) / 10,000 * 10,000 =
        // 1,010,000, written "1.01".
        const u128 step = kPow10[kScaleDigits - decimals];
        mag = (mag + step / 2) / step * step;
    }
    const auto whole = static_cast<std::uint64_t>(mag / kScale);
    auto frac = static_cast<std::uint64_t>(mag % kScale);
    QString fracText = QString::number(frac).rightJustified(kScaleDigits, u'0');
    if (decimals >= 0) {
        fracText = fracText.left(decimals);
    } else {
        while (fracText.endsWith(u'0'))
            fracText.chop(1);
    }
    QString out = QString::number(whole);
    if (!fracText.isEmpty())
        out += u'.' + fracText;
    // A value rounded to nothing loses its sign: -0.004 with two decimals reads "0.00".
    if (negative && (whole != 0 || frac != 0))
        out.prepend(u'-');
    return out;
}

Decimal Decimal::rounded(int digits) const
{
    if (digits < 0 || digits > kScaleDigits)
        throw std::invalid_argument("decimal digits out of range");
    const std::int64_t step = kPow10[kScaleDigits - digits];
    return fromMicros(checked(divRound(m_micros, step) * step));
}

void Decimal::throwOverflow() { throw std::overflow_error("decimal out of range"); }
// Negating in 128 bits lets the smallest value reach checked and throw, as it has no 64-bit
// opposite.
Decimal Decimal::operator-() const { return fromMicros(checked(-static_cast<i128>(m_micros))); }

Decimal Decimal::operator*(Decimal o) const
{
    // The raw product counts units of 10^-12, so one division by kScale brings it back to micros.
    return fromMicros(checked(divRound(static_cast<i128>(m_micros) * o.m_micros, kScale)));
}

Decimal Decimal::operator/(Decimal o) const
{
    if (o.m_micros == 0)
        throw std::domain_error("decimal division by zero");
    // Scaling up before dividing keeps the six decimals: 1 / 3 becomes 10^12 / 3,000,000, or
    // 333,333 micros.
    i128 n = static_cast<i128>(m_micros) * kScale;
    i128 d = o.m_micros;
    // divRound needs a positive divisor, so the sign moves to the numerator.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return fromMicros(checked(divRound(n, d)));
}

// A base of 10.50 at a rate of 21 gives 220.5 cents, rounded to 221; at 10,000 micros a cent, that
// is 2.21.
Decimal lineVat(Decimal base, Decimal ratePercent)
{
    // base × rate / 100 counted in cents is base × rate: the product of the micros over 10^12.
    const i128 cents =
        divRound(static_cast<i128>(base.micros()) * ratePercent.micros(), Decimal::kScale * Decimal::kScale);
    return Decimal::fromMicros(checked(cents * (Decimal::kScale / 100)));
}

std::optional<Decimal> readAmount(const QString& text, AmountBlanks blanks)
{
    QString t;
    const QString trimmed = text.trimmed();
    t.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (c == u' ' || (blanks == AmountBlanks::any && c.isSpace()))
            continue;
        // With the comma turned into a point, "1.234,50" becomes "1.234.50", whose second point
        // the parser refuses.
        t.append(c == u',' ? QChar(u'.') : c);
    }
    const std::optional<Decimal> value = Decimal::parseExact(t);
    if (!value || !withinTypedLimit(*value))
        return std::nullopt;
    return value;
}

} // namespace kv
