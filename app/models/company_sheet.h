#pragma once
// A company's official register sheet, as the service hands it over: the national
// enterprise register's data ("companysearch") or, for other countries, the EU VAT
// number check ("vies"), which may carry little more than the number's validity.
//
// Every key is read tolerantly: a sheet never fails its read, whatever the register
// behind the service sent.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

// An address block of a register sheet.
struct CompanySheetAddress {
    std::optional<QString> street;
    std::optional<QString> houseNumber;
    std::optional<QString> box;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> country;

    static CompanySheetAddress fromJson(const Json& json);
    static CompanySheetAddress fromJson(const JsonView& json);

    QString line1() const;   // "Rue Haute 12 bte 3"
    QString line2() const;   // "1000 Bruxelles"
    QString oneLine() const; // both, joined by ", "
    bool isEmpty() const;    // the country alone does not make an address
};

// The contact block of a register sheet.
struct CompanySheetContacts {
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
    std::optional<QString> fax;
    std::optional<QString> mobile;

    static CompanySheetContacts fromJson(const Json& json);
    static CompanySheetContacts fromJson(const JsonView& json);
};

// One activity code of the sheet.
struct CompanySheetNace {
    QString code;
    std::optional<QString> label;
    QString classification; // "MAIN", "SECO" or "ANCI"

    static CompanySheetNace fromJson(const Json& json);
    static CompanySheetNace fromJson(const JsonView& json);
};

// One establishment unit of the register.
struct CompanySheetEstablishment {
    std::optional<QString> number;
    std::optional<QString> name;
    std::optional<QString> addressLine;
    std::optional<QDateTime> startDate;

    static CompanySheetEstablishment fromJson(const Json& json);
    static CompanySheetEstablishment fromJson(const JsonView& json);
};

struct CompanySheet {
    QString country = QStringLiteral("BE");
    std::optional<bool> statusActive;                 // the register's own activity flag, when it gives one
    std::optional<QString> enterpriseNumberFormatted; // display forms supplied by the service
    std::optional<QString> vatNumberFormatted;
    std::optional<QString> juridicalSituation;
    std::optional<QString> enterpriseNumber; // the plain numbers identify and fill forms
    std::optional<QString> vatNumber;
    std::optional<QString> name;
    QStringList otherNames;               // commercial name, abbreviation, other names
    std::optional<QString> legalFormCode; // the register's code of the legal form
    std::optional<QString> legalFormLabel;
    std::optional<QString> status; // register status: its label, else its code
    std::optional<QDateTime> startDate;
    CompanySheetAddress address;
    std::optional<QString> addressLine; // for registers that send the address as one text
    CompanySheetContacts contacts;
    std::vector<CompanySheetNace> naceCodes;
    std::optional<QString> mainNaceCode;
    std::optional<QString> peppolId;
    std::optional<bool> peppolActive;
    std::vector<CompanySheetEstablishment> establishments;
    std::optional<QDateTime> fetchedAt;
    std::optional<QString> source; // "companysearch" or "vies"
    std::optional<bool> valid;     // the register's verdict on the number, when given

    static CompanySheet fromJson(const Json& json);
    static CompanySheet fromJson(const JsonView& json);
    // The main activity: the entry of the main code, else the first entry classified "MAIN".
    // The main code alone does not count when no entry carries it.
    std::optional<CompanySheetNace> mainNace() const;
    // Only a verdict on the number: no name, no address, no activity codes.
    bool isValidityOnly() const { return !name && address.isEmpty() && !addressLine && naceCodes.empty(); }
    // The number the dossier is bound to its sheet by: the enterprise number, else the VAT number.
    std::optional<QString> identifier() const;
    // The register's own flag when it gives one, else judged by the status text (none: active).
    bool isActive() const { return json::statusActive_(statusActive, status); }
};

} // namespace kv
