#pragma once
// A dossier's customers and suppliers: the party with its identity, contact, bank,
// VAT, register, VIES, Peppol, activity and retention-obligation state, its balance,
// the dossier's party categories, the history of register activity checks, and the
// choice of the language of a new party.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/json_read.h"

namespace kv {

struct ThirdParty;

namespace third_party {
// A retention-obligation word: "obligation", "noObligation", "notInDomain" or none.
// Underscores and case do not matter (NO_OBLIGATION reads as noObligation).
std::optional<QString> retainmentStatus_(const Json* v);
std::optional<QString> retainmentStatus_(const JsonView& v);
// "active" or "inactive" in any case; every other value is "unknown".
QString activityStatus_(const Json* v);
QString activityStatus_(const JsonView& v);
// The party under "third_party", lent the object's "retainment" when it has none of
// its own; none when there is no party object.
std::optional<ThirdParty> thirdPartyWithRetainment_(const Json& object);
} // namespace third_party

// One customer or supplier of the dossier.
struct ThirdParty {
    std::int64_t id = 0;
    QString type; // "customer" or "supplier"
    QString code;
    QString name;
    std::optional<QString> vatNumber;
    QString country = QStringLiteral("BE");
    std::optional<QString> iban;
    std::optional<QString> bic;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> addressLine2;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> contactName;
    std::optional<QString> language;
    std::optional<QString> category;
    QString currency = QStringLiteral("EUR");
    // "subject", "not_subject", "exempt", "intra_eu" or "non_eu"
    QString vatStatus = QStringLiteral("subject");
    std::optional<QString> phone;
    std::optional<QString> fax;
    std::optional<QString> website;
    std::optional<QString> bankAccount;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<QString> form28150Type; // "none", "commissions", "fees" or "benefits"
    std::optional<QString> profession28150;
    bool isNaturalPerson = false;
    std::optional<QString> notes;
    std::optional<std::int64_t> defaultVatCodeId;
    std::optional<std::int64_t> defaultAccountId;
    std::optional<VatCode> defaultVatCode;
    std::optional<Account> defaultAccount;
    std::optional<bool> viesValid; // none: never tested
    std::optional<QDateTime> viesCheckedAt;
    std::optional<QString> viesName;
    std::optional<QString> peppolIdentifier;
    std::optional<bool> peppolRegistered; // none: never looked up
    std::optional<QDateTime> peppolCheckedAt;
    std::optional<QString> enterpriseNumber;
    std::optional<QString> legalFormCode;
    std::optional<QString> houseNumber;
    std::optional<QString> box;
    std::optional<QString> naceCode;
    std::optional<QDateTime> companySheetAt;
    bool pendingSync = false;
    QString activityStatus = QStringLiteral("unknown"); // "active", "inactive" or "unknown"
    std::optional<QDateTime> activityCheckedAt;
    std::optional<QDateTime> activityChangedAt;
    std::optional<QDateTime> inactiveSince;
    std::optional<QString> registryStatusLabel;
    std::optional<QString> retainmentStatus; // "obligation", "noObligation" or "notInDomain"
    std::optional<std::int64_t> retainmentFiscalPct;
    std::optional<std::int64_t> retainmentSocialPct;
    std::optional<QDateTime> retainmentExpiresAt;
    std::optional<QDateTime> retainmentCheckedAt;

    static ThirdParty fromJson(const Json& json);
    static ThirdParty fromJson(const JsonView& json);

    // By country, else by a VAT number that starts with BE once its separators are gone.
    bool isBelgian() const;
    bool isActivityUnknown() const;
    // The number to look the party up in the company register: enterprise number, else VAT number.
    std::optional<QString> lookupIdentifier() const;

    // Two reads of one party are the same item in lists and selections.
    bool operator==(const ThirdParty& o) const { return id == o.id; }
};
inline size_t qHash(const ThirdParty& t, size_t seed = 0) { return ::qHash(static_cast<qint64>(t.id), seed); }

// The balance of one party.
struct ThirdPartyBalance {
    std::int64_t thirdPartyId = 0;
    JsonNumber outstanding;
    std::int64_t openItems = 0;

    static ThirdPartyBalance fromJson(const Json& json);
    static ThirdPartyBalance fromJson(const JsonView& json);
};

// A category name of the dossier with the number of parties that use it.
struct ThirdPartyCategory {
    QString name;
    std::int64_t customers = 0;
    std::int64_t suppliers = 0;

    // A list, or an object holding it under "data".
    static std::vector<ThirdPartyCategory> listFromJson(const Json& value);
    static std::vector<ThirdPartyCategory> listFromJson(const JsonView& value);
};

// The present activity state of a party, at the head of its activity history.
struct ThirdPartyActivitySummary {
    std::optional<QDateTime> activityCheckedAt;
    std::optional<QDateTime> activityChangedAt;
    std::optional<QDateTime> inactiveSince;
    std::optional<QString> registryStatusLabel;
    std::optional<bool> viesValid;

    static ThirdPartyActivitySummary fromJson(const Json& json);
    static ThirdPartyActivitySummary fromJson(const JsonView& json);
};

// One register activity test of a party.
struct ThirdPartyStatusCheck {
    std::optional<QDateTime> checkedAt;
    QString source = QStringLiteral("auto"); // "auto", "manual" or "sync"
    QString status = QStringLiteral("unknown");
    std::optional<QString> previousStatus;
    bool changed = false;
    std::optional<bool> vatValid;
    std::optional<QString> vatName;
    std::optional<QString> registryCode;
    std::optional<QString> registryLabel;
    std::optional<QString> error;

    static ThirdPartyStatusCheck fromJson(const Json& json);
    static ThirdPartyStatusCheck fromJson(const JsonView& json);
};

// The activity history of one party.
struct ThirdPartyActivityHistory {
    std::optional<ThirdPartyActivitySummary> thirdParty;
    std::vector<ThirdPartyStatusCheck> data;
    std::int64_t documentsAfterCessation = 0;

    static ThirdPartyActivityHistory fromJson(const Json& json);
    static ThirdPartyActivityHistory fromJson(const JsonView& json);
};

// The answer of testing one party's activity now; only the party is kept.
struct ThirdPartyActivityCheckResult {
    std::optional<ThirdParty> thirdParty;

    static ThirdPartyActivityCheckResult fromJson(const Json& json);
    static ThirdPartyActivityCheckResult fromJson(const JsonView& json);
};

// Chooses the language of a new party.
struct ThirdPartyDefaults {
    ThirdPartyDefaults() = delete;

    // "fr", "nl", "en" or "de" from the user's locale, else from the dossier's; none
    // when neither names one of those (either argument may be null).
    static std::optional<QString> language(const Company* company, const CurrentUser* user);
};

} // namespace kv
