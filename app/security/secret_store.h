#pragma once
// A store of secrets by key. The application uses the platform keychain (SecureVault);
// tests use an in-memory store behind the same interface.
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace kv {

// What a read found: the item, no item, or no answer (a failure or the time limit).
struct SecretRead {
    enum class Status { Found, Missing, Failed };
    Status status = Status::Failed;
    QString value; // when found
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored text, or none (missing item, failure, time limit).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // The same, telling a missing item from a keychain that failed or did not answer: a key
    // that is only unreachable must not be replaced by a new one. By default every none
    // counts as missing, which holds for a store that cannot fail.
    virtual QCoro::Task<SecretRead> readChecked(QString key)
    {
        const std::optional<QString> value = co_await read(std::move(key));
        SecretRead result;
        result.status = value ? SecretRead::Status::Found : SecretRead::Status::Missing;
        if (value)
            result.value = *value;
        co_return result;
    }
    // Writes, reads back and answers whether the value read equals the value written.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // Removes the item; failures are ignored.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace kv
