#include "util/phone_numbers.h"

#include "util/loadable_module.h"
#include "util/phone_number_table.h"

#include <QRegularExpression>

namespace kv::phone {

namespace {

struct DialRow {
    const char* code;
    const char* dial;
    const char16_t* name;
};

constexpr DialRow kDialRows[] = {
    {"BE", "32", u"Belgique"},
    {"FR", "33", u"France"},
    {"NL", "31", u"Nederland"},
    {"LU", "352", u"Luxembourg"},
    {"DE", "49", u"Deutschland"},
    {"GB", "44", u"United Kingdom"},
    {"IT", "39", u"Italia"},
    {"ES", "34", u"Espa\u00f1a"},
    {"PT", "351", u"Portugal"},
    {"CH", "41", u"Suisse"},
    {"AT", "43", u"\u00d6sterreich"},
    {"IE", "353", u"Ireland"},
    {"DK", "45", u"Danmark"},
    {"SE", "46", u"Sverige"},
    {"NO", "47", u"Norge"},
    {"FI", "358", u"Suomi"},
    {"PL", "48", u"Polska"},
    {"CZ", "420", u"\u010cesko"},
    {"SK", "421", u"Slovensko"},
    {"HU", "36", u"Magyarorsz\u00e1g"},
    {"RO", "40", u"Rom\u00e2nia"},
    {"BG", "359", u"\u0411\u044a\u043b\u0433\u0430\u0440\u0438\u044f"},
    {"GR", "30", u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1"},
    {"HR", "385", u"Hrvatska"},
    {"SI", "386", u"Slovenija"},
    {"EE", "372", u"Eesti"},
    {"LV", "371", u"Latvija"},
    {"LT", "370", u"Lietuva"},
    {"MT", "356", u"Malta"},
    {"CY", "357", u"\u039a\u03cd\u03c0\u03c1\u03bf\u03c2"},
    {"MC", "377", u"Monaco"},
    {"TR", "90", u"T\u00fcrkiye"},
    {"MA", "212", u"Maroc"},
    {"DZ", "213", u"Alg\u00e9rie"},
    {"TN", "216", u"Tunisie"},
    {"SN", "221", u"S\u00e9n\u00e9gal"},
    {"CI", "225", u"C\u00f4te d'Ivoire"},
    {"CM", "237", u"Cameroun"},
    {"CD", "243", u"RD Congo"},
    {"RW", "250", u"Rwanda"},
    {"US", "1", u"United States"},
    {"CA", "1", u"Canada"},
    {"BR", "55", u"Brasil"},
    {"AE", "971", u"\u0627\u0644\u0625\u0645\u0627\u0631\u0627\u062a"},
    {"IL", "972", u"\u05d9\u05e9\u05e8\u05d0\u05dc"},
    {"IN", "91", u"India"},
    {"CN", "86", u"\u4e2d\u56fd"},
    {"JP", "81", u"\u65e5\u672c"},
    {"AU", "61", u"Australia"},
};

// Digits and "+" only; a leading "00" becomes "+".
QString compactForm(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'+')
            out += c;
    if (out.startsWith(u"00"))
        out = u'+' + out.mid(2);
    return out;
}

QString digitsOf(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// A number as the phone number module read it: its E.164 form and whether it is in use.
struct ReadNumber {
    QString e164;
    bool valid = false;
};

// The module is loaded the first time a number is read, not at start. Without it nothing
// reads: a number then stays as typed and is not valid, which its callers show in error.
const PhoneNumberTable* phoneTable()
{
    static const LoadableModule module(kPhoneNumberModuleFile, kPhoneNumberModuleEntry, kPhoneNumberTableVersion);
    return static_cast<const PhoneNumberTable*>(module.table());
}

// The number libphonenumber reads in `text` ("+" and digits, or a national number of `region`).
// It knows each country's trunk prefix: the 0 of a Belgian "0470" or of "+32 (0)470" goes, the
// 0 that begins an Italian fixed line or a number of Côte d'Ivoire stays.
std::optional<ReadNumber> parsed(const QString& text, const QString& region)
{
    const PhoneNumberTable* table = phoneTable();
    if (!table)
        return std::nullopt;
    char out[64] = {};
    int valid = 0;
    if (table->read(text.toStdString().c_str(), region.toStdString().c_str(), out, sizeof out, &valid) != 1)
        return std::nullopt;
    return ReadNumber{QString::fromLatin1(out), valid == 1};
}

} // namespace

const QList<DialCountry>& dialCountries()
{
    static const QList<DialCountry> list = [] {
        QList<DialCountry> l;
        for (const auto& r : kDialRows)
            l.append({QString::fromLatin1(r.code), QString::fromLatin1(r.dial), QString::fromUtf16(r.name)});
        return l;
    }();
    return list;
}

const DialCountry& dialOf(const QString& code)
{
    const QString upper = code.toUpper();
    for (const auto& c : dialCountries())
        if (c.code == upper)
            return c;
    return dialCountries().front();
}

std::optional<DialCountry> detectDialCountry(const QString& text, const QString& preferred)
{
    const QString s = compactForm(text);
    if (!s.startsWith(u'+'))
        return std::nullopt;
    const QString digits = s.mid(1);
    const QString wanted = preferred.toUpper();
    const DialCountry* pick = nullptr;
    for (const auto& c : dialCountries()) {
        if (!digits.startsWith(c.dial))
            continue;
        if (!pick || c.dial.size() > pick->dial.size() || (c.dial == pick->dial && c.code == wanted))
            pick = &c;
    }
    return pick ? std::optional<DialCountry>(*pick) : std::nullopt;
}

std::optional<QString> toE164(const DialCountry& country, const QString& text)
{
    QString s = compactForm(text);
    if (s.isEmpty())
        return std::nullopt;
    if (s.startsWith(u'+')) {
        // A lone "+" or stray "+" signs inside are no number.
        const QString digits = digitsOf(s);
        if (digits.isEmpty())
            return std::nullopt;
        if (const auto number = parsed(u'+' + digits, QStringLiteral("ZZ")))
            return number->e164;
        return u'+' + digits;
    }
    if (const auto number = parsed(s, country.code))
        return number->e164;
    // Too short to read yet (a first digit typed): as it stands, without a trunk 0.
    if (s.startsWith(u'0'))
        s = s.mid(1);
    return u'+' + country.dial + s;
}

bool isValidE164(const std::optional<QString>& number)
{
    static const QRegularExpression pattern(QStringLiteral("^\\+[1-9][0-9]{6,14}$"));
    if (!number || !pattern.match(*number).hasMatch())
        return false;
    const auto read = parsed(*number, QStringLiteral("ZZ"));
    // Written back as it was read: "+320470123456" reads as a number, but is not its E.164 form.
    return read && read->valid && read->e164 == *number;
}

QString nationalForm(const QString& number, const DialCountry& country)
{
    const QString digits = digitsOf(number).mid(country.dial.size());
    QStringList groups;
    qsizetype at = 0;
    const int first = digits.size() % 2 == 0 ? 2 : 3;
    if (!digits.isEmpty()) {
        groups << digits.left(first);
        at = first;
    }
    for (; at < digits.size(); at += 2)
        groups << digits.mid(at, 2);
    return groups.join(u' ');
}

QString typedCharactersOnly(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || QStringView(u"+ ./()-").contains(c))
            out += c;
    return out;
}

} // namespace kv::phone
