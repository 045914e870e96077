#pragma once
// The dossiers the signed-in user can open, their fiscal years, periods and
// activity codes, the country packs offered for a new dossier, and the signed-in
// user with the firms he belongs to.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/dossier_token.h"
#include "models/json_read.h"

namespace kv {

// One accounting period of a fiscal year.
struct Period {
    std::int64_t id = 0;
    std::int64_t number = 0;
    QString label;
    QDateTime startsOn;
    QDateTime endsOn;
    bool isLocked = false;

    static Period fromJson(const Json& json);
    static Period fromJson(const JsonView& json);
};

// One fiscal year of a dossier.
struct FiscalYear {
    std::int64_t id = 0;
    QString code;
    QDateTime startsOn;
    QDateTime endsOn;
    bool isClosed = false;
    std::optional<QDateTime> closedAt;
    std::vector<Period> periods;

    static FiscalYear fromJson(const Json& json);
    static FiscalYear fromJson(const JsonView& json);

    bool operator==(const FiscalYear& o) const { return id == o.id; }
};
inline size_t qHash(const FiscalYear& y, size_t seed = 0) { return ::qHash(static_cast<qint64>(y.id), seed); }

// One activity code (NACE) of a dossier.
struct CompanyNace {
    QString code;           // never empty
    QString classification; // "MAIN", "SECO" or "ANCI"
    std::optional<QString> label;

    // Tolerant: a non-list gives nothing, plain values are secondary codes, and
    // elements without a code are dropped.
    static std::vector<CompanyNace> listFromJson(const Json& value);
    static std::vector<CompanyNace> listFromJson(const JsonView& value);
    // "MAIN"/"PRINCIPAL" -> "MAIN", "ANCI"/"ANCILLARY" -> "ANCI", other words -> "SECO";
    // nothing at all -> "MAIN" when `isMain`, else "SECO".
    static QString normalizeClassification(const std::optional<QString>& value, bool isMain = false);

    // {"code", "classification"}: what the service takes back; the label is not sent.
    Json toJson() const;

    struct Changes {
        std::optional<QString> classification;
    };
    CompanyNace copyWith(const Changes& c) const;
};

// One dossier, addressed everywhere by its public token.
struct Company {
    std::int64_t id = 0;
    QString publicToken;
    QString name;
    std::optional<QString> code;
    std::optional<QString> legalForm;
    std::optional<QString> enterpriseNumber;
    std::optional<QString> vatNumber;
    std::optional<QString> address;
    QString countryPack = QStringLiteral("BE");
    QString vatRegime = QStringLiteral("quarterly"); // "monthly", "quarterly", "franchise"
    QString currency = QStringLiteral("EUR");
    QString locale = QStringLiteral("fr");
    std::optional<QString> firmPublicToken;
    std::int64_t journalEntriesCount = 0;
    std::vector<FiscalYear> fiscalYears;
    std::vector<Journal> journals;
    QString source = QStringLiteral("manual"); // "manual" or "brevalund"
    std::optional<QString> logoUrl;
    std::optional<QString> iconUrl;
    Json settings = Json::object();
    std::optional<QString> legalFormCode;
    std::optional<QString> street;
    std::optional<QString> houseNumber;
    std::optional<QString> box;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> country;
    std::vector<CompanyNace> naceCodes;
    std::optional<QString> mainNaceCode;
    std::optional<QDateTime> companySheetAt;

    static Company fromJson(const Json& json);
    static Company fromJson(const JsonView& json);

    // The public token as the dossier's identity, for the calls and scopes that take one.
    DossierToken token() const { return DossierToken{publicToken}; }
    // The address country, else the country pack.
    QString effectiveCountry() const;
    // By the country pack only; the address country plays no part.
    bool isBelgian() const;
    // The enterprise number, else the VAT number: the key for the registers.
    std::optional<QString> lookupIdentifier() const;
    bool isLinkedToBrevalund() const;
    // Two upper-case letters from the code (when sent, even empty) or the name.
    QString initials() const;
};

// A country's settings package, offered when a dossier is created.
struct CountryPack {
    QString code = QStringLiteral("BE");
    QStringList vatRegimes{QStringLiteral("monthly"), QStringLiteral("quarterly")};

    static CountryPack fromJson(const Json& json);
    static CountryPack fromJson(const JsonView& json);
};

// A firm as seen from the signed-in user.
struct FirmRef {
    QString publicToken;
    QString name;
    std::optional<QString> role; // "admin", "manager", "encoder", "reviewer"
    std::optional<QString> logoUrl;

    static FirmRef fromJson(const Json& json);
    static FirmRef fromJson(const JsonView& json);
};

// The signed-in user.
struct CurrentUser {
    std::int64_t id = 0;
    QString name;
    QString email;
    std::optional<QString> locale;
    bool isPlatformAdmin = false;
    bool isDemo = false;
    bool totpEnabled = false;
    bool sms2faEnabled = false;
    std::optional<QString> sms2faPhone;
    bool sms2faAvailable = false;
    bool mustChangePassword = false;
    std::optional<QString> phone; // never blank
    std::optional<QString> phoneCountry;
    std::optional<QString> countryCode;
    std::vector<FirmRef> firms;
    std::vector<FirmRef> managedFirms;

    static CurrentUser fromJson(const Json& json);
    static CurrentUser fromJson(const JsonView& json);
};

} // namespace kv
