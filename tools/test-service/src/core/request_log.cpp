/*
 * Turns each HTTP request into a LoggedRequest and keeps these in a bounded queue. record() cuts
 * the raw query from the request target, has parseQuery and percentDecode split and decode it, and
 * appends the finished entry. The queue is shared between threads, so record, entries and clear
 * each take the mutex. Lookups and toJson work on a single entry and need no lock.
 */
#include "core/request_log.h"
#include "util/json_text.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace kvts {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal reads as many characters of b as a has. The
    // casts matter because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Headers the HTTP library adds to every request itself; the client never sent them.
bool addedByServer(std::string_view name)
{
    return sameName(name, "REMOTE_ADDR") || sameName(name, "REMOTE_PORT") || sameName(name, "LOCAL_ADDR")
           || sameName(name, "LOCAL_PORT");
}

} // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text, so "%4" at the end stays as it is. After a broken
        // sequence only the "%" is consumed: "%%41" gives "%A".
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its key or value.
// "a=1&&b&c=x=y" gives a with "1", b without a value and c with "x=y"; the empty piece is skipped.
std::vector<QueryItem> parseQuery(std::string_view rawQuery)
{
    std::vector<QueryItem> items;
    while (!rawQuery.empty()) {
        const auto end = rawQuery.find('&');
        const std::string_view piece = rawQuery.substr(0, end);
        rawQuery = end == std::string_view::npos ? std::string_view() : rawQuery.substr(end + 1);
        if (piece.empty())
            continue;
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            items.push_back({percentDecode(piece, true), std::nullopt});
        else
            items.push_back(
                {percentDecode(piece.substr(0, equals), true), percentDecode(piece.substr(equals + 1), true)});
    }
    return items;
}

std::optional<std::string> LoggedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return std::nullopt;
}

// The first match decides even when it is bare: for "a&a=1" the result is none. hasQueryKey tells
// a bare key from an absent one.
std::optional<std::string> LoggedRequest::queryValue(std::string_view key) const
{
    for (const auto& item : query)
        if (item.key == key)
            return item.value;
    return std::nullopt;
}

bool LoggedRequest::hasQueryKey(std::string_view key) const
{
    return std::any_of(query.begin(), query.end(), [&](const QueryItem& item) { return item.key == key; });
}

Json LoggedRequest::jsonBody() const { return kv::parseJson(body); }

Json LoggedRequest::toJson() const
{
    // Query items and headers become [key, value] pairs rather than object members, so repeated
    // names and their order survive.
    Json queryJson = Json::array();
    for (const auto& item : query)
        queryJson.push_back(Json::array({item.key, item.value ? Json(*item.value) : Json(nullptr)}));
    Json headerJson = Json::array();
    for (const auto& [key, value] : headers)
        headerJson.push_back(Json::array({key, value}));
    Json partJson = Json::array();
    for (const auto& part : parts)
        partJson.push_back(Json{{"name", part.name},
                                {"filename", part.fileName},
                                {"content_type", part.contentType},
                                {"size", part.content.size()}});
    return Json{{"method", method},
                {"path", path},
                {"raw_query", rawQuery},
                {"query", std::move(queryJson)},
                {"headers", std::move(headerJson)},
                {"body", body},
                {"parts", std::move(partJson)}};
}

void RequestLog::record(const httplib::Request& request)
{
    LoggedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    // Taken from the target because the library's own parameter map is sorted by key and loses the
    // order sent.
    const auto question = request.target.find('?');
    if (question != std::string::npos)
        entry.rawQuery = request.target.substr(question + 1);
    entry.query = parseQuery(entry.rawQuery);
    for (const auto& [key, value] : request.headers)
        if (!addedByServer(key))
            entry.headers.emplace_back(key, value);
    entry.body = request.body;
    for (const auto& [name, file] : request.files)
        entry.parts.push_back({file.name, file.filename, file.content_type, file.content});

    // The entry is complete by now, so the lock covers only the append and the trimming.
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > kCapacity)
        m_entries.pop_front();
}

std::vector<LoggedRequest> RequestLog::entries() const
{
    std::lock_guard lock(m_mutex);
    // Returns copies, which stay valid when later requests push entries out.
    return {m_entries.begin(), m_entries.end()};
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace kvts
