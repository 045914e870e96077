#pragma once
// The saved login: one account's e-mail and password in the vault, released only after the
// device owner authenticated, and the bookkeeping of when to offer saving it.
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace kv {

class Preferences;
class SecretStore;

struct SavedLogin {
    QString email;
    QString password;
    bool operator==(const SavedLogin&) const = default;
};

class CredentialVault {
public:
    // Owner authentication with a reason text; true when the owner was recognised.
    using Authenticate = std::function<QCoro::Task<bool>(QString reason)>;

    CredentialVault(SecretStore& store, Preferences& prefs) : m_store(store), m_prefs(prefs) {}
    static CredentialVault& instance();

    // Whether a value written to the vault can be read back (a probe write and delete).
    QCoro::Task<bool> available();
    // "face" or "fingerprint": this platform offers no face recognition service.
    QString kind() const { return QStringLiteral("fingerprint"); }
    QCoro::Task<bool> shouldOffer(QString email);
    QCoro::Task<bool> save(QString email, QString password);
    void decline(const QString& email);
    // Authenticates first; reads and parses the saved login only after success. A damaged
    // item makes the whole saved login forgotten.
    QCoro::Task<std::optional<SavedLogin>> unlock(QString reason, Authenticate authenticate);
    QCoro::Task<void> clear();
    std::optional<QString> savedEmail() const;

private:
    SecretStore& m_store;
    Preferences& m_prefs;
};

} // namespace kv
