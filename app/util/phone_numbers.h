#pragma once
// Rules of the international phone field: the dial countries, recognising a number written in
// international form, turning what people type into E.164 ("+" and digits), and the national
// form shown in the field.
#include <QList>
#include <QString>

#include <optional>

namespace kv {

struct DialCountry {
    QString code; // two upper-case letters
    QString dial; // calling code digits, without "+"
    QString name; // the country's own name for itself
    bool operator==(const DialCountry&) const = default;
};

namespace phone {

const QList<DialCountry>& dialCountries(); // in selector order, which also decides ties

// Belgium when no country has that code.
const DialCountry& dialOf(const QString& code);
// The country of a number in international form ("+" or "00"); the longest calling code wins,
// and among countries sharing one the preferred country, else the first listed.
std::optional<DialCountry> detectDialCountry(const QString& text, const QString& preferred = {});
// None for a text without digits. A national number is read by the country's own rules (its
// trunk prefix dropped, a leading 0 that belongs to the number kept), an international one too
// ("+32 (0)470 12 34 56" is +32470123456).
std::optional<QString> toE164(const DialCountry& country, const QString& text);
// "+" then 7 to 15 digits, the first not 0, that make a number in use in its country's plan.
// Where the phone number rules cannot be loaded no number can be checked: none is valid.
bool isValidE164(const std::optional<QString>& number);
// "470 12 34 56": the digits after the calling code, in pairs, a leading three when odd.
QString nationalForm(const QString& number, const DialCountry& country);
// Drops what a phone number cannot hold while typing.
QString typedCharactersOnly(const QString& text);

} // namespace phone
} // namespace kv
