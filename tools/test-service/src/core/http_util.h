#pragma once
// Answer helpers shared by the route files: JSON bodies, the service's error bodies,
// reading JSON request bodies, bearer tokens, and dropping a connection.
//
// Error bodies are {"message": ...} with "code" when the failure has a machine code and
// "errors" (field -> list of messages) only for validation failures: the client builds
// its message from "errors" whenever that key is an object, so it is never sent empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

// The JSON text of a value; invalid UTF-8 from a request is replaced, never fatal.
std::string dumpJson(const Json& value);

void sendJson(httplib::Response& res, int status, const Json& body);

// The usual wording of an error status ("Unauthenticated." for 401, ...).
std::string defaultMessage(int status);

void sendError(httplib::Response& res, int status, std::string_view message = {},
               std::optional<std::string> code = std::nullopt);

// Validation messages per field, in the order they were found.
class FieldErrors {
public:
    void add(std::string field, std::string message);
    bool empty() const { return m_fields.empty(); }
    Json toJson() const;
    // 422 with "message" (the first message) and "errors".
    void send(httplib::Response& res, std::optional<std::string> code = std::nullopt) const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> m_fields;
};

// The request body as a JSON object; an empty body is the empty object. Anything else
// answers 400 and gives none.
std::optional<Json> readJsonObject(const httplib::Request& req, httplib::Response& res);

// The text of a string member; none when absent or null. A member of another kind is
// reported in `errors` under its key.
std::optional<std::string> stringField(const Json& body, const char* key, FieldErrors& errors);

// The token of an "Authorization: Bearer <token>" header; empty when there is none.
std::string bearerToken(const httplib::Request& req);

// ---- small readers and writers shared by the route families --------------------------

// A query parameter; none when the request has none of that name.
std::optional<std::string> queryParam(const httplib::Request& req, const char* key);
// A member of a JSON object; null when absent.
const Json& jsonMember(const Json& object, const char* key);
// The text of a string member; empty when absent or of another kind.
std::string memberText(const Json& object, const char* key);
// `text` as one CSV field in double quotes, its quotes doubled.
std::string csvQuoted(const std::string& text);
// `text` safe inside XML text and double-quoted attributes (& < > " escaped).
std::string xmlEscaped(const std::string& text);
// Seconds since 1970 (UTC).
std::int64_t unixNow();

// Closes the request's connection without answering (shutdown of the socket; the HTTP
// library closes it afterwards). Answers whether the connection was found.
bool dropConnection(const httplib::Request& req);

} // namespace kvts
