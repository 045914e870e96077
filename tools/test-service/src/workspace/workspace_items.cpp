/*
 * Keeps JSON objects as text rows under a scope and a kind, and offers route handlers small
 * readers for their requests. Reads filter on scope and kind and parse the text back; writes
 * replace a whole body. The single items and the file answers are built on the same helpers. All
 * state is in the table, which seedWorkspaceItems() must have created first.
 */
#include "workspace/workspace_items.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/seed.h"
#include "core/sessions.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kvts::workspace {

// ---- items --------------------------------------------------------------------------------

std::int64_t addItem(Database& db, std::string_view scope, std::string_view kind, Json body)
{
    // The id is known only after the insert, so the row starts with an empty object and gets its
    // real body below.
    db.prepare("INSERT INTO workspace_items (scope, kind, body) VALUES (?, ?, '{}');").with(scope, kind).run();
    const std::int64_t id = db.lastInsertId();
    Json stored = Json::object();
    stored["id"] = id;
    // A caller's own "id" is skipped: {"id": 99, "a": 1} stored as row 5 becomes {"id": 5, "a":
    // 1}, so body and row agree.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id")
            stored[it.key()] = it.value();
    replaceItem(db, id, stored);
    return id;
}

std::vector<Json> listItems(Database& db, std::string_view scope, std::string_view kind)
{
    auto q = db.prepare("SELECT body FROM workspace_items WHERE scope = ? AND kind = ? ORDER BY id;");
    q.with(scope, kind);
    std::vector<Json> out;
    while (q.step())
        out.push_back(storedJson(q.text(0)));
    return out;
}

std::optional<Json> findItem(Database& db, std::string_view scope, std::string_view kind, std::int64_t id)
{
    // Scope and kind are matched as well as the id, so an id belonging to another dossier finds
    // nothing.
    auto q = db.prepare("SELECT body FROM workspace_items WHERE scope = ? AND kind = ? AND id = ?;");
    if (!q.with(scope, kind, id).step())
        return std::nullopt;
    return storedJson(q.text(0));
}

void replaceItem(Database& db, std::int64_t id, const Json& body)
{
    // Matches by id alone and merges nothing: look the item up in its scope first and pass the
    // full body, "id" included. An unknown id changes no row.
    db.prepare("UPDATE workspace_items SET body = ? WHERE id = ?;").with(dumpJson(body), id).run();
}

bool removeItem(Database& db, std::string_view scope, std::string_view kind, std::int64_t id)
{
    db.prepare("DELETE FROM workspace_items WHERE scope = ? AND kind = ? AND id = ?;").with(scope, kind, id).run();
    // Must directly follow the delete, whose row count it reads; false means no such item in this
    // scope and kind.
    return db.changes() > 0;
}

std::optional<Json> singleItem(Database& db, std::string_view scope, std::string_view kind)
{
    auto items = listItems(db, scope, kind);
    if (items.empty())
        return std::nullopt;
    // If several items exist, the one with the lowest id counts.
    return items.front();
}

Json saveSingleItem(Database& db, std::string_view scope, std::string_view kind, Json body)
{
    if (auto existing = singleItem(db, scope, kind)) {
        // The existing id survives an update, but fields absent from the new body are lost.
        body["id"] = (*existing)["id"];
        replaceItem(db, (*existing)["id"].get<std::int64_t>(), body);
        return body;
    }
    const auto id = addItem(db, scope, kind, body);
    // Read back so that the caller gets the body with its new id.
    return *findItem(db, scope, kind, id);
}

// ---- file answers -------------------------------------------------------------------------

void setFileAnswer(Database& db, std::string_view path, std::optional<std::string> disposition, std::string content)
{
    Json body = {{"disposition", disposition ? Json(*disposition) : Json(nullptr)}, {"content", std::move(content)}};
    // Removing the old answer first makes a second call for the same path replace it; singleItem()
    // would otherwise keep returning the older one.
    db.prepare("DELETE FROM workspace_items WHERE scope = ? AND kind = 'file_answer';").with(path).run();
    addItem(db, path, "file_answer", std::move(body));
}

void sendFileAnswer(Database& db, const httplib::Request& req, httplib::Response& res, const std::string& fileName,
                    const std::string& content, const char* contentType)
{
    res.status = 200;
    if (auto stored = singleItem(db, req.path, "file_answer")) {
        const Json& disposition = (*stored)["disposition"];
        // A stored null sends no header at all, whereas an empty string is still set as one.
        if (disposition.is_string())
            res.set_header("Content-Disposition", disposition.get<std::string>());
        res.set_content((*stored)["content"].get<std::string>(), contentType);
        return;
    }
    res.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    res.set_content(content, contentType);
}

// ---- small readers ------------------------------------------------------------------------

std::optional<Json> objectBody(const httplib::Request& req, httplib::Response& res) { return readJsonObject(req, res); }

std::optional<long long> queryInt(const httplib::Request& req, const char* key)
{
    if (!req.has_param(key))
        return std::nullopt;
    const std::string text = req.get_param_value(key);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12abc", "+5", an empty value and a number too large for
    // long long all give none.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string queryText(const httplib::Request& req, const char* key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of accented UTF-8 letters can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace kvts::workspace
