// Document batches, sales drafts and mailed reports.
//
// POST   /v1/companies/{c}/document-batches {"action": "zip"|"print", "items": ["document:<id>", "import:<id>"]}
//        -> 201 the batch {"token", "action", "status": "queued", "total", "done", ...}
// GET    /v1/companies/{c}/document-batches/{token}  -> the batch; each poll moves it one step
//        (queued, running, ready)
// GET    /v1/companies/{c}/document-batches/{token}/download -> the ZIP or PDF once ready; 409 before
// DELETE /v1/companies/{c}/document-batches/{token}
//
// GET    /v1/companies/{c}/drafts ?page&per_page   -> {"mandate", "data", ...} one page of drafts
// GET    /v1/companies/{c}/drafts/options          -> {"customers", "vat_rates", "units", "channels"}
// GET    /v1/companies/{c}/drafts/mandate          -> {"linked", "mandate", "request"}
// POST   /v1/companies/{c}/drafts/mandate/request  {"levels": {"edit", "send"}, "message"} -> the same
// GET    /v1/companies/{c}/drafts/{token}          -> the draft
// PUT    /v1/companies/{c}/drafts/{token}          -> the stored draft; 409 "lock_required" without the lock
// POST   /v1/companies/{c}/drafts/{token}/lock     -> takes or renews the lock; 423 "draft_locked" when
//        another user holds it
// DELETE /v1/companies/{c}/drafts/{token}/lock     -> releases the caller's lock
// POST   /v1/companies/{c}/drafts/{token}/send     {"confirmed": true, "channel"} -> the sent draft;
//        422 "channel_changed" when the draft's channel is another
// GET    /v1/companies/{c}/drafts/{token}/pdf-url  -> {"url", "expires_at"}, a signed address served by
// GET    /v1/draft-files/{token}.pdf?signature=... (no session: the signature is the access)
//
// GET    /v1/companies/{c}/mail-reports/recipients -> {"data", "max_typed", "can_send"}
// GET    /v1/companies/{c}/mail-reports/templates  -> {"templates", "fiscal_years", "vat_periods", "locales",
//        "can_send"}
// GET    /v1/companies/{c}/mail-reports ?page&per_page -> one page of the mailed reports, newest first
// POST   /v1/companies/{c}/mail-reports/preview {"template", "params", ...} -> {"subject", "text",
//        "attachments", "warnings"}
// POST   /v1/companies/{c}/mail-reports/send {"template", "params", "recipients", ...} -> {"sent", "failed"}
#include "routes_documents.h"

#include "database.h"
#include "http_util.h"
#include "records_json.h"
#include "router.h"
#include "routes.h"
#include "secrets.h"
#include "sessions.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace kvts {

namespace {

// How long a draft's edit lock and a PDF address stay valid.
constexpr std::chrono::minutes kLockLifetime{5};
constexpr std::chrono::minutes kPdfLifetime{10};

// Formats in UTC, whatever the machine's time zone, as the closing Z promises: 0 gives
// "1970-01-01T00:00:00Z". A four-digit year makes 20 characters, which fit the buffer with their
// terminator.
std::string isoAt(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return out;
}

// A record of this dossier reached by its text token, or a 404.
std::optional<KeptRecord> byToken(Database& db, httplib::Response& res, std::string_view kind, std::int64_t companyId,
                                  const std::string& token, const char* what)
{
    // The key alone finds the record, so the dossier is compared afterwards. A token of another
    // dossier gets the same 404 as an unknown one. On nullopt the answer is already written and
    // the caller just returns.
    auto r = findKeptByKey(db, kind, token);
    if (!r || r->companyId != companyId) {
        sendError(res, 404, std::string(what) + " not found.");
        return std::nullopt;
    }
    return r;
}

// ---- batches -----------------------------------------------------------------------------

struct BatchItem {
    std::string kind; // "document" or "import"
    std::int64_t id = 0;
};

// Splits an entry at its first colon: "document:12" gives kind "document" and id 12, while
// "document12" and "invoice:12" give nullopt. It checks the form alone; whether the record exists
// and belongs to the dossier is for the batch route to find out.
std::optional<BatchItem> batchItem(const Json& item)
{
    if (!item.is_string())
        return std::nullopt;
    const std::string key = item.get<std::string>();
    const auto colon = key.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    BatchItem out{key.substr(0, colon), 0};
    const auto id = wholeNumber(std::string_view(key).substr(colon + 1));
    if (!id || (out.kind != "document" && out.kind != "import"))
        return std::nullopt;
    out.id = *id;
    return out;
}

// ---- drafts ------------------------------------------------------------------------------

KeptRecord mandateOf(Database& db, std::int64_t companyId)
{
    // Reads the dossier's mandate or creates it at first need, so even a GET that calls this may
    // write. The key is built from the company id, "mandate-7" for company 7, which leads each
    // later call to the same record instead of a second one.
    const std::string key = "mandate-" + std::to_string(companyId);
    if (auto found = findKeptByKey(db, "draft_mandate", key))
        return *found;
    // A new mandate starts as linked, with all three levels granted and no request pending. It
    // belongs to the dossier and not to a user, hence the nullopt.
    return keepRecord(
        db, "draft_mandate", companyId, std::nullopt,
        Json{{"id", companyId},
             {"linked", true},
             {"mandate",
              {{"levels", {{"view", true}, {"edit", true}, {"send", true}}}, {"granted_at", "2025-01-02T09:00:00Z"}}},
             {"request", nullptr}},
        key);
}

// The lock of a draft when it is held and still valid.
std::optional<std::int64_t> lockHolder(const Json& draft)
{
    // A released lock is stored as null and a draft that was not locked yet has none; both end
    // here as nullopt.
    const Json& lock = jsonMember(draft, "lock");
    if (!lock.is_object() || !jsonMember(lock, "user_id").is_number_integer())
        return std::nullopt;
    const Json& until = jsonMember(lock, "until");
    // Expiry is decided at reading time and nothing clears an old lock: with until 1000 it still
    // holds at second 1000 and is free from 1001 on. Code that needs the holder must therefore ask
    // this function and not read "lock" directly.
    if (!until.is_number_integer() || until.get<std::int64_t>() < unixNow())
        return std::nullopt;
    return jsonMember(lock, "user_id").get<std::int64_t>();
}

// Binds the address to one draft, its stored secret and its expiry, so changing expires in the
// address makes the signature wrong. The first 32 hex digits of the hash are kept. The pdf-url
// route signs with it and the draft-files route computes it again, so a change here voids the
// addresses already given out.
std::string signatureOf(const std::string& token, const std::string& secret, std::int64_t expires)
{
    return sha256Hex(token + ":" + secret + ":" + std::to_string(expires)).substr(0, 32);
}

// ---- mailed reports -------------------------------------------------------------------------

Json recipientsOf(Database& db, std::int64_t companyId)
{
    // Joins two groups: active members of the dossier's firm and active users of the dossier
    // itself. UNION ALL does not merge them, so a person in both appears once in each. Sorting by
    // column 4 and then 2 puts "company" before "firm", and names in order within each group.
    auto q = db.prepare(R"sql(
        SELECT u.id, u.name, u.email, 'firm' FROM users u
        JOIN firm_members m ON m.user_id = u.id AND m.is_active = 1
        JOIN companies c ON c.firm_id = m.firm_id AND c.id = ?1
        UNION ALL
        SELECT u.id, u.name, u.email, 'company' FROM users u
        JOIN company_users cu ON cu.user_id = u.id AND cu.company_id = ?1 AND cu.is_active = 1
        ORDER BY 4, 2;)sql");
    // ?1 stands in both halves of the query, so one bind serves them both.
    q.bind(1, companyId);
    Json out = Json::array();
    while (q.step())
        out.push_back(Json{{"id", "user:" + std::to_string(q.integer(0))},
                           {"name", q.text(1)},
                           {"email", q.text(2)},
                           {"group", q.text(3) == "company" ? Json("company") : Json(nullptr)},
                           {"role_label", q.text(3) == "company" ? "Client" : "Cabinet"},
                           {"user_id", q.integer(0)}});
    return out;
}

// The fixed list of mailable reports, built anew at each call. Each entry's params name the
// options with their defaults; an empty array means that the report has none.
Json templates()
{
    auto card = [](const char* key, const char* label, const char* description, const char* icon, Json params) {
        return Json{{"key", key},   {"label", label},    {"description", description},
                    {"icon", icon}, {"available", true}, {"params", std::move(params)}};
    };
    return Json::array({card("vat_summary", "Résumé TVA", "Le résumé de la déclaration de la période.", "vat",
                             Json::array({{{"name", "attach_pdf"}, {"default", true}}})),
                        card("vat_reminder", "Rappel de paiement TVA", "Le montant à payer et la communication.",
                             "payment", Json::array()),
                        card("annual_accounts", "Comptes annuels", "Les comptes annuels de l'exercice.", "report",
                             Json::array({{{"name", "delivery"}, {"default", "attachments"}}})),
                        card("unpaid", "Impayés", "La liste des factures ouvertes.", "unpaid",
                             Json::array({{{"name", "side"}, {"default", "both"}}})),
                        card("documents", "Documents", "Les documents choisis.", "documents", Json::array()),
                        card("custom", "Message libre", "Un texte de votre choix.", "custom", Json::array())});
}

// A key outside the list is returned as its own label: "vat_summary" gives "Résumé TVA", "other"
// gives "other". The preview and send routes rely on this, as they refuse an empty key but not an
// unknown one.
std::string templateLabel(const std::string& key)
{
    for (const auto& t : templates())
        if (memberText(t, "key") == key)
            return memberText(t, "label");
    return key;
}

} // namespace

// The HTTP library takes the first registered pattern that matches, so the fixed paths
// drafts/options and drafts/mandate must stay ahead of drafts/([^/]+), which would otherwise take
// "options" and "mandate" for draft tokens. Deeper paths such as drafts/{token}/lock do not clash,
// because [^/]+ cannot cross a slash and the whole path has to match.
void registerDocumentFlowRoutes(Router& router, RouteContext& context)
{
    // Some handlers below capture this reference and run long after this function has returned, so
    // the DataStore itself must outlive the router's use.
    DataStore& store = context.store;

    // ---- document batches ----

    router.post("/v1/companies/([^/]+)/document-batches",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    // readJsonObject is given res to answer a bad body itself, so the handlers
                    // here return without writing anything when it yields nothing.
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const std::string action = memberText(*body, "action");
                    const Json& items = jsonMember(*body, "items");
                    // Both fields are checked before answering, so that one 422 can report both.
                    FieldErrors errors;
                    if (action != "zip" && action != "print")
                        errors.add("action", "The action is \"zip\" or \"print\".");
                    if (!items.is_array() || items.empty())
                        errors.add("items", "Select at least one document.");
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    // Filled side by side, one entry per item found: files feeds the ZIP and pages
                    // the print version. The action decides further down which of the two is used.
                    std::vector<std::pair<std::string, std::string>> files;
                    std::vector<std::string> pages;
                    Json skipped = Json::array();
                    for (const auto& item : items) {
                        // An entry that cannot be parsed leaves name empty and so ends in skipped,
                        // just like a record that was not found; one bad entry does not stop the
                        // batch.
                        const auto parsed = batchItem(item);
                        std::optional<std::string> name;
                        if (parsed && parsed->kind == "document"
                            && db.prepare("SELECT 1 FROM documents WHERE id = ? AND company_id = ?;")
                                   .with(parsed->id, access.companyId)
                                   .step()) {
                            // A document without a number still needs a file name, so number 12
                            // becomes "document-12".
                            const Json d = documentJson(db, parsed->id);
                            name = memberText(d, "number").empty() ? "document-" + std::to_string(parsed->id)
                                                                   : memberText(d, "number");
                        } else if (parsed && parsed->kind == "import") {
                            // findKept looks by kind and id alone, so the dossier is compared on
                            // the next line; without that, an import of another dossier could
                            // enter the batch.
                            const auto r = findKept(db, "document_import", parsed->id);
                            if (r && r->companyId == access.companyId)
                                name = memberText(r->body, "original_name");
                        }
                        if (!name) {
                            skipped.push_back(Json{{"item", item}, {"reason", "not_found"}});
                            continue;
                        }
                        // The file is a small PDF generated from the name, not the stored
                        // document's own content.
                        files.emplace_back(*name + ".pdf", simplePdf({*name}));
                        pages.push_back(*name);
                    }
                    const bool print = action == "print";
                    // The whole content is made now and kept with the record. The steps from
                    // queued to ready that the client sees later are a matter of status alone, and
                    // a later change to a document does not alter the batch.
                    std::string content = print ? simplePdf(pages) : zipArchive(files);
                    const std::string token = randomHex(16);
                    // total counts the entries asked for and added those found: three entries with
                    // one unknown give total 3, added 2 and skipped_count 1. pages is 2 in that
                    // case for a print and 0 for a ZIP. The token is both a field of the body and
                    // the record's key, by which byToken finds it again.
                    const KeptRecord r = keepRecord(db, "document_batch", access.companyId, access.userId,
                                                    Json{{"token", token},
                                                         {"action", action},
                                                         {"status", "queued"},
                                                         {"total", items.size()},
                                                         {"done", 0},
                                                         {"added", files.size()},
                                                         {"pages", print ? files.size() : 0},
                                                         {"file_size", content.size()},
                                                         {"file_name", print ? "print.pdf" : "documents.zip"},
                                                         {"skipped", skipped},
                                                         {"skipped_count", skipped.size()},
                                                         {"created_at", nowIso()}},
                                                    token, content);
                    sendJson(res, 201, r.body);
                }));

    router.get("/v1/companies/([^/]+)/document-batches/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   auto r = byToken(db, res, "document_batch", access.companyId, req.matches[2], "Batch");
                   if (!r)
                       return;
                   const std::string status = memberText(r->body, "status");
                   // Reading is what drives the batch: after the 201 with "queued", the first poll
                   // answers "running" and the second "ready". done stays 0 until then and jumps
                   // to total in one step. Further polls leave the record as it is.
                   if (status == "queued") {
                       r->body["status"] = "running";
                   } else if (status == "running") {
                       r->body["status"] = "ready";
                       r->body["done"] = r->body["total"];
                   }
                   updateKept(db, r->id, r->body);
                   sendJson(res, 200, r->body);
               }));

    router.get("/v1/companies/([^/]+)/document-batches/([^/]+)/download",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto r = byToken(db, res, "document_batch", access.companyId, req.matches[2], "Batch");
                   if (!r)
                       return;
                   // The content exists from the start, but it is held back until polling has
                   // reached "ready". Calling download does not move the status, so a client that
                   // skips the polls keeps getting 409.
                   if (memberText(r->body, "status") != "ready") {
                       sendError(res, 409, "The batch is not ready yet.", "batch_not_ready");
                       return;
                   }
                   // Must follow the same choice as at creation, since the content was built as a
                   // PDF or a ZIP according to this action.
                   const bool print = memberText(r->body, "action") == "print";
                   sendFile(res, r->content, print ? "application/pdf" : "application/zip",
                            memberText(r->body, "file_name"));
               }));

    router.del("/v1/companies/([^/]+)/document-batches/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   // The 204 is set inside the condition, because byToken has already written the
                   // 404 in the other case.
                   if (const auto r = byToken(db, res, "document_batch", access.companyId, req.matches[2], "Batch")) {
                       removeKept(db, r->id);
                       res.status = 204;
                   }
               }));

    // ---- sales drafts ----

    router.get("/v1/companies/([^/]+)/drafts",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   std::vector<Json> drafts;
                   for (const auto& r : keptOfCompany(db, "draft", access.companyId))
                       drafts.push_back(r.body);
                   Json page = pageOf(drafts, queryInt(req, "page", 1), queryInt(req, "per_page", 100));
                   // The mandate travels with the page of drafts. For a dossier without one, this
                   // call creates the default record.
                   page["mandate"] = jsonMember(mandateOf(db, access.companyId).body, "mandate");
                   sendJson(res, 200, page);
               }));

    router.get("/v1/companies/([^/]+)/drafts/options",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   // Customers come from the dossier's own parties; suppliers and other types are
                   // left out. The rates, units and channels sent below are fixed lists, the same
                   // for every dossier.
                   auto q = db.prepare(
                       "SELECT id, name FROM third_parties WHERE company_id = ? AND type = 'customer' ORDER BY name;");
                   q.with(access.companyId);
                   Json customers = Json::array();
                   while (q.step())
                       customers.push_back(Json{{"id", q.integer(0)}, {"name", q.text(1)}});
                   sendJson(res, 200,
                            Json{{"customers", customers},
                                 {"vat_rates", Json::array({0, 6, 12, 21})},
                                 {"units", Json::array({"unit", "hour", "day"})},
                                 {"channels", Json::array({"peppol", "email"})}});
               }));

    router.get("/v1/companies/([^/]+)/drafts/mandate", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            // openDossier gets res as well, so a refusal is left to it and nothing more is sent
            // when it yields no access.
            if (const auto access = openDossier(db, req, res, req.matches[1]))
                sendJson(res, 200, mandateOf(db, access->companyId).body);
        });
    });

    router.post("/v1/companies/([^/]+)/drafts/mandate/request",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const Json& levels = jsonMember(*body, "levels");
                    // The type is tested before get<bool>, which would throw on another type. A
                    // level that is missing or not a boolean, such as "yes", counts as not asked
                    // for.
                    const bool edit = jsonMember(levels, "edit").is_boolean() && jsonMember(levels, "edit").get<bool>();
                    const bool send = jsonMember(levels, "send").is_boolean() && jsonMember(levels, "send").get<bool>();
                    if (!edit && !send) {
                        FieldErrors errors;
                        errors.add("levels", "Ask for at least one level.");
                        errors.send(res);
                        return;
                    }
                    KeptRecord mandate = mandateOf(db, access.companyId);
                    // Stores the request next to the mandate and leaves the granted levels as they
                    // were. There is room for one request, so a new one replaces the last.
                    mandate.body["request"] = Json{{"levels", {{"edit", edit}, {"send", send}}},
                                                   {"message", jsonMember(*body, "message")},
                                                   {"requested_at", nowIso()}};
                    updateKept(db, mandate.id, mandate.body);
                    sendJson(res, 200, mandate.body);
                }));

    router.get("/v1/companies/([^/]+)/drafts/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   if (const auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft"))
                       sendJson(res, 200, r->body);
               }));

    router.put("/v1/companies/([^/]+)/drafts/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                   if (!r)
                       return;
                   // lockHolder gives an optional, and an empty one equals no user id. A draft
                   // that is not locked, one whose lock has run out and one locked by somebody
                   // else thus all get this 409. A successful save does not extend the lock; the
                   // client has to renew it through the lock route.
                   if (lockHolder(r->body) != access.userId) {
                       sendError(res, 409, "Open the draft for editing first.", "lock_required");
                       return;
                   }
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   // A shallow merge: fields not sent keep their value and nested ones are
                   // replaced whole. id and token identify the draft, while status and lock change
                   // through the send and lock routes; these four are ignored without an error
                   // when they are sent.
                   for (auto it = body->begin(); it != body->end(); ++it)
                       if (it.key() != "id" && it.key() != "token" && it.key() != "status" && it.key() != "lock")
                           r->body[it.key()] = it.value();
                   r->body["updated_at"] = nowIso();
                   updateKept(db, r->id, r->body);
                   sendJson(res, 200, r->body);
               }));

    router.post("/v1/companies/([^/]+)/drafts/([^/]+)/lock",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                    if (!r)
                        return;
                    // Passes when nobody holds a valid lock and also when the caller does, so the
                    // same call takes, renews or takes over an expired lock.
                    if (const auto holder = lockHolder(r->body); holder && *holder != access.userId) {
                        sendError(res, 423, "Someone else is editing this draft.", "draft_locked");
                        return;
                    }
                    // Five minutes become 300 seconds: a lock taken at second 1000 holds until
                    // 1300. Renewing counts from now and does not add to the time left.
                    const std::int64_t until = unixNow() + std::chrono::seconds(kLockLifetime).count();
                    // The same moment is kept twice: until is the number lockHolder compares,
                    // expires_at the text for clients.
                    r->body["lock"] = Json{{"user_id", access.userId}, {"until", until}, {"expires_at", isoAt(until)}};
                    updateKept(db, r->id, r->body);
                    sendJson(res, 200, Json{{"locked", true}, {"expires_at", isoAt(until)}});
                }));

    router.del("/v1/companies/([^/]+)/drafts/([^/]+)/lock",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                   if (!r)
                       return;
                   // Clears the lock only for its present holder. In the other cases nothing
                   // changes and the answer is still 204, so releasing twice does no harm and
                   // nobody can drop another user's lock this way.
                   if (lockHolder(r->body) == access.userId) {
                       r->body["lock"] = nullptr;
                       updateKept(db, r->id, r->body);
                   }
                   res.status = 204;
               }));

    router.post("/v1/companies/([^/]+)/drafts/([^/]+)/send",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                    if (!r)
                        return;
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Requires a JSON true; a missing field or the text "true" is refused.
                    if (jsonMember(*body, "confirmed") != true) {
                        FieldErrors errors;
                        errors.add("confirmed", "Confirm the sending.");
                        errors.send(res);
                        return;
                    }
                    const std::string channel = memberText(*body, "channel");
                    // The client names the channel it showed to the user. If the draft has since
                    // been set to another one, the sending stops here instead of going out by a
                    // way the user did not confirm. This test comes before the one for "sent", so
                    // a sent draft with a differing channel answers "channel_changed".
                    if (channel != memberText(jsonMember(r->body, "send"), "channel")) {
                        sendError(res, 422, "The draft's sending channel has changed.", "channel_changed");
                        return;
                    }
                    if (memberText(r->body, "status") == "sent") {
                        sendError(res, 422, "This draft was already sent.", "already_sent");
                        return;
                    }
                    // Sending is a change of the record: the handler marks the draft and delivers
                    // nothing. The status written here is what makes a second call fail with
                    // "already_sent".
                    r->body["status"] = "sent";
                    r->body["sent_at"] = nowIso();
                    r->body["sent_via"] = channel;
                    updateKept(db, r->id, r->body);
                    sendJson(res, 200, r->body);
                }));

    router.get(
        "/v1/companies/([^/]+)/drafts/([^/]+)/pdf-url",
        withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                              httplib::Response& res) {
            auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
            if (!r)
                return;
            std::string secret = memberText(r->body, "pdf_secret");
            // The secret is made at the first request and then reused, so asking for a new address
            // leaves earlier ones valid until their own expiry. It has to be stored before the
            // answer goes out, because the draft-files route reads it from the record to check the
            // signature.
            if (secret.empty()) {
                secret = randomHex(16);
                r->body["pdf_secret"] = secret;
                updateKept(db, r->id, r->body);
            }
            // Ten minutes become 600 seconds: an address made at second 1000 carries expires=1600.
            // The same number goes into the address and into the signature, and both must agree
            // when the file is fetched.
            const std::int64_t expires = unixNow() + std::chrono::seconds(kPdfLifetime).count();
            sendJson(res, 200,
                     Json{{"url", originOf(req) + "/v1/draft-files/" + r->key + ".pdf?expires="
                                      + std::to_string(expires) + "&signature=" + signatureOf(r->key, secret, expires)},
                          {"expires_at", isoAt(expires)}});
        }));

    router.get("/v1/draft-files/([0-9a-f]+)\\.pdf", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            // There is no dossier in this path, so the draft is found by its token alone and the
            // signature decides about access.
            const auto r = findKeptByKey(db, "draft", req.matches[1].str());
            const auto expires = wholeNumber(req.get_param_value("expires"));
            const std::string secret = r ? memberText(r->body, "pdf_secret") : std::string();
            // The order matters: r and expires are tested before the signature is computed from
            // them. An empty secret means that no address was made for this draft, and it is
            // refused before anything is signed with it. Each failure gives the same 403, so the
            // answer does not tell an unknown draft from an expired or altered address.
            if (!r || secret.empty() || !expires || *expires < unixNow()
                || !sameSecret(req.get_param_value("signature"), signatureOf(r->key, secret, *expires))) {
                sendError(res, 403, "This address is not valid (any more).");
                return;
            }
            // The PDF is generated from three fields at each download and so shows the draft as it
            // is now, not as it was when the address was made. A total of 121.5 gives the line
            // "Total: 121.5 EUR".
            std::vector<std::string> lines = {memberText(r->body, "number"),
                                              memberText(jsonMember(r->body, "third_party"), "name"),
                                              "Total: " + dumpJson(jsonMember(r->body, "total")) + " EUR"};
            sendFile(res, simplePdf(lines), "application/pdf", memberText(r->body, "number") + ".pdf");
        });
    });

    // ---- mailed reports ----

    router.get("/v1/companies/([^/]+)/mail-reports/recipients", [&store](const httplib::Request& req,
                                                                         httplib::Response& res) {
        store.run([&](Database& db) {
            // Both the limit of 10 typed addresses and can_send are fixed values in this answer;
            // the send route below does not count the recipients.
            if (const auto access = openDossier(db, req, res, req.matches[1]))
                sendJson(res, 200,
                         Json{{"data", recipientsOf(db, access->companyId)}, {"max_typed", 10}, {"can_send", true}});
        });
    });

    router.get(
        "/v1/companies/([^/]+)/mail-reports/templates",
        withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                              httplib::Response& res) {
            // The fiscal years are the dossier's own, oldest first, closed ones included and
            // marked as such. The VAT periods in the answer are fixed examples that do not depend
            // on the dossier; the second one carries no status.
            auto years =
                db.prepare("SELECT id, code, is_closed FROM fiscal_years WHERE company_id = ? ORDER BY starts_on;");
            years.with(access.companyId);
            Json fiscalYears = Json::array();
            while (years.step())
                fiscalYears.push_back(
                    Json{{"id", years.integer(0)}, {"code", years.text(1)}, {"is_closed", years.flag(2)}});
            sendJson(res, 200,
                     Json{{"templates", templates()},
                          {"fiscal_years", fiscalYears},
                          {"vat_periods",
                           Json::array({{{"year", 2025}, {"period", 1}, {"label", "T1 2025"}, {"status", "submitted"}},
                                        {{"year", 2025}, {"period", 2}, {"label", "T2 2025"}}})},
                          {"locales", Json::array({"fr", "nl", "en", "de"})},
                          {"can_send", true}});
        }));

    router.get("/v1/companies/([^/]+)/mail-reports",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   std::vector<Json> sent;
                   for (const auto& r : keptOfCompany(db, "mailed_report", access.companyId))
                       sent.push_back(r.body);
                   // Puts the newest report first, counting on keptOfCompany to list the oldest
                   // first. It must happen before the paging: with 120 reports and 50 per page,
                   // page 1 would otherwise show the oldest 50.
                   std::reverse(sent.begin(), sent.end());
                   sendJson(res, 200, pageOf(sent, queryInt(req, "page", 1), queryInt(req, "per_page", 50)));
               }));

    router.post("/v1/companies/([^/]+)/mail-reports/preview",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Any key that is not empty is accepted. One outside the list then serves as
                    // its own subject and names the attachment, for example "other.pdf".
                    const std::string key = memberText(*body, "template");
                    if (key.empty()) {
                        FieldErrors errors;
                        errors.add("template", "Choose a report.");
                        errors.send(res);
                        return;
                    }
                    const std::string message = memberText(*body, "message");
                    // Nothing is stored or sent. The text is a greeting, a blank line and the
                    // message, or the report's label when no message was given: with preview_name
                    // "Anna" and template "unpaid" it reads "Bonjour Anna," and then "Impayés".
                    sendJson(res, 200,
                             Json{{"subject", templateLabel(key)},
                                  {"text", "Bonjour " + memberText(*body, "preview_name") + ",\n\n"
                                               + (message.empty() ? templateLabel(key) : message) + "\n"},
                                  {"attachments", Json::array({key + ".pdf"})},
                                  {"warnings", Json::array()}});
                }));

    router.post("/v1/companies/([^/]+)/mail-reports/send",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const std::string key = memberText(*body, "template");
                    const Json& recipients = jsonMember(*body, "recipients");
                    FieldErrors errors;
                    if (key.empty())
                        errors.add("template", "Choose a report.");
                    if (!recipients.is_array() || recipients.empty())
                        errors.add("recipients", "Choose at least one recipient.");
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    auto user = db.prepare("SELECT name FROM users WHERE id = ?;");
                    // The sender's name is copied into the report, so a later change of name does
                    // not alter past entries. If no row is found, the name is empty and the
                    // sending goes on.
                    const std::string sender = user.with(access.userId).step() ? user.text(0) : std::string();
                    Json delivered = Json::array();
                    // Each recipient is recorded as sent, in the form it had in the body; the
                    // entries are neither checked as addresses nor merged when one occurs twice.
                    for (const auto& to : recipients)
                        delivered.push_back(Json{{"email", to}, {"status", "sent"}});
                    // This body is what the mail-reports list returns later, so its fields are
                    // also the format of that list. The record is the whole effect of the call: no
                    // mail leaves from here, which is why failed is 0 in the answer.
                    keepRecord(db, "mailed_report", access.companyId, access.userId,
                               Json{{"template", key},
                                    {"subject", templateLabel(key)},
                                    {"status", "sent"},
                                    {"sent_at", nowIso()},
                                    {"created_at", nowIso()},
                                    {"user", {{"name", sender}}},
                                    {"recipients", delivered}});
                    sendJson(res, 200, Json{{"sent", recipients.size()}, {"failed", 0}});
                }));
}

} // namespace kvts
