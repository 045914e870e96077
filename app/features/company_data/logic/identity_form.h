#pragma once
// The dossier's legal identity as its card edits it: what the card shows of a dossier, what a
// register sheet fills in, and the body that saves it.
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/company_sheet.h"
#include "models/json_read.h"
#include "services/api_exception.h"

namespace kv {

// The eight text fields, in their order; they are also the keys sent and refused.
inline const QStringList kIdentityKeys{QStringLiteral("name"),         QStringLiteral("enterprise_number"),
                                       QStringLiteral("vat_number"),   QStringLiteral("street"),
                                       QStringLiteral("house_number"), QStringLiteral("box"),
                                       QStringLiteral("postal_code"),  QStringLiteral("city")};
inline const QStringList kDossierLocales{QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("en"),
                                         QStringLiteral("de")};

struct IdentityForm {
    std::map<QString, QString> texts; // by identity key
    std::optional<QString> legalFormCode;
    std::vector<CompanyNace> nace;
    QString country = QStringLiteral("BE");
    QString locale = QStringLiteral("fr");
    QString vatRegime = QStringLiteral("quarterly");

    QString text(const QString& key) const;
    // The trimmed text, none when blank.
    std::optional<QString> trimmed(const QString& key) const;
};

// The card as the dossier stands.
IdentityForm identityFromCompany(const Company& company);
// What a register sheet brings: its non-empty names, numbers and address lines, its legal form
// code and its activities (one of them main). Country, language and regime stay.
// Answers whether the legal form changed (the picker's own choice is then dropped).
bool fillFromSheet(IdentityForm& form, const CompanySheet& sheet);

// The saved dossier with the activities' labels the card knew: the save sends codes alone, so
// an answer that names a code without its label keeps the label the card showed for it.
Company keepNaceLabels(Company saved, const std::vector<CompanyNace>& shown);

// What the card shows under a field the service refused, none when it was not: the client's
// own words where it has them (a VAT number that does not exist), since the service words its
// refusals in its own language; the service's messages, one a line, for any other field.
std::optional<QString> identityRefusal(const FieldErrors& errors, const QString& key);

// "Rue Haute 12 bte 3, 1000 Bruxelles"; none when every part is blank.
std::optional<QString> oneLineAddress(const IdentityForm& form);

// The save's body, keys in the service's order; the legal form as the picker resolved it.
Json identityBody(const IdentityForm& form, const std::optional<QString>& legalFormLabel,
                  const std::optional<QString>& legalFormCode);

// The number a refresh asks the register with: the dossier's own (enterprise, else VAT), else
// what is typed (enterprise, else VAT).
std::optional<QString> refreshIdentifier(const Company& company, const IdentityForm& form);

} // namespace kv
