#pragma once
// Recognises the bank behind an IBAN, a BIC or a bank name and gives its brand: display name,
// colour and icon. Everything is built in; nothing is asked of the service. Colours are kept as
// ARGB values so this stays free of the GUI libraries.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace kv {

struct BankBrand {
    QString name;
    QString country;  // of the IBANs the bank issues
    QString bankCode; // inside the IBAN of that country
    QString bic;
    std::optional<QString> icon; // base name of the monogram asset
    QString colorHex;            // "#rrggbb"

    quint32 argb() const;                     // opaque
    std::optional<QString> assetPath() const; // "assets/banks/<icon>.svg"
    QString initials() const;
    bool operator==(const BankBrand&) const = default;
};

namespace BankBranding {

const QList<BankBrand>& brands(); // in table order, which decides ties

std::optional<BankBrand> resolve(const std::optional<QString>& iban, const std::optional<QString>& name,
                                 const std::optional<QString>& bic = std::nullopt);
// Country and bank code of an IBAN of a country we know the bank-code length of.
std::optional<std::pair<QString, QString>> ibanBankCode(const std::optional<QString>& iban);
QString normalize(const std::optional<QString>& name);
// The BIC that owns a three-digit Belgian bank identification code, if we know it.
std::optional<QString> belgianBic(const QString& code);

} // namespace BankBranding
} // namespace kv
