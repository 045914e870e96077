/*
 * Turns a freely typed company number into a country and a grouped national part, and back into
 * text. parse() upper-cases the input, drops the writing marks, splits off a country prefix and
 * groups the remainder only when it is all digits. compact() takes the grouping out again, so
 * differently typed forms of one number end as the same text.
 */
#include "util/enterprise_number.h"

#include <QRegularExpression>

namespace kv {

namespace detail {

QString groupDigits(const QString& text, const QList<int>& sizes, const QString& separator)
{
    QStringList pieces;
    qsizetype at = 0;
    // A text shorter than the sizes stops early and adds no empty pieces; a longer one keeps its
    // tail: "12345" with {2, 2} gives 12, 34 and 5.
    for (const int size : sizes) {
        if (at >= text.size())
            break;
        pieces << text.mid(at, size);
        at += size;
    }
    if (at < text.size())
        pieces << text.mid(at);
    return pieces.join(separator);
}

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace detail

namespace {

QString grouped(const QString& country, const QString& digits)
{
    using detail::groupDigits;
    const qsizetype n = digits.size();
    const QString space = QStringLiteral(" ");
    // Nine digits get their leading zero first, so 468561072 and 0468561072 both become
    // 0468.561.072; without it the split would give 4685.610.72.
    if (country == u"BE" && (n == 9 || n == 10))
        return groupDigits(digits.rightJustified(10, u'0'), {4, 3, 3}, QStringLiteral("."));
    if (country == u"FR" && n == 9)
        return groupDigits(digits, {3, 3, 3}, space);
    if (country == u"FR" && n == 11)
        return groupDigits(digits, {2, 3, 3, 3}, space);
    if (country == u"FR" && n == 14)
        return groupDigits(digits, {3, 3, 3, 5}, space);
    if ((country == u"NL" || country == u"LU") && n == 8)
        return groupDigits(digits, {4, 4}, space);
    if (country == u"DE" && n == 9)
        return groupDigits(digits, {3, 3, 3}, space);
    return digits;
}

} // namespace

EnterpriseNumber EnterpriseNumber::parse(const QString& raw, const QString& defaultCountry)
{
    // The brackets of "BE (0)468.561.072" and the colon of "LU: 12345613" are writing too.
    static const QRegularExpression strip(QStringLiteral("[\\s.\\-/():]"));
    static const QRegularExpression prefix(QStringLiteral("^([A-Z]{2})(?=[A-Z0-9]*[0-9])"));
    QString cleaned = raw.toUpper();
    cleaned.remove(strip);
    QString country = defaultCountry.trimmed().toUpper();
    QString rest = cleaned;
    // Two letters count as a country prefix only when a digit follows somewhere, so that a
    // name-like text ("ABC") is not cut.
    const auto m = prefix.match(cleaned);
    if (m.hasMatch()) {
        country = m.captured(1) == u"EL" ? QStringLiteral("GR") : m.captured(1);
        rest = cleaned.mid(2);
    }
    if (country.size() != 2)
        country = QStringLiteral("BE");
    if (detail::allDigits(rest))
        return {country, grouped(country, rest)};
    // A remainder with letters, such as "123456789B01" after "NL", stays cleaned but ungrouped.
    // When cleaning left nothing, the trimmed input is kept instead, so what was typed still
    // shows.
    return {country, rest.isEmpty() ? raw.trimmed() : rest};
}

QString EnterpriseNumber::display() const { return number.isEmpty() ? country : country + u' ' + number; }

QString EnterpriseNumber::compact() const
{
    QString out = country;
    for (const QChar c : number)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

} // namespace kv
