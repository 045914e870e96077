/*
 * Turns JSON values and failures into HTTP answers and reads the parts of a request that handlers
 * need. Every error body is built here and leaves through sendJson, with defaultMessage filling in
 * a wording when none is given. Validation failures are gathered in a FieldErrors, first by
 * stringField and the handler, then sent as one answer. dropConnection works below the HTTP
 * library, on the process's own sockets, and relies on the Linux /proc file system.
 */
#include "core/http_util.h"
#include "util/json_text.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace kvts {

// The indent of -1 keeps the text on one line. With the library's default strict handler, invalid
// UTF-8 would throw instead.
std::string dumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void sendJson(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    res.set_content(dumpJson(body), "application/json");
}

std::string defaultMessage(int status)
{
    switch (status) {
    case 400:
        return "The request could not be understood.";
    case 401:
        return "Unauthenticated.";
    case 403:
        return "This action is unauthorized.";
    case 404:
        return "Not Found.";
    case 405:
        return "Method Not Allowed.";
    case 409:
        return "Conflict.";
    case 413:
        return "Payload Too Large.";
    case 422:
        return "The given data was invalid.";
    case 429:
        return "Too Many Attempts.";
    case 500:
        return "Server Error.";
    case 502:
        return "Bad Gateway.";
    case 503:
        return "Service Unavailable.";
    case 504:
        return "Gateway Timeout.";
    default:
        // A status without its own wording falls back by range: 507 gives "Server Error." and 418
        // "Request failed."
        return status >= 500 ? "Server Error." : "Request failed.";
    }
}

void sendError(httplib::Response& res, int status, std::string_view message, std::optional<std::string> code)
{
    Json body = {{"message", message.empty() ? defaultMessage(status) : std::string(message)}};
    if (code)
        body["code"] = *code;
    sendJson(res, status, body);
}

void FieldErrors::add(std::string field, std::string message)
{
    // A linear search over a vector rather than a map, because the order in which fields were
    // first reported decides which message send puts on top.
    for (auto& [name, messages] : m_fields) {
        if (name == field) {
            messages.push_back(std::move(message));
            return;
        }
    }
    m_fields.push_back({std::move(field), {std::move(message)}});
}

Json FieldErrors::toJson() const
{
    Json errors = Json::object();
    for (const auto& [name, messages] : m_fields)
        errors[name] = messages;
    return errors;
}

void FieldErrors::send(httplib::Response& res, std::optional<std::string> code) const
{
    // add creates each field together with its first message, so front() of a field's list has an
    // element to return.
    Json body = {{"message", m_fields.empty() ? defaultMessage(422) : m_fields.front().second.front()},
                 {"errors", toJson()}};
    if (code)
        body["code"] = *code;
    sendJson(res, 422, body);
}

// When this returns none the 400 answer is already written to res, so the caller should just
// return.
std::optional<Json> readJsonObject(const httplib::Request& req, httplib::Response& res)
{
    if (req.body.empty())
        return Json::object();
    Json body = kv::parseJson(req.body);
    if (body.is_discarded()) {
        sendError(res, 400, "The request body is not valid JSON.");
        return std::nullopt;
    }
    if (!body.is_object()) {
        sendError(res, 400, "The request body must be a JSON object.");
        return std::nullopt;
    }
    return body;
}

// None has two meanings here, absent or of the wrong kind; only the entry added to errors tells
// them apart.
std::optional<std::string> stringField(const Json& body, const char* key, FieldErrors& errors)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        errors.add(key, std::string("The ") + key + " field must be a string.");
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::string bearerToken(const httplib::Request& req)
{
    const std::string value = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    // The header must be longer than the 7 characters of the scheme, which also keeps the loop
    // below inside the string.
    if (value.size() <= scheme.size())
        return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != scheme[i])
            return {};
    std::string token = value.substr(scheme.size());
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
        token.pop_back();
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
        token.erase(token.begin());
    return token;
}

namespace {

// Ports are stored in network byte order, hence ntohs. Other families, such as Unix sockets, give
// -1, which is no real port.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

} // namespace

bool dropConnection(const httplib::Request& req)
{
    // The HTTP library gives handlers no socket. The connection is the one socket of this
    // process whose local port is the service's and whose peer port is the client's; its
    // descriptor cannot be closed meanwhile, since this thread is the one serving it.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return false;
    bool dropped = false;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that this directory scan
        // itself holds open.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        sockaddr_storage local{};
        socklen_t localSize = sizeof local;
        // getsockname fails for files and pipes, which filters out every descriptor that is not a
        // socket.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0
            || portOf(local) != req.local_port)
            continue;
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        // The listening socket shares the local port but has no peer, so getpeername fails and it
        // is passed over.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0
            || portOf(peer) != req.remote_port)
            continue;
        // Shut down, not closed: the library still owns the descriptor, and a number freed here
        // could be reused before the library closes it.
        shutdown(static_cast<int>(fd), SHUT_RDWR);
        dropped = true;
        break;
    }
    closedir(dir);
    return dropped;
}

std::optional<std::string> queryParam(const httplib::Request& req, const char* key)
{
    if (!req.has_param(key))
        return std::nullopt;
    return req.get_param_value(key);
}

const Json& jsonMember(const Json& object, const char* key)
{
    // One shared null that outlives the call, so a reference can be returned for an absent key
    // too. A reference to a found member lives only as long as the object passed in.
    static const Json none;
    const auto it = object.find(key);
    return it != object.end() ? *it : none;
}

std::string memberText(const Json& object, const char* key)
{
    const Json& v = jsonMember(object, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string csvQuoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // The text a"b becomes "a""b". Commas and line breaks need no treatment, as the field is
        // quoted in every case.
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace kvts
