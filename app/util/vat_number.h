#pragma once
// What a user types in a VAT number field, brought to the one form the service stores and
// looks up ("BE0123456749", "FR40303265045"...), and an offline judgement of whether that
// form can be a real number: check digits for Belgium, France and Luxembourg, shape for the
// Netherlands, Germany and every other prefix.
#include <QString>

#include <optional>

namespace kv {

class VatNumbers {
public:
    // Upper case, without white space, ".", "-", "_", "/", brackets or ":"; bare digits gain the prefix of
    // the form's country (Belgium, France and the Netherlands have their own rules).
    static QString normalize(const QString& text, const QString& country);
    // none for an empty number, else whether the (already normalised) number can be valid.
    static std::optional<bool> validate(const QString& number);
    // The French key (0 to 96) of a nine-digit SIREN.
    static int frKey(const QString& siren);
    // A typed company number rather than a company name: 8 to 12 digits, or two capitals
    // followed by 6 to 14 digits or capitals, separators ignored.
    static bool looksLikeIdentifier(const QString& text);
    // The example shown as a field's hint: "0123456789" in the form of the country.
    static QString example(const QString& country);

    // Upper case without separators, nothing added.
    static QString stripped(const QString& text);
};

} // namespace kv
