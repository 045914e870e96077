#pragma once
// An in-memory secret store for unit tests. Every operation finishes on a later turn of the
// event loop, in call order, like a keychain that answers asynchronously; `failWrites`
// makes writes answer false without storing, `failReads` makes reads fail (no answer).
#include <QMap>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "security/secret_store.h"

namespace kvtest {

class MemorySecretStore : public kv::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ++reads;
        if (failReads)
            co_return std::nullopt;
        auto it = items.constFind(key);
        if (it == items.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<kv::SecretRead> readChecked(QString key) override
    {
        const std::optional<QString> value = co_await read(std::move(key));
        kv::SecretRead result;
        if (failReads)
            co_return result;
        result.status = value ? kv::SecretRead::Status::Found : kv::SecretRead::Status::Missing;
        result.value = value.value_or(QString());
        co_return result;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (failWrites)
            co_return false;
        items.insert(key, value);
        co_return true;
    }
    QCoro::Task<void> remove(QString key) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        items.remove(key);
    }

    QMap<QString, QString> items;
    bool failWrites = false;
    bool failReads = false;
    int reads = 0;
};

} // namespace kvtest
