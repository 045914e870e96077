#pragma once
// The log of every request the service received, for tests to assert on.
//
// Control requests ("/__control/...") are not logged. The log keeps the latest
// RequestLog::kCapacity requests; older ones are dropped first.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
}

namespace kvts {

using Json = nlohmann::ordered_json;

// One query item: a key with a value, or a bare key written without "=".
struct QueryItem {
    std::string key;
    std::optional<std::string> value;

    bool operator==(const QueryItem&) const = default;
};

// One part of a multipart body.
struct LoggedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

struct LoggedRequest {
    std::string method;
    std::string path;     // percent-decoded, without the query
    std::string rawQuery; // as sent, without the "?"
    // Decoded query items in the order sent: "%XX" and "+" (a space) decoded, as web
    // services read query strings.
    std::vector<QueryItem> query;
    // Headers by name (names as sent); their order is not the order on the wire.
    std::vector<std::pair<std::string, std::string>> headers;
    // The body bytes as received; empty for multipart bodies, whose parts are in `parts`.
    std::string body;
    std::vector<LoggedPart> parts;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // The value of the first query item of that key (none for a bare key or no item).
    std::optional<std::string> queryValue(std::string_view key) const;
    bool hasQueryKey(std::string_view key) const;
    // The body read as JSON; a discarded value when it is not JSON.
    Json jsonBody() const;
    Json toJson() const;
};

// Splits a raw query string into decoded items, keeping their order.
std::vector<QueryItem> parseQuery(std::string_view rawQuery);
// Decodes "%XX" sequences (and "+" as a space when `plusIsSpace`); broken sequences stay as they are.
std::string percentDecode(std::string_view text, bool plusIsSpace);
// An uploaded file's name as the client meant it: the client percent-encodes in the part's
// header what may not stand raw there ("%", quotes, backslashes, line breaks, bytes beyond ASCII).
inline std::string clientFileName(std::string_view raw) { return percentDecode(raw, false); }

class RequestLog {
public:
    static constexpr std::size_t kCapacity = 10000;

    void record(const httplib::Request& request);
    std::vector<LoggedRequest> entries() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<LoggedRequest> m_entries;
};

} // namespace kvts
