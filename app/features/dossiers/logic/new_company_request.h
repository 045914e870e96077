#pragma once
// The rules of the new-dossier form that need no window: the request body of the
// creation, the address line, the code proposed from a name, the activity-code list
// after a choice or a register sheet, the country defaults and the fiscal-year choices.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/company.h"
#include "models/company_sheet.h"

namespace kv::newcompany {

// What the form holds when the user creates the dossier. Texts are as typed; the body
// trims them. The legal form arrives as the pair the legal-form picker resolved.
struct NewCompanyForm {
    QString code;
    QString name;
    QString enterpriseNumber;
    QString vatNumber;
    QString street;
    QString houseNumber;
    QString box;
    QString postalCode;
    QString city;
    QString iban;
    std::optional<QString> legalFormName;
    std::optional<QString> legalFormCode;
    std::vector<CompanyNace> naceCodes;
    QString vatRegime = QStringLiteral("quarterly");
    QString country = QStringLiteral("BE");
    std::optional<QString> firmToken;
    int fiscalYear = 0;
    QString bankLabel; // the "new_company.bank_label" text in the interface language
};

// The body of POST "/companies", keys in the order the service documents.
Json newCompanyBody(const NewCompanyForm& form);

// "Rue X 12 bte 3, 1000 Bruxelles": the present parts of each line joined by spaces,
// the non-empty lines by ", "; empty when nothing was typed.
QString addressText(const QString& street, const QString& houseNumber, const QString& box, const QString& postalCode,
                    const QString& city);

// A code proposed from a company name: capitals and digits only, at most six.
QString codeFromName(const QString& name);

// The activity codes after the user chose `chosen` as the main one: the choice first as
// "MAIN", then the earlier entries that are neither main nor of the same code.
std::vector<CompanyNace> naceAfterChoice(const std::vector<CompanyNace>& current, const CompanyNace& chosen);
// The activity codes after a register sheet was applied: the sheet's entries in order, those
// of the main activity's code (`CompanySheet::mainNace`; the first entry when there is none)
// "MAIN", the others "SECO"; the main code alone when the sheet lists no entries; `current`
// when the sheet has neither.
std::vector<CompanyNace> naceFromSheet(const CompanySheet& sheet, const std::vector<CompanyNace>& current);
// The main code the form shows and sends: the first "MAIN" entry, else the first entry.
std::optional<CompanyNace> mainNace(const std::vector<CompanyNace>& codes);

// The legal form code a country starts with; none for countries without a default.
std::optional<QString> defaultLegalFormCode(const QString& country);
// The VAT regimes of the country's pack, else the default list.
QStringList vatRegimesFor(const std::vector<CountryPack>& packs, const QString& country);
// The regime kept after a change of country: the current one when still offered.
QString regimeAfterCountryChange(const QString& current, const QStringList& regimes);
// The years offered: two before the current one to one after.
std::vector<int> fiscalYearChoices(int currentYear);
// The firm preselected for the new dossier: the only managed firm, else none.
std::optional<QString> initialFirmToken(const CurrentUser& user);
// The translation key of the enterprise number's label and its hint, by country.
QString enterpriseNumberLabelKey(const QString& country);
QString enterpriseNumberHint(const QString& country);

} // namespace kv::newcompany
