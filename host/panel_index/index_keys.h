#pragma once
// The offline index's keys. One master key of 32 random bytes, made on this device the first
// time it is needed and kept only as a keychain item; from it, by HKDF-SHA256, one key per
// use. The master key is never written anywhere else, never logged, and a key found in the
// keychain is never replaced: only an item the keychain reports missing gets a new one, so
// a keychain that is locked or failing leaves the index without a key for now.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kv {
class SecretStore;
}

namespace kv::panel_index {

// The two keys the index works with, wiped when the last holder lets go.
struct DerivedKeys {
    QByteArray pages; // the database's file system ("sqlite-vfs")
    QByteArray files; // the sealed documents ("files")
    ~DerivedKeys();
};
using SharedKeys = std::shared_ptr<const DerivedKeys>;

class IndexKeys {
public:
    static const QString kItemName; // the keychain item of the master key

    // `limit` bounds each keychain step.
    IndexKeys(SecretStore& secrets, std::chrono::milliseconds limit);
    ~IndexKeys();
    IndexKeys(const IndexKeys&) = delete;
    IndexKeys& operator=(const IndexKeys&) = delete;

    // The derived keys, from the cached master key or the keychain (a new master key only
    // when the item is missing); none when the keychain fails, does not answer in time,
    // refuses the new item or holds an item that is not a 32-byte key.
    QCoro::Task<SharedKeys> keys();
    // Forgets the master key here and in the keychain.
    QCoro::Task<void> forget();

    // HKDF-SHA256 of the master key, no salt, "kestravon-panel/<label>" as info, 32 bytes.
    static QByteArray derive(const QByteArray& master, const QByteArray& label);

private:
    // Kept apart so that a keychain answer arriving after this object went finds it alive.
    struct State;
    static QCoro::Task<SharedKeys> obtain(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace kv::panel_index
