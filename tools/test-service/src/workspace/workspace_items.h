#pragma once
// The fiduciary workspace's data in the test service: mandates, engagement letters, the
// anti-money-laundering files, agenda events, messenger messages, compliance notifications
// and the like, each one JSON object in the table "workspace_items" under a scope (the
// public token of its dossier or firm, or a user id) and a kind. The table is created and
// seeded with the demo data by seedWorkspaceItems().
//
// File answers: a file route answers the bytes and the Content-Disposition stored for its
// request path (kind "file_answer"), else its own sample file; tests set them with
// TestService::data().setFileAnswer().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/route_access.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

// Kept in a namespace of their own: other route families have helpers of the same names.
namespace workspace {
// ---- items --------------------------------------------------------------------------
// Stores `body` (an object) and gives its new id, which is also written as its "id".
std::int64_t addItem(Database& db, std::string_view scope, std::string_view kind, Json body);
// The items of a scope and kind, by id.
std::vector<Json> listItems(Database& db, std::string_view scope, std::string_view kind);
std::optional<Json> findItem(Database& db, std::string_view scope, std::string_view kind, std::int64_t id);
void replaceItem(Database& db, std::int64_t id, const Json& body);
bool removeItem(Database& db, std::string_view scope, std::string_view kind, std::int64_t id);
// The one item of a scope and kind (a dossier's anti-money-laundering file and the like).
std::optional<Json> singleItem(Database& db, std::string_view scope, std::string_view kind);
Json saveSingleItem(Database& db, std::string_view scope, std::string_view kind, Json body);

// ---- file answers ----------------------------------------------------------------------
// `disposition`: the Content-Disposition to send, none for no header; `content` may be empty.
void setFileAnswer(Database& db, std::string_view path, std::optional<std::string> disposition, std::string content);
// Answers the stored file of the request's path, else `content` named `fileName`.
void sendFileAnswer(Database& db, const httplib::Request& req, httplib::Response& res, const std::string& fileName,
                    const std::string& content, const char* contentType);

// ---- small readers --------------------------------------------------------------------
// The request's JSON object body, or none after answering 400.
std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res);
// A query value parsed as an integer, none when missing or not a whole number.
std::optional<long long> queryInt(const httplib::Request& req, const char* key);
std::string queryText(const httplib::Request& req, const char* key);
// Lower-case ASCII copy, for matching search texts.
std::string lowered(std::string_view text);

} // namespace workspace
} // namespace kvts
