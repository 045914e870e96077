/*
 * Stores one login as a JSON item in the secret store, and keeps its e-mail and the last declined
 * e-mail in the preferences. save() fills both places, shouldOffer() compares an address with the
 * two remembered ones, and unlock() opens the item only after the caller's authentication
 * succeeded. savedEmail() therefore answers without touching the secret store.
 */
#include "security/credential_vault.h"

#include "models/json_read.h"
#include "security/secure_vault.h"
#include "util/json_text.h"
#include "util/preferences.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
const QString kItem = u"kestravon.saved_login"_s;
const QString kEmail = u"kestravon.saved_login_email"_s;
const QString kDeclined = u"kestravon.saved_login_declined"_s;
const QString kProbe = u"kestravon.vault_probe"_s;
} // namespace

CredentialVault& CredentialVault::instance()
{
    static CredentialVault vault(SecureVault::instance(), Preferences::shared());
    return vault;
}

QCoro::Task<bool> CredentialVault::available()
{
    // The probe has its own key, so testing the store cannot overwrite a saved login.
    const bool ok = co_await m_store.write(kProbe, u"1"_s);
    if (ok)
        co_await m_store.remove(kProbe);
    co_return ok;
}

QCoro::Task<bool> CredentialVault::shouldOffer(QString email)
{
    const bool usable = co_await available();
    if (!usable)
        co_return false;
    if (m_prefs.string(kEmail) == email)
        co_return false;
    if (m_prefs.string(kDeclined) == email)
        co_return false;
    co_return true;
}

QCoro::Task<bool> CredentialVault::save(QString email, QString password)
{
    Json item = Json::object();
    item["email"] = email.toStdString();
    item["password"] = password.toStdString();
    const bool ok = co_await m_store.write(kItem, QString::fromStdString(item.dump()));
    // The preferences follow only a successful write; after a failure the earlier e-mail and
    // refusal still stand.
    if (ok) {
        m_prefs.setString(kEmail, email);
        m_prefs.remove(kDeclined);
    }
    co_return ok;
}

// One address is remembered: declining for A and then for B makes A eligible again.
void CredentialVault::decline(const QString& email) { m_prefs.setString(kDeclined, email); }

QCoro::Task<std::optional<SavedLogin>> CredentialVault::unlock(QString reason, Authenticate authenticate)
{
    bool owner = false;
    try {
        if (authenticate)
            owner = co_await authenticate(reason);
    } catch (...) {
        // A callback that throws counts as a refusal, just as an empty one does.
        owner = false;
    }
    if (!owner)
        co_return std::nullopt;
    const auto text = co_await m_store.read(kItem);
    if (!text)
        co_return std::nullopt;
    const std::string raw = text->toStdString();
    const Json parsed = parseJson(raw);
    const Json* email = json::at(parsed, "email");
    const Json* password = json::at(parsed, "password");
    if (!parsed.is_object() || !email || !email->is_string() || !password || !password->is_string()) {
        // Forgetting the e-mail too lets shouldOffer() propose this address again.
        co_await clear();
        co_return std::nullopt;
    }
    co_return SavedLogin{json::fromUtf8(email->get<std::string>()), json::fromUtf8(password->get<std::string>())};
}

QCoro::Task<void> CredentialVault::clear()
{
    co_await m_store.remove(kItem);
    m_prefs.remove(kEmail);
}

std::optional<QString> CredentialVault::savedEmail() const { return m_prefs.string(kEmail); }

} // namespace kv
