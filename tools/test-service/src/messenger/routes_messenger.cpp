// The messenger of a dossier (conversations, message pages, polling with read marks and
// deletions, sending with mentions and attachments, typing, the filing of attachments, people,
// private conversations, search, deletions) and of the user (inbox over every dossier, avatar,
// messenger links), answered in the shapes the client reads.
//
// Messages are workspace items "message" of the dossier; a private conversation is an item
// "conversation" whose integer id the client sends. The single item "messenger" of a dossier
// holds its link to the sibling product, the read marks and typing names per conversation and
// the people of the client company. Attachments and avatars are served from this host without
// a session, at /files/messenger/..., so a client fetches pictures from the loopback.
//
// A message sent under a client mutation id ("X-Client-Mutation-Id") is stored once per id: the
// same send again is answered with the message stored the first time, which its sender sees
// with its "client_mutation_id".
//
// A filing steps on each read of the filings: pending "reading", then "analysing", then the
// end status the attachment was given ("target", "filed" by default). A correction of a filing
// whose "locked" is set is refused with a message holding "locked".
//
// POST /__control/messenger-inbox {"email", "logo_only"?, "without_total"?, "enabled"?} shapes a
// user's inbox as some services send it.
// POST /__control/messenger {"company", "conversation"?, "message"?, "typing"?: [names],
// "files"?: [{"name", "mime_type", "content"?, "target"?, "imported"?}]} posts as the client
// company (or sets the typing names of the conversation); each file comes with its filing
// pending, to end as its "target". An "imported" file's document has already come into the
// dossier's imports, waiting for its review, under the sibling product's id its filing links to.
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/request_log.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/sessions.h"
#include "core/signed_file_host.h"
#include "core/wording.h"
#include "documents/routes_documents.h"
#include "messenger/messenger_seed.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace kvts {

using namespace workspace;

namespace messenger_routes {

using Register = void (Router::*)(const std::string&, Router::Handler);

// Gives the key under which the dossier's state keeps the read marks and typing names of one
// conversation: "g" for the group, and "c7" for private conversation 7. readsOf, typingOf, the
// poll and the control route must all go through it, or a mark written under one key would be
// looked up under another. The value has to be null or an integer, since get throws on other
// types.
std::string conversationKey(const Json& conversation)
{
    return conversation.is_null() ? std::string("g") : "c" + std::to_string(conversation.get<std::int64_t>());
}

// Loads the dossier's single "messenger" item. A dossier that has none gets a state with "linked"
// false, so callers need no empty case: the link check in onMessenger refuses it and the inbox
// leaves it out.
Json stateOf(Database& db, const std::string& token)
{
    auto state = singleItem(db, token, "messenger");
    return state ? *state : Json{{"linked", false}};
}

// Takes the whole state, not a change to it: both callers load it with stateOf, alter one branch
// ("reads" or "typing") and hand everything back, so the link, the people and the other
// conversations' marks are kept.
void saveState(Database& db, const std::string& token, Json state)
{
    saveSingleItem(db, token, "messenger", std::move(state));
}

// A user is read-only when their id stands in the state's "read_only" array. A state without that
// array restricts nobody. The id is wrapped in Json so that std::find compares JSON numbers by
// value.
bool readOnly(const Json& state, std::int64_t userId)
{
    const Json& ro = jsonMember(state, "read_only");
    return ro.is_array() && std::find(ro.begin(), ro.end(), Json(userId)) != ro.end();
}

// Registers one dossier route. The tail is a piece of a regular expression appended to the path,
// whose first capture is the company token; an id captured in a tail is therefore capture 2, as
// the captureId(req, 2) calls expect. The member pointer picks the verb, and withDossier resolves
// the dossier before the link check and the handler run.
void onMessenger(Router& router, RouteContext& context, Register method, const std::string& tail, DossierRoute handler)
{
    // Every dossier route but the avatar's needs the link to the sibling product.
    auto linked = [handler = std::move(handler)](Database& db, const DossierContext& a, const httplib::Request& req,
                                                 httplib::Response& res) {
        // The type is tested before the value is read, because get<bool> throws on a member that
        // is absent or not a boolean. Such a state counts as not linked and gets the 409.
        if (!jsonMember(stateOf(db, a.token), "linked").is_boolean() || !stateOf(db, a.token)["linked"].get<bool>()) {
            sendError(res, 409, "Ce dossier n'est pas relié à Brevalund.", "not_linked");
            return;
        }
        handler(db, a, req, res);
    };
    (router.*method)("/v1/companies/([^/]+)/messenger" + tail,
                     withDossier(context.store, std::move(linked), Refusal::messageAndCode));
}

// The conversation a request names: null for the group conversation. Gives false after
// answering 404 when it names one the dossier does not have or the user is not part of.
bool conversationOf(Database& db, const DossierContext& a, const std::string& text, Json& out, httplib::Response& res)
{
    // The group is named by leaving the conversation out. The listing shows the group under id 0,
    // but "0" sent here would be looked up as a private conversation.
    if (text.empty()) {
        out = nullptr;
        return true;
    }
    // std::stoll throws on text that does not start with a number or is too large. The empty catch
    // lets those cases fall through to the same 404 as a conversation that is absent.
    try {
        const std::int64_t id = std::stoll(text);
        // The lookup is bound to this dossier's token, so the id of another dossier's conversation
        // is not found. Being found is not enough either: the user must be among "user_ids". Only
        // then is the id handed out.
        if (const auto c = findItem(db, a.token, "conversation", id)) {
            const Json& users = (*c)["user_ids"];
            if (std::find(users.begin(), users.end(), Json(a.userId)) != users.end()) {
                out = id;
                return true;
            }
        }
    } catch (...) {
    }
    // One answer serves a malformed id, an unknown conversation and one the user is not part of,
    // so the caller cannot tell from it which of these applied.
    sendError(res, 404, "Cette conversation privée n'existe plus ou ne vous concerne pas.", "conversation_not_found");
    return false;
}

// Reads every message of the dossier and keeps those of one conversation; null selects the group,
// whose messages store a null "conversation". The stored order is kept, and the thread pages,
// lastMessageOf and the search rely on it being oldest first. Deleted messages are included, so
// each caller decides what to do with them.
std::vector<Json> storedMessages(Database& db, const std::string& token, const Json& conversation)
{
    std::vector<Json> out;
    for (auto& m : listItems(db, token, "message"))
        if (m["conversation"] == conversation)
            out.push_back(std::move(m));
    return out;
}

std::string fileRoot(const httplib::Request& req) { return "http://127.0.0.1:" + std::to_string(req.local_port); }

// A stored picture path ("/files/...") as an address of this host; other values unchanged.
Json onHost(const Json& value, const std::string& root)
{
    if (value.is_string() && value.get<std::string>().starts_with("/"))
        return root + value.get<std::string>();
    // Anything that is not a string becomes null, which is how a person or shop without a picture
    // is answered.
    return value.is_string() ? value : Json(nullptr);
}

// A stored message as the client reads it, for the user `userId`.
std::string sizeLabel(std::size_t bytes, const std::string& language);

// A stored message as its reader sees it, the sizes of its files worded in the reader's language.
Json shown(const Json& m, std::int64_t userId, const std::string& root, const std::vector<Json>& all,
           const std::string& language)
{
    // The message is const here, so operator[] requires the key to be present: "id", "created_at",
    // "sender_id", "sender_name" and "side" must be in every stored message. The optional members
    // go through value, contains or jsonMember instead. The text of a deleted message is blanked
    // here too, whatever the item still holds. "reply_to" and "attachments" start empty and are
    // filled below.
    Json out = {{"id", m["id"]},
                {"message", m.value("is_deleted", false) ? "" : m.value("message", "")},
                {"created_at", m["created_at"]},
                {"sender_id", m["sender_id"]},
                {"sender_name", m["sender_name"]},
                {"sender_firm", m.value("sender_firm", "")},
                {"sender_avatar", onHost(jsonMember(m, "sender_avatar"), root)},
                {"side", m["side"]},
                {"is_mine", m["sender_id"] == Json(userId)},
                {"is_deleted", m.value("is_deleted", false)},
                {"read_at", nullptr},
                {"reply_to", nullptr},
                {"origin", m.contains("origin") ? m["origin"] : Json(nullptr)},
                {"attachments", Json::array()}};
    // The sender sees the mutation id their message was sent under.
    if (const Json& mutation = jsonMember(m, "client_mutation_id"); mutation.is_string() && out["is_mine"] == true)
        out["client_mutation_id"] = mutation;
    // The quoted message is searched in the list passed in, so callers must give the whole
    // conversation and not just the page they show. A reply whose target is not in that list keeps
    // a null "reply_to".
    if (const Json& reply = jsonMember(m, "reply_to_id"); reply.is_number_integer())
        for (const Json& r : all)
            if (r["id"] == reply)
                out["reply_to"] = {{"sender_name", r["sender_name"]}, {"message", r.value("message", "")}};
    // A deleted message shows no files, even if its item still lists some.
    if (!m.value("is_deleted", false))
        for (const Json& att : jsonMember(m, "attachments")) {
            // The address is built from the attachment's own item id: file 12 named "a.pdf" is at
            // /files/messenger/12/a.pdf under the root. The size is worded from "size_bytes" when
            // it is stored, so it follows the reader's language; otherwise a ready-made
            // "size_label" is passed on as it stands, or null.
            Json a = {{"id", att["id"]},
                      {"name", att["name"]},
                      {"url", root + "/files/messenger/" + std::to_string(att["id"].get<std::int64_t>()) + "/"
                                  + att["name"].get<std::string>()},
                      {"mime_type", att["mime_type"]},
                      {"size_label", att.contains("size_bytes")
                                         ? Json(sizeLabel(att["size_bytes"].get<std::size_t>(), language))
                                         : att.value("size_label", Json(nullptr))},
                      {"filing", att.contains("filing") ? att["filing"] : Json(nullptr)}};
            out["attachments"].push_back(std::move(a));
        }
    return out;
}

Json shownList(const std::vector<Json>& messages, std::int64_t userId, const std::string& root,
               const std::string& language)
{
    Json list = Json::array();
    for (const Json& m : messages)
        list.push_back(shown(m, userId, root, messages, language));
    return list;
}

// The firm's side of a dossier comes from the tables: the active members of the firm that owns the
// company, by rising user id. The client's side is not there; clientPeople takes it from the
// messenger state.
Json firmPeople(Database& db, const DossierContext& a)
{
    auto q = db.prepare(R"sql(
        SELECT u.id, u.name, u.email FROM users u
        JOIN firm_members m ON m.user_id = u.id AND m.is_active = 1
        JOIN companies c ON c.firm_id = m.firm_id AND c.id = ?1
        ORDER BY u.id;)sql");
    q.bind(1, a.companyId);
    Json people = Json::array();
    while (q.step())
        people.push_back({{"id", q.integer(0)}, {"name", q.text(1)}, {"email", q.text(2)}, {"side", "firm"}});
    return people;
}

// The people of the client company live in the messenger state and not in the users table. The
// result is a copy, and an empty array when the state has none, so callers can loop over it
// without a check.
Json clientPeople(const Json& state)
{
    const Json& people = jsonMember(state, "people");
    return people.is_array() ? people : Json::array();
}

// Brings people of both sides to one shape. Those from firmPeople carry no "avatar", "initials" or
// "in_group", so they come out with null, null and true. The side is passed in by the caller, as
// clientPeople entries need not carry one.
Json participant(const Json& person, const std::string& side, const std::string& root)
{
    const std::string name = person.value("name", "");
    return {{"id", person["id"]},
            {"name", name},
            {"avatar", onHost(jsonMember(person, "avatar"), root)},
            {"initials", person.contains("initials") ? person["initials"] : Json(nullptr)},
            {"side", side},
            {"in_group", person.value("in_group", true)}};
}

// Describes a conversation for the head of a thread. For the group, the participants are the whole
// firm and the client people who belong to the group; for a private conversation, only those named
// in its "user_ids". An id that is not found leaves the user list empty and so gives no
// participants, which is why the thread route runs conversationOf first.
Json conversationRecord(Database& db, const DossierContext& a, const Json& state, const Json& conversation,
                        const std::string& root)
{
    Json participants = Json::array();
    Json users = Json::array();
    if (!conversation.is_null())
        if (const auto c = findItem(db, a.token, "conversation", conversation.get<std::int64_t>()))
            users = (*c)["user_ids"];
    const auto member = [&](const Json& id) {
        return conversation.is_null() || std::find(users.begin(), users.end(), id) != users.end();
    };
    for (const Json& p : firmPeople(db, a))
        if (member(p["id"]))
            participants.push_back(participant(p, "firm", root));
    // "in_group" matters for the group alone: a client person with "in_group" false is left out
    // there but still appears in a private conversation that names them.
    for (const Json& p : clientPeople(state))
        if (member(p["id"]) && (!conversation.is_null() || p.value("in_group", true)))
            participants.push_back(participant(p, "company", root));
    auto q = db.prepare("SELECT name FROM companies WHERE id = ?;");
    // The result of step is not checked: the company id comes from the dossier already resolved
    // for this request, so its row is taken to exist.
    q.with(a.companyId).step();
    return {{"private", !conversation.is_null()},
            {"shop", {{"name", q.text(0)}, {"avatar", onHost(jsonMember(state, "shop_avatar"), root)}}},
            {"participants", participants}};
}

// The marks of one conversation, as an object with the time up to which a side has read ("firm" is
// the one unreadIn uses). A conversation nobody has read yet gives an empty object, never null, so
// value can be called on it.
Json readsOf(const Json& state, const Json& conversation)
{
    const Json& reads = jsonMember(jsonMember(state, "reads"), conversationKey(conversation).c_str());
    return reads.is_object() ? reads : Json::object();
}

// The state keeps bare names, and the client gets objects: ["Ana"] becomes [{"name": "Ana"}]. The
// names come from the control route and stay until it replaces them.
Json typingOf(const Json& state, const Json& conversation)
{
    Json out = Json::array();
    const Json& names = jsonMember(jsonMember(state, "typing"), conversationKey(conversation).c_str());
    if (names.is_array())
        for (const Json& n : names)
            out.push_back({{"name", n}});
    return out;
}

std::int64_t unreadIn(const std::vector<Json>& messages, const Json& reads)
{
    // Without a mark the text is empty, and every non-empty time compares greater, so the whole
    // thread counts as unread.
    const std::string mark = reads.value("firm", "");
    // Counts the client company's messages that are not deleted and are later than the firm's
    // mark. Times are compared as text, which holds only while all of them share one fixed-width
    // format, as nowIso writes for new messages. With a mark at 10:00:00, messages at 09:59:00,
    // 10:00:00 and 10:01:00 give 1: a message at the very time of the mark counts as read.
    return std::count_if(messages.begin(), messages.end(), [&](const Json& m) {
        return m["side"] == "company" && !m.value("is_deleted", false) && m["created_at"].get<std::string>() > mark;
    });
}

Json lastMessageOf(const std::vector<Json>& messages, std::int64_t userId)
{
    // Walks back from the newest message and takes the first that is not deleted, so deleting the
    // last message brings the one before it into the preview. When none is left, the result is
    // null.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->value("is_deleted", false))
            continue;
        // "has_files" lets the client show a preview for a message with an empty text. Both a null
        // and an empty array count as empty, so a message stored without attachments gives false.
        return {{"text", it->value("message", "")},
                {"has_files", !jsonMember(*it, "attachments").empty()},
                {"is_mine", (*it)["sender_id"] == Json(userId)},
                {"sender_name", (*it)["sender_name"]},
                {"created_at", (*it)["created_at"]}};
    }
    return nullptr;
}

// Every part of that name, in order (a repeated field such as "mentions[]").
std::vector<httplib::MultipartFormData> partsNamed(const httplib::Request& req, const std::string& name)
{
    std::vector<httplib::MultipartFormData> out;
    // The form's parts sit in a multimap, where entries with equal keys keep the order they were
    // inserted in. Reading by get_file_value would give only the first of a repeated field, so
    // several files or mentions need this range.
    const auto range = req.files.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// Finds the message that carries an attachment by going through all messages of the dossier. It
// returns a copy, or null when no message has that id, so a caller that changes the result must
// write it back with replaceItem.
Json messageByAttachment(Database& db, const DossierContext& a, std::int64_t attachmentId)
{
    for (auto& m : listItems(db, a.token, "message"))
        for (const auto& att : m["attachments"])
            if (att["id"] == attachmentId)
                return m;
    return nullptr;
}

// A file's size as the service words it for the reader: octets in French, bytes elsewhere.
std::string sizeLabel(std::size_t bytes, const std::string& language)
{
    // Below 1024 the exact count is shown. The bounds and the divisions both use 1024, whatever
    // the unit is called in the reader's language.
    if (bytes < 1024)
        return worded(language, {"{n} o", "{n} B", "{n} B", "{n} B"}, {{"n", std::to_string(bytes)}});
    // Integer division cuts off the remainder, so half a unit is added first to round to the
    // nearest: 1535 bytes give (1535 + 512) / 1024 = 1, and 1536 bytes give 2. Just under the next
    // bound, 1048575 bytes are still worded as 1024 of this unit.
    if (bytes < 1024 * 1024)
        return worded(language, {"{n} Ko", "{n} kB", "{n} KB", "{n} KB"},
                      {{"n", std::to_string((bytes + 512) / 1024)}});
    // The same rounding with a half of 524288: 1572864 bytes, one and a half units, are shown as
    // 2. There is no larger unit, so bigger files simply get a bigger number.
    return worded(language, {"{n} Mo", "{n} MB", "{n} MB", "{n} MB"},
                  {{"n", std::to_string((bytes + 512 * 1024) / (1024 * 1024))}});
}

// One step of a pending filing; gives whether it changed.
bool stepFiling(Json& filing)
{
    // Only a pending filing moves. Once an end status is set, later reads leave the filing alone,
    // and the false result spares the caller a write.
    if (filing.value("status", "") != "pending")
        return false;
    // The filings route steps before it answers, so the first read of a new filing already shows
    // "analysing" and the second shows the end status. "reading" is seen only where the message
    // itself is shown, in the thread or a poll, before that first read.
    if (filing.value("phase", "") == "reading") {
        filing["phase"] = "analysing";
        return true;
    }
    // Any pending filing not in the "reading" phase ends here. The phase is erased because it has
    // a meaning only while the filing is pending.
    const std::string target = filing.value("target", "filed");
    filing["status"] = target;
    filing.erase("phase");
    // Only these three outcomes come with a document, so only they get labels, a link and a
    // summary. What the filing already holds is kept, so a seeded filing can bring its own values.
    // Another target, such as "skipped", ends with its status alone.
    if (target == "filed" || target == "review" || target == "duplicate") {
        if (!filing.contains("labels"))
            filing["labels"] = messengerFilingOptions().front()["labels"];
        // The document id is the attachment id plus 900000, as text: attachment 12 links to
        // "900012". The control route gives an "imported" file the same sum, so the link and the
        // import name the same document. Change both together.
        if (!filing.contains("link"))
            filing["link"] = {{"document_id", std::to_string(900000 + filing.value("attachment_id", 0))}};
        if (!filing.contains("summary"))
            filing["summary"] = {{"number", "A&B #" + std::to_string(filing.value("attachment_id", 0))}};
        filing["can_correct"] = true;
    }
    return true;
}

// Removes what the client must not see: the end status a pending filing is heading for, and the
// lock, which shows only when a correction is refused. The filing is taken by value, so the stored
// one keeps both members.
Json publicFiling(Json filing)
{
    filing.erase("target");
    filing.erase("locked");
    return filing;
}

// Registers the routes under a dossier's path. The handlers capture nothing: they work from the
// dossier context and the request, and whatever must outlast a request goes into workspace items.
void dossierMessenger(Router& router, RouteContext& context)
{
    onMessenger(router, context, &Router::get, "/conversations",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    const Json state = stateOf(db, a.token);
                    Json list = Json::array();
                    // A null conversation selects the group's messages. The group row always comes
                    // first, even in a dossier without messages, where its "last_message" is null
                    // and its "unread" 0.
                    const auto group = storedMessages(db, a.token, nullptr);
                    list.push_back({{"id", 0},
                                    {"kind", "group"},
                                    {"avatar", onHost(jsonMember(state, "shop_avatar"), fileRoot(req))},
                                    {"last_message", lastMessageOf(group, a.userId)},
                                    {"unread", unreadIn(group, readsOf(state, nullptr))}});
                    for (const auto& c : listItems(db, a.token, "conversation")) {
                        const Json& users = c["user_ids"];
                        // Private conversations the user is not part of are left out entirely, the
                        // same rule conversationOf applies when one is opened.
                        if (std::find(users.begin(), users.end(), Json(a.userId)) == users.end())
                            continue;
                        const Json id = c["id"];
                        const auto messages = storedMessages(db, a.token, id);
                        Json members = Json::array();
                        // Only people of the client company are listed as members; colleagues of
                        // the firm who take part are not in this list, though the thread's
                        // participants include them.
                        for (const Json& p : clientPeople(state))
                            if (std::find(users.begin(), users.end(), p["id"]) != users.end())
                                members.push_back(
                                    {{"name", p["name"]},
                                     {"avatar", onHost(jsonMember(p, "avatar"), fileRoot(req))},
                                     {"role", jsonMember(p, "kinds").empty() ? Json("employee") : p["kinds"].front()}});
                        list.push_back({{"id", id},
                                        {"kind", "private"},
                                        {"title", c.value("title", "")},
                                        {"members", members},
                                        {"last_message", lastMessageOf(messages, a.userId)},
                                        {"unread", unreadIn(messages, readsOf(state, id))}});
                    }
                    // "private_enabled" follows the same check that POST /private makes, so a
                    // read-only user is not offered an action that would be refused with 403.
                    sendJson(res, 200, {{"conversations", list}, {"private_enabled", !readOnly(state, a.userId)}});
                });

    onMessenger(router, context, &Router::get, "/thread",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (!conversationOf(db, a, workspace::queryText(req, "conversation"), conversation, res))
                        return;
                    const Json state = stateOf(db, a.token);
                    const auto all = storedMessages(db, a.token, conversation);
                    const long long total = static_cast<long long>(all.size());
                    // The offset counts back from the newest message. Clamping it to the total
                    // keeps the end from going negative: an offset of 500 in a thread of 130
                    // becomes 130 and gives an empty page instead of iterators outside the list.
                    const long long offset = std::clamp(queryInt(req, "offset").value_or(0), 0LL, total);
                    // A page holds 50 messages unless asked otherwise, and between 1 and 200: a
                    // limit of 0 becomes 1, and 1000 becomes 200.
                    const long long limit = std::clamp(queryInt(req, "limit").value_or(50), 1LL, 200LL);
                    const long long end = total - offset;
                    // With 130 messages, offset 0 and limit 50 give positions 80 to 130, the last
                    // fifty, with more to come. Offset 100 gives end 30 and begin max(0, -20) = 0,
                    // so thirty messages and "has_more" false. Within a page the order stays
                    // oldest first.
                    const long long begin = std::max(0LL, end - limit);
                    const std::vector<Json> page(all.begin() + begin, all.begin() + end);
                    Json shownPage = Json::array();
                    // The full thread is passed along with each message of the page, so a reply
                    // can quote a message that lies on an older page.
                    for (const Json& m : page)
                        shownPage.push_back(shown(m, a.userId, fileRoot(req), all, a.language));
                    // Opening a thread does not move the read mark; only a poll with "read" set to
                    // 1 does that.
                    sendJson(res, 200,
                             {{"conversation", conversationRecord(db, a, state, conversation, fileRoot(req))},
                              {"messages", shownPage},
                              {"pagination", {{"has_more", begin > 0}, {"total", total}}},
                              {"reads", readsOf(state, conversation)},
                              {"can_write", !readOnly(state, a.userId)},
                              {"typing_users", typingOf(state, conversation)}});
                });

    onMessenger(router, context, &Router::get, "/poll",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (!conversationOf(db, a, workspace::queryText(req, "conversation"), conversation, res))
                        return;
                    Json state = stateOf(db, a.token);
                    // "after" is the highest message id the client already has. Without it the
                    // poll returns the whole conversation.
                    const long long after = queryInt(req, "after").value_or(0);
                    const auto all = storedMessages(db, a.token, conversation);
                    Json fresh = Json::array();
                    Json deleted = Json::array();
                    // Deleted ids are reported whatever "after" says, because a message the client
                    // received long ago may have been deleted since. A message both new and
                    // deleted appears in both lists, with its text blanked by shown.
                    for (const auto& m : all) {
                        if (m.value("is_deleted", false))
                            deleted.push_back(m["id"]);
                        if (m["id"].get<long long>() > after)
                            fresh.push_back(shown(m, a.userId, fileRoot(req), all, a.language));
                    }
                    // The mark belongs to the firm and not to the user: one member reading a
                    // conversation clears its unread count for all colleagues. Writing through
                    // operator[] creates "reads" and the conversation's entry when they are
                    // absent.
                    if (workspace::queryText(req, "read") == "1") {
                        // Reading as the firm moves the firm's mark.
                        state["reads"][conversationKey(conversation)]["firm"] = nowIso();
                        // The changed state is saved before the answer is built, and the answer's
                        // "reads" come from the same object, so the client sees the mark it has
                        // just moved.
                        saveState(db, a.token, state);
                    }
                    sendJson(res, 200,
                             {{"messages", fresh},
                              {"deleted_ids", deleted},
                              {"reads", readsOf(state, conversation)},
                              {"typing_users", typingOf(state, conversation)}});
                });

    onMessenger(router, context, &Router::post, "/messages",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    if (!req.is_multipart_form_data()) {
                        sendError(res, 400, "A message is sent as a multipart form.");
                        return;
                    }
                    const Json state = stateOf(db, a.token);
                    // The role is checked before the conversation and the content, so a read-only
                    // user gets the 403 whatever else is in the form.
                    if (readOnly(state, a.userId)) {
                        sendError(res, 403, "Votre rôle sur ce dossier permet de lire, pas d'écrire.", "read_only");
                        return;
                    }
                    // A field that was not sent reads as an empty text. For "conversation" that
                    // means the group, and for "message" and "reply_to_id" that there is none.
                    const auto field = [&](const char* name) {
                        return req.has_file(name) ? req.get_file_value(name).content : std::string();
                    };
                    Json conversation;
                    if (!conversationOf(db, a, field("conversation"), conversation, res))
                        return;
                    // A send repeated under its mutation id (its answer was lost) is answered
                    // with the message stored the first time, never stored twice.
                    const std::string mutation = req.get_header_value("X-Client-Mutation-Id");
                    // This has to come before any file is stored: a repeated send would otherwise
                    // add its attachment items again even if the message itself were recognised. A
                    // send without the header is not compared with earlier ones and is always
                    // stored as a new message.
                    if (!mutation.empty()) {
                        const auto all = storedMessages(db, a.token, conversation);
                        // An id counts only together with its sender and within the conversation
                        // named, so the same id from another user does not match. The repeat is
                        // answered with 201, as the first send was. A deleted message still
                        // matches, since its item stays.
                        for (const Json& m : all)
                            if (m["sender_id"] == Json(a.userId)
                                && jsonMember(m, "client_mutation_id") == Json(mutation)) {
                                sendJson(res, 201, {{"message", shown(m, a.userId, fileRoot(req), all, a.language)}});
                                return;
                            }
                    }
                    const auto files = partsNamed(req, "files[]");
                    const std::string text = field("message");
                    // Either part is enough: files without a text make a valid message, and so
                    // does a text without files.
                    if (text.empty() && files.empty()) {
                        FieldErrors errors;
                        errors.add("message", "A message needs a text or a file.");
                        errors.send(res);
                        return;
                    }
                    Json mentions = Json::array();
                    // Mentions arrive as repeated form parts. One that is not a number is dropped,
                    // and the message is still sent with the others.
                    for (const auto& m : partsNamed(req, "mentions[]")) {
                        try {
                            mentions.push_back(std::stoll(m.content));
                        } catch (...) {
                        }
                    }
                    // A reply id that cannot be read leaves this null, and the message is sent as
                    // an ordinary one. An id that names no message of the conversation is stored
                    // as given, and shown then answers with a null "reply_to".
                    Json reply = nullptr;
                    if (const std::string r = field("reply_to_id"); !r.empty()) {
                        try {
                            reply = std::stoll(r);
                        } catch (...) {
                        }
                    }
                    Json attachments = Json::array();
                    for (const auto& f : files) {
                        const std::string name = clientFileName(f.filename);
                        // The bytes go into an item of their own and the message keeps only the
                        // name, type and size, so reading a thread does not carry file contents
                        // along. The new item's id becomes the attachment id, which the file
                        // address and the filing routes use.
                        const auto id = addItem(db, a.token, "attachment",
                                                {{"name", name},
                                                 {"mime_type", f.content_type},
                                                 {"bytes", messengerStoredBytes(f.content)}});
                        // A file sent by the firm starts without a filing. The filings route
                        // passes over it until a correction gives it one.
                        attachments.push_back({{"id", id},
                                               {"name", name},
                                               {"mime_type", f.content_type},
                                               {"size_bytes", f.content.size()},
                                               {"filing", nullptr}});
                    }
                    // The sender's name is copied into the message, so the thread keeps the name
                    // held at the time of sending even if the user is renamed later.
                    auto q = db.prepare("SELECT name FROM users WHERE id = ?;");
                    q.with(a.userId).step();
                    Json message = {{"conversation", conversation},
                                    {"sender_id", a.userId},
                                    {"sender_name", q.text(0)},
                                    {"sender_firm", ""},
                                    {"side", "firm"},
                                    {"message", text},
                                    {"mentions", mentions},
                                    {"reply_to_id", reply},
                                    {"attachments", attachments},
                                    {"is_deleted", false},
                                    {"created_at", nowIso()}};
                    // The id is stored only when one was sent, so messages without it cannot match
                    // a later repeat.
                    if (!mutation.empty())
                        message["client_mutation_id"] = mutation;
                    // The message is stored and then read back, because shown needs the "id" that
                    // only the stored item has. The thread is loaded again as well, so that the
                    // quoted message can be found.
                    const auto id = addItem(db, a.token, "message", message);
                    const auto all = storedMessages(db, a.token, conversation);
                    sendJson(res, 201,
                             {{"message", shown(*findItem(db, a.token, "message", id), a.userId, fileRoot(req), all,
                                                a.language)}});
                });

    // Checks that the user may use the conversation and acknowledges, but stores nothing. The
    // names in "typing_users" are those set through POST /__control/messenger.
    onMessenger(router, context, &Router::post, "/typing",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (conversationOf(db, a, workspace::queryText(req, "conversation"), conversation, res))
                        sendJson(res, 200, {{"ok", true}});
                });

    onMessenger(router, context, &Router::get, "/filings",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json filings = Json::array();
                    std::stringstream ids(workspace::queryText(req, "ids"));
                    std::string part;
                    // The ids come as one comma-separated text. Parts that are not numbers and ids
                    // without a message are passed over, so "12,x,15" answers for 12 and 15
                    // instead of failing as a whole.
                    while (std::getline(ids, part, ',')) {
                        std::int64_t id = 0;
                        try {
                            id = std::stoll(part);
                        } catch (...) {
                            continue;
                        }
                        // The message is loaded afresh for each id. Two attachments of one message
                        // are thus handled in turn, the second on top of the step already saved
                        // for the first; a copy kept from before would undo that step when written
                        // back.
                        Json message = messageByAttachment(db, a, id);
                        if (message.is_null())
                            continue;
                        for (auto& att : message["attachments"])
                            if (att["id"] == id && att["filing"].is_object()) {
                                // The step changes the filing inside the loaded message, so the
                                // whole message is written back, and only if something moved. A
                                // filing that has ended is therefore read without a write.
                                if (stepFiling(att["filing"]))
                                    replaceItem(db, message["id"].get<std::int64_t>(), message);
                                filings.push_back(publicFiling(att["filing"]));
                            }
                    }
                    sendJson(res, 200, {{"filings", filings}, {"options", messengerFilingOptions()}});
                });

    onMessenger(router, context, &Router::post, "/filings/(\\d+)",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    const auto body = objectBody(req, res);
                    if (!body)
                        return;
                    if (!body->contains("class") || !(*body)["class"].is_string()) {
                        FieldErrors errors;
                        errors.add("class", "The class is required.");
                        errors.send(res);
                        return;
                    }
                    const std::int64_t attachmentId = captureId(req, 2);
                    Json message = messageByAttachment(db, a, attachmentId);
                    if (message.is_null()) {
                        sendError(res, 404, "Attachment not found.", "not_found");
                        return;
                    }
                    const std::string cls = (*body)["class"].get<std::string>();
                    // Declared outside the loop because the answer needs it after the attachment
                    // has been handled.
                    Json filing;
                    for (auto& att : message["attachments"]) {
                        if (att["id"] != attachmentId)
                            continue;
                        // Files sent by the firm hold a null filing. An empty object takes its
                        // place, since value throws on anything that is not an object.
                        Json current = att["filing"].is_object() ? att["filing"] : Json::object();
                        // Returns before replaceItem is reached, so a refused correction leaves
                        // the stored message as it was.
                        if (current.value("locked", false)) {
                            sendError(res, 422, "Filing locked: the document is already paid or sent.", "locked");
                            return;
                        }
                        // "auto" starts the filing over from nothing: labels, link, summary and
                        // target are dropped, so after two reads of the filings it ends as
                        // "filed", the default, with freshly made values.
                        if (cls == "auto") {
                            filing = {{"attachment_id", attachmentId}, {"status", "pending"}, {"phase", "reading"}};
                        } else {
                            // A chosen class builds on the current filing, so its link and summary
                            // survive. "none" gives "skipped", and any other class gives "filed".
                            // Either way the filing is no longer pending, so stepFiling will not
                            // move it again even if it was corrected half way.
                            filing = current;
                            filing["attachment_id"] = attachmentId;
                            filing["status"] = cls == "none" ? "skipped" : "filed";
                            filing["class"] = cls;
                            // The labels follow the chosen class. A class that is not among the
                            // options leaves the labels the filing had.
                            for (const Json& option : messengerFilingOptions())
                                if (option["class"] == cls)
                                    filing["labels"] = option["labels"];
                            filing.erase("phase");
                        }
                        att["filing"] = filing;
                    }
                    replaceItem(db, message["id"].get<std::int64_t>(), message);
                    sendJson(res, 200, {{"filing", publicFiling(filing)}});
                });

    onMessenger(router, context, &Router::get, "/people",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json people = Json::array();
                    // Lists all people of the client company, including those outside the group,
                    // whom "in_group" marks. Members of the firm are not part of this answer. A
                    // person without "kinds" counts as an employee, as in the conversation list.
                    for (const Json& p : clientPeople(stateOf(db, a.token)))
                        people.push_back({{"id", p["id"]},
                                          {"name", p["name"]},
                                          {"email", p.value("email", "")},
                                          {"avatar", onHost(jsonMember(p, "avatar"), fileRoot(req))},
                                          {"initials", p.contains("initials") ? p["initials"] : Json(nullptr)},
                                          {"kinds", p.contains("kinds") ? p["kinds"] : Json::array({"employee"})},
                                          {"job_title", p.contains("job_title") ? p["job_title"] : Json(nullptr)},
                                          {"in_group", p.value("in_group", true)}});
                    sendJson(res, 200, {{"people", people}});
                });

    onMessenger(
        router, context, &Router::post, "/private",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const auto body = objectBody(req, res);
            if (!body)
                return;
            if (readOnly(stateOf(db, a.token), a.userId)) {
                sendError(res, 403, "Votre rôle ne permet pas d'ouvrir une conversation.", "read_only");
                return;
            }
            const auto users = body->find("user_ids");
            // The emptiness test is needed on its own, since std::all_of is true for an empty
            // list. One id that is not an integer refuses the whole list; none is dropped
            // silently.
            if (users == body->end() || !users->is_array() || users->empty()
                || !std::all_of(users->begin(), users->end(), [](const Json& u) { return u.is_number_integer(); })) {
                FieldErrors errors;
                errors.add("user_ids", "At least one user id is required.");
                errors.send(res);
                return;
            }
            Json members = *users;
            // The user who opens the conversation is added if missing. Otherwise conversationOf
            // would refuse them the conversation they have just created.
            if (std::find(members.begin(), members.end(), Json(a.userId)) == members.end())
                members.push_back(a.userId);
            // Sorting gives one form for the same set of people, so that arrays can be compared
            // directly. User 9 asking for [5, 2] and user 2 asking for [9, 5] both arrive at [2,
            // 5, 9]. The sorted list is also what gets stored, which the comparison below depends
            // on.
            std::sort(members.begin(), members.end());
            // Opening the same private conversation again gives the existing one.
            for (const auto& c : listItems(db, a.token, "conversation")) {
                if (c["user_ids"] == members) {
                    sendJson(res, 200, {{"conversation", {{"id", c["id"]}, {"user_ids", members}}}});
                    return;
                }
            }
            // The title joins the names of the client people involved, in the order the state
            // lists them and not the order asked for. Colleagues of the firm do not appear in it,
            // so a conversation among them alone has an empty title. It is set once, when the
            // conversation is created.
            std::string title;
            for (const Json& p : clientPeople(stateOf(db, a.token)))
                if (std::find(members.begin(), members.end(), p["id"]) != members.end())
                    title += (title.empty() ? "" : ", ") + p.value("name", "");
            // A new conversation answers 201 and an existing one 200, with the same body shape, so
            // the client can go on with the id in both cases.
            const auto id = addItem(db, a.token, "conversation", {{"user_ids", members}, {"title", title}});
            sendJson(res, 201, {{"conversation", {{"id", id}, {"user_ids", members}}}});
        });

    onMessenger(router, context, &Router::get, "/search",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    Json conversation;
                    if (!conversationOf(db, a, workspace::queryText(req, "conversation"), conversation, res))
                        return;
                    // The query and each message pass through the same lowering, so the match
                    // ignores case as far as that function does.
                    const std::string q = lowered(workspace::queryText(req, "q"));
                    const auto all = storedMessages(db, a.token, conversation);
                    Json hits = Json::array();
                    // An empty query gives no matches. Without this check every message would
                    // match, since find locates an empty text at position 0. Hits run from newest
                    // to oldest, the reverse of a thread page.
                    if (!q.empty())
                        for (auto it = all.rbegin(); it != all.rend(); ++it)
                            if (!it->value("is_deleted", false)
                                && lowered(it->value("message", "")).find(q) != std::string::npos)
                                hits.push_back(shown(*it, a.userId, fileRoot(req), all, a.language));
                    sendJson(res, 200, {{"matches", hits}});
                });

    onMessenger(router, context, &Router::del, "/attachments/(\\d+)",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    const std::int64_t attachmentId = captureId(req, 2);
                    Json message = messageByAttachment(db, a, attachmentId);
                    if (message.is_null()) {
                        sendError(res, 404, "Attachment not found.", "not_found");
                        return;
                    }
                    // Only the sender may take a file off a message. Messages of the client
                    // company carry the id of one of its people, so their files are refused here
                    // to users with another id.
                    if (message["sender_id"] != Json(a.userId)) {
                        sendError(res, 403, "Only its author may remove a file of a message.", "forbidden");
                        return;
                    }
                    // The list is rebuilt without the one file, and the other attachments keep
                    // their order, ids and filings.
                    Json kept = Json::array();
                    for (const auto& att : message["attachments"])
                        if (att["id"] != attachmentId)
                            kept.push_back(att);
                    message["attachments"] = kept;
                    // A message left with neither a text nor a file would show as an empty bubble,
                    // so it becomes deleted and polls report it. A message "see file" with one
                    // attachment keeps its text and stays, while one with that attachment alone
                    // goes.
                    if (kept.empty() && message.value("message", "").empty())
                        message["is_deleted"] = true;
                    replaceItem(db, message["id"].get<std::int64_t>(), message);
                    sendJson(res, 200, {{"deleted", true}});
                });

    onMessenger(router, context, &Router::del, "/messages/(\\d+)",
                [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                    auto message = findItem(db, a.token, "message", captureId(req, 2));
                    if (!message) {
                        sendError(res, 404, "Message not found.", "not_found");
                        return;
                    }
                    // The author check comes after the lookup, so an unknown id gets 404 and
                    // another person's message gets 403.
                    if ((*message)["sender_id"] != Json(a.userId)) {
                        sendError(res, 403, "Only its author may delete a message.", "forbidden");
                        return;
                    }
                    // It stays, deleted, so that polls report it in "deleted_ids".
                    (*message)["is_deleted"] = true;
                    (*message)["message"] = "";
                    (*message)["attachments"] = Json::array();
                    // Because the stored text is emptied too, replies that quote this message show
                    // an empty quote: shown reads the quoted text from this very item.
                    replaceItem(db, captureId(req, 2), *message);
                    sendJson(res, 200, {{"deleted", true}});
                });
}

// Registers the routes that belong to a user and not to one dossier. They do not pass through
// withDossier, so each /v1 handler asks for the session itself and stops when there is none. The
// handlers hold a reference to the context, which must outlive the router.
void userMessenger(Router& router, RouteContext& context)
{
    router.get("/v1/messenger/inbox", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // The shape a test asked for this user (POST /__control/messenger-inbox).
            const Json shape = singleItem(db, "user:" + std::to_string(session->userId), "inbox_shape")
                                   .value_or(Json::object());
            // Without a stored shape the object is empty, and each switch falls back to its
            // default: both pictures' keys present, the total included and the inbox enabled.
            const bool logoOnly = shape.value("logo_only", false);
            Json rows = Json::array();
            std::int64_t total = 0;
            // Only companies this user may see are visited, and those whose messenger is not
            // linked are skipped before their messages are read. They add neither a row nor
            // anything to the total.
            for (const auto id : visibleCompanyIds(db, session->userId)) {
                auto q = db.prepare("SELECT public_token, name, code FROM companies WHERE id = ?;");
                q.with(id).step();
                const std::string token = q.text(0);
                const Json state = stateOf(db, token);
                if (!state.value("linked", false))
                    continue;
                // Only the group thread feeds the inbox: unread messages in private conversations
                // change neither the row's count nor its last message.
                const auto messages = storedMessages(db, token, nullptr);
                const std::int64_t unread = unreadIn(messages, readsOf(state, nullptr));
                total += unread;
                // The shop's picture goes under one of the two keys and null under the other. In
                // the logo-only shape the picture is the "logo_url", and the null "icon_url" is
                // then removed altogether by the loop that follows.
                rows.push_back({{"company", token},
                                {"name", q.text(1)},
                                {"code", q.text(2)},
                                {logoOnly ? "logo_url" : "icon_url",
                                 onHost(jsonMember(state, "shop_avatar"), fileRoot(req))},
                                {logoOnly ? "icon_url" : "logo_url", nullptr},
                                {"unread", unread},
                                {"firm", ""},
                                {"available", true},
                                {"last_message", lastMessageOf(messages, session->userId)}});
            }
            if (logoOnly)
                for (Json& row : rows)
                    row.erase("icon_url");
            Json answer{{"items", rows}, {"unread_total", total}, {"enabled", shape.value("enabled", true)}};
            // The total is erased rather than set to null or 0, so the client meets an answer
            // where the member is absent.
            if (shape.value("without_total", false))
                answer.erase("unread_total");
            sendJson(res, 200, answer);
        });
    });

    // POST /__control/messenger-inbox {"email", "logo_only"?, "without_total"?, "enabled"?}: the
    // shape of that user's inbox from now on (items with a logo alone, no total, switched off).
    router.post("/__control/messenger-inbox", [&context](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            auto q = db.prepare("SELECT id FROM users WHERE email = ?;");
            q.with(body->value("email", ""));
            // An absent email is searched as an empty text and ends in the same 404 when no user
            // has it.
            if (!q.step()) {
                sendJson(res, 404, {{"message", "No such user."}});
                return;
            }
            // The rest of the body is kept as it came, with no check of its members. The inbox
            // reads only the switches it knows and takes the default for any left out.
            Json shape = *body;
            shape.erase("email");
            saveSingleItem(db, "user:" + std::to_string(q.integer(0)), "inbox_shape", shape);
            sendJson(res, 200, shape);
        });
    });

    // User items use the same item functions as dossiers, with a scope such as "user:7" in place
    // of the dossier's token. The file route for avatars builds the same text from the path, so
    // the two must stay alike.
    const auto avatarScope = [](std::int64_t userId) { return "user:" + std::to_string(userId); };
    router.get("/v1/messenger/avatar", [&context, avatarScope](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const auto avatar = singleItem(db, avatarScope(session->userId), "avatar");
            sendJson(res, 200,
                     {{"available", true},
                      {"avatar", avatar ? Json(fileRoot(req) + (*avatar)["path"].get<std::string>()) : Json(nullptr)}});
        });
    });
    router.post("/v1/messenger/avatar", [&context, avatarScope](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // The parts are tested in this order so that the file is read only once the form is
            // known to hold it. An empty file is refused like a missing one.
            if (!req.is_multipart_form_data() || !req.has_file("avatar")
                || req.get_file_value("avatar").content.empty()) {
                FieldErrors errors;
                errors.add("avatar", "The picture is required.");
                errors.send(res);
                return;
            }
            const auto file = req.get_file_value("avatar");
            // Each upload gets a new random part in its path, so a client that has cached the
            // former picture by address fetches the new one. The file route serves only the path
            // stored last, so the former address ends in 404.
            const std::string path = "/files/messenger/avatar/" + std::to_string(session->userId) + "/" + randomHex(8)
                                     + "/" + clientFileName(file.filename);
            // Path, type and bytes are saved together in one item, so the address and the picture
            // it stands for change at the same time.
            saveSingleItem(
                db, avatarScope(session->userId), "avatar",
                {{"path", path}, {"mime_type", file.content_type}, {"bytes", messengerStoredBytes(file.content)}});
            sendJson(res, 200, {{"avatar", fileRoot(req) + path}});
        });
    });
    router.del("/v1/messenger/avatar", [&context, avatarScope](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            // Removing an avatar that does not exist is not an error: the answer is the same null,
            // so the request can be repeated.
            if (const auto avatar = singleItem(db, avatarScope(session->userId), "avatar"))
                removeItem(db, avatarScope(session->userId), "avatar", (*avatar)["id"].get<std::int64_t>());
            sendJson(res, 200, {{"avatar", nullptr}});
        });
    });

    // A messenger link names the dossier by its shop: its external id, or its public token.
    router.get("/v1/messenger/resolve", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const std::string shop = workspace::queryText(req, "shop");
            auto q =
                db.prepare("SELECT id, public_token, name FROM companies WHERE external_id = ?1 OR public_token = ?1;");
            // Both comparisons use the parameter ?1, so a single binding covers the external id
            // and the public token.
            q.bind(1, shop);
            // An empty shop is not looked up at all, since && stops before the step. It goes
            // straight to the 404.
            if (!shop.empty() && q.step()) {
                const auto visible = visibleCompanyIds(db, session->userId);
                // A company the user may not see gets the same 404 as one that does not exist.
                // When it is visible, "fid" is passed back exactly as the link carried it.
                if (std::find(visible.begin(), visible.end(), q.integer(0)) != visible.end()) {
                    sendJson(res, 200, {{"company", q.text(1)}, {"name", q.text(2)}, {"fid", workspace::queryText(req, "fid")}});
                    return;
                }
            }
            sendError(res, 404, "This link does not lead to a dossier of yours.", "not_linked");
        });
    });
}

// The files of messages and the avatars, without a session: what a picture address names.
void messengerFiles(Router& router, RouteContext& context)
{
    router.get("/files/messenger/(\\d+)/(.+)", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const std::int64_t id = std::stoll(req.matches[1].str());
            // Items of every kind share one table and one range of ids, so the kind must be part
            // of the search; otherwise the id of a message or conversation would be taken for a
            // file. The path's pattern admits only digits here, which also keeps the avatar
            // addresses out of this route.
            auto q = db.prepare("SELECT body FROM workspace_items WHERE id = ? AND kind = 'attachment';");
            if (!q.with(id).step()) {
                sendError(res, 404, "File not found.");
                return;
            }
            const Json file = storedJson(q.text(0));
            // The stored text is hexadecimal and has to be turned back into bytes before it is
            // sent. A file without a type goes out as a plain byte stream.
            res.set_content(messengerBytesOf(file.value("bytes", "")),
                            file.value("mime_type", "application/octet-stream"));
        });
    });
    router.get("/files/messenger/avatar/(\\d+)/.+", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto avatar = singleItem(db, "user:" + req.matches[1].str(), "avatar");
            // The whole path must equal the stored one, not just the user id. After a new upload
            // or a removal, an address handed out earlier therefore gives 404 and not another
            // picture.
            if (!avatar || (*avatar)["path"] != req.path) {
                sendError(res, 404, "File not found.");
                return;
            }
            res.set_content(messengerBytesOf((*avatar).value("bytes", "")), (*avatar).value("mime_type", "image/png"));
        });
    });
}

// The client company's side, for tests: a message posted by its first person, or the names
// shown as typing.
void messengerControl(Router& router, RouteContext& context)
{
    router.post("/__control/messenger", [&context](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            const std::string token = body->value("company", "");
            Json state = stateOf(db, token);
            // Without an integer "conversation" the post goes to the group. The id is not looked
            // up, so the caller must name a conversation that exists for the message to appear in
            // a thread.
            const Json conversation = body->contains("conversation") && (*body)["conversation"].is_number_integer()
                                          ? (*body)["conversation"]
                                          : Json(nullptr);
            // The names given replace the former ones, so an empty list ends the typing. The same
            // request may also post a message, as the two parts are independent.
            if (body->contains("typing")) {
                state["typing"][conversationKey(conversation)] = (*body)["typing"];
                saveState(db, token, state);
            }
            Json id = nullptr;
            Json attachments = Json::array();
            if (const auto files = body->find("files"); files != body->end() && files->is_array())
                for (const Json& f : *files) {
                    // An entry without a usable name is passed over, and the other files of the
                    // request are still posted.
                    if (!f.is_object() || !f.contains("name") || !f["name"].is_string())
                        continue;
                    const std::string name = f["name"].get<std::string>();
                    const std::string mime = f.value("mime_type", "application/octet-stream");
                    const std::string content = f.value("content", "");
                    // Stored as the same kind of item that a user's send creates, so the file
                    // route and the filing routes treat both alike.
                    const auto attachmentId = addItem(db, token, "attachment",
                                                      {{"name", name},
                                                       {"mime_type", mime},
                                                       {"bytes", messengerStoredBytes(content)}});
                    // Unlike a file sent by the firm, this one starts with a pending filing. Its
                    // "target" is read by stepFiling two reads later and is stripped by
                    // publicFiling from the answers of the filing routes.
                    attachments.push_back({{"id", attachmentId},
                                           {"name", name},
                                           {"mime_type", mime},
                                           {"size_bytes", content.size()},
                                           {"filing",
                                            {{"attachment_id", attachmentId},
                                             {"status", "pending"},
                                             {"phase", "reading"},
                                             {"can_correct", true},
                                             {"target", f.value("target", "filed")}}}});
                    if (f.value("imported", false)) {
                        // Import records belong to the company's numeric id, while the request
                        // names it by its public token, hence this lookup. With an unknown token
                        // no import is recorded.
                        auto company = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
                        if (company.with(token).step())
                            keepRecord(db, "document_import", company.integer(0), std::nullopt,
                                       Json{{"batch_id", "messenger-" + std::to_string(attachmentId)},
                                            {"original_name", name},
                                            {"mime", mime},
                                            {"size", static_cast<std::int64_t>(content.size())},
                                            {"kind", mime == "application/pdf" ? "pdf" : "image"},
                                            {"status", "ready"},
                                            {"progress", 100},
                                            {"step", "done"},
                                            {"engine", "builtin"},
                                            {"extracted", nullptr},
                                            {"warnings", Json::array()},
                                            {"error", nullptr},
                                            {"imported_document_id", nullptr},
                                            {"brevalund_document_id", 900000 + attachmentId},
                                            {"created_at", nowIso()},
                                            {"finished_at", nowIso()},
                                            {"duplicates", Json::array()},
                                            {"duplicate_level", nullptr}},
                                       {}, content);
                    }
                }
            // Files alone are enough to post, with an empty text. A request that only sets typing
            // names posts nothing.
            if (body->contains("message") || !attachments.empty()) {
                const Json people = clientPeople(state);
                // The author is the first person in the state's list. A dossier without people
                // still gets an author, with a fixed id and name, so that the members shown
                // requires are present.
                const Json author = people.empty() ? Json{{"id", 910101}, {"name", "Client"}} : people.front();
                id = addItem(db, token, "message",
                             {{"conversation", conversation},
                              {"sender_id", author["id"]},
                              {"sender_name", author["name"]},
                              {"sender_firm", ""},
                              {"side", "company"},
                              {"message", body->contains("message") ? (*body)["message"] : Json("")},
                              {"attachments", attachments},
                              {"is_deleted", false},
                              {"created_at", nowIso()}});
            }
            // "id" is the new message's id, or null when the request posted none.
            sendJson(res, 200, {{"status", "ok"}, {"id", id}});
        });
    });
}

} // namespace messenger_routes

// Registers the four groups of routes. Their path prefixes are distinct, so no request fits two
// groups and the order of these calls does not matter. The handlers keep using the context after
// this function returns, so it must live as long as the router serves requests.
void registerMessengerRoutes(Router& router, RouteContext& context)
{
    using namespace messenger_routes;
    dossierMessenger(router, context);
    userMessenger(router, context);
    messengerFiles(router, context);
    messengerControl(router, context);
}

} // namespace kvts
