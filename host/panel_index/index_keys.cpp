/*
 * Keeps one random master key in the secret store and derives from it the two keys that seal the
 * index's pages and its files. A request uses the master held in memory, else reads it from the
 * store, else makes one and writes it there. Callers get a null pointer when the store fails or
 * stays silent past the time limit. The master lives in a shared state, so a request still waiting
 * on the store can outlast its owner.
 */
#include "panel_index/index_keys.h"

#include "offline/sealing.h"
#include "security/secret_store.h"
#include "util/async.h"

#include <QLoggingCategory>

#include <openssl/crypto.h>

namespace kv::panel_index {

namespace {

Q_LOGGING_CATEGORY(lcKeys, "kv.panel.index")

void wipe(QByteArray& bytes)
{
    // `data()` detaches a shared buffer, so wiping one copy leaves the bytes of another holder
    // intact; `obtain` relies on this when it wipes `found` and `fresh` after assigning them to
    // the master.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

std::optional<QByteArray> decodeMaster(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != sealing::kKeyBytes) {
        wipe(decoded.decoded);
        return std::nullopt;
    }
    return decoded.decoded;
}

} // namespace

const QString IndexKeys::kItemName = QStringLiteral("rwfeyySpt.e4");

DerivedKeys::~DerivedKeys()
{
    // Held by no other copy: the keys are made here and only read elsewhere.
    wipe(pages);
    wipe(files);
}

struct IndexKeys::State {
    // Held by reference, so the store must outlive every pending request.
    SecretStore& secrets;
    std::chrono::milliseconds limit;
    QByteArray master;
    ~State() { wipe(master); }
};

IndexKeys::IndexKeys(SecretStore& secrets, std::chrono::milliseconds limit)
    : m_state(std::make_shared<State>(State{secrets, limit, {}}))
{}

IndexKeys::~IndexKeys() { wipe(m_state->master); }

QByteArray IndexKeys::derive(const QByteArray& master, const QByteArray& label)
{
    // The same master and label give the same key again, so derived keys are never stored;
    // changing a label makes existing data unreadable.
    return sealing::hkdfSha256(master, {}, QByteArrayLiteral("kestravon-panel/") + label, sealing::kKeyBytes);
}

QCoro::Task<SharedKeys> IndexKeys::keys() { return obtain(m_state); }

QCoro::Task<SharedKeys> IndexKeys::obtain(std::shared_ptr<State> state)
{
    if (state->master.isEmpty()) {
        const std::optional<SecretRead> read = co_await withTimeLimit(state->secrets.readChecked(kItemName), state->limit);
        if (!read || read->status == SecretRead::Status::Failed)
            co_return SharedKeys(); // locked, failing or silent: no key now, and nothing replaced
        if (read->status == SecretRead::Status::Found) {
            std::optional<QByteArray> found = decodeMaster(read->value);
            if (!found) {
                // Not ours to replace; a purge removes it.
                qCWarning(lcKeys) << "QX index : the keychain item of the index is not a key; the index stays closed";
                co_return SharedKeys();
            }
            state->master = *found;
            wipe(*found);
        } else {
            QByteArray fresh = sealing::randomBytes(sealing::kKeyBytes);
            QByteArray encoded = fresh.toBase64();
            // The new master is adopted only after a confirmed write; otherwise data could be
            // sealed under a key that is lost on exit.
            const std::optional<bool> written =
                co_await withTimeLimit(state->secrets.write(kItemName, QString::fromLatin1(encoded)), state->limit);
            wipe(encoded);
            if (!written || !*written) {
                wipe(fresh);
                co_return SharedKeys();
            }
            state->master = fresh;
            wipe(fresh);
        }
    }
    auto keys = std::make_shared<DerivedKeys>();
    keys->pages = derive(state->master, "sqlite-vfs");
    keys->files = derive(state->master, "files");
    co_return keys;
}

QCoro::Task<void> IndexKeys::forget()
{
    // Wiped before the wait, so the key leaves memory even when the removal fails or times out.
    wipe(m_state->master);
    std::shared_ptr<State> state = m_state;
    co_await withTimeLimit(state->secrets.remove(kItemName), state->limit);
}

} // namespace kv::panel_index
