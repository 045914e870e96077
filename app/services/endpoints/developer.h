#pragma once
// Programs' access to the firm's data: personal API tokens with abilities, an expiry and a
// dossier scope, and the webhooks the service calls on business events. The lists of tokens,
// webhooks and deliveries are read by the demo group (ApiClientDemo).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/api_group.h"

namespace kv {

class ApiClientDeveloper : ApiGroup {
public:
    // abilities from "read", "write", "sync"; the expiry goes out as the same instant in UTC;
    // companies: dossier tokens, none for every dossier. The answer holds the new token,
    // shown once and never kept by the client.
    QCoro::Task<Json> createIntegrationToken(QStringList abilities, std::optional<QStringList> companies,
                                             std::optional<QDateTime> expiresAt, QString name);
    QCoro::Task<void> deleteIntegrationToken(std::int64_t tokenId);
    // fields: {"url", "events", "is_active"}; the answer holds the signing secret, shown once.
    QCoro::Task<Json> createFirmWebhook(QString firm, Json fields);
    // The dialog's fields, or {"is_active"} alone from the on/off switch.
    QCoro::Task<Json> updateFirmWebhook(QString firm, std::int64_t webhookId, Json fields);
    // The service's report of a test delivery.
    QCoro::Task<Json> testFirmWebhook(QString firm, std::int64_t webhookId);
    QCoro::Task<void> deleteFirmWebhook(QString firm, std::int64_t webhookId);
    // The same calls by the id as the list gave it: a number or a text (a public token).
    QCoro::Task<void> deleteIntegrationToken(QString tokenId);
    QCoro::Task<Json> updateFirmWebhook(QString firm, QString webhookId, Json fields);
    QCoro::Task<Json> testFirmWebhook(QString firm, QString webhookId);
    QCoro::Task<void> deleteFirmWebhook(QString firm, QString webhookId);

    // An instant as the service reads it: ISO 8601 in UTC with milliseconds and "Z".
    static QString utcText(const QDateTime& instant);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDeveloper(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
