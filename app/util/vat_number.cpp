#include "util/vat_number.h"

#include "util/enterprise_number.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The value of a run of digits, kept in 64 bits (at most ten digits are ever read here).
qint64 numberOf(const QString& digits) { return digits.toLongLong(); }

bool validFrKeyChar(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z' && c != u'I' && c != u'O'); }

// A SIREN carries its own check digit (Luhn). Monaco's numbers, written "FRkk000nnnnnn", are no
// SIREN and have none.
bool sirenChecks(const QString& siren)
{
    if (siren.startsWith(u"000"_s))
        return true;
    int sum = 0;
    for (qsizetype i = 0; i < siren.size(); ++i) {
        int digit = siren.at(siren.size() - 1 - i).digitValue();
        if (i % 2 == 1 && (digit *= 2) > 9)
            digit -= 9;
        sum += digit;
    }
    return sum % 10 == 0;
}

} // namespace

QString VatNumbers::stripped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.toUpper()) {
        // "BE (0)468.561.072", "LU: 12345613": the optional zero's brackets and the colon after
        // a prefix are writing, not part of the number.
        if (c.isSpace() || QStringView(u".-_/():").contains(c))
            continue;
        out.append(c);
    }
    return out;
}

int VatNumbers::frKey(const QString& siren)
{
    const qint64 mod = ((numberOf(siren) % 97) + 97) % 97;
    return static_cast<int>((12 + 3 * mod) % 97);
}

QString VatNumbers::normalize(const QString& text, const QString& country)
{
    QString s = stripped(text);
    if (s.isEmpty())
        return s;
    const QString cc = country.trimmed().toUpper();
    const bool twoLetters = cc.size() == 2 && cc.at(0).isLetter() && cc.at(1).isLetter();
    if (detail::allDigits(s) && twoLetters) {
        if (cc == u"BE") {
            if (s.size() == 9)
                s.prepend(u'0');
            s.prepend(u"BE"_s);
        } else if (cc == u"FR") {
            if (s.size() == 9)
                s = u"FR"_s + QStringLiteral("%1").arg(frKey(s), 2, 10, QChar(u'0')) + s;
            else if (s.size() == 11)
                s.prepend(u"FR"_s);
        } else if (cc == u"NL") {
            if (s.size() == 9)
                s = u"NL"_s + s + u"B01"_s;
        } else {
            s.prepend(cc);
        }
    }
    if (s.size() == 11 && s.startsWith(u"BE"_s) && detail::allDigits(s.mid(2)))
        s = u"BE0"_s + s.mid(2);
    return s;
}

std::optional<bool> VatNumbers::validate(const QString& number)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    if (n.size() < 4)
        return false;
    const auto upperLetter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (!upperLetter(n.at(0)) || !upperLetter(n.at(1)))
        return false;
    const QString prefix = n.left(2);
    const QString rest = n.mid(2);
    if (prefix == u"BE") {
        if (rest.size() != 10 || !detail::allDigits(rest) || (rest.at(0) != u'0' && rest.at(0) != u'1'))
            return false;
        return numberOf(rest.right(2)) + numberOf(rest.left(8)) % 97 == 97;
    }
    if (prefix == u"FR") {
        if (rest.size() != 11 || !validFrKeyChar(rest.at(0)) || !validFrKeyChar(rest.at(1)))
            return false;
        // The key is computed from the SIREN, so a mistyped SIREN gets a matching key when the
        // number is typed bare: the SIREN's own digit is what catches it.
        const QString siren = rest.mid(2);
        if (!detail::allDigits(siren) || !sirenChecks(siren))
            return false;
        const QString key = rest.left(2);
        if (!detail::allDigits(key))
            return true; // a letter key has no check we can run offline
        return numberOf(key) == frKey(siren);
    }
    if (prefix == u"NL") {
        static const QRegularExpression nl(u"^\\d{9}B\\d{2}$"_s);
        return nl.match(rest).hasMatch();
    }
    if (prefix == u"LU") {
        if (rest.size() != 8 || !detail::allDigits(rest))
            return false;
        return numberOf(rest.left(6)) % 89 == numberOf(rest.right(2));
    }
    if (prefix == u"DE")
        return rest.size() == 9 && detail::allDigits(rest);
    static const QRegularExpression generic(u"^[A-Z]{2}[A-Z0-9]{2,13}$"_s);
    return generic.match(n).hasMatch();
}

bool VatNumbers::looksLikeIdentifier(const QString& text)
{
    static const QRegularExpression digits(u"^\\d{8,12}$"_s);
    static const QRegularExpression prefixed(u"^[A-Z]{2}[0-9A-Z]{6,14}$"_s);
    const QString s = stripped(text);
    if (digits.match(s).hasMatch())
        return true;
    // Upper-casing makes any long single-word name look like "two letters and capitals";
    // a number always carries digits after its prefix.
    return prefixed.match(s).hasMatch() && std::any_of(s.begin() + 2, s.end(), [](QChar c) { return c.isDigit(); });
}

QString VatNumbers::example(const QString& country) { return normalize(u"0123456789"_s, country); }

} // namespace kv
