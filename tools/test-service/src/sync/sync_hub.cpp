/*
 * Keeps a change log, record versions, a ledger of client mutations and a list of conflicts beside
 * the ordinary record routes. Pushed changes, settled conflicts and edits made elsewhere go to the
 * router as internal requests, while a direct write runs the handler it came with. After a success
 * recordApplied raises the version and extends the log; except for edits made elsewhere,
 * rememberOutcome then files the result under the client mutation id. Pull reads the log by
 * cursor, and stampVersions adds versions to ordinary reads. These writing paths hold m_writes
 * while they check and store; m_switches guards only the test switches.
 */
#include "sync/sync_hub.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/route_access.h"
#include "core/sessions.h"
#include "util/json_text.h"

#include <httplib.h>

#include <charconv>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kvts {

namespace {

constexpr int kDefaultPullLimit = 500;
// A larger limit in a pull is cut down to this one, not refused.
constexpr int kMaxPullLimit = 1000;

// Empty text, unreadable text and a literal null all come back as null. A caller that must tell
// them apart has to look at the text as well, as directWrite does with the request body.
Json parsedJson(const std::string& text)
{
    if (text.empty())
        return nullptr;
    Json value = kv::parseJson(text);
    return value.is_discarded() ? Json(nullptr) : value;
}

// A NULL column and the stored text null read back alike, so a logged delete, whose data is null,
// shows no data in a pull.
Json storedJson(const std::optional<std::string>& text) { return text ? parsedJson(*text) : Json(nullptr); }

// An integer, a number cut to one, or numeric text; none otherwise.
std::optional<std::int64_t> syncId(const Json& value)
{
    // 3.9 gives 3 and "12" gives 12. "12a", "+12" and an empty text give none, because from_chars
    // takes no plus sign and must have used up the whole text.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float())
        return static_cast<std::int64_t>(value.get<double>());
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size())
            return id;
    }
    return std::nullopt;
}

// A value of another type counts as absent, so a numeric action is dropped without an error.
std::optional<std::string> optionalText(const Json& object, const char* key)
{
    const Json& value = jsonMember(object, key);
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// {"data": {...}} alone, as some single-record GETs answer, is the record inside.
Json unwrapped(const Json& answer)
{
    // The size test protects a record that merely has a data field of its own: {"id": 3, "data":
    // {}} is returned whole.
    if (answer.is_object() && answer.size() == 1 && answer.contains("data") && answer["data"].is_object())
        return answer["data"];
    return answer;
}

// The record a write's answer carries: the answer itself, or the record it names.
Json recordInAnswer(const Json& answer)
{
    if (!answer.is_object())
        return nullptr;
    // An id at the top wins over any nested record. Otherwise the first of the keys below that
    // holds an object is taken, and with none of them the result is null.
    if (answer.contains("id"))
        return answer;
    for (const char* key : {"document", "data", "line"})
        if (jsonMember(answer, key).is_object())
            return answer[key];
    return nullptr;
}

// An action is logged as an upsert, so a pulling client is told to take the record as it now
// stands. Every other operation keeps its name.
std::string pushedOp(const std::string& op) { return op == "action" ? std::string("upsert") : op; }

// ---- cursors: base64 of "<dossier>:<sequence>", opaque to the client --------------------

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes enter the buffer from the right and leave in groups of six bits. Bits already written stay
// in the buffer but are masked off, and the unsigned shift may push them out at the top. "ab:7"
// becomes "YWI6Nw==".
std::string base64(const std::string& bytes)
{
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3F];
        }
    }
    // Two or four bits may be left over; they are filled up with zeros on the right. For a last
    // byte "7" (55) the loop writes 55 >> 2 = 13, "N", and the two bits left give 48, "w".
    if (bits > 0)
        out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
    while (out.size() % 4 != 0)
        out += '=';
    return out;
}

// The reverse of base64, giving none for a character outside the alphabet. It stops at the first
// "=" and drops leftover bits: "Nw" carries 12 bits, of which 8 make "7" and 4 are discarded.
// Neither the length nor the padding is checked, so sequenceOf has to judge the text that comes
// out.
std::optional<std::string> unbase64(const std::string& text)
{
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
        if (!at)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// The dossier's token is part of the cursor so that a cursor taken from one dossier is not
// accepted for another.
std::string cursorFor(const std::string& company, std::int64_t sequence)
{
    return base64(company + ":" + std::to_string(sequence));
}

// The sequence a cursor of this dossier stands for; none for a cursor that is not one.
std::optional<std::int64_t> sequenceOf(const std::string& company, const std::string& cursor)
{
    const auto text = unbase64(cursor);
    // The colon is compared along with the token; otherwise a cursor of dossier "ab1" would pass
    // the prefix test for dossier "ab".
    if (!text || text->rfind(company + ":", 0) != 0)
        return std::nullopt;
    // syncId refuses trailing characters, so "ab:7x" gives none. A negative sequence is refused as
    // well, since the log counts upwards from 0 for empty.
    const auto sequence = syncId(Json(text->substr(company.size() + 1)));
    return sequence && *sequence >= 0 ? sequence : std::nullopt;
}

// The highest number over all dossiers, not just one. That does as a starting point, because pull
// asks for this dossier's rows above it, and each later row gets a higher number. An empty log
// gives 0, the same point as a pull without a cursor.
std::int64_t lastSequence(Database& db)
{
    auto q = db.prepare("SELECT COALESCE(MAX(seq), 0) FROM sync_log;");
    q.step();
    return q.integer(0);
}

// ---- conflicts -----------------------------------------------------------------------------

// A value as text, the way the client compares them: 5 and "5" alike, null and absent alike.
std::string printed(const Json& value)
{
    // Null becomes an empty text, so a null, an absent field and "" all compare as equal. A text
    // is taken without quotes, which is what makes "5" match the number 5.
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    return dumpJson(value);
}

// The server's value for a field the client wrote. A write names a linked record by "x_id" where
// the record read back nests it as an object under "x".
Json serverValueOf(const Json& server, const std::string& key)
{
    if (!server.is_object())
        return nullptr;
    // The exact key goes first; only when the record lacks it is the link tried. For "customer_id"
    // and a record {"customer": {"id": 7}} the result is 7.
    if (server.contains(key))
        return server.at(key);
    constexpr std::string_view suffix = "_id";
    // The length test leaves a key that is only "_id" alone, since no link name would remain.
    if (key.size() > suffix.size() && key.ends_with(suffix)) {
        const std::string link = key.substr(0, key.size() - suffix.size());
        if (server.contains(link)) {
            const Json& linked = server.at(link);
            // A link that is present but not an object, such as null, counts as no linked record,
            // so it equals a null the client sent.
            return linked.is_object() ? jsonMember(linked, "id") : Json(nullptr);
        }
    }
    return nullptr;
}

// Lists the fields the client wrote whose value differs from the server's, going by the client's
// keys alone: a field that only the server has is not reported. Without a client object, or with
// an empty one as for a delete, the list is empty.
Json differingFields(const Json& client, const Json& server)
{
    Json fields = Json::array();
    if (!client.is_object())
        return fields;
    for (const auto& [key, value] : client.items()) {
        // Nested values are passed over, so a conflict that lies only in them is opened with an
        // empty field list.
        if (value.is_object() || value.is_array())
            continue;
        const Json current = serverValueOf(server, key);
        if (printed(value) != printed(current))
            fields.push_back({{"field", key}, {"label", key}, {"server", current}, {"client", value}});
    }
    return fields;
}

// The first of these fields with a non-empty text names the record: {"name": "", "code": "A1"}
// gives "A1". A numeric number field is skipped, because only texts count.
std::optional<std::string> labelOf(const Json& record)
{
    for (const char* key : {"name", "label", "code", "number", "reference"}) {
        const Json& value = jsonMember(record, key);
        if (value.is_string() && !value.get<std::string>().empty())
            return value.get<std::string>();
    }
    return std::nullopt;
}

Json conflictRow(Statement& q)
{
    // Columns of kConflictColumns, in order.
    Json row = {{"id", q.integer(0)},
                {"resource", q.text(1)},
                {"subject_id", q.integerOrNull(2) ? Json(*q.integerOrNull(2)) : Json(nullptr)},
                {"subject_label", q.textOrNull(3) ? Json(*q.textOrNull(3)) : Json(nullptr)},
                {"client_mutation_id", q.textOrNull(4) ? Json(*q.textOrNull(4)) : Json(nullptr)},
                {"fields", parsedJson(q.text(5))},
                {"server_data", parsedJson(q.text(6))},
                {"client_data", parsedJson(q.text(7))},
                {"server_version", q.integerOrNull(8) ? Json(*q.integerOrNull(8)) : Json(nullptr)},
                {"status", q.text(9)},
                {"created_at", q.text(10)}};
    // The resolution appears only once there is one; the other members are present in every row,
    // as null where they have no value.
    if (const auto resolution = q.textOrNull(11))
        row["resolution"] = *resolution;
    return row;
}

// With neither body nor type no content is set, so a stored answer without a body is sent again
// without one. A body whose type is unknown goes out as JSON.
void sendAnswer(httplib::Response& res, int status, const std::string& body, const std::string& contentType)
{
    res.status = status;
    if (!body.empty() || !contentType.empty())
        res.set_content(body, contentType.empty() ? "application/json" : contentType.c_str());
}

// The field name maps to a list of messages, the same shape the other rejected changes use for
// their errors.
Json negativeIdErrors(const std::string& where)
{
    return Json{{where, Json::array({"A temporary id reached the service: create the record it stands for "
                                     "first and send its real id."})}};
}

} // namespace

// Nests the versions as dossier, resource, record id. JSON object keys are texts, so the numeric
// ids are converted. The applied counts are keyed by the client mutation id, not by a record's id.
Json SyncState::toJson() const
{
    Json rows = Json::array();
    for (const auto& row : ledger)
        rows.push_back({{"client_mutation_id", row.clientMutationId},
                        {"status", row.status},
                        {"id", row.id ? Json(*row.id) : Json(nullptr)},
                        {"version", row.version ? Json(*row.version) : Json(nullptr)},
                        {"company", row.company}});
    Json byDossier = Json::object();
    for (const auto& [company, resources] : versions) {
        Json byResource = Json::object();
        for (const auto& [resource, ids] : resources) {
            Json byId = Json::object();
            for (const auto& [id, version] : ids)
                byId[std::to_string(id)] = version;
            byResource[resource] = std::move(byId);
        }
        byDossier[company] = std::move(byResource);
    }
    Json counts = Json::object();
    for (const auto& [id, count] : appliedCountById)
        counts[id] = count;
    return Json{{"ledger", std::move(rows)},
                {"versions", std::move(byDossier)},
                {"negative_keys_seen", negativeKeysSeen},
                {"applied_count_by_id", std::move(counts)}};
}

SyncHub::SyncHub(DataStore& store) : m_store(store) {}

// The hub works without a router until this is called, but hand then answers 503. The pointer is
// not owned, so the router must stay alive while it is set.
void SyncHub::attach(Router* router) { m_router = router; }

// Runs a request through the router on behalf of the caller and returns its answer instead of
// sending it. The path is given without "/v1", which is added here; conflict rows and WriteRequest
// keep it in that short form.
Router::InternalAnswer SyncHub::hand(const std::string& method, const std::string& path, const std::string& body,
                                     const httplib::Request& caller)
{
    if (!m_router)
        return Router::InternalAnswer{503, dumpJson(Json{{"message", "The service is stopping."}}), "application/json"};
    return m_router->dispatch(method, "/v1" + path, body, caller);
}

// ---- the log and the versions ----------------------------------------------------------------

Json SyncHub::currentRecord(const RoutedWrite& change, std::optional<std::int64_t> id, const Json& answer,
                            const httplib::Request& caller)
{
    // Reads the record back through the ordinary routes as the caller, so the log and the
    // conflicts hold what a GET shows that caller. The sources are tried in turn: the record's own
    // GET, the record inside the write's answer, then the collection's list. Null means that none
    // of them had it.
    const std::string dossier = "/companies/" + change.company;
    const auto fetched = [&](const std::string& path) -> Json {
        const auto got = hand("GET", path, std::string(), caller);
        return got.succeeded() ? parsedJson(got.body) : Json(nullptr);
    };
    // The settings are the dossier itself, so there is no collection segment and the id is not
    // needed.
    if (change.resource == "company_settings")
        return unwrapped(fetched(dossier));
    const std::string collection = dossier + "/" + segmentOfResource(change.resource);
    // Document lines skip the single GET and come from the write's answer or the list. For other
    // records a failed GET falls through to those same sources.
    if (id && change.resource != "document_lines") {
        const Json one = unwrapped(fetched(collection + "/" + std::to_string(*id)));
        if (one.is_object())
            return one;
    }
    // When a conflict is opened or settled for the server there is no write answer; null is passed
    // and this step finds nothing.
    if (Json carried = recordInAnswer(answer); carried.is_object())
        return carried;
    if (!id)
        return nullptr;
    // Records with no GET of their own: the element of the collection's list.
    Json list = fetched(collection);
    // A list may come bare or under "data"; both end up as an array here, and anything else gives
    // null below.
    if (list.is_object())
        list = jsonMember(list, "data");
    if (list.is_array())
        for (const Json& item : list)
            if (item.is_object() && syncId(jsonMember(item, "id")) == id)
                return item;
    return nullptr;
}

// Files a write that has already succeeded: it finds the record's id, reads the record back,
// raises its version and appends a log row. Callers hold m_writes, so no other write of this hub
// comes between the write and its version.
SyncHub::Applied SyncHub::recordApplied(RoutedWrite change, const Answer& answer, const httplib::Request& caller)
{
    const Json answered = parsedJson(answer.body);
    Applied applied;
    applied.id = change.id;
    // A create takes the id from the answer, which replaces any id the change came with. Other
    // operations keep the id they were addressed to and look in the answer only when they have
    // none.
    if (change.op == "create" || !applied.id) {
        const Json carried = recordInAnswer(answered);
        if (const auto id = syncId(jsonMember(carried, "id")))
            applied.id = id;
    }
    // A deleted record can no longer be read, so its data stays null. For the rest, the record
    // just read is the last place an id can come from.
    if (change.op != "delete") {
        applied.data = currentRecord(change, applied.id, answered, caller);
        if (!applied.id)
            applied.id = syncId(jsonMember(applied.data, "id"));
    }
    m_store.run([&](Database& db) {
        // Without an id there is no row to count versions on. The log row below is still written,
        // with neither id nor version, so the change shows up in a pull.
        if (applied.id) {
            std::int64_t version = 1;
            if (change.op != "create") {
                // A record without a row counts as version 1, the number stampRecord shows for it.
                // Its first update therefore gives 2, and a delete of a record at 3 gives 4. A
                // create starts at 1 whatever was stored under that id.
                auto q = db.prepare(
                    "SELECT version FROM sync_versions WHERE company = ? AND resource = ? AND record_id = ?;");
                version = (q.with(change.company, change.resource, *applied.id).step() ? q.integer(0) : 1) + 1;
            }
            db.prepare(R"sql(
                INSERT INTO sync_versions (company, resource, record_id, version) VALUES (?, ?, ?, ?)
                ON CONFLICT (company, resource, record_id) DO UPDATE SET version = excluded.version;)sql")
                .with(change.company, change.resource, *applied.id, version)
                .run();
            applied.version = version;
        }
        // The sequence number of this row is what cursors point at, so a change missing here is
        // never delivered by a pull.
        db.prepare("INSERT INTO sync_log (company, resource, record_id, op, data, version) VALUES (?, ?, ?, ?, ?, ?);")
            .with(change.company, change.resource, applied.id, pushedOp(change.op), dumpJson(applied.data),
                  applied.version)
            .run();
    });
    return applied;
}

// Writes the ledger row of a client mutation, one per dossier and mutation id. Without an id
// nothing is kept, since a repeat could not be recognised. Only an applied change brings a record
// and an answer; other outcomes store NULL there.
void SyncHub::rememberOutcome(const std::string& company, const std::string& clientMutationId,
                              const std::string& status, const RoutedWrite& change, const Applied* applied,
                              const Answer* answer)
{
    if (clientMutationId.empty())
        return;
    m_store.run([&](Database& db) {
        const bool done = status == "applied";
        // A repeat overwrites the earlier outcome but adds to applied_count. A change rejected
        // once and then applied ends as "applied" with 0 + 1 = 1, so a count of 2 would show that
        // it went through twice.
        db.prepare(R"sql(
            INSERT INTO sync_ledger (company, client_mutation_id, status, resource, record_id, version, data,
                                     http_status, http_body, content_type, applied_count)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
            ON CONFLICT (company, client_mutation_id) DO UPDATE SET
                status = excluded.status, resource = excluded.resource, record_id = excluded.record_id,
                version = excluded.version, data = excluded.data, http_status = excluded.http_status,
                http_body = excluded.http_body, content_type = excluded.content_type,
                applied_count = applied_count + excluded.applied_count;)sql")
            .with(company, clientMutationId, status, change.resource,
                  applied ? applied->id : std::optional<std::int64_t>(), applied ? applied->version : std::nullopt,
                  applied ? std::optional(dumpJson(applied->data)) : std::nullopt,
                  answer ? std::optional(answer->status) : std::nullopt,
                  answer ? std::optional(answer->body) : std::nullopt,
                  answer ? std::optional(answer->contentType) : std::nullopt, done ? 1 : 0)
            .run();
        if (done)
            // The change went through after all: what was open about it is over.
            db.prepare(R"sql(
                UPDATE sync_conflicts SET status = 'superseded', resolved_at = ?
                WHERE company = ? AND client_mutation_id = ? AND status = 'open';)sql")
                .with(nowIso(), company, clientMutationId)
                .run();
    });
}

// The first call creates the counter at 1 and later calls add to it. It lives in the store, so
// clearing the switches does not reset it.
void SyncHub::countNegativeKey()
{
    m_store.run([](Database& db) {
        db.prepare(R"sql(
            INSERT INTO sync_counters (name, value) VALUES ('negative_keys_seen', 1)
            ON CONFLICT (name) DO UPDATE SET value = value + 1;)sql")
            .run();
    });
}

// Records that a change was not made and returns what the client needs to decide. The row also
// keeps the method, path and client data, from which resolve can carry out the write later without
// the original request.
Json SyncHub::openConflict(const RoutedWrite& change, const WriteRequest& request, const std::string& clientMutationId,
                           const Json& clientData, const httplib::Request& caller)
{
    // The record is read through the router before the store call begins, and the fields are
    // compared with that same copy.
    const Json server = currentRecord(change, change.id, Json(nullptr), caller);
    const Json fields = differingFields(clientData, server);
    return m_store.run([&](Database& db) {
        // As in recordApplied, a record without a version row is at 1.
        std::int64_t version = 1;
        if (change.id) {
            auto q =
                db.prepare("SELECT version FROM sync_versions WHERE company = ? AND resource = ? AND record_id = ?;");
            if (q.with(change.company, change.resource, *change.id).step())
                version = q.integer(0);
        }
        if (!clientMutationId.empty())
            // A change sent again against the same stale version: one conflict stays open for it.
            db.prepare(R"sql(
                UPDATE sync_conflicts SET status = 'superseded', resolved_at = ?
                WHERE company = ? AND client_mutation_id = ? AND status = 'open';)sql")
                .with(nowIso(), change.company, clientMutationId)
                .run();
        // A record that could not be read is stored as an empty object, so server_data is an
        // object in each row. An empty mutation id becomes NULL, which keeps such conflicts from
        // being matched with one another.
        db.prepare(R"sql(
            INSERT INTO sync_conflicts (company, resource, record_id, parent_id, op, action, method, path,
                                        client_mutation_id, client_data, server_data, fields, server_version,
                                        subject_label, status, created_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'open', ?);)sql")
            .with(change.company, change.resource, change.id, change.parentId, change.op, change.action, request.method,
                  request.path, clientMutationId.empty() ? std::nullopt : std::optional(clientMutationId),
                  dumpJson(clientData), dumpJson(server.is_object() ? server : Json::object()), dumpJson(fields),
                  version, labelOf(server), nowIso())
            .run();
        return Json{{"id", db.lastInsertId()},
                    {"server_data", server.is_object() ? server : Json::object()},
                    {"fields", fields},
                    {"server_version", version}};
    });
}

// ---- push ----------------------------------------------------------------------------------

Json SyncHub::applyPushed(const DossierContext& dossier, const Json& mutation, const httplib::Request& caller)
{
    // Carries out one change and returns its entry in the results. The order matters: a known
    // mutation is answered first, then negative ids, unsupported changes and stale versions are
    // turned away, and only then is the write handed to the router. Whatever happens is reported
    // in the entry, so one refused change does not stop the others in the push.
    const std::string clientMutationId = memberText(mutation, "client_mutation_id");
    Json result = {{"client_mutation_id", clientMutationId}};
    // Fills the shared result and returns a copy. The errors member is left out when there are
    // none, and the message is always present.
    const auto reject = [&](Json errors, const std::string& message) {
        result["status"] = "rejected";
        if (!errors.is_null())
            result["errors"] = std::move(errors);
        result["message"] = message;
        return result;
    };
    if (!mutation.is_object())
        return reject(nullptr, "A change must be an object.");
    if (clientMutationId.empty())
        return reject(Json{{"client_mutation_id", Json::array({"The client mutation id is required."})}},
                      "The client mutation id is required.");

    // The ledger is asked before any other check. A change that moved a record from version 1 to 2
    // and is sent again still carries base version 1, and would otherwise come back as a conflict
    // instead of a duplicate. Rejected and conflicting changes do not match here and are tried
    // anew.
    const auto known = m_store.run([&](Database& db) -> std::optional<Json> {
        auto q = db.prepare(R"sql(
            SELECT record_id, data, version FROM sync_ledger
            WHERE company = ? AND client_mutation_id = ? AND status = 'applied';)sql");
        if (!q.with(dossier.token, clientMutationId).step())
            return std::nullopt;
        return Json{{"id", q.integerOrNull(0) ? Json(*q.integerOrNull(0)) : Json(nullptr)},
                    {"data", storedJson(q.textOrNull(1))},
                    {"version", q.integerOrNull(2) ? Json(*q.integerOrNull(2)) : Json(nullptr)}};
    });
    if (known) {
        result["status"] = "duplicate";
        result.update(*known);
        return result;
    }

    RoutedWrite change;
    change.company = dossier.token;
    change.resource = memberText(mutation, "resource");
    change.op = memberText(mutation, "op");
    change.id = syncId(jsonMember(mutation, "id"));
    change.parentId = syncId(jsonMember(mutation, "parent_id"));
    change.action = optionalText(mutation, "action");
    // Missing data becomes an empty object, so the checks and the write below need not deal with
    // null.
    const Json data = jsonMember(mutation, "data").is_object() ? mutation["data"] : Json::object();
    // Used for the outcomes without a record. The resource in the change must be set before the
    // first call.
    const auto outcome = [&](const std::string& status) {
        rememberOutcome(change.company, clientMutationId, status, change, nullptr, nullptr);
    };

    // A negative id is one the client made up before the service gave it a real one. The record's
    // id is tested first, then the parent's, then ids inside the data, and only the first one
    // found is reported.
    std::optional<std::string> negative;
    if (change.id && *change.id < 0)
        negative = "id";
    else if (change.parentId && *change.parentId < 0)
        negative = "parent_id";
    else
        negative = negativeIdIn(data);
    if (negative) {
        countNegativeKey();
        outcome("rejected");
        return reject(negativeIdErrors(*negative), "A temporary id reached the service.");
    }
    // The settings have the dossier's own id, whatever the client sent. It is set before the
    // request is built and before the version is looked up under it.
    if (change.resource == "company_settings")
        change.id = dossier.companyId;
    const auto request = requestForChange(change);
    if (!request) {
        outcome("rejected");
        return reject(nullptr, "This change cannot be made through a sync push.");
    }

    const auto baseVersion = syncId(jsonMember(mutation, "base_version"));
    // Without a readable base version the change is applied unchecked, and a create has nothing to
    // be compared with. With the record at version 3, a base version of 2 is a conflict and 3 goes
    // through.
    if (baseVersion && change.op != "create" && change.id) {
        const std::int64_t current = m_store.run([&](Database& db) {
            auto q =
                db.prepare("SELECT version FROM sync_versions WHERE company = ? AND resource = ? AND record_id = ?;");
            return q.with(change.company, change.resource, *change.id).step() ? q.integer(0) : 1;
        });
        if (*baseVersion != current) {
            result["status"] = "conflict";
            result["conflict"] = openConflict(change, *request, clientMutationId, data, caller);
            outcome("conflict");
            return result;
        }
    }

    // A delete is sent without a body, whatever data the client attached.
    const auto got =
        hand(request->method, request->path, change.op == "delete" ? std::string() : dumpJson(data), caller);
    const Answer answer{got.status, got.body, got.contentType};
    if (!got.succeeded()) {
        outcome("rejected");
        const Json refusal = parsedJson(got.body);
        // The route's own errors and message are passed on when it gave them, so a push explains a
        // refusal in the same words as a direct write.
        return reject(jsonMember(refusal, "errors").is_object() ? refusal["errors"] : Json(nullptr),
                      memberText(refusal, "message").empty() ? defaultMessage(got.status)
                                                             : memberText(refusal, "message"));
    }
    const Applied applied = recordApplied(change, answer, caller);
    // The id, version and data that recordApplied worked out go into the ledger, from where a
    // repeat of this change is answered as a duplicate.
    rememberOutcome(change.company, clientMutationId, "applied", change, &applied, &answer);
    result["status"] = "applied";
    result["id"] = applied.id ? Json(*applied.id) : Json(nullptr);
    result["data"] = applied.data;
    result["version"] = applied.version ? Json(*applied.version) : Json(nullptr);
    return result;
}

void SyncHub::push(const httplib::Request& req, httplib::Response& res)
{
    // Held for the whole push, so the version compared with the base version is still current when
    // the write is made. The changes run one by one in list order, and a mutation id used twice in
    // one push gives "applied" and then "duplicate".
    std::lock_guard writes(m_writes);
    const auto dossier = m_store.run(
        [&](Database& db) { return openDossier(db, req, res, req.matches[1].str(), Refusal::messageAndCode); });
    if (!dossier)
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const Json& mutations = jsonMember(*body, "mutations");
    if (!mutations.is_array()) {
        FieldErrors errors;
        errors.add("mutations", "The mutations field must be a list.");
        errors.send(res);
        return;
    }
    PushOmission omission;
    // Taken only after the body has proved usable, so a malformed push does not spend a count. A
    // push that matches none of the ids does spend one.
    const bool omitting = takeOmission(omission);
    Json results = Json::array();
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        const Json& mutation = mutations[i];
        // every_other takes precedence over the ids and leaves out odd positions: of four changes
        // the second and the fourth. Positions count changes sent, not results returned.
        const bool omitted =
            omitting
            && (omission.everyOther ? i % 2 == 1
                                    : omission.clientMutationIds.count(memberText(mutation, "client_mutation_id")) > 0);
        // Left out and not applied, the change leaves no trace in the ledger, and sending it again
        // is a first attempt. With apply set it is carried out below and only its result is
        // missing, so a repeat is answered "duplicate".
        if (omitted && !omission.applyOmitted)
            continue;
        Json result = applyPushed(*dossier, mutation, req);
        if (!omitted)
            results.push_back(std::move(result));
    }
    sendJson(res, 200, Json{{"results", std::move(results)}});
}

// ---- pull ----------------------------------------------------------------------------------

void SyncHub::bootstrap(const httplib::Request& req, httplib::Response& res)
{
    // Hands out a cursor at the end of the log, without any records. The client reads those
    // through the ordinary routes and then pulls from here.
    m_store.run([&](Database& db) {
        if (const auto dossier = openDossier(db, req, res, req.matches[1].str(), Refusal::messageAndCode))
            sendJson(res, 200, Json{{"cursor", cursorFor(dossier->token, lastSequence(db))}});
    });
}

void SyncHub::pull(const httplib::Request& req, httplib::Response& res)
{
    // An unusable limit is kept as none and reported only after the dossier has been opened, so a
    // refusal of access comes first. "5000" becomes 1000; "0" and "ten" become none.
    std::optional<int> limit = kDefaultPullLimit;
    if (const auto text = queryParam(req, "limit")) {
        const auto parsed = syncId(Json(*text));
        limit = parsed && *parsed >= 1 ? std::optional(static_cast<int>(std::min<std::int64_t>(*parsed, kMaxPullLimit)))
                                       : std::nullopt;
    }
    m_store.run([&](Database& db) {
        const auto dossier = openDossier(db, req, res, req.matches[1].str(), Refusal::messageAndCode);
        if (!dossier)
            return;
        if (!limit) {
            FieldErrors errors;
            errors.add("limit", "The limit must be a whole number of at least 1.");
            errors.send(res);
            return;
        }
        const std::string since = queryParam(req, "since").value_or("");
        // No cursor means from the beginning of the log, while a cursor that cannot be read means
        // a full resync.
        const auto from = since.empty() ? std::optional<std::int64_t>(0) : sequenceOf(dossier->token, since);
        // A cursor the service cannot read (or one it was told to forget) starts the client over.
        if (!from || takeFullResync(dossier->token)) {
            sendJson(res, 200,
                     Json{{"changes", Json::array()},
                          {"cursor", cursorFor(dossier->token, lastSequence(db))},
                          {"has_more", false},
                          {"full_resync", true}});
            return;
        }
        auto q = db.prepare(R"sql(
            SELECT seq, resource, record_id, op, data, version FROM sync_log
            WHERE company = ? AND seq > ? ORDER BY seq LIMIT ?;)sql");
        // One row more than the limit is asked for, only to learn whether there is more. With a
        // limit of 2 and three rows waiting, two are returned, has_more is true and the cursor
        // stands at the second.
        q.with(dossier->token, *from, *limit + 1);
        Json changes = Json::array();
        // Starting at the given position means that a pull without new rows returns the same point
        // again instead of jumping back.
        std::int64_t last = *from;
        bool more = false;
        while (q.step()) {
            // The test comes before last is moved on; otherwise the extra row would be counted as
            // delivered and the next pull would skip it.
            if (static_cast<int>(changes.size()) == *limit) {
                more = true;
                break;
            }
            last = q.integer(0);
            changes.push_back({{"resource", q.text(1)},
                               {"id", q.integerOrNull(2) ? Json(*q.integerOrNull(2)) : Json(nullptr)},
                               {"op", q.text(3)},
                               {"data", storedJson(q.textOrNull(4))},
                               {"version", q.integerOrNull(5) ? Json(*q.integerOrNull(5)) : Json(nullptr)}});
        }
        sendJson(res, 200,
                 Json{{"changes", std::move(changes)},
                      {"cursor", cursorFor(dossier->token, last)},
                      {"has_more", more},
                      {"full_resync", false}});
    });
}

// ---- conflicts -----------------------------------------------------------------------------

void SyncHub::conflicts(const httplib::Request& req, httplib::Response& res)
{
    // Without a status only open conflicts are listed. "all" turns the filter off, which is why
    // the value is bound twice, and a status no row has gives an empty list.
    const std::string status = queryParam(req, "status").value_or("open");
    bool wrapped = false;
    {
        // The switch is copied out and the lock released before the store is entered. No code here
        // enters the store while it holds m_switches, whereas pull takes that lock from inside a
        // store call.
        std::lock_guard lock(m_switches);
        wrapped = m_wrapConflicts;
    }
    m_store.run([&](Database& db) {
        const auto dossier = openDossier(db, req, res, req.matches[1].str(), Refusal::messageAndCode);
        if (!dossier)
            return;
        auto q = db.prepare(R"sql(
            SELECT id, resource, record_id, subject_label, client_mutation_id, fields, server_data, client_data,
                   server_version, status, created_at, resolution
            FROM sync_conflicts WHERE company = ? AND (? = 'all' OR status = ?) ORDER BY id;)sql");
        q.with(dossier->token, status, status);
        Json list = Json::array();
        while (q.step())
            list.push_back(conflictRow(q));
        sendJson(res, 200, wrapped ? Json{{"data", std::move(list)}} : list);
    });
}

void SyncHub::resolve(const httplib::Request& req, httplib::Response& res)
{
    // Taken before the status is read, so two requests for the same conflict cannot both find it
    // open.
    std::lock_guard writes(m_writes);
    struct Stored {
        RoutedWrite change;
        WriteRequest request;
        std::string clientMutationId;
        Json clientData;
        std::string status;
    };
    const auto stored = m_store.run([&](Database& db) -> std::optional<Stored> {
        const auto dossier = openDossier(db, req, res, req.matches[1].str(), Refusal::messageAndCode);
        if (!dossier)
            return std::nullopt;
        // The id is looked up together with the dossier, so a conflict of another dossier is
        // answered as not found.
        auto q = db.prepare(R"sql(
            SELECT resource, record_id, parent_id, op, action, method, path, client_mutation_id, client_data, status
            FROM sync_conflicts WHERE id = ? AND company = ?;)sql");
        if (!q.with(captureId(req, 2), dossier->token).step()) {
            sendError(res, 404, "Conflict not found.", "not_found");
            return std::nullopt;
        }
        Stored found;
        // The columns follow the query, the members follow RoutedWrite: resource, op, id, parent
        // id, action. A change to either order has to be made on both sides.
        found.change =
            RoutedWrite{dossier->token, q.text(0), q.text(3), q.integerOrNull(1), q.integerOrNull(2), q.textOrNull(4)};
        found.request = WriteRequest{q.text(5), q.text(6)};
        found.clientMutationId = q.textOrNull(7).value_or("");
        found.clientData = parsedJson(q.text(8));
        found.status = q.text(9);
        return found;
    });
    if (!stored)
        return;
    if (stored->status != "open") {
        sendError(res, 422, "This conflict is already settled.", "conflict_closed");
        return;
    }
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const std::string choice = memberText(*body, "choice");
    FieldErrors errors;
    if (choice != "client" && choice != "server" && choice != "merge")
        errors.add("choice", "The choice must be client, server or merge.");
    else if (choice == "merge" && !jsonMember(*body, "data").is_object())
        errors.add("data", "A merge needs the merged data.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }

    Json record;
    // For the server's version nothing is written: the log, the version and the ledger stay as
    // they are, and the answer is the record as it reads now.
    if (choice == "server") {
        record = currentRecord(stored->change, stored->change.id, Json(nullptr), req);
    } else {
        // No version is compared here, so the chosen data is written over the record as it stands,
        // even if it changed again after the conflict was opened.
        const Json& data = choice == "merge" ? (*body)["data"] : stored->clientData;
        const auto got = hand(stored->request.method, stored->request.path,
                              stored->change.op == "delete" ? std::string() : dumpJson(data), req);
        if (!got.succeeded()) {
            // The settled version is refused as a write of its own would be; the conflict stays open.
            sendAnswer(res, got.status, got.body, got.contentType);
            return;
        }
        const Answer answer{got.status, got.body, got.contentType};
        const Applied applied = recordApplied(stored->change, answer, req);
        // The ledger entry turns from "conflict" to "applied", so the client sending the same
        // mutation again gets a duplicate and not a second write.
        rememberOutcome(stored->change.company, stored->clientMutationId, "applied", stored->change, &applied, &answer);
        record = applied.data;
    }
    // When the conflict has a mutation id, rememberOutcome has just marked this row superseded
    // along with any other open one. The update therefore goes by id alone and has the last word
    // with "resolved".
    m_store.run([&](Database& db) {
        db.prepare("UPDATE sync_conflicts SET status = 'resolved', resolution = ?, resolved_at = ? WHERE id = ?;")
            .with(choice, nowIso(), captureId(req, 2))
            .run();
    });
    sendJson(res, 200, Json{{"data", record}});
}

// ---- direct writes -------------------------------------------------------------------------

void SyncHub::directWrite(const httplib::Request& req, httplib::Response& res, const Router::Handler& handler)
{
    // Wraps a write made outside the sync routes so that it gets a version, a log row and a ledger
    // entry like a pushed one. The handler runs at most once, and not at all when the answer is
    // already known or the write is turned away.
    static const std::string root = "/v1";
    const Json body = parsedJson(req.body);
    // A body that is there but reads as null is not classified. Such a request, like a path
    // outside "/v1" or a write classifyWrite does not know, goes to its handler without the lock
    // and leaves no record here.
    const auto route = req.path.rfind(root + "/", 0) == 0 && (req.body.empty() || !body.is_null())
                           ? classifyWrite(req.method, req.path.substr(root.size()), body)
                           : std::nullopt;
    if (!route) {
        handler(req, res);
        return;
    }
    std::lock_guard writes(m_writes);
    const std::string clientMutationId = req.get_header_value("X-Client-Mutation-Id");
    if (!clientMutationId.empty()) {
        // A repeat of an applied mutation gets the first answer again: same status, body and
        // content type. Pushes store their answer in the same ledger, so this also covers a change
        // that went through in a push first.
        const auto first = m_store.run([&](Database& db) -> std::optional<Answer> {
            auto q = db.prepare(R"sql(
                SELECT http_status, http_body, content_type FROM sync_ledger
                WHERE company = ? AND client_mutation_id = ? AND status = 'applied';)sql");
            if (!q.with(route->company, clientMutationId).step())
                return std::nullopt;
            return Answer{static_cast<int>(q.integerOrNull(0).value_or(200)), q.textOrNull(1).value_or(""),
                          q.textOrNull(2).value_or("")};
        });
        if (first) {
            sendAnswer(res, first->status, first->body, first->contentType);
            return;
        }
    }

    // The same order of checks as in applyPushed, but the refusal is a 422 of its own and not an
    // entry in a list.
    std::optional<std::string> negative;
    if (route->id && *route->id < 0)
        negative = "id";
    else if (route->parentId && *route->parentId < 0)
        negative = "parent_id";
    else
        negative = negativeIdIn(body);
    if (negative) {
        countNegativeKey();
        rememberOutcome(route->company, clientMutationId, "rejected", *route, nullptr, nullptr);
        sendJson(res, 422,
                 Json{{"message", "A temporary id reached the service."}, {"errors", negativeIdErrors(*negative)}});
        return;
    }

    // The id is tested first, so writes without one, such as creates, do not spend a count of the
    // switch.
    if (route->id && takeReplayConflict()) {
        // The service cannot know the client's base version here: the switch says it is stale.
        const auto request = requestForChange(*route);
        // Stored paths have no "/v1", as hand puts it back; the 3 is the length of that prefix.
        // This form is the fallback when no request can be built from the change.
        const Json conflict = openConflict(*route, request.value_or(WriteRequest{req.method, req.path.substr(3)}),
                                           clientMutationId, body.is_object() ? body : Json::object(), req);
        rememberOutcome(route->company, clientMutationId, "conflict", *route, nullptr, nullptr);
        sendJson(res, 409,
                 Json{{"message", "The record was changed since your version."},
                      {"code", "conflict"},
                      {"conflict", conflict}});
        return;
    }

    handler(req, res);
    // The outcome is read from the status alone, so the handler must have set it before it
    // returns.
    if (res.status < 200 || res.status >= 300) {
        rememberOutcome(route->company, clientMutationId, "rejected", *route, nullptr, nullptr);
        return;
    }
    // The answer is copied from the response after the handler has filled it, since a later repeat
    // will be sent exactly this.
    const Answer answer{res.status, res.body, res.get_header_value("Content-Type")};
    const Applied applied = recordApplied(*route, answer, req);
    rememberOutcome(route->company, clientMutationId, "applied", *route, &applied, &answer);
}

// ---- versions in what is read -----------------------------------------------------------------

namespace {

using VersionsById = std::map<std::int64_t, std::int64_t>;

// Sets "version" on a record that has an id; records never written are at 1.
void stampRecord(Json& record, const VersionsById& versions)
{
    // A version the record already carries is overwritten. Anything that is not an object, or has
    // no usable id, is left as it is.
    if (!record.is_object())
        return;
    const auto id = syncId(jsonMember(record, "id"));
    if (!id)
        return;
    const auto found = versions.find(*id);
    record["version"] = found == versions.end() ? 1 : found->second;
}

// The records of a list answer (bare or under "data") or of a single record's answer.
std::vector<Json*> recordsIn(Json& answer)
{
    // The pointers lead into the given answer, so it must outlive them and its lists must not grow
    // or shrink meanwhile. {"data": [...], "total": 3} gives the items of data, a bare record
    // gives itself, and list items that are not objects are skipped.
    std::vector<Json*> out;
    Json* holder = &answer;
    if (answer.is_object() && answer.contains("data") && (answer["data"].is_array() || answer["data"].is_object()))
        holder = &answer["data"];
    if (holder->is_array()) {
        for (Json& item : *holder)
            if (item.is_object())
                out.push_back(&item);
    } else if (holder->is_object()) {
        out.push_back(holder);
    }
    return out;
}

} // namespace

void SyncHub::stampVersions(const httplib::Request& req, httplib::Response& res)
{
    // Adds versions to a successful JSON answer for a dossier, a collection or a single record.
    // Whatever does not match, from the path to an unreadable body, leaves the response untouched.
    static const std::string prefix = "/v1/companies/";
    if (res.status < 200 || res.status >= 300 || req.path.rfind(prefix, 0) != 0
        || res.get_header_value("Content-Type").find("json") == std::string::npos)
        return;
    const std::string rest = req.path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    // For a path that ends with the token there is no slash, and substr then takes the whole rest.
    const std::string company = rest.substr(0, slash);
    std::vector<std::string> parts;
    // Splits what follows the token: "abc/documents/12" gives "documents" and "12". A single slash
    // at the end adds no empty part, because from + 1 has then reached the end.
    for (std::size_t from = slash; from != std::string::npos && from + 1 < rest.size();) {
        const std::size_t next = rest.find('/', from + 1);
        parts.push_back(rest.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1));
        from = next;
    }
    std::optional<std::string> resource;
    // The dossier alone is its settings. A second part must be a number, so "documents/12" is
    // stamped while "sync/pull" and deeper paths such as "documents/12/lines" are not.
    if (parts.empty())
        resource = "company_settings";
    else if (parts.size() == 1 || (parts.size() == 2 && syncId(Json(parts[1]))))
        resource = resourceOfSegment(parts[0]);
    if (!resource || company.empty())
        return;

    Json answer = parsedJson(res.body);
    std::vector<Json*> records = recordsIn(answer);
    if (records.empty())
        return;
    const auto versionsOf = [&](Database& db, const std::string& kind) {
        VersionsById versions;
        auto q = db.prepare("SELECT record_id, version FROM sync_versions WHERE company = ? AND resource = ?;");
        q.with(company, kind);
        while (q.step())
            versions[q.integer(0)] = q.integer(1);
        return versions;
    };
    m_store.run([&](Database& db) {
        // All versions of the resource are read once, which saves a query for each record of a
        // list.
        const VersionsById versions = versionsOf(db, *resource);
        for (Json* record : records)
            stampRecord(*record, versions);
        if (*resource != "documents")
            return;
        // Lines nested in a document have versions of their own, kept under document_lines, so
        // their ids must not be looked up among those of the documents.
        const VersionsById lineVersions = versionsOf(db, "document_lines");
        for (Json* record : records)
            if (const auto lines = record->find("lines"); lines != record->end() && lines->is_array())
                for (Json& line : *lines)
                    stampRecord(line, lineVersions);
    });
    res.body = dumpJson(answer);
}

// ---- edited elsewhere ------------------------------------------------------------------------

SyncEdit SyncHub::editElsewhere(const std::string& company, const std::string& resource, std::int64_t id,
                                const Json& changes)
{
    // Changes a record as another user would, so that a client finds its own copy out of date.
    // Version and log move as for any other write, but no ledger entry is made, as there is no
    // client mutation behind it. Every failure it finds itself is thrown as invalid_argument.
    if (!changes.is_object() || changes.empty())
        throw std::invalid_argument("the changes must be an object with at least one field");
    std::lock_guard writes(m_writes);
    RoutedWrite change{company, resource, "update", id, std::nullopt, std::nullopt};
    // Someone of the firm who may open the dossier makes the change, through a session of their own.
    const auto [companyId, token] = m_store.run([&](Database& db) {
        auto found = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
        if (!found.with(company).step())
            throw std::invalid_argument("no dossier with that token");
        const std::int64_t dossierId = found.integer(0);
        // The active user with the lowest id who can see the dossier is chosen, so the same data
        // leads to the same user each time.
        auto users = db.prepare("SELECT id FROM users WHERE is_active = 1 ORDER BY id;");
        while (users.step()) {
            const auto visible = visibleCompanyIds(db, users.integer(0));
            if (std::find(visible.begin(), visible.end(), dossierId) != visible.end())
                return std::pair(dossierId, openSession(db, users.integer(0), "direct", Json::object()));
        }
        throw std::invalid_argument("nobody may open that dossier");
    });
    // The id passed in is replaced for the settings, which are addressed by the dossier's own id.
    if (resource == "company_settings")
        change.id = companyId;
    const auto request = requestForChange(change);
    if (!request)
        throw std::invalid_argument("records of " + resource + " cannot be edited");
    // This request carries nothing but the session's token; it serves as the caller for the write
    // and for reading the record back.
    httplib::Request elsewhere;
    elsewhere.headers.emplace("Authorization", "Bearer " + token);
    const auto got = hand(request->method, request->path, dumpJson(changes), elsewhere);
    // A named copy: clang 14 does not let a lambda capture a structured binding.
    const std::string& itsToken = token;
    const auto closeItsSession = [&] {
        m_store.run([&](Database& db) {
            if (const auto session = findSession(db, itsToken))
                closeSession(db, session->id);
        });
    };
    if (!got.succeeded()) {
        closeItsSession();
        throw std::invalid_argument("the edit was refused (" + std::to_string(got.status) + "): " + got.body);
    }
    // The session must still be open here, because recordApplied reads the record through the
    // routes with its token.
    const Applied applied = recordApplied(change, Answer{got.status, got.body, got.contentType}, elsewhere);
    closeItsSession();
    return SyncEdit{applied.data, applied.version.value_or(0)};
}

// ---- switches and state ------------------------------------------------------------------------

void SyncHub::omitPushResults(PushOmission omission)
{
    // A count of 0 would be lowered to -1 when taken and never meet the test for 0, so the switch
    // would not end by itself. No count at all is allowed and means until cleared.
    if (omission.times && *omission.times < 1)
        throw std::invalid_argument("a switch's count must be at least 1");
    std::lock_guard lock(m_switches);
    // A new omission replaces the one in force, with its ids and whatever was left of its count.
    m_omission = std::move(omission);
}

void SyncHub::fullResyncOnNextPull(const std::string& company)
{
    std::lock_guard lock(m_switches);
    // The companies form a set, so asking twice before the next pull still gives one resync.
    m_fullResync.insert(company);
}

void SyncHub::wrapConflictList(bool wrapped)
{
    std::lock_guard lock(m_switches);
    m_wrapConflicts = wrapped;
}

void SyncHub::conflictOnReplay(std::optional<int> times)
{
    if (times && *times < 1)
        throw std::invalid_argument("a switch's count must be at least 1");
    std::lock_guard lock(m_switches);
    // An absent count also erases one left from an earlier call, which makes the switch last until
    // it is cleared.
    m_replayConflicts = true;
    m_replayConflictsLeft = times;
}

// Ends the switches only. The log, the versions, the ledger and the conflicts are in the store and
// stay.
void SyncHub::clearSwitches()
{
    std::lock_guard lock(m_switches);
    m_omission.reset();
    m_fullResync.clear();
    m_wrapConflicts = false;
    m_replayConflicts = false;
    m_replayConflictsLeft.reset();
}

bool SyncHub::takeOmission(PushOmission& omission)
{
    std::lock_guard lock(m_switches);
    if (!m_omission)
        return false;
    // Copied before the count is lowered, because the last use resets the member. With a count of
    // 2, the first push leaves 1 and the second brings it to 0 and ends the switch.
    omission = *m_omission;
    if (m_omission->times && --*m_omission->times == 0)
        m_omission.reset();
    return true;
}

bool SyncHub::takeFullResync(const std::string& company)
{
    std::lock_guard lock(m_switches);
    // The dossier's own request is used first and only one is spent per call, so a request made
    // without a company remains for a later pull.
    for (const std::string& key : {company, std::string()})
        if (m_fullResync.erase(key) > 0)
            return true;
    return false;
}

bool SyncHub::takeReplayConflict()
{
    std::lock_guard lock(m_switches);
    if (!m_replayConflicts)
        return false;
    // The call that brings the count to 0 still returns true, so a count of 1 gives exactly one
    // conflict.
    if (m_replayConflictsLeft && --*m_replayConflictsLeft == 0)
        m_replayConflicts = false;
    return true;
}

// Gathers the stored bookkeeping for the control route in a single store call. The ledger comes in
// the order in which the mutations were first seen, since a later outcome updates its row in
// place.
SyncState SyncHub::state()
{
    return m_store.run([](Database& db) {
        SyncState state;
        auto ledger = db.prepare(R"sql(
            SELECT company, client_mutation_id, status, record_id, version, applied_count
            FROM sync_ledger ORDER BY rowid;)sql");
        while (ledger.step()) {
            state.ledger.push_back(SyncLedgerRow{ledger.text(0), ledger.text(1), ledger.text(2),
                                                 ledger.integerOrNull(3), ledger.integerOrNull(4)});
            // Mutations that were never applied are left out of the counts. The key is the
            // mutation id alone, so the same id used in two dossiers is added up.
            if (ledger.integer(5) > 0)
                state.appliedCountById[ledger.text(1)] += ledger.integer(5);
        }
        auto versions = db.prepare("SELECT company, resource, record_id, version FROM sync_versions;");
        while (versions.step())
            state.versions[versions.text(0)][versions.text(1)][versions.integer(2)] = versions.integer(3);
        auto counter = db.prepare("SELECT value FROM sync_counters WHERE name = 'negative_keys_seen';");
        // The counter's row exists only after the first negative id, so a missing row means 0.
        state.negativeKeysSeen = counter.step() ? counter.integer(0) : 0;
        return state;
    });
}

} // namespace kvts
