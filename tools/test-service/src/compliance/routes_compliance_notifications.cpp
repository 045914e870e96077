// Marking the user's compliance notifications read or unread and deleting them. The
// notifications are workspace items of the user ("user:" followed by the id).
#include "core/database.h"
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <functional>

namespace kvts {

using namespace workspace;

namespace {

using Change = std::function<void(Database&, const std::string& scope, const Json& body, httplib::Response&)>;

// Runs the checks the three actions share, then calls `change` with the user's scope and the body.
// All of it happens inside context.store.run, which holds a non-recursive mutex, so a change must
// use the Database it is given and never call run again. The lambda copies `change` but keeps a
// reference to the context, which must outlive the router's handlers.
void onNotifications(Router& router, RouteContext& context, const std::string& action, Change change)
{
    router.post("/v1/compliance/notifications/" + action, [&context, change](const httplib::Request& req,
                                                                             httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const auto body = objectBody(req, res);
            if (!body)
                return;
            // A missing list is let through, as each action decides what that means. An explicit
            // null is refused because it is no array, while an empty list passes.
            const auto ids = body->find("ids");
            if (ids != body->end() && (!ids->is_array() || !std::all_of(ids->begin(), ids->end(), [](const Json& id) {
                    return id.is_number_integer();
                }))) {
                FieldErrors errors;
                errors.add("ids", "The ids must be a list of numbers.");
                errors.send(res);
                return;
            }
            // The scope comes from the session and not from the body, so ids belonging to another
            // user match nothing.
            change(db, "user:" + std::to_string(session->userId), *body, res);
        });
    });
}

// Without "ids" nothing is listed. The search relies on onNotifications having checked that the
// value is a list of integers. Since callers loop over the items, an id given twice still selects
// its item once.
bool listed(const Json& body, const Json& item)
{
    const auto ids = body.find("ids");
    return ids != body.end() && std::find(ids->begin(), ids->end(), item["id"]) != ids->end();
}

// Reads the items again from the database, so it has to be called after the changes it should
// reflect.
long long unreadCount(Database& db, const std::string& scope)
{
    long long n = 0;
    for (const auto& item : listItems(db, scope, "compliance_notification"))
        n += item["read"] == false ? 1 : 0;
    return n;
}

// Sets the read flag of the chosen notifications.
void mark(Database& db, const std::string& scope, const Json& body, bool read, bool all, httplib::Response& res)
{
    long long updated = 0;
    for (auto& item : listItems(db, scope, "compliance_notification")) {
        // Items already in the wanted state are not rewritten or counted: marking 4 and 9 as read
        // when 9 already is gives "updated" 1.
        if ((all || listed(body, item)) && item["read"] != read) {
            item["read"] = read;
            replaceItem(db, item["id"].get<std::int64_t>(), item);
            ++updated;
        }
    }
    sendJson(res, 200, {{"updated", updated}, {"unread_count", unreadCount(db, scope)}});
}

} // namespace

void registerComplianceNotificationRoutes(Router& router, RouteContext& context)
{
    onNotifications(router, context, "read",
                    [](Database& db, const std::string& scope, const Json& body, httplib::Response& res) {
                        // "all" overrides the list. With neither "all" nor "ids" the call succeeds
                        // with "updated" 0.
                        mark(db, scope, body, true, body.value("all", false) == true, res);
                    });
    onNotifications(router, context, "unread",
                    [](Database& db, const std::string& scope, const Json& body, httplib::Response& res) {
                        // There is no "all" for this action, so the list must be present, though
                        // an empty one is accepted and changes nothing.
                        if (!body.contains("ids")) {
                            FieldErrors errors;
                            errors.add("ids", "The ids are required.");
                            errors.send(res);
                            return;
                        }
                        mark(db, scope, body, false, false, res);
                    });
    onNotifications(
        router, context, "delete",
        [](Database& db, const std::string& scope, const Json& body, httplib::Response& res) {
            // This is the body's choice of what to delete, distinct from the `scope` parameter,
            // which names the owner. When left out, only the listed ids are deleted.
            const std::string which = body.value("scope", std::string());
            if (!which.empty() && which != "read" && which != "all") {
                FieldErrors errors;
                errors.add("scope", "The scope is read or all.");
                errors.send(res);
                return;
            }
            long long deleted = 0;
            for (const auto& item : listItems(db, scope, "compliance_notification")) {
                // The choices add up: ids [5] with "read" deletes item 5 even if unread, plus
                // every read item.
                const bool chosen = listed(body, item) || which == "all" || (which == "read" && item["read"] == true);
                if (chosen && removeItem(db, scope, "compliance_notification", item["id"].get<std::int64_t>()))
                    ++deleted;
            }
            sendJson(res, 200, {{"deleted", deleted}, {"unread_count", unreadCount(db, scope)}});
        });
}

} // namespace kvts
