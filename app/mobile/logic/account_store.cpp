/*
 * Keeps the list of accounts saved on the device and moves one client's session between them. The
 * list is stored in the vault as one JSON array, each token under a key of its own, and the open
 * account's identifier in the preferences. remember() copies the client's user and token into the
 * store, and the operations that leave an account build on it. The methods change the list and the
 * open account in memory first, then save() stores both and emits changed(). Switching, adding,
 * removing and signing out exclude one another through the busy flag.
 */
#include "mobile/logic/account_store.h"

#include <QLoggingCategory>

#include <algorithm>

#include "security/secret_store.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/accounts.h"
#include "util/json_text.h"
#include "util/preferences.h"

Q_LOGGING_CATEGORY(lcMobileAccounts, "kv.mobile.accounts")

namespace kv {

using namespace Qt::StringLiterals;

const QString AccountStore::kAccountsKey = u"kestravon.mobile.accounts"_s;
const QString AccountStore::kTokenPrefix = u"kestravon.mobile.account_token."_s;
const QString AccountStore::kActiveAccount = u"kestravon.mobile.active_account"_s;

// ---- the application's client ---------------------------------------------------------------

std::optional<CurrentUser> ApiAccountClient::currentUser() const { return m_api.user(); }
std::optional<QString> ApiAccountClient::sessionToken() const { return m_api.accounts().sessionToken(); }
bool ApiAccountClient::signedIn() const { return m_api.loggedIn().value(); }
QCoro::Task<CurrentUser> ApiAccountClient::adoptSession(QString token)
{
    return m_api.accounts().adoptSession(std::move(token));
}
QCoro::Task<void> ApiAccountClient::logout() { return m_api.logout(); }
QCoro::Task<void> ApiAccountClient::endSessionHere() { return m_api.accounts().endSessionHere(); }
QCoro::Task<void> ApiAccountClient::revokeToken(QString token)
{
    return m_api.accounts().revokeToken(std::move(token));
}

// ---- the store ------------------------------------------------------------------------------

namespace {

// Accounts never used sort as if last used at the start of 2000.
QDateTime lastUsedOrig(const SavedAccount& account)
{
    static const QDateTime origin(QDate(2000, 1, 1), QTime(0, 0));
    return account.lastUsed.value_or(origin);
}

// Absent text, invalid JSON and anything but an array give an empty list. So does one item that
// raises while being read: the accounts read before it are not returned.
std::vector<SavedAccount> readAccounts(const std::optional<QString>& stored)
{
    std::vector<SavedAccount> accounts;
    if (!stored)
        return accounts;
    const Json json = parseJson(stored->toUtf8());
    if (json.is_discarded() || !json.is_array())
        return accounts;
    try {
        for (const Json& item : json) {
            SavedAccount account = SavedAccount::fromJson(item);
            // Identifiers are the accounts' keys: a repeat is not another account.
            const bool known = std::any_of(accounts.cbegin(), accounts.cend(),
                                           [&account](const SavedAccount& a) { return a.id == account.id; });
            // The first account with a given identifier wins, and later ones are dropped.
            if (!known)
                accounts.push_back(std::move(account));
        }
    } catch (const std::exception&) {
        return {};
    }
    return accounts;
}

} // namespace

AccountStore::AccountStore(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

// Changes the open account in memory and passes it to the scope, when there is one. Nothing is
// stored until save() runs, so callers follow up with it.
void AccountStore::setActive(std::optional<QString> id)
{
    m_activeId = std::move(id);
    if (m_services.scope)
        m_services.scope->set(m_activeId);
}

void AccountStore::setBusy(bool on)
{
    // Listeners hear of real changes only; setting the same state again emits nothing.
    if (m_busy == on)
        return;
    m_busy = on;
    Q_EMIT busyChanged(on);
}

QCoro::Task<void> AccountStore::load()
{
    std::optional<QString> active = m_services.prefs ? m_services.prefs->string(kActiveAccount) : std::nullopt;
    const std::optional<QString> stored = co_await m_services.vault->read(kAccountsKey);
    m_accounts = readAccounts(stored);
    // An open account that is no longer in the list is dropped, so the store does not start on an
    // identifier without an entry.
    if (active && std::none_of(m_accounts.cbegin(), m_accounts.cend(), [&active](const SavedAccount& a) {
            return a.id == *active;
        }))
        active.reset();
    setActive(active);
    m_loaded = true;
    Q_EMIT changed();
}

// Writes the whole list over the stored one, then the open account's identifier, or removes that
// preference when no account is open. Tokens are not part of this; they are written and removed
// where they change.
QCoro::Task<void> AccountStore::save()
{
    Json list = Json::array();
    for (const SavedAccount& account : m_accounts)
        list.push_back(account.toJson());
    (void)co_await m_services.vault->write(kAccountsKey, QString::fromStdString(dumpJson(list)));
    if (m_services.prefs) {
        if (m_activeId)
            m_services.prefs->setString(kActiveAccount, *m_activeId);
        else
            m_services.prefs->remove(kActiveAccount);
    }
    Q_EMIT changed();
}

// Records the account the client is signed in to and makes it the open one. Without a user or a
// token, or for a demo user, it changes nothing beyond a first load.
QCoro::Task<void> AccountStore::remember(AccountClient& client)
{
    // Saving before the stored list has been read would replace it with this account alone.
    if (!m_loaded)
        co_await load();
    const std::optional<CurrentUser> user = client.currentUser();
    const std::optional<QString> token = client.sessionToken();
    if (!user || !token || user->isDemo)
        co_return;
    // The number becomes the text key used throughout: user 7 is account "7".
    const QString id = QString::number(user->id);
    const std::optional<QString> firm =
        user->firms.empty() ? std::nullopt : std::optional<QString>(user->firms.front().name);
    const auto found =
        std::find_if(m_accounts.cbegin(), m_accounts.cend(), [&id](const SavedAccount& a) { return a.id == id; });
    // Noted now because the list is replaced below, after which the iterator is no longer valid.
    const bool isNew = found == m_accounts.cend();
    SavedAccount base;
    if (isNew) {
        base.id = id;
        base.name = user->name;
        base.email = user->email;
    } else {
        base = *found;
    }
    // The false clears the flag that markNeedsSignIn() sets, since the client now holds a session
    // for this account. The name, email, firm and time of use are refreshed too.
    const SavedAccount updated = base.copyWith(false, user->name, user->email, firm, nowFrom(m_services.now));
    std::vector<SavedAccount> rebuilt;
    for (const SavedAccount& account : m_accounts)
        if (account.id != id)
            rebuilt.push_back(account);
    // The updated entry moves to the end: remembering 7 in [7, 9] gives [9, 7]. others() sorts by
    // last use, so the stored order decides only between equal times.
    rebuilt.push_back(updated);
    m_accounts = std::move(rebuilt);
    // Only the first account to enter an empty list takes over the legacy lock; a second one, or a
    // known one remembered again, does not.
    if (isNew && m_accounts.size() == 1)
        co_await m_services.lock.adoptLegacyFor(id);
    setActive(id);
    (void)co_await m_services.vault->write(tokenKey(id), *token);
    co_await save();
}

// Changes the list in memory only, so a save() must follow. An unknown identifier changes nothing.
void AccountStore::markNeedsSignIn(const QString& id)
{
    for (SavedAccount& account : m_accounts)
        if (account.id == id)
            account = account.copyWith(true);
}

// Leaves no account open but keeps the saved entries and tokens. The caller saves.
QCoro::Task<void> AccountStore::closeSession(AccountClient& client)
{
    if (client.signedIn())
        co_await client.endSessionHere();
    setActive(std::nullopt);
}

// Guards runSwitch() with the busy flag. A call made during another operation is ignored, and the
// account already open counts as switched without asking the client.
QCoro::Task<SwitchOutcome> AccountStore::switchTo(AccountClient& client, QString id)
{
    if (m_busy)
        co_return SwitchOutcome::ignored;
    if (m_activeId && *m_activeId == id)
        co_return SwitchOutcome::switched;
    // No suspension lies between the check above and this line, so a second call on the same
    // thread cannot slip in between them.
    setBusy(true);
    SwitchOutcome outcome = SwitchOutcome::failed;
    std::exception_ptr failure;
    try {
        outcome = co_await runSwitch(client, id);
    } catch (...) {
        // The exception is held until the flag is cleared; otherwise a failed switch would leave
        // the store busy and later operations refused.
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return outcome;
}

// The identifier is taken by value so that the coroutine keeps its own copy across suspensions.
// The client is only referenced and must outlive the task.
QCoro::Task<SwitchOutcome> AccountStore::runSwitch(AccountClient& client, QString id)
{
    const std::optional<QString> token = co_await m_services.vault->read(tokenKey(id));
    // The account being left is kept, with its token, while a user is signed in.
    co_await remember(client);
    // Without a stored token there is nothing to try: the target is marked, the current session
    // closes and the user has to sign in.
    if (!token) {
        markNeedsSignIn(id);
        co_await closeSession(client);
        co_await save();
        co_return SwitchOutcome::signInNeeded;
    }
    // The open account changes only once the target's session is open: until then the client
    // still holds the session of the account being left (or none), and the lock guarding it
    // must stay that account's.
    bool failed = false;
    // The handlers only set flags, because C++ does not allow co_await inside a catch block; the
    // clean-up that awaits comes after them.
    bool rejected = false;
    try {
        const CurrentUser opened = co_await client.adoptSession(*token);
        (void)opened;
    } catch (const ApiException& e) {
        failed = true;
        // An exception without a status compares unequal to 401. So 401 rejects the token, while
        // 500 or no status counts as a plain failure and keeps it.
        rejected = e.statusCode == 401;
        qCWarning(lcMobileAccounts) << "a switch of accounts was refused, status" << e.statusCode.value_or(0);
    } catch (const std::exception& e) {
        failed = true;
        qCWarning(lcMobileAccounts) << "a switch of accounts failed:" << e.what();
    }
    if (!failed) {
        // The client now holds the target's session, so this second call stores that account, its
        // token and its time of use, and makes it the open one.
        co_await remember(client);
        co_return SwitchOutcome::switched;
    }
    // Only the service's refusal says the token is dead; a token that could not be tried
    // (offline, a fault of the service, an answer we could not read) stays for the next try.
    if (rejected) {
        markNeedsSignIn(id);
        co_await m_services.vault->remove(tokenKey(id));
    }
    // A failed switch does not go back to the account being left: no account is open afterwards,
    // though the earlier remember() kept that one for another switch.
    co_await closeSession(client);
    co_await save();
    co_return rejected ? SwitchOutcome::signInNeeded : SwitchOutcome::failed;
}

QCoro::Task<bool> AccountStore::addAnother(AccountClient& client)
{
    if (m_busy)
        co_return false;
    setBusy(true);
    std::exception_ptr failure;
    try {
        // Must come before the session ends, because the user and the token are read from the
        // client.
        co_await remember(client);
        co_await client.endSessionHere();
        setActive(std::nullopt);
        co_await save();
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// Drops the token, the lock's data for this scope and the list entry. The open account is left as
// it is and nothing is saved; both are up to the caller.
QCoro::Task<void> AccountStore::forget(QString id)
{
    co_await m_services.vault->remove(tokenKey(id));
    co_await m_services.lock.forgetScope(id);
    std::erase_if(m_accounts, [&id](const SavedAccount& a) { return a.id == id; });
}

QCoro::Task<void> AccountStore::removeAccount(AccountClient& client, QString id)
{
    // The open account leaves by signing out; another operation settles first.
    if (m_busy || (m_activeId && *m_activeId == id))
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const std::optional<QString> token = co_await m_services.vault->read(tokenKey(id));
        // Revoking comes before forget(), which deletes the stored token. If it raises, the
        // account stays in the list and can be removed again later.
        if (token)
            co_await client.revokeToken(*token);
        co_await forget(id);
        co_await save();
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> AccountStore::signOutCurrent(AccountClient& client)
{
    if (m_busy)
        co_return false;
    setBusy(true);
    std::exception_ptr failure;
    try {
        std::optional<QString> id = m_activeId;
        // A signed-in user may not be the store's open account, for instance when never
        // remembered; the identifier then comes from the client, before logout() ends the session.
        if (!id) {
            if (const std::optional<CurrentUser> user = client.currentUser())
                id = QString::number(user->id);
        }
        co_await client.logout();
        // Reached only when logout() did not raise, so a failed sign-out keeps the account and its
        // token.
        if (id)
            co_await forget(*id);
        setActive(std::nullopt);
        co_await save();
    } catch (...) {
        failure = std::current_exception();
    }
    setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// For a session that ended without the user asking: the token goes, but the account stays in the
// list, marked as needing a sign-in. While another operation is running this does nothing and
// leaves the state to it.
QCoro::Task<void> AccountStore::sessionLost()
{
    if (m_busy || !m_activeId)
        co_return;
    // A copy, because the open account may change while the vault is awaited and is cleared below.
    const QString id = *m_activeId;
    co_await m_services.vault->remove(tokenKey(id));
    markNeedsSignIn(id);
    setActive(std::nullopt);
    co_await save();
}

std::vector<SavedAccount> AccountStore::others() const
{
    std::vector<SavedAccount> list;
    for (const SavedAccount& account : m_accounts)
        if (!m_activeId || account.id != *m_activeId)
            list.push_back(account);
    // Most recently used first; accounts with equal times, such as those never used, keep their
    // order in the list.
    std::stable_sort(list.begin(), list.end(),
                     [](const SavedAccount& a, const SavedAccount& b) { return lastUsedOrig(a) > lastUsedOrig(b); });
    return list;
}

// Answers a copy of the entry, or nothing when no account is open or its identifier is not in the
// list.
std::optional<SavedAccount> AccountStore::active() const
{
    if (!m_activeId)
        return std::nullopt;
    for (const SavedAccount& account : m_accounts)
        if (account.id == *m_activeId)
            return account;
    return std::nullopt;
}

} // namespace kv
