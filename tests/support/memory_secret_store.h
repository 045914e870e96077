#pragma once
// An in-memory secret store for unit tests. Every operation finishes on a later turn of the
// event loop, in call order, like a keychain that answers asynchronously; `failWrites`
// makes writes answer false without storing, `failReads` makes reads fail (no answer).
// A keychain outlives whoever asks it; so that a test's store does too, the store lets the
// steps still under way finish before it goes (a screen's coroutine left half way when its
// window closed), and a step that still finds it gone stops the run with the key it was
// after, rather than reading freed memory in a later test.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "security/secret_store.h"

namespace kvtest {

class MemorySecretStore : public kv::SecretStore {
public:
    MemorySecretStore() { live().insert(this); }
    ~MemorySecretStore() override
    {
        QDeadlineTimer deadline(3000);
        while (m_underWay > 0 && QCoreApplication::instance() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        live().remove(this);
    }
    MemorySecretStore(const MemorySecretStore&) = delete;
    MemorySecretStore& operator=(const MemorySecretStore&) = delete;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++m_underWay;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        stillHere(key);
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
        ++m_underWay;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        stillHere(key);
        if (failWrites)
            co_return false;
        items.insert(key, value);
        co_return true;
    }
    QCoro::Task<void> remove(QString key) override
    {
        ++m_underWay;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        stillHere(key);
        items.remove(key);
    }

    QMap<QString, QString> items;
    bool failWrites = false;
    bool failReads = false;
    int reads = 0;

private:
    static QSet<const void*>& live()
    {
        static QSet<const void*> stores;
        return stores;
    }
    void stillHere(const QString& key)
    {
        if (!live().contains(this))
            qFatal("a secret store was used after it was gone (key %s)", qPrintable(key));
        --m_underWay;
    }
    int m_underWay = 0;
};

} // namespace kvtest
