/*
 * Keeps bearer sessions as rows of the sessions table. Opening one makes a random token, stores
 * its digest and hands the token to the caller, the only moment it can be had. A lookup digests
 * the presented token in the same way and matches the digests, so requireSession needs just the
 * request's header and the database.
 */
#include "core/sessions.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/secrets.h"

#include <chrono>
#include <ctime>

namespace kvts {

namespace {

// A body that is no object, a missing key and a value of another type all give nullopt, so a
// sign-in with "device_id": 7 still opens a session, without that field.
std::optional<std::string> textMember(const Json& body, const char* key)
{
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::string nowIso()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // gmtime_r fills the local struct, where gmtime would share one static buffer between threads.
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

std::string openSession(Database& db, std::int64_t userId, std::string_view kind, const Json& signInBody)
{
    const std::string token = "kvts_" + randomHex(24);
    const std::string now = nowIso();
    db.prepare(R"sql(
        INSERT INTO sessions (token_digest, user_id, kind, device_name, device_id, device_title, platform,
                              created_at, last_used_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);)sql")
        .with(tokenDigest(token), userId, kind, textMember(signInBody, "device_name"),
              textMember(signInBody, "device_id"), textMember(signInBody, "device_title"),
              textMember(signInBody, "platform"), now, now)
        .run();
    return token;
}

std::optional<Session> findSession(Database& db, std::string_view token)
{
    if (token.empty())
        return std::nullopt;
    // The join on is_active makes a deactivated user's tokens stop working at once, while their
    // rows stay.
    auto q = db.prepare(R"sql(
        SELECT s.id, s.user_id, s.kind FROM sessions s JOIN users u ON u.id = s.user_id
        WHERE s.token_digest = ? AND u.is_active = 1;)sql");
    if (!q.with(tokenDigest(token)).step())
        return std::nullopt;
    Session session{q.integer(0), q.integer(1), q.text(2)};
    db.prepare("UPDATE sessions SET last_used_at = ? WHERE id = ?;").with(nowIso(), session.id).run();
    return session;
}

std::optional<Session> requireSession(Database& db, const httplib::Request& req, httplib::Response& res)
{
    auto session = findSession(db, bearerToken(req));
    if (!session)
        sendError(res, 401);
    return session;
}

void closeSession(Database& db, std::int64_t sessionId)
{
    db.prepare("DELETE FROM sessions WHERE id = ?;").with(sessionId).run();
}

} // namespace kvts
