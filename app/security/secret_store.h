#pragma once
// A store of secrets by key. The application uses the platform keychain (SecureVault);
// tests use an in-memory store behind the same interface.
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace kv {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored text, or none (missing item, failure, time limit).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Writes, reads back and answers whether the value read equals the value written.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // Removes the item; failures are ignored.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace kv
