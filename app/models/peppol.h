#pragma once
// A dossier's registration on the Peppol e-invoicing network and the answers of
// Peppol look-ups: registration state, provider call log, one participant's
// look-up and the batch re-check of third parties.
//
// The provider's answers pass through the service loosely typed; apart from the
// batch results list, nothing here fails a read on a value of an unexpected kind.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

// The dossier's registration at the Peppol provider.
struct PeppolIdentity {
    std::optional<QString> fullId; // scheme and value
    // "none", "pending", "active", "inactive", "deleted", "error", "external"
    QString status = QStringLiteral("pending");
    std::optional<std::int64_t> b2brAccountId;
    std::optional<QDateTime> activatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QDateTime> lastCheckedAt;
    std::optional<QString> lastError;

    static PeppolIdentity fromJson(const Json& json);
    static PeppolIdentity fromJson(const JsonView& json);
};

// The provider account a registration belongs to.
struct PeppolAccount {
    std::optional<std::int64_t> id;
    std::optional<QString> name;
    bool archived = false;

    static PeppolAccount fromJson(const Json& json);
    static PeppolAccount fromJson(const JsonView& json);
};

// How the dossier's Peppol documents are delivered.
struct PeppolTransport {
    bool enabled = false;
    bool reception = false;
    bool invoice = false;
    bool creditNote = false;
    bool selfBilling = false;
    bool order = false;
    bool applicationResponse = false;
    QStringList standardDocuments;

    static PeppolTransport fromJson(const Json& json);
    static PeppolTransport fromJson(const JsonView& json);
    // The switch under its JSON key ("credit_note", ...); false for any other name.
    bool flag(const QString& name) const;
};

// The access point that serves a participant.
struct PeppolAccessPoint {
    std::optional<QString> smpHost;
    std::optional<QString> providerName;
    std::optional<QString> endpointUrl;
    std::optional<QString> technicalContact;

    static PeppolAccessPoint fromJson(const Json& json);
    static PeppolAccessPoint fromJson(const JsonView& json);
};

// One document type a participant can receive.
struct PeppolDocumentType {
    QString id;
    QString name; // the id when the service gives no name
    std::optional<QString> family;
    std::optional<QString> description;

    static PeppolDocumentType fromJson(const Json& json);
    static PeppolDocumentType fromJson(const JsonView& json);
};

// The dossier's Peppol registration state.
struct PeppolStatus {
    std::optional<PeppolIdentity> identity;
    std::optional<PeppolAccount> account;
    std::optional<PeppolTransport> transport;
    std::optional<PeppolAccessPoint> accessPoint;
    std::optional<QString> participantId;
    std::optional<QString> status;
    bool published = false;             // "smp" -> "published"
    std::optional<QDateTime> checkedAt; // "smp" -> "checked_at"
    std::optional<QString> source;      // "directory", "sml" or "none"
    std::vector<PeppolDocumentType> supportedDocuments;
    bool canRegister = false;
    QStringList blockers;
    // Same positions as `blockers`: "address_missing", "email_missing",
    // "provider_not_configured", "vat_number_missing".
    QStringList blockerCodes;
    bool managedByBrevalund = false;
    std::optional<QString> externalProvider;
    bool providerConfigured = true;

    static PeppolStatus fromJson(const Json& json);
    static PeppolStatus fromJson(const JsonView& json);

    // The status, else the identity's, else "none".
    QString effectiveStatus() const;
    std::optional<QString> effectiveParticipantId() const;
    // Ids of the supported document types in list order, without repeats.
    QStringList supportedIds() const;
    bool isActive() const;
    bool isExternal() const;
    bool hasIdentity() const;
};

// One call of the service to its Peppol provider.
struct PeppolApiLog {
    QString method = QStringLiteral("GET"); // upper case
    QString uri;
    std::optional<std::int64_t> status;
    std::optional<std::int64_t> durationMs;
    std::optional<QString> error;
    std::optional<QDateTime> createdAt;

    static PeppolApiLog fromJson(const Json& json);
    static PeppolApiLog fromJson(const JsonView& json);
};

// The look-up of one participant.
struct PeppolLookupResult {
    std::optional<QString> identifier;
    bool registered = false;
    std::optional<PeppolAccessPoint> accessPoint;
    QStringList documentTypes;
    std::optional<QString> source;
    std::optional<QDateTime> checkedAt;
    bool stale = false;

    static PeppolLookupResult fromJson(const Json& json);
    static PeppolLookupResult fromJson(const JsonView& json);
};

// A document type's short name: the part before "##" (when it is not at the start), then the
// part after the last "::" (when not at the start); the whole identifier when that leaves nothing.
QString peppolDocumentShortLabel(const QString& identifier);

// The re-check of one third party.
struct PeppolCheckItem {
    std::int64_t id = 0;
    std::optional<bool> registered; // none: the service did not say

    static PeppolCheckItem fromJson(const Json& json);
    static PeppolCheckItem fromJson(const JsonView& json);
};

// One batch of re-checking the Peppol reachability of a dossier's third parties.
struct PeppolCheckAllResult {
    std::int64_t checked = 0;
    std::int64_t registered = 0;
    std::int64_t errors = 0;
    std::int64_t remaining = 0;
    std::vector<PeppolCheckItem> results;

    // Fails when "results" is present but not a list.
    static PeppolCheckAllResult fromJson(const Json& json);
    static PeppolCheckAllResult fromJson(const JsonView& json);
};

} // namespace kv
