// The messenger of a dossier (conversations, message pages, polling, sending with
// mentions and attachments, typing, filings of attachments, people, private conversations,
// search, deletions) and of the user (inbox over every dossier, avatar, messenger links).
//
// The group conversation of a dossier has no id; a private conversation is a workspace
// item "conversation" whose id is sent as the text "p" followed by the number.
#include "database.h"
#include "http_util.h"
#include "records_json.h"
#include "request_log.h"
#include "router.h"
#include "routes.h"
#include "routes_workspace.h"
#include "secrets.h"
#include "sessions.h"
#include "workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace kvts {

using namespace workspace;

namespace {

using Register = void (Router::*)(const std::string&, Router::Handler);

// Puts a handler under the messenger path of a dossier. The token in that path is match 1, so the
// groups of a tail start at 2, as in captureId(req, 2). method is a pointer to a Router member
// such as &Router::get, which lets one helper serve GET, POST and DELETE.
void onMessenger(Router& router, RouteContext& context, Register method, const std::string& tail, DossierRoute handler)
{
    (router.*method)("/v1/companies/([^/]+)/messenger" + tail,
                     withDossier(context.store, std::move(handler), Refusal::messageAndCode));
}

// Item 12 becomes "p12", and conversationOf does the reverse. Messages are stored with this text
// in "conversation", so with another format the messages already stored would no longer be found.
std::string conversationId(std::int64_t id)
{
    std::string text = "p";
    text += std::to_string(id);
    return text;
}

// The conversation a request names: null for the group conversation. Gives false after
// answering 404 when it names one the dossier does not have.
bool conversationOf(Database& db, const DossierContext& a, const std::string& text, Json& out, httplib::Response& res)
{
    // A missing parameter or form field reaches this point as empty text, so it means the group
    // conversation. The null set here is what messagesOf compares with.
    if (text.empty()) {
        out = nullptr;
        return true;
    }
    // std::stoll throws on text without leading digits, such as "px", and on numbers too large for
    // it. The catch swallows both, so they end in the same 404 as an unknown id.
    if (text.size() > 1 && text[0] == 'p') {
        try {
            const std::int64_t id = std::stoll(text.substr(1));
            if (findItem(db, a.token, "conversation", id)) {
                out = text;
                return true;
            }
        } catch (...) {
        }
    }
    sendError(res, 404, "Conversation not found.", "conversation_not_found");
    return false;
}

// Reads all messages of the dossier and keeps those whose "conversation" equals the given value:
// null for the group, or text such as "p12". The order is that of listItems. Callers take back()
// as the latest message and count pages from the end, so they depend on the oldest coming first.
std::vector<Json> messagesOf(Database& db, const DossierContext& a, const Json& conversation)
{
    std::vector<Json> out;
    for (auto& m : listItems(db, a.token, "message"))
        if (m["conversation"] == conversation)
            out.push_back(std::move(m));
    return out;
}

// Gives null for an unknown user. The result is stored inside the message, so a message keeps the
// name its author had when it was sent.
Json userRef(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT id, name FROM users WHERE id = ?;");
    if (!q.with(userId).step())
        return nullptr;
    return {{"id", q.integer(0)}, {"name", q.text(1)}};
}

// Every part of that name, in order (a repeated field such as "mentions[]").
std::vector<httplib::MultipartFormData> partsNamed(const httplib::Request& req, const std::string& name)
{
    std::vector<httplib::MultipartFormData> out;
    // The parts sit in a multimap, which keeps entries of equal key in the order they were
    // inserted.
    const auto range = req.files.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// Finds the message that carries an attachment, since the filing state lives in the message and
// not in the separate attachment item. The result is a copy: a caller that changes it must write
// it back with replaceItem under messageId. When nothing matches it gives null and leaves
// messageId as it was.
Json messageByAttachment(Database& db, const DossierContext& a, std::int64_t attachmentId, std::int64_t& messageId)
{
    for (auto& m : listItems(db, a.token, "message")) {
        for (const auto& att : m["attachments"]) {
            if (att["id"] == attachmentId) {
                messageId = m["id"].get<std::int64_t>();
                return m;
            }
        }
    }
    return nullptr;
}

// Handlers that take a conversation resolve it first through conversationOf and return at once on
// false, because the 404 has then already been written. The same holds for an empty result of
// objectBody.
void dossierMessenger(Router& router, RouteContext& context)
{
    onMessenger(router, context, &Router::get, "/conversations",
                [](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                    Json list = Json::array();
                    // The group conversation has no stored item, so it is added by hand, and it is
                    // listed even before its first message, with last_message null and count 0.
                    const auto group = messagesOf(db, a, nullptr);
                    list.push_back({{"id", nullptr},
                                    {"kind", "group"},
                                    {"last_message", group.empty() ? Json(nullptr) : group.back()},
                                    {"count", group.size()}});
                    for (const auto& c : listItems(db, a.token, "conversation")) {
                        const std::string id = conversationId(c["id"].get<std::int64_t>());
                        // The stored messages name the conversation by its text form, so the
                        // number from the item has to be converted before the comparison.
                        const auto messages = messagesOf(db, a, id);
                        list.push_back({{"id", id},
                                        {"kind", "private"},
                                        {"user_ids", c["user_ids"]},
                                        {"last_message", messages.empty() ? Json(nullptr) : messages.back()},
                                        {"count", messages.size()}});
                    }
                    sendJson(res, 200, {{"data", list}});
                });

    onMessenger(router, context, &Router::get, "/thread",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (!conversationOf(db, a, queryText(req, "conversation"), conversation, res))
                        return;
                    const auto all = messagesOf(db, a, conversation);
                    const long long total = static_cast<long long>(all.size());
                    // The offset counts back from the newest message and is held between 0 and the
                    // total, so a larger one gives an empty page. The limit is 50 by default and
                    // stays between 1 and 200.
                    const long long offset = std::clamp(queryInt(req, "offset").value_or(0), 0LL, total);
                    const long long limit = std::clamp(queryInt(req, "limit").value_or(50), 1LL, 200LL);
                    // With 120 messages, offset 50 and limit 50, end is 70 and begin is 20: the
                    // page holds indexes 20 to 69, oldest first, and has_more is true because 20
                    // older ones remain. With offset 100, end is 20, begin stops at 0 and has_more
                    // is false.
                    const long long end = total - offset;
                    const long long begin = std::max(0LL, end - limit);
                    Json page = Json::array();
                    for (long long i = begin; i < end; ++i)
                        page.push_back(all[static_cast<std::size_t>(i)]);
                    sendJson(
                        res, 200,
                        {{"conversation", conversation}, {"data", page}, {"total", total}, {"has_more", begin > 0}});
                });

    onMessenger(router, context, &Router::get, "/poll",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (!conversationOf(db, a, queryText(req, "conversation"), conversation, res))
                        return;
                    const long long after = queryInt(req, "after").value_or(0);
                    Json fresh = Json::array();
                    // Starts at the caller's own value, so a poll that finds nothing returns the
                    // same last_id and the next poll can go on from there. Otherwise it ends as
                    // the id of the last message added, which is the highest as long as the
                    // messages come in rising id order.
                    long long last = after;
                    for (const auto& m : messagesOf(db, a, conversation)) {
                        if (m["id"].get<long long>() > after) {
                            fresh.push_back(m);
                            last = m["id"].get<long long>();
                        }
                    }
                    sendJson(res, 200, {{"data", fresh}, {"last_id", last}, {"typing", Json::array()}});
                });

    onMessenger(router, context, &Router::post, "/messages",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    // Text fields and files are both read from the multipart parts below, so
                    // another content type is refused before anything is looked up.
                    if (!req.is_multipart_form_data()) {
                        sendError(res, 400, "A message is sent as a multipart form.");
                        return;
                    }
                    // An absent field reads as empty text, so leaving out "conversation" addresses
                    // the group.
                    const auto field = [&](const char* name) {
                        return req.has_file(name) ? req.get_file_value(name).content : std::string();
                    };
                    Json conversation;
                    if (!conversationOf(db, a, field("conversation"), conversation, res))
                        return;
                    const auto files = partsNamed(req, "files[]");
                    const std::string text = field("message");
                    // Either one is enough: a file may go without text and a text without files.
                    // The check comes before the attachments are stored, so a refused message
                    // leaves no items behind.
                    if (text.empty() && files.empty()) {
                        FieldErrors errors;
                        errors.add("message", "A message needs a text or a file.");
                        errors.send(res);
                        return;
                    }
                    Json mentions = Json::array();
                    // A mention that is not a number is skipped and the others are kept; the
                    // message is still sent.
                    for (const auto& m : partsNamed(req, "mentions[]")) {
                        try {
                            mentions.push_back(std::stoll(m.content));
                        } catch (...) {
                        }
                    }
                    // Unreadable text leaves the reply null, so the message is sent as an ordinary
                    // one.
                    Json reply = nullptr;
                    if (const std::string r = field("reply_to_id"); !r.empty()) {
                        try {
                            reply = std::stoll(r);
                        } catch (...) {
                        }
                    }
                    // Each file is first stored as its own item, because that is where its id
                    // comes from; the message then embeds a copy with the filing state. The name
                    // and the size are kept, not the content. A new file starts as pending without
                    // a class, the same state that the class "auto" restores later.
                    Json attachments = Json::array();
                    for (const auto& f : files) {
                        const auto id =
                            addItem(db, a.token, "attachment",
                                    {{"file_name", clientFileName(f.filename)}, {"size", f.content.size()}});
                        attachments.push_back({{"id", id},
                                               {"file_name", clientFileName(f.filename)},
                                               {"size", f.content.size()},
                                               {"filing", {{"status", "pending"}, {"class", nullptr}}}});
                    }
                    // A message of files alone has a null body, not an empty string. The search
                    // relies on this difference when it tests is_string.
                    Json message = {{"conversation", conversation},
                                    {"author", userRef(db, a.userId)},
                                    {"body", text.empty() ? Json(nullptr) : Json(text)},
                                    {"mentions", mentions},
                                    {"reply_to_id", reply},
                                    {"attachments", attachments},
                                    {"created_at", nowIso()}};
                    const auto id = addItem(db, a.token, "message", message);
                    // Read back from the store so that the answer carries the id, which the local
                    // message does not have.
                    sendJson(res, 201, {{"message", *findItem(db, a.token, "message", id)}});
                });

    onMessenger(router, context, &Router::post, "/typing",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    // Nothing is recorded: the call just checks that the conversation exists, and
                    // the poll answers with an empty typing list.
                    Json conversation;
                    if (conversationOf(db, a, queryText(req, "conversation"), conversation, res))
                        sendJson(res, 200, {{"ok", true}});
                });

    onMessenger(router, context, &Router::get, "/filings",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json filings = Json::object();
                    std::stringstream ids(queryText(req, "ids"));
                    std::string part;
                    // Parts that are not numbers and ids without a message are passed over, so
                    // "12,abc,15" answers for 12 and 15 if they exist. A caller learns of an
                    // unknown id by its absence from data.
                    while (std::getline(ids, part, ',')) {
                        std::int64_t id = 0;
                        try {
                            id = std::stoll(part);
                        } catch (...) {
                            continue;
                        }
                        std::int64_t messageId = 0;
                        const Json message = messageByAttachment(db, a, id, messageId);
                        if (message.is_null())
                            continue;
                        for (const auto& att : message["attachments"])
                            if (att["id"] == id)
                                filings[std::to_string(id)] = att["filing"];
                    }
                    sendJson(res, 200, {{"data", filings}});
                });

    onMessenger(router, context, &Router::post, "/filings/(\\d+)",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    const auto body = objectBody(req, res);
                    if (!body)
                        return;
                    // Checked before the attachment is looked up, so a request without a class
                    // gets the field error even when the id is unknown.
                    if (!body->contains("class") || !(*body)["class"].is_string()) {
                        FieldErrors errors;
                        errors.add("class", "The class is required.");
                        errors.send(res);
                        return;
                    }
                    const std::int64_t attachmentId = captureId(req, 2);
                    std::int64_t messageId = 0;
                    Json message = messageByAttachment(db, a, attachmentId, messageId);
                    if (message.is_null()) {
                        sendError(res, 404, "Attachment not found.", "not_found");
                        return;
                    }
                    // "auto" is a command and not a class: it puts the attachment back to pending
                    // with a null class. Other text is taken as the class itself, so "invoice"
                    // gives status "filed" and class "invoice".
                    const std::string cls = (*body)["class"].get<std::string>();
                    const Json filing = {{"status", cls == "auto" ? "pending" : "filed"},
                                         {"class", cls == "auto" ? Json(nullptr) : Json(cls)}};
                    for (auto& att : message["attachments"])
                        if (att["id"] == attachmentId)
                            att["filing"] = filing;
                    // replaceItem is given no dossier token. That the message belongs to this
                    // dossier rests on messageByAttachment having searched under a.token, so the
                    // id must not come from the request.
                    replaceItem(db, messageId, message);
                    sendJson(res, 200, {{"filing", filing}});
                });

    onMessenger(router, context, &Router::get, "/people",
                [](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                    // The first half takes the active members of the firm that holds the dossier,
                    // the second the active users of the dossier itself. NOT IN looks at members
                    // of all firms, active or not, so someone whose firm membership was ended does
                    // not come back as a client. UNION drops equal rows, and ORDER BY 2 sorts both
                    // halves together by name.
                    auto q = db.prepare(R"sql(
                        SELECT u.id, u.name, 'firm' FROM users u
                        JOIN firm_members m ON m.user_id = u.id AND m.is_active = 1
                        JOIN companies c ON c.firm_id = m.firm_id AND c.id = ?1
                        UNION
                        SELECT u.id, u.name, 'client' FROM users u
                        JOIN company_users cu ON cu.user_id = u.id AND cu.company_id = ?1 AND cu.is_active = 1
                        WHERE u.id NOT IN (SELECT user_id FROM firm_members)
                        ORDER BY 2;)sql");
                    q.bind(1, a.companyId);
                    Json people = Json::array();
                    while (q.step())
                        people.push_back({{"id", q.integer(0)}, {"name", q.text(1)}, {"side", q.text(2)}});
                    sendJson(res, 200, {{"data", people}});
                });

    onMessenger(
        router, context, &Router::post, "/private",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto body = objectBody(req, res);
            if (!body)
                return;
            // The empty array needs its own test, because all_of is true for an empty range. The
            // test for end() comes first, as the later ones dereference the iterator.
            const auto users = body->find("user_ids");
            if (users == body->end() || !users->is_array() || users->empty()
                || !std::all_of(users->begin(), users->end(), [](const Json& u) { return u.is_number_integer(); })) {
                FieldErrors errors;
                errors.add("user_ids", "At least one user id is required.");
                errors.send(res);
                return;
            }
            // The caller belongs to the conversation even when the request leaves them out: user 5
            // asking for [7, 3] gets [3, 5, 7].
            Json members = *users;
            if (std::find(members.begin(), members.end(), Json(a.userId)) == members.end())
                members.push_back(a.userId);
            // JSON arrays are equal only with the same elements in the same order, so the
            // comparison below needs both lists sorted. The stored ones are, since they were
            // sorted here before being added.
            std::sort(members.begin(), members.end());
            // Opening the same private conversation again gives the existing one.
            for (const auto& c : listItems(db, a.token, "conversation")) {
                if (c["user_ids"] == members) {
                    sendJson(res, 200,
                             {{"conversation",
                               {{"id", conversationId(c["id"].get<std::int64_t>())}, {"user_ids", members}}}});
                    return;
                }
            }
            // A new conversation is answered with 201, one found above with 200; the body has the
            // same shape in both cases.
            const auto id = addItem(db, a.token, "conversation", {{"user_ids", members}});
            sendJson(res, 201, {{"conversation", {{"id", conversationId(id)}, {"user_ids", members}}}});
        });

    onMessenger(router, context, &Router::get, "/search",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (!conversationOf(db, a, queryText(req, "conversation"), conversation, res))
                        return;
                    const std::string q = lowered(queryText(req, "q"));
                    Json hits = Json::array();
                    // An empty search gives no hits; without this test find would match each
                    // message that has a text.
                    if (!q.empty())
                        for (const auto& m : messagesOf(db, a, conversation))
                            if (m["body"].is_string()
                                && lowered(m["body"].get<std::string>()).find(q) != std::string::npos)
                                hits.push_back(m);
                    // Returns the search text as it was typed, not the lowered form used for
                    // comparing.
                    sendJson(res, 200, {{"q", queryText(req, "q")}, {"data", hits}});
                });

    onMessenger(router, context, &Router::del, "/attachments/(\\d+)",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    const std::int64_t attachmentId = captureId(req, 2);
                    std::int64_t messageId = 0;
                    Json message = messageByAttachment(db, a, attachmentId, messageId);
                    if (message.is_null()) {
                        sendError(res, 404, "Attachment not found.", "not_found");
                        return;
                    }
                    // The attachment is held twice, as a copy in the message and as an item of its
                    // own, so both are removed. The thread and the filings read the copy in the
                    // message. The message itself stays, even when this was its last attachment
                    // and it has no text.
                    Json kept = Json::array();
                    for (const auto& att : message["attachments"])
                        if (att["id"] != attachmentId)
                            kept.push_back(att);
                    message["attachments"] = kept;
                    replaceItem(db, messageId, message);
                    removeItem(db, a.token, "attachment", attachmentId);
                    sendJson(res, 200, {{"deleted", true}});
                });

    onMessenger(router, context, &Router::del, "/messages/(\\d+)",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    const auto message = findItem(db, a.token, "message", captureId(req, 2));
                    if (!message) {
                        sendError(res, 404, "Message not found.", "not_found");
                        return;
                    }
                    // Compared with the author stored at sending time. The 404 above comes first,
                    // so 403 is given just for a message that exists in this dossier.
                    if ((*message)["author"]["id"] != a.userId) {
                        sendError(res, 403, "Only its author may delete a message.", "forbidden");
                        return;
                    }
                    removeItem(db, a.token, "message", captureId(req, 2));
                    sendJson(res, 200, {{"deleted", true}});
                });
}

// These paths name no dossier, so each handler opens the store and checks the session itself, and
// returns without a word when there is none, as requireSession has been given the response. The
// handlers hold context by reference, so it must outlive the router.
void userMessenger(Router& router, RouteContext& context)
{
    router.get("/v1/messenger/inbox", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            Json rows = Json::array();
            for (const auto id : visibleCompanyIds(db, session->userId)) {
                auto q = db.prepare("SELECT public_token, name FROM companies WHERE id = ?;");
                q.with(id).step();
                // Built by hand because messagesOf expects a dossier; of its fields it uses the
                // token, to select the messages.
                const DossierContext access{session->userId, id, q.text(0)};
                const auto messages = messagesOf(db, access, nullptr);
                // A dossier without group messages has no row in the inbox. Private conversations
                // are not looked at: null asks for the group.
                if (messages.empty())
                    continue;
                rows.push_back({{"company", q.text(0)},
                                {"name", q.text(1)},
                                {"conversation", nullptr},
                                {"last_message", messages.back()}});
            }
            sendJson(res, 200, {{"data", rows}, {"unread_total", 0}});
        });
    });

    // Avatars lie in the same item store as the dossier data, under a scope such as "user:7" in
    // place of a dossier token. Reading, saving and deleting must build the same scope to meet the
    // same item. The handlers copy this function, since they run after the local variable is gone.
    const auto avatarScope = [](std::int64_t userId) { return "user:" + std::to_string(userId); };
    router.get("/v1/messenger/avatar", [&context, avatarScope](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // Having no picture is a normal state, answered with 200 and a null url.
            const auto avatar = singleItem(db, avatarScope(session->userId), "avatar");
            sendJson(res, 200, {{"url", avatar ? (*avatar)["url"] : Json(nullptr)}});
        });
    });
    router.post("/v1/messenger/avatar", [&context, avatarScope](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // An empty file is refused like a missing one. The order matters: the part is known to
            // exist before its content is read.
            if (!req.is_multipart_form_data() || !req.has_file("avatar")
                || req.get_file_value("avatar").content.empty()) {
                FieldErrors errors;
                errors.add("avatar", "The picture is required.");
                errors.send(res);
                return;
            }
            const auto file = req.get_file_value("avatar");
            // The random part gives a new upload an address other than the previous one, even for
            // the same user. The picture itself is not stored, just its address, name and size.
            const std::string url =
                "https://cdn.kestravon.test/avatars/" + std::to_string(session->userId) + "/" + randomHex(8) + ".img";
            saveSingleItem(db, avatarScope(session->userId), "avatar",
                           {{"url", url}, {"file_name", clientFileName(file.filename)}, {"size", file.content.size()}});
            sendJson(res, 200, {{"url", url}});
        });
    });
    router.del("/v1/messenger/avatar", [&context, avatarScope](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // Deleting when there is no picture gives the same answer as deleting one, so the call
            // can be repeated.
            if (const auto avatar = singleItem(db, avatarScope(session->userId), "avatar"))
                removeItem(db, avatarScope(session->userId), "avatar", (*avatar)["id"].get<std::int64_t>());
            sendJson(res, 200, {{"url", nullptr}});
        });
    });

    // A messenger link names the dossier by its shop: its external id, or its public token.
    router.get("/v1/messenger/resolve", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const std::string shop = queryText(req, "shop");
            auto q =
                db.prepare("SELECT id, public_token, name FROM companies WHERE external_id = ?1 OR public_token = ?1;");
            q.bind(1, shop);
            // The empty name is stopped before the query runs, as it could otherwise match a
            // company whose external id is an empty text.
            if (!shop.empty() && q.step()) {
                // A dossier the user may not see falls through to the same 404 as an unknown one,
                // so the answer does not reveal that it exists. Keep the two cases alike.
                const auto visible = visibleCompanyIds(db, session->userId);
                if (std::find(visible.begin(), visible.end(), q.integer(0)) != visible.end()) {
                    sendJson(res, 200, {{"company", q.text(1)}, {"name", q.text(2)}, {"fid", queryText(req, "fid")}});
                    return;
                }
            }
            sendError(res, 404, "This link does not lead to a dossier of yours.", "not_linked");
        });
    });
}

} // namespace

// One group of paths starts with /v1/companies and the other with /v1/messenger, so they cannot
// match the same request and the order of the two calls is free.
void registerMessengerRoutes(Router& router, RouteContext& context)
{
    dossierMessenger(router, context);
    userMessenger(router, context);
}

} // namespace kvts
