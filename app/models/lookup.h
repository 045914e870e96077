#pragma once
// Reference lists and register look-ups used while a company's identity is typed:
// legal forms and activity codes in four languages, what company look-up the
// service offers for a country, company search hits and checks, address search
// hits, and the answer that carries a company's official register sheet.
//
// None of these records fails its read on a missing key or an odd value: every key
// goes through a tolerant reader, a text-form rule or a strict boolean rule.
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/company_sheet.h"
#include "models/json_read.h"

namespace kv {

struct LegalForm {
    QString code;
    QString label; // default label: "label", else the French one
    std::optional<QString> labelFr;
    std::optional<QString> labelNl;
    std::optional<QString> labelDe;
    std::optional<QString> labelEn;
    std::optional<QString> abbreviation;
    bool isCommon = false; // the picker lists these first, under a heading of their own

    static LegalForm fromJson(const Json& json);
    static LegalForm fromJson(const JsonView& json);

    QString localizedLabel(const QString& language) const;
    // The abbreviation when there is one, else the label of the language.
    QString short_(const QString& language) const;

    bool operator==(const LegalForm& o) const { return code == o.code; }
};
inline size_t qHash(const LegalForm& f, size_t seed = 0) { return qHash(f.code, seed); }

struct NaceCode {
    QString code;
    QString label;
    std::optional<QString> labelFr;
    std::optional<QString> labelNl;
    std::optional<QString> labelDe;
    std::optional<QString> labelEn;
    std::optional<std::int64_t> level; // depth in the classification

    static NaceCode fromJson(const Json& json);
    static NaceCode fromJson(const JsonView& json);

    QString localizedLabel(const QString& language) const;

    bool operator==(const NaceCode& o) const { return code == o.code; }
};
inline size_t qHash(const NaceCode& n, size_t seed = 0) { return qHash(n.code, seed); }

// What the service's company look-up offers for one country.
struct LookupCapabilities {
    bool search = false; // by company name
    bool cities = false;
    bool streets = false;
    QString source = QStringLiteral("vies"); // "companysearch" or "vies"
    bool providerConfigured = true;

    static LookupCapabilities fromJson(const Json& json);
    static LookupCapabilities fromJson(const JsonView& json);
    // What we assume for a country when the service cannot be asked.
    static LookupCapabilities fallback(const QString& country);

    bool isCompanySearch() const { return source == u"companysearch"; }
};

struct CompanyLookupHit {
    std::optional<QString> status;  // register status: its label, else its code
    std::optional<bool> activeFlag; // the register's own activity flag
    std::optional<QString> rawIdentifier;
    std::optional<bool> peppolRegistered;
    std::optional<bool> viesValid;
    std::optional<bool> registryActive;
    QString country = QStringLiteral("BE");
    std::optional<QString> enterpriseNumber;
    std::optional<QString> vatNumber; // formatted when the service formats it
    QString name;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> logoUrl;

    static CompanyLookupHit fromJson(const Json& json);
    static CompanyLookupHit fromJson(const JsonView& json);

    // The number under which the hit can be looked up again.
    QString identifier() const;
    bool isActive() const;
    QString initials() const;
};

struct CompanyLookupResult {
    std::vector<CompanyLookupHit> data;
    bool providerConfigured = true;
    bool searchSupported = true;

    static CompanyLookupResult fromJson(const Json& json);
    static CompanyLookupResult fromJson(const JsonView& json);
    // The hits an older service answers as a bare list, read as an answer that holds them
    // under "data" and says nothing else.
    static CompanyLookupResult fromHits(const Json& list);
    static CompanyLookupResult fromHits(const JsonView& list);
};

// The quick check of one company; the service sends the flags either under "data"
// or at the top of the answer.
struct QuickVerifyResult {
    std::optional<bool> peppolRegistered;
    std::optional<bool> viesValid;
    std::optional<bool> registryActive;

    static QuickVerifyResult fromJson(const Json& json);
    static QuickVerifyResult fromJson(const JsonView& json);
};

// A street found by the address search, named in French and Dutch.
struct StreetHit {
    std::optional<QString> streetFr;
    std::optional<QString> streetNl;
    std::optional<QString> postalCode;
    std::optional<QString> cityFr;
    std::optional<QString> cityNl;

    static StreetHit fromJson(const Json& json);
    static StreetHit fromJson(const JsonView& json);

    // The name in the interface language, else in the other one.
    QString street(const QString& language) const;
    QString municipality(const QString& language) const;
};

struct CityHit {
    QString postalCode;
    std::optional<QString> cityFr;
    std::optional<QString> cityNl;

    static CityHit fromJson(const Json& json);
    static CityHit fromJson(const JsonView& json);

    QString municipality(const QString& language) const;
};

struct VatCheckResult {
    bool valid = false;
    std::optional<QString> message; // the service's explanation, shown as sent
    std::optional<QString> name;

    static VatCheckResult fromJson(const Json& json);
    static VatCheckResult fromJson(const JsonView& json);
};

// Links that show a company's address on a map.
struct SheetMap {
    std::optional<QString> query;
    std::optional<QString> appleUrl;
    std::optional<QString> googleUrl;
    std::optional<QString> staticUrl;

    static SheetMap fromJson(const Json& json);
    static SheetMap fromJson(const JsonView& json);
};

// The answer that carries the official register sheet of a dossier or a third party.
struct SheetResponse {
    std::optional<CompanySheet> sheet;
    std::optional<QDateTime> sheetAt; // when the sheet was fetched from the register
    SheetMap map;

    static SheetResponse fromJson(const Json& json);
    static SheetResponse fromJson(const JsonView& json);
};

} // namespace kv
