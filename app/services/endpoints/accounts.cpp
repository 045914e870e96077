/*
 * Groups of account calls that work on one shared ApiClient: taking over or ending a session,
 * single sign-on, security calls with the screen-view log, and account deletion. The single
 * sign-on calls all run through signOn() into ssoOpen(), which decides whether the new token
 * replaces the signed-in session or is revoked again. Token and user live in the client and can
 * change while a co_await is pending, so ssoOpen() compares the token again after asking.
 * signOutAllSessions() and deleteAccount() clear the local token only after the service has
 * answered.
 */
#include "services/endpoints/accounts.h"

#include "security/credential_vault.h"
#include "security/screen_tracker.h"
#include "services/api_client.h"
#include "services/endpoints/demo.h"
#include "services/record_answers.h"
#include "services/request_builders.h"
#include "util/preferences_sync.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {
Json map(const HttpResponse& r) { return answers::mapOrEmpty(r); }

// A sign-out of the given token on the service; never fails.
QCoro::Task<void> revokeOnService(HttpClient* http, QString otherToken)
{
    // Goes to the HTTP client directly with its own Authorization header, because the token to
    // revoke need not be the one the client is signed in with.
    HttpRequest r = live(u"POST"_s, u"/auth/logout"_s);
    r.headers.set(u"Authorization"_s, u"Bearer "_s + otherToken);
    // Callers go on with their local changes even when this request fails; the token may then
    // still be valid on the service.
    try {
        co_await http->fetch(std::move(r));
    } catch (...) {
    }
}
} // namespace

// ---- accounts ------------------------------------------------------------------------------------

std::optional<QString> ApiClientAccounts::sessionToken() const
{
    if (m_api.demoActive())
        return std::nullopt;
    return m_api.token();
}

QCoro::Task<CurrentUser> ApiClientAccounts::adoptSession(QString sessionToken)
{
    // What belongs to the old session goes before the new token is stored, so that no user, forced
    // password change or pending password of the former account is paired with the new token while
    // me() is pending.
    if (m_api.preferencesSync())
        m_api.preferencesSync()->disconnect();
    setUser(std::nullopt);
    setMustChangePassword(false);
    setPendingPassword(std::nullopt);
    co_await storeToken(sessionToken);
    // Runs with the token just stored. When it throws, nothing here takes that token out again.
    co_return co_await m_api.me();
}

QCoro::Task<void> ApiClientAccounts::endSessionHere() { co_await clearToken(); }

QCoro::Task<void> ApiClientAccounts::revokeToken(QString otherToken)
{
    if (otherToken.isEmpty())
        co_return;
    co_await revokeOnService(m_api.httpClient(), otherToken);
}

QCoro::Task<Json> ApiClientAccounts::mobileOverview()
{
    const auto read = [](const HttpResponse& r) { return answers::strictMap(r); };
    co_return read(co_await send(requests::request(u"GET"_s, u"/mobile/overview"_s)));
}

// ---- single sign-on ----------------------------------------------------------------------------

std::optional<ApiClientSso::Previous> ApiClientSso::ssoPrevious() const
{
    // Without a previous session ssoOpen() neither asks nor revokes, and opens the new one
    // straight away.
    if (!m_api.token() || m_api.demoActive())
        return std::nullopt;
    Previous p;
    // The email stays empty while no user is loaded. ssoOpen() then cannot recognise the same
    // account and treats the sign-on as one of another user.
    if (m_api.user())
        p.email = m_api.user()->email;
    p.token = *m_api.token();
    return p;
}

QCoro::Task<void> ApiClientSso::ssoRevoke(QString otherToken)
{
    co_await revokeOnService(m_api.httpClient(), otherToken);
}

QCoro::Task<CurrentUser> ApiClientSso::ssoOpen(QString newToken, CurrentUser newUser, std::optional<Previous> previous,
                                               ConfirmReplace confirm)
{
    if (m_api.demo().isDemo())
        co_await clearToken();
    // Same account, letter case aside ("ANN" equals "ann"): the current token stays in use, the
    // new one is revoked so that it does not linger on the service, and only the user record is
    // refreshed.
    if (previous && previous->email && previous->email->compare(newUser.email, Qt::CaseInsensitive) == 0) {
        co_await ssoRevoke(newToken);
        setUser(newUser);
        co_return newUser;
    }
    // An empty confirm means that the session is replaced without a question.
    if (previous && confirm && m_api.token() == previous->token) {
        const bool replace = co_await confirm(newUser);
        // The user kept the session signed in (or it changed while asking): the new one is given back.
        if (!replace || m_api.token() != previous->token) {
            co_await ssoRevoke(newToken);
            if (m_api.user())
                co_return CurrentUser(*m_api.user());
            co_return newUser;
        }
    }
    // The old session is taken down before the new one opens: its token is revoked, then the cloud
    // mirror is purged, then the signed-in state drops. A failed purge does not stop the sign-on.
    if (previous) {
        co_await ssoRevoke(previous->token);
        if (const auto& purge = cloudMirrorPurge()) {
            try {
                co_await purge();
            } catch (...) {
            }
        }
        setLoggedIn(false);
    }
    co_return co_await openSession(newToken, newUser);
}

QCoro::Task<CurrentUser> ApiClientSso::signOn(QString path, Json body, ConfirmReplace confirm)
{
    // Taken before the first co_await, so that ssoOpen() compares with the session as it was when
    // the sign-on began, not as it is once the answer arrives.
    const auto previous = ssoPrevious();
    body = co_await withDevice(std::move(body));
    auto [newToken, newUser] = signInAnswer(co_await send(live(u"POST"_s, path, body)));
    co_return co_await ssoOpen(newToken, newUser, previous, std::move(confirm));
}

QCoro::Task<CurrentUser> ApiClientSso::ssoExchange(QString signOnToken, ConfirmReplace confirm)
{
    Json body = Json::object();
    body["token"] = u8(signOnToken);
    co_return co_await signOn(u"/auth/sso/exchange"_s, std::move(body), std::move(confirm));
}

QCoro::Task<CurrentUser> ApiClientSso::ssoCreateFirm(QString ticket, ConfirmReplace confirm)
{
    Json body = Json::object();
    body["ticket"] = u8(ticket);
    co_return co_await signOn(u"/auth/sso/create-firm"_s, std::move(body), std::move(confirm));
}

QCoro::Task<CurrentUser> ApiClientSso::ssoTotp(QString ticket, QString totpCode, ConfirmReplace confirm)
{
    Json body = Json::object();
    body["ticket"] = u8(ticket);
    body["totp_code"] = u8(totpCode);
    co_return co_await signOn(u"/auth/sso/totp"_s, std::move(body), std::move(confirm));
}

// ---- security -------------------------------------------------------------------------------------

QCoro::Task<Json> ApiClientSecurity::teamSessions(QString firm)
{
    Json query = Json::object();
    // The period is fixed at 30 days; callers cannot choose another.
    query["days"] = 30;
    co_return map(
        co_await send(live(u"GET"_s, u"/firms/"_s + seg(firm) + u"/security/sessions"_s, std::nullopt, query)));
}

QCoro::Task<bool> ApiClientSecurity::sendScreenViews(Json views)
{
    // Anything but a non-empty array ends here without a request. An exception from send() passes
    // through, so false means that nothing was sent, not that sending failed.
    if (!m_api.loggedIn().value() || m_api.demoActive() || !views.is_array() || views.empty())
        co_return false;
    Json body = Json::object();
    body["views"] = std::move(views);
    co_await send(live(u"POST"_s, u"/app/usage/screens"_s, body));
    co_return true;
}

QCoro::Task<std::int64_t> ApiClientSecurity::signOutAllSessions()
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return json::int_(json::at(body, "signed_out")); });
    };
    // The count is read before the local token is cleared: when the request or the reading throws,
    // this device stays signed in.
    const std::int64_t count = read(co_await send(live(u"POST"_s, u"/account/sessions/sign-out-all"_s)));
    co_await clearToken();
    co_return count;
}

QCoro::Task<void> ApiClientSecurity::revokeTeamSession(QString firm, std::int64_t sessionId)
{
    co_await send(live(u"DELETE"_s, u"/firms/"_s + seg(firm) + u"/security/sessions/"_s + seg(sessionId)));
}

QCoro::Task<std::int64_t> ApiClientSecurity::signOutTeamMember(QString firm, std::int64_t memberId)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            // An answer that is no object counts nothing: not a sign-out of no session.
            const auto n = json::at(answers::object(body), "signed_out");
            // A whole number also when sent as 3.0.
            if (n && n->is_number_float())
                return static_cast<std::int64_t>(json::num_(n).toDouble());
            // Whole numbers and an absent member both end here; the cast above is for floats
            // alone.
            return json::int_(n);
        });
    };
    co_return read(co_await send(
        live(u"POST"_s, u"/firms/"_s + seg(firm) + u"/security/members/"_s + seg(memberId) + u"/sign-out"_s)));
}

// ---- account deletion -------------------------------------------------------------------------------

QCoro::Task<Json> ApiClientAccountDeletion::accountDeletionStatus()
{
    co_return map(co_await send(live(u"GET"_s, u"/account/deletion"_s)));
}

QCoro::Task<Json> ApiClientAccountDeletion::deleteAccount(QString confirm, QString platform)
{
    Json body = Json::object();
    body["confirm"] = u8(confirm);
    body["platform"] = u8(platform);
    const Json answer = map(co_await send(live(u"POST"_s, u"/account/deletion"_s, body)));
    const Json* status = json::at(answer, "status");
    // Local data is removed only for the string "completed". A missing status, one that is no
    // string or any other word returns the answer with the session untouched.
    if (status && status->is_string() && status->get<std::string>() == "completed") {
        // Read before the awaits below, so that the choice of what to clear does not depend on a
        // change during the flush.
        const bool demo = m_api.demoActive();
        if (ScreenTracker* tracker = m_api.screenTracker()) {
            co_await tracker->flush();
            // The client may have dropped or replaced its tracker during the flush, so the pointer
            // is used again only if it is still the current one.
            if (m_api.screenTracker() == tracker)
                tracker->reset();
        }
        // A demo leaves the cloud mirror and the saved credentials alone. Outside a demo each has
        // its own try, so a failed purge neither keeps the credentials from being cleared nor
        // stops clearToken() below.
        if (!demo) {
            if (const auto& purge = cloudMirrorPurge()) {
                try {
                    co_await purge();
                } catch (...) {
                }
            }
            try {
                CredentialVault saved(m_api.vault(), m_api.preferences());
                co_await saved.clear();
            } catch (...) {
            }
        }
        co_await clearToken();
    }
    co_return answer;
}

} // namespace kv
