#pragma once
// The writes a client may queue while it cannot reach the service and send later, one by one
// or in a sync push: which dossier record a write changes, and the request that a pushed change
// stands for. Paths here are below the service root, without "/v1".
//
//   PATCH|PUT /companies/{t}                            company_settings   update
//   POST      /companies/{t}/entries[/invoice]          entries            create (action entry|invoice)
//   PATCH|PUT /companies/{t}/documents/{d}/lines/{l}    document_lines     update (parent d)
//   POST      /companies/{t}/documents/{d}/ignore|book  documents          action (ignore|restore|book)
//   POST      /companies/{t}/bank-transactions/{n}/ignore|book  bank_transactions  action
//   POST /{segment}, PATCH|PUT|DELETE /{segment}/{n}    the generic resources (table in the .cpp)
//
// Ids may carry a minus sign: a record the client created offline has a negative temporary
// id until the service made it, and such an id reaching the service is a client fault the
// sync tests look for.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

struct RoutedWrite {
    std::string company; // the dossier's public token
    std::string resource;
    std::string op; // "create", "update", "delete" or "action"
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> parentId;
    std::optional<std::string> action;
};

// The route of a write; none for a write the client may not queue. `body` is the request's
// JSON (null for none); a body that is not an object gives none.
std::optional<RoutedWrite> classifyWrite(const std::string& method, const std::string& path, const Json& body);

struct WriteRequest {
    std::string method;
    std::string path; // below the service root
};

// The request a pushed change stands for (updates as PATCH); none when no route of the
// table makes that change.
std::optional<WriteRequest> requestForChange(const RoutedWrite& change);

// The path segment of a resource ("journal_rules" -> "journal-rules").
std::string segmentOfResource(const std::string& resource);

// The resource whose records a dossier's collection path segment lists ("third-parties" ->
// "third_parties"); none for a segment no queued write changes.
std::optional<std::string> resourceOfSegment(const std::string& segment);

// Where a negative id sits in a change's data ("lines.0.account_id"), looking at every key
// that names a record ("id", the ones ending in "_id") in nested objects and lists, numbers
// and numeric texts alike; none when there is none.
std::optional<std::string> negativeIdIn(const Json& data);

} // namespace kvts
