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

IndexKeys::IndexKeys(SecretStore& secrets, std::chrono::milliseconds limit) : m_secrets(secrets), m_limit(limit) {}

IndexKeys::~IndexKeys() { dropCached(); }

void IndexKeys::dropCached() { wipe(m_master); }

QByteArray IndexKeys::derive(const QByteArray& master, const QByteArray& label)
{
    return sealing::hkdfSha256(master, {}, QByteArrayLiteral("kestravon-panel/") + label, sealing::kKeyBytes);
}

QCoro::Task<SharedKeys> IndexKeys::keys()
{
    if (m_master.isEmpty()) {
        const std::optional<SecretRead> read = co_await withTimeLimit(m_secrets.readChecked(kItemName), m_limit);
        if (!read || read->status == SecretRead::Status::Failed)
            co_return SharedKeys(); // locked, failing or silent: no key now, and nothing replaced
        if (read->status == SecretRead::Status::Found) {
            std::optional<QByteArray> found = decodeMaster(read->value);
            if (!found) {
                // Not ours to replace; a purge removes it.
                qCWarning(lcKeys) << "QX index : the keychain item of the index is not a key; the index stays closed";
                co_return SharedKeys();
            }
            m_master = *found;
            wipe(*found);
        } else {
            QByteArray fresh = sealing::randomBytes(sealing::kKeyBytes);
            QByteArray encoded = fresh.toBase64();
            const std::optional<bool> written =
                co_await withTimeLimit(m_secrets.write(kItemName, QString::fromLatin1(encoded)), m_limit);
            wipe(encoded);
            if (!written || !*written) {
                wipe(fresh);
                co_return SharedKeys();
            }
            m_master = fresh;
            wipe(fresh);
        }
    }
    auto keys = std::make_shared<DerivedKeys>();
    keys->pages = derive(m_master, "sqlite-vfs");
    keys->files = derive(m_master, "files");
    co_return keys;
}

QCoro::Task<void> IndexKeys::forget()
{
    dropCached();
    co_await withTimeLimit(m_secrets.remove(kItemName), m_limit);
}

} // namespace kv::panel_index
