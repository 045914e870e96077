#pragma once
// Bearer sessions: opening, finding and closing them. Only the SHA-256 digest of a
// token is stored, so a copy of the database holds no usable token.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

struct Session {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string kind; // "password", "demo" or "direct" (opened by a test through the C++ API)
};

// The current time as ISO 8601 in UTC, to the second.
std::string nowIso();

// Opens a session for the user and gives its new token. The device fields of a sign-in
// body ("device_name", "device_id", "device_title", "platform") are kept when they are texts.
std::string openSession(Database& db, std::int64_t userId, std::string_view kind, const Json& signInBody);

std::optional<Session> findSession(Database& db, std::string_view token);

// The session of the request's bearer token; without one, answers 401 and gives none.
std::optional<Session> requireSession(Database& db, const httplib::Request& req, httplib::Response& res);

void closeSession(Database& db, std::int64_t sessionId);

} // namespace kvts
