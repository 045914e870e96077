#pragma once
// One change made while the service could not be reached, held in the outbox until the sync
// engine has pushed it. Stored as a JSON object of 23 keys in a fixed order (the order is the
// stored format), with its store key (the twelve-digit sequence number) beside it.
#include <QDateTime>
#include <QString>

#include <optional>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

struct PendingMutation {
    QString clientMutationId;
    QString operationId;
    QString userScope;
    QString company;
    QDateTime occurredAt; // UTC
    QString resource;
    QString op = QStringLiteral("update");
    qint64 priority = 9;
    QString method = QStringLiteral("POST");
    QString path;
    std::optional<qint64> id;
    std::optional<qint64> parentId;
    std::optional<qint64> tempId;
    std::optional<QString> clientTempId;
    std::optional<qint64> baseVersion;
    Json data = Json::object();
    std::optional<QString> action;
    std::optional<Json> optimistic;
    std::optional<QString> subject;
    QString status = QStringLiteral("pending");
    qint64 attempts = 0;
    std::optional<QString> error;
    std::optional<Json> conflict;

    // Not part of the JSON: the key in the outbox, empty until stored, and whether the
    // change has been handed to the service at least once (a push may have applied it).
    QString storeKey;
    bool sent = false;

    // Missing or mistyped keys take their defaults; an unreadable "occurred_at" the time
    // `now` gives.
    static PendingMutation fromJson(const Json& json, const QString& storeKey, const Now& now = {});
    Json toJson() const;
    // The element of a push request.
    Json toPushJson() const;

    bool isPending() const { return status == u"pending"; }
    bool isConflict() const { return status == u"conflict"; }
    bool isRejected() const { return status == u"rejected"; }

    // The outbox key of a sequence number: twelve digits with leading zeros.
    static QString storeKeyOf(qint64 sequence);
};

} // namespace kv
