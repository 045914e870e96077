#pragma once
// What the client needs of the offline layer once it started: its refusal, its metadata
// store and its demo data scope. The offline layer implements this and attaches its request
// hook to the client's HTTP client; without it the client runs straight against the service.
#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <string>

#include "models/json_read.h"
#include "util/user_failure.h"

namespace kv {

// The offline layer's refusal of a request, carried as the cause of the HTTP failure.
class OfflineException : public std::exception, public UserFacingFailure {
public:
    OfflineException(QString messageKey_, bool requiresConnection_)
        : messageKey(std::move(messageKey_)), requiresConnection(requiresConnection_)
    {}
    QString messageKey; // "offline.not_available" or "offline.requires_connection"
    bool requiresConnection = false;
    const char* what() const noexcept override { return "offline"; }
    QString userText() const override;
};

class OfflineAccess {
public:
    virtual ~OfflineAccess() = default;
    virtual std::optional<Json> readMeta(const QString& key) = 0;
    // An empty value removes the key; failures are ignored.
    virtual void writeMeta(const QString& key, const Json& value) = 0;
    virtual void enterDemoScope() = 0;
    virtual void leaveDemoScope() = 0;
    // The bytes kept in the file store under `key`; none when the store is closed, nothing is
    // kept there or reading fails. Never throws. Asynchronous: the store reads on its own
    // thread, and a preview must not hold the window while it does.
    virtual QCoro::Task<std::optional<QByteArray>> readFile(QString key)
    {
        (void)key;
        co_return std::nullopt;
    }
};

} // namespace kv
