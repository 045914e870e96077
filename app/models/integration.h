#pragma once
// The integrations catalogue of a dossier and the results of running integrations.
//
// Integrations are added on the service side faster than the client ships, so none of
// these records ever fails its read: texts are taken in their text form and every
// other key falls back to a neutral value.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/json_read.h"

namespace kv {

// One counted summary of a run. Different integrations fill different keys, so every
// counter stays absent (not 0) when the service did not send it.
struct IntegrationSyncSummary {
    std::vector<Json> missingItems; // objects only, in the order sent
    std::optional<std::int64_t> documents;
    std::optional<std::int64_t> bankTransactions;
    std::optional<std::int64_t> fixedAssets;
    std::optional<QString> message;
    std::optional<std::int64_t> present;
    std::optional<std::int64_t> missing;
    std::optional<std::int64_t> booked;
    std::optional<std::int64_t> bookedTotal;
    std::optional<std::int64_t> toBook;
    std::vector<Json> bookingErrors;
    std::optional<std::int64_t> sentTotal;
    std::optional<std::int64_t> sent24h;
    std::optional<std::int64_t> pending;
    std::optional<std::int64_t> failedTotal;
    QStringList addresses;
    std::vector<Json> history;
    std::optional<QString> authorizeUrl;
    std::optional<bool> connected;
    std::optional<std::int64_t> bookedRemote;
    std::optional<QString> folder;

    // Takes any value: a bare value that is not an object becomes the message.
    static IntegrationSyncSummary fromJson(const Json* value);
    static IntegrationSyncSummary fromJson(const Json& value) { return fromJson(&value); }
    static IntegrationSyncSummary fromJson(const JsonView& value);
};

struct IntegrationConsent {
    std::optional<QDateTime> givenAt;
    std::optional<QString> by;

    static IntegrationConsent fromJson(const Json& json);
    static IntegrationConsent fromJson(const JsonView& json);
};

struct IntegrationConnection {
    bool isActive = false;
    QString status = QStringLiteral("disconnected"); // "connected", "disconnected", "error"
    QMap<QString, QString> configMasked;             // as the service masks it
    std::vector<std::pair<QString, QString>> configInOrder; // the same, in the order sent
    std::optional<QDateTime> lastSyncAt;
    std::optional<IntegrationSyncSummary> lastResult;
    std::optional<IntegrationConsent> consent;

    static IntegrationConnection fromJson(const Json& json);
    static IntegrationConnection fromJson(const JsonView& json);
};

// One choice of a "select" configuration field; the service sends either
// {"value", "label"} objects or bare values.
struct IntegrationConfigOption {
    QString value;
    QString label;

    static IntegrationConfigOption fromJson(const Json& value);
    static IntegrationConfigOption fromJson(const JsonView& value);
};

struct IntegrationConfigField {
    QString key;
    QString label;
    QString type = QStringLiteral("text"); // "text", "bool", "select", "secret"
    bool required = false;
    std::vector<IntegrationConfigOption> options;

    static IntegrationConfigField fromJson(const Json& json);
    static IntegrationConfigField fromJson(const JsonView& json);
};

struct Integration {
    QString slug;
    QString name;
    QString category = QStringLiteral("api");
    QString description;
    std::optional<QString> logoUrl;
    QString status = QStringLiteral("coming_soon"); // "available", "beta", "coming_soon", "connected"
    QStringList capabilities;
    std::vector<IntegrationConfigField> configSchema;
    std::optional<QString> openTab;
    std::optional<IntegrationConnection> connection;
    QStringList actions; // "activate", "configure", "deactivate", "notify_me", "open_tab", "sync"

    static Integration fromJson(const Json& json);
    static Integration fromJson(const JsonView& json);

    QString initials() const;
    bool isComingSoon() const { return status == u"coming_soon"; }
    bool isFileImport() const { return slug == u"file_import"; }
    bool can(const QString& action) const { return actions.contains(action); }
};

struct IntegrationRun {
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> finishedAt;        // none while running
    QString status = QStringLiteral("success"); // "running", "success", "error"
    std::optional<IntegrationSyncSummary> summary;
    std::optional<QString> message;

    static IntegrationRun fromJson(const Json& json);
    static IntegrationRun fromJson(const JsonView& json);
};

// The answer to a manual synchronisation of one integration.
struct IntegrationSyncResult {
    IntegrationRun run;
    IntegrationSyncSummary summary;

    static IntegrationSyncResult fromJson(const Json& json);
    static IntegrationSyncResult fromJson(const JsonView& json);
};

struct IntegrationTestResult {
    bool ok = false;
    QString message;
    std::optional<QString> authorizeUrl;

    static IntegrationTestResult fromJson(const Json& json);
    static IntegrationTestResult fromJson(const JsonView& json);
};

// The answer to synchronising a dossier with the sibling product.
struct SyncResult {
    std::int64_t documents = 0;
    std::int64_t bankTransactions = 0;
    std::int64_t fixedAssets = 0;
    // Why no new synchronisation ran: "recent" or "in_progress"; none when one ran.
    std::optional<QString> coalesced;
    std::optional<std::int64_t> coalescedAge; // seconds, with "recent"

    static SyncResult fromJson(const Json& json);
    static SyncResult fromJson(const JsonView& json);
};

} // namespace kv
