#pragma once
// An accounting firm as its administration screens see it: identity, institute
// registration, link with the sibling product, members and dossiers.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

// A member as assigned to one dossier.
struct FirmCompanyMember {
    std::int64_t id = 0;
    QString name;
    QString role = QStringLiteral("encoder"); // "manager", "encoder", "reviewer"
    bool isActive = true;

    static FirmCompanyMember fromJson(const Json& json);
    static FirmCompanyMember fromJson(const JsonView& json);
};

// One dossier as the firm's administration lists it.
struct FirmCompany {
    QString publicToken;
    QString name;
    std::optional<QString> code;
    std::optional<QString> iconUrl;
    std::optional<QString> logoUrl;
    std::vector<FirmCompanyMember> members;

    static FirmCompany fromJson(const Json& json);
    static FirmCompany fromJson(const JsonView& json);
    // Two upper-case letters from the code (when sent, even empty) or the name.
    QString initials() const;
};

// One dossier as assigned to a member.
struct FirmMemberCompany {
    QString publicToken;
    QString name;
    QString role = QStringLiteral("encoder");

    static FirmMemberCompany fromJson(const Json& json);
    static FirmMemberCompany fromJson(const JsonView& json);
};

// One member of the firm.
struct FirmMember {
    std::int64_t id = 0;
    QString name;
    QString email;
    QString authSource = QStringLiteral("local"); // "local" or "brevalund"
    QString role = QStringLiteral("encoder");     // "admin", "manager", "encoder", "reviewer"
    bool isActive = true;
    bool allCompanies = false;
    std::vector<FirmMemberCompany> companies;
    bool passwordResetAllowed = false;
    // "admin_only", "demo", "inactive", "brevalund", "platform_admin", "self", "shared"
    std::optional<QString> passwordResetReason;
    std::optional<QDateTime> tempPasswordExpiresAt;
    bool tempPasswordExpired = false;

    static FirmMember fromJson(const Json& json);
    static FirmMember fromJson(const JsonView& json);
    // First letters of the first and last words, else the first two letters of
    // the one word, else of the e-mail address; upper-case.
    QString initials() const;
    bool isBrevalund() const;
};

// An accounting firm.
struct Firm {
    QString publicToken;
    QString name;
    std::optional<QString> enterpriseNumber;
    std::optional<QString> vatNumber;
    QString countryCode = QStringLiteral("BE");
    QString locale = QStringLiteral("fr");
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> itaaNumber;
    std::optional<QString> itaaStatus; // "found" when the institute knows the firm
    std::optional<QString> itaaQuality;
    std::optional<QString> address;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> website;
    std::optional<QString> logoUrl;
    bool isPartner = false;
    QString source = QStringLiteral("local"); // "local" or "brevalund"
    std::optional<QDateTime> syncedAt;
    bool canManage = false;
    std::vector<FirmMember> members;
    std::vector<FirmCompany> companies;

    static Firm fromJson(const Json& json);
    static Firm fromJson(const JsonView& json);
    // First letters of the first two words of the name, upper-case; "?" without a name.
    QString initials() const;
    bool isLinkedToBrevalund() const;
    bool itaaFound() const;
};

// The answer to generating a temporary password for a member.
struct GeneratedMemberPassword {
    bool emailSent = false;
    std::optional<QString> password; // present when it is to be shown once
    std::optional<QDateTime> expiresAt;

    static GeneratedMemberPassword fromJson(const Json& json);
    static GeneratedMemberPassword fromJson(const JsonView& json);
};

} // namespace kv
