/*
 * Checks a typed IBAN in two steps: compact strips the separators and raises the case, then checks
 * compares the length with the country's and works out the remainder by 97. checks calls compact
 * itself, so callers may pass the text as typed.
 */
#include "util/iban.h"

#include <QHash>

namespace kv::iban {

namespace {

// The length of an IBAN in each country of the SWIFT IBAN registry (as python-stdnum's
// stdnum/iban.dat carries it). The French overseas departments and territories use FR.
int lengthIn(const QString& country)
{
    // Filled once, on the first call, and only read afterwards.
    static const QHash<QString, int> lengths = [] {
        static constexpr struct {
            char country[3];
            int length;
        } rows[] = {
            {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22},
            {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24},
            {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18},
            {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27}, {"GT", 28},
            {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30},
            {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21},
            {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MR", 27}, {"MT", 31}, {"MU", 30},
            {"NL", 18}, {"NO", 15}, {"PK", 24}, {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24},
            {"RS", 22}, {"RU", 33}, {"SA", 24}, {"SC", 31}, {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24},
            {"SM", 27}, {"ST", 25}, {"SV", 28}, {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22},
            {"VG", 24}, {"XK", 20},
        };
        QHash<QString, int> table;
        for (const auto& row : rows)
            table.insert(QString::fromLatin1(row.country), row.length);
        return table;
    }();
    // An unknown country gives 0, which no text that passes the minimum size in checks can equal,
    // so it is refused there.
    return lengths.value(country, 0);
}

} // namespace

QString compact(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c != u'.' && c != u'-')
            out += c.toUpper();
    return out;
}

bool checks(const QString& text)
{
    const QString s = compact(text);
    // The minimum of 5 also guarantees that positions 2 and 3, read at the end, exist.
    if (s.size() < 5 || s.size() != lengthIn(s.left(2)))
        return false;
    // Reduced at each character, so the whole number is never held and the int stays below 10'000.
    // A letter stands for two digits, hence the factor 100: after a remainder of 3, 'B' (11) gives
    // 311 % 97 = 20.
    int remainder = 0;
    const QString moved = s.mid(4) + s.left(4);
    for (const QChar c : moved) {
        // Compared with the ASCII ranges, so digits and letters of other scripts, which compact
        // lets through, are refused.
        if (c >= u'0' && c <= u'9')
            remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
        else if (c >= u'A' && c <= u'Z')
            remainder = (remainder * 100 + (c.unicode() - u'A' + 10)) % 97;
        else
            return false;
    }
    // The check digits themselves are digits.
    return remainder == 1 && s.at(2) >= u'0' && s.at(2) <= u'9' && s.at(3) >= u'0' && s.at(3) <= u'9';
}

} // namespace kv::iban
