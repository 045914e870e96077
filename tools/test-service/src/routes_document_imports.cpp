// Document imports: uploaded files that are analysed, reviewed and validated into documents.
//
// GET    /v1/companies/{c}/document-imports ?batch_id&status&brevalund_document_id&page&per_page
// POST   /v1/companies/{c}/document-imports   multipart "batch_id" (optional), "files[]" ...
//        -> {"batch_id", "imports"}; every file starts "queued"
// GET    /v1/companies/{c}/document-imports/engines -> {"engines": [{"id", "configured"}]}, the dossier's
//        own list when it keeps one (kept record "import_engines")
// GET    /v1/companies/{c}/document-imports/{id}    -> {"data": import}
// PATCH  /v1/companies/{c}/document-imports/{id}    {"extracted": {...}} -> {"data": import}
// DELETE /v1/companies/{c}/document-imports/{id}
// POST   /v1/companies/{c}/document-imports/{id}/process -> {"data": import} analysed ("ready")
// POST   /v1/companies/{c}/document-imports/{id}/retry   -> the same for a failed analysis; 422 otherwise
// GET    /v1/companies/{c}/document-imports/{id}/duplicates ?refresh -> {"data": {"duplicates", "merge_options"}}
// POST   /v1/companies/{c}/document-imports/{id}/validate {"third_party_id", "number", "date", ...}
//        -> {"import", "entry", "brevalund"}; 409 "duplicate" with "duplicates" and "merge_options"
//        when the dossier already holds that party's document of that number (unless "force")
// POST   /v1/companies/{c}/document-imports/{id}/merge {"target_type", "target_id", "strategy",
//        "keep_lines", "push_to_brevalund"} -> {"data": {"import", "document", "target_import", "brevalund"}};
//        422 "document_booked" with "merge_options" when a strategy that changes data targets a booked
//        document; 422 on an unknown strategy or "keep_lines" value
// GET    /v1/companies/{c}/document-imports/{id}/file -> the uploaded bytes
// GET    /v1/companies/{c}/invoice-inbox  -> the e-mail invoice inbox settings
// PUT    /v1/companies/{c}/invoice-inbox  -> the settings after the change (the address is the service's)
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
#include <cctype>
#include <cmath>

namespace kvts {

namespace {

// The first capture is the dossier segment of the path. route() appends to this pattern, so
// matches[1] is the dossier in the import routes and matches[2] is the import id wherever the tail
// has a capture group; pathImport and answerOf rely on those two positions.
const char* kImports = "/v1/companies/([^/]+)/document-imports";

std::string route(const char* tail) { return std::string(kImports) + tail; }

// The import of the path's second capture in this dossier, or a 404.
std::optional<KeptRecord> pathImport(Database& db, const httplib::Request& req, httplib::Response& res,
                                     std::int64_t companyId)
{
    // Text that gives no number skips the lookup and ends in the same 404 as an id that does not
    // exist.
    const auto id = wholeNumber(req.matches[2].str());
    auto record = id ? findKept(db, "document_import", *id) : std::nullopt;
    // An import of another dossier gets the same answer as a missing one, so a caller cannot tell
    // them apart. Passing this test also proves that the optional companyId holds a value, which
    // analyse() depends on when it dereferences it.
    if (!record || record->companyId != companyId) {
        sendError(res, 404, "Import not found.");
        return std::nullopt;
    }
    return record;
}

// Works on a copy of the stored body, so "file_url" exists only in the answer. Handlers must keep
// saving record.body and not this result, or a link built from one request's origin would end up
// in the store. Whatever else is put in the body reaches the client.
Json answerOf(const KeptRecord& record, const httplib::Request& req)
{
    Json out = record.body;
    out["file_url"] = originOf(req) + "/v1/companies/" + req.matches[1].str() + "/document-imports/"
                      + std::to_string(record.id) + "/file";
    return out;
}

// Sorts a MIME type into the coarse kind stored with the import. Apart from images the comparison
// is exact and case-sensitive, so a type with parameters, such as "application/pdf; x=1", becomes
// "other".
std::string kindOf(const std::string& mime)
{
    if (mime == "application/pdf")
        return "pdf";
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test: "image/png" and "image/jpeg" both pass.
    if (mime.rfind("image/", 0) == 0)
        return "image";
    if (mime == "application/xml" || mime == "text/xml")
        return "xml";
    if (mime == "application/zip")
        return "zip";
    return "other";
}

// Turns a decimal amount into whole cents. Rounding matters because 19.99 * 100.0 falls just below
// 1999 in floating point and a plain cast would give 1998. Null, text or any other non-number
// gives 0, so callers cannot tell a missing amount from a real zero.
std::int64_t cents(const Json& amount) { return amount.is_number() ? std::llround(amount.get<double>() * 100.0) : 0; }

// What the analysis "reads" from a file: a purchase invoice of the dossier's first supplier.
Json extractionOf(Database& db, std::int64_t companyId, std::int64_t importId, const std::string& name)
{
    auto q = db.prepare("SELECT id, name, vat_number FROM third_parties WHERE company_id = ? AND type = 'supplier' "
                        "ORDER BY id LIMIT 1;");
    // Both members stay null when the dossier has no supplier, so "counterparty" keeps the same
    // shape in either case.
    Json party = {{"name", nullptr}, {"vat_number", nullptr}};
    if (q.with(companyId).step())
        party = {{"name", q.text(1)}, {"vat_number", q.textOrNull(2) ? Json(*q.textOrNull(2)) : Json(nullptr)}};
    // Amounts are in cents and grow with the import id, so two imports do not share number or
    // total. Import 7 gives net 20700, VAT 20700 * 21 / 100 = 4347 and gross 25047. Net is a
    // multiple of 100, so the integer division loses nothing.
    const std::int64_t net = 20000 + importId * 100;
    const std::int64_t vat = net * 21 / 100;
    return Json{{"document_type", "invoice"},
                {"direction", "purchase"},
                {"counterparty", party},
                {"number", "IMP-" + std::to_string(importId)},
                {"date", "2025-03-12"},
                {"due_date", "2025-04-11"},
                {"currency", "EUR"},
                {"lines", Json::array({{{"description", name},
                                        {"quantity", 1},
                                        {"unit_price", money(net)},
                                        {"vat_rate", 21},
                                        {"amount_net", money(net)},
                                        {"amount_vat", money(vat)},
                                        {"amount_gross", money(net + vat)}}})},
                {"totals", {{"net", money(net)}, {"vat", money(vat)}, {"gross", money(net + vat)}}},
                {"confidence", 0.88},
                {"language", "fr"}};
}

// Fills in the result of an analysis and saves it. The record is changed in place, so the caller
// can answer from it without reading it again. Running it a second time replaces "extracted"
// entirely, including corrections made through PATCH.
void analyse(Database& db, KeptRecord& record)
{
    Json& body = record.body;
    body["status"] = "ready";
    body["progress"] = 100;
    body["step"] = "done";
    body["error"] = nullptr;
    // Needs a record that belongs to a company; both callers get theirs from pathImport, which
    // guarantees it.
    body["extracted"] = extractionOf(db, *record.companyId, record.id, memberText(body, "original_name"));
    // The filter and the order must stay the same as in extractionOf, so that the suggested id is
    // the supplier whose name was put in "counterparty".
    auto party =
        db.prepare("SELECT id FROM third_parties WHERE company_id = ? AND type = 'supplier' ORDER BY id LIMIT 1;");
    body["suggested_third_party_id"] = party.with(*record.companyId).step() ? Json(party.integer(0)) : Json(nullptr);
    body["suggested_third_party_via"] = "vat";
    body["suggested_direction"] = "purchase";
    body["finished_at"] = nowIso();
    updateKept(db, record.id, body);
}

// The full list with everything available. The strategy names are also spelled out in
// mergeOptionsFor and in the merge handler's list of known strategies, so a new one has to be
// added there too.
Json mergeOptions()
{
    return Json::array({{{"strategy", "attach_file"}, {"label", "Attach the file"}, {"available", true}},
                        {{"strategy", "fill_missing"}, {"label", "Fill in what is missing"}, {"available", true}},
                        {{"strategy", "replace_data"}, {"label", "Replace the data"}, {"available", true}},
                        {{"strategy", "replace_file"}, {"label", "Replace the file"}, {"available", true}}});
}

// A document as a duplicate candidate, with every fact the resolver compares.
Json candidateOfDocument(const Json& d, int score, const Json& reasons)
{
    const std::string status = memberText(d, "status");
    const Json& lines = jsonMember(d, "lines");
    // The level follows from the score alone. With the scores candidatesFor gives, 97 is "exact",
    // 85 is "probable" and 45 is "possible". "lines_count" is null when the document has no array
    // of lines, which keeps that case apart from an empty array, counted as 0.
    return Json{
        {"type", "document"},
        {"id", jsonMember(d, "id")},
        {"score", score},
        {"level", score >= 95   ? "exact"
                  : score >= 75 ? "probable"
                                : "possible"},
        {"reasons", reasons},
        {"number", jsonMember(d, "number")},
        {"date", jsonMember(d, "document_date")},
        {"due_date", jsonMember(d, "due_date")},
        {"counterparty", {{"id", jsonMember(d, "third_party_id")}, {"name", jsonMember(d, "third_party_name")}}},
        {"amount_net", jsonMember(d, "amount_net")},
        {"amount_vat", jsonMember(d, "amount_vat")},
        {"amount_gross", jsonMember(d, "amount_gross")},
        {"currency", jsonMember(d, "currency")},
        {"communication", jsonMember(d, "communication")},
        {"lines_count", lines.is_array() ? Json(lines.size()) : Json(nullptr)},
        {"origin", jsonMember(d, "origin")},
        {"status", status},
        {"booked", status == "booked"},
        {"pdf_url", jsonMember(d, "pdf_url")}};
}

// What merging into a document leaves possible: a booked document keeps its data.
Json mergeOptionsFor(bool booked)
{
    // mergeOptions() builds a new list on each call, so marking entries below does not affect
    // other answers.
    Json out = mergeOptions();
    if (booked)
        for (auto& option : out) {
            const std::string strategy = option["strategy"].get<std::string>();
            // These two strategies change the document's data; the two file strategies leave it
            // alone and stay available. The merge handler refuses by the same split through
            // touchesData, so both places have to agree.
            if (strategy == "fill_missing" || strategy == "replace_data") {
                option["available"] = false;
                option["reason"] = "document_booked";
            }
        }
    return out;
}

// The documents of the dossier that an import's extraction may duplicate.
Json candidatesFor(Database& db, std::int64_t companyId, const Json& extracted)
{
    const std::string number = memberText(extracted, "number");
    const std::int64_t gross = cents(jsonMember(jsonMember(extracted, "totals"), "gross"));
    // Documents with status "merged" are left out of the candidates.
    auto q = db.prepare("SELECT id FROM documents WHERE company_id = ? AND status <> 'merged' ORDER BY id;");
    q.with(companyId);
    // The ids are collected first, so this query has been read to its end before documentJson uses
    // the database for each document.
    std::vector<std::int64_t> ids;
    while (q.step())
        ids.push_back(q.integer(0));
    Json out = Json::array();
    for (const auto id : ids) {
        const Json d = documentJson(db, id);
        // An empty number never counts as equal, otherwise an import without a number would match
        // every document that lacks one. The third party is not compared here, so another party's
        // document with the same number is also listed.
        const bool sameNumber = !number.empty() && memberText(d, "number") == number;
        // cents() gives 0 for a missing amount, so without the test on 0 an import without totals
        // would match documents without an amount. Comparing whole cents avoids differences in
        // floating point.
        const bool sameAmount = gross != 0 && cents(jsonMember(d, "amount_gross")) == gross;
        if (!sameNumber && !sameAmount)
            continue;
        // Number and amount together give 97, the number alone 85 and the amount alone 45. A match
        // on the amount alone is weak, since unrelated documents often share a total.
        const int score = sameNumber && sameAmount ? 97 : sameNumber ? 85 : 45;
        Json reasons = Json::array();
        if (sameNumber)
            reasons.push_back("same_number");
        if (sameAmount)
            reasons.push_back("same_amount");
        out.push_back(candidateOfDocument(d, score, reasons));
    }
    return out;
}

// Gives the lower-case name that inboxOf puts before the @ of a dossier's address.
std::string lowerCode(Database& db, std::int64_t companyId)
{
    // The public token stands in when the code is NULL; an empty code is not NULL and is used as
    // it is. The company id is the last resort, when no row is found.
    auto q = db.prepare("SELECT COALESCE(code, public_token) FROM companies WHERE id = ?;");
    std::string code = q.with(companyId).step() ? q.text(0) : std::to_string(companyId);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code;
}

// Returns the dossier's inbox settings and creates them with defaults the first time, so even a
// GET can write a record. The key, "inbox-12" for company 12, is what makes later calls find the
// same record.
KeptRecord inboxOf(Database& db, std::int64_t companyId)
{
    const std::string key = "inbox-" + std::to_string(companyId);
    if (auto found = findKeptByKey(db, "invoice_inbox", key))
        return *found;
    // The address is worked out once, here, and then stored; a later change of the company's code
    // does not alter it. The "id" in the body is the company id, which is not the id of the kept
    // record.
    return keepRecord(db, "invoice_inbox", companyId, std::nullopt,
                      Json{{"id", companyId},
                           {"enabled", false},
                           {"address", lowerCode(db, companyId) + "@factures.kestravon.test"},
                           {"auto_process", true},
                           {"allowed_senders", Json::array()},
                           {"notify", true}},
                      key);
}

} // namespace

void registerDocumentImportRoutes(Router& router, RouteContext& context)
{
    // The engines handler and the GET handler of the inbox capture this reference and run after
    // this function has returned, so the store must live as long as the router can call them.
    DataStore& store = context.store;

    router.get(kImports, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                               httplib::Response& res) {
                   // Each filter applies only when its parameter is present, and those given must
                   // all match.
                   const auto batch = queryText(req, "batch_id");
                   const auto status = queryText(req, "status");
                   const auto brevalund = queryText(req, "brevalund_document_id");
                   std::vector<Json> found;
                   for (const auto& r : keptOfCompany(db, "document_import", access.companyId)) {
                       if (batch && memberText(r.body, "batch_id") != *batch)
                           continue;
                       if (status && memberText(r.body, "status") != *status)
                           continue;
                       // The member is compared in its JSON form because it may not be text: a
                       // stored number 42 dumps as 42 and equals the query text, while a stored
                       // string would carry its quotes and not match.
                       if (brevalund && dumpJson(jsonMember(r.body, "brevalund_document_id")) != *brevalund)
                           continue;
                       found.push_back(answerOf(r, req));
                   }
                   std::reverse(found.begin(), found.end()); // newest first
                   // Paging comes after the filters and the reversal, so page 1 holds the newest
                   // matching imports. Without parameters the answer is page 1 with 100 imports
                   // per page.
                   sendJson(res, 200, pageOf(found, queryInt(req, "page", 1), queryInt(req, "per_page", 100)));
               }));

    router.post(kImports, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                                httplib::Response& res) {
                    if (!req.is_multipart_form_data()) {
                        sendError(res, 400, "Send the files as a multipart form.");
                        return;
                    }
                    // A client can send the "batch_id" of an earlier upload to add files to that
                    // batch. An absent or empty value starts a new batch under a random id.
                    std::string batch;
                    if (const auto it = req.files.find("batch_id"); it != req.files.end())
                        batch = it->second.content;
                    if (batch.empty())
                        batch = "b" + randomHex(8);
                    Json imports = Json::array();
                    // Form parts are kept in a multimap by field name, so the range covers every
                    // part named "files[]". It is checked before the first record is written, so a
                    // refused request leaves nothing behind.
                    const auto [first, last] = req.files.equal_range("files[]");
                    if (first == last) {
                        FieldErrors errors;
                        errors.add("files", "Choose at least one file.");
                        errors.send(res);
                        return;
                    }
                    for (auto it = first; it != last; ++it) {
                        const auto& part = it->second;
                        // A part without a content type gets the generic binary type, for which
                        // kindOf gives "other".
                        const std::string mime =
                            part.content_type.empty() ? "application/octet-stream" : part.content_type;
                        // The bytes are passed beside the body, not in it, so answerOf never sends
                        // them; the /file route reads them from the record's content. "extracted"
                        // stays null until analyse() fills it.
                        const KeptRecord r = keepRecord(db, "document_import", access.companyId, access.userId,
                                                        Json{{"batch_id", batch},
                                                             {"original_name", part.filename},
                                                             {"mime", mime},
                                                             {"size", static_cast<std::int64_t>(part.content.size())},
                                                             {"kind", kindOf(mime)},
                                                             {"status", "queued"},
                                                             {"progress", 0},
                                                             {"step", "upload"},
                                                             {"engine", "builtin"},
                                                             {"extracted", nullptr},
                                                             {"warnings", Json::array()},
                                                             {"error", nullptr},
                                                             {"created_at", nowIso()},
                                                             {"duplicates", Json::array()}},
                                                        {}, part.content);
                        imports.push_back(answerOf(r, req));
                    }
                    sendJson(res, 201, Json{{"batch_id", batch}, {"imports", imports}});
                }));

    // This handler opens the dossier itself instead of going through withDossier, so it has to
    // stop when no access comes back. The name cannot be taken for an import id, because the id
    // routes accept digits only.
    router.get(route("/engines"), [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1]);
            if (!access)
                return;
            // A dossier may keep engines of its own (the seed gives one none that is configured).
            if (const auto own = findKeptByKey(db, "import_engines", std::to_string(access->companyId))) {
                // A kept record wins even when its list is empty or has nothing configured; the
                // default list below is used only when there is no record at all.
                sendJson(res, 200, Json{{"engines", jsonMember(own->body, "engines")}});
                return;
            }
            sendJson(res, 200,
                     Json{{"engines", Json::array({{{"id", "builtin"}, {"configured", true}},
                                                   {{"id", "ai"}, {"configured", false}}})}});
        });
    });

    router.get(route("/(\\d+)"), withDossier(store, [](Database& db, const DossierContext& access,
                                                       const httplib::Request& req, httplib::Response& res) {
                   if (const auto r = pathImport(db, req, res, access.companyId))
                       sendJson(res, 200, Json{{"data", answerOf(*r, req)}});
               }));

    router.patch(route("/(\\d+)"), withDossier(store, [](Database& db, const DossierContext& access,
                                                         const httplib::Request& req, httplib::Response& res) {
                     auto r = pathImport(db, req, res, access.companyId);
                     if (!r)
                         return;
                     const auto body = readJsonObject(req, res);
                     if (!body)
                         return;
                     const Json& extracted = jsonMember(*body, "extracted");
                     // Checked before anything changes, because the later steps read "extracted"
                     // by member name. A missing member is refused in the same way as a wrong
                     // type.
                     if (!extracted.is_object()) {
                         FieldErrors errors;
                         errors.add("extracted", "The extracted data must be an object.");
                         errors.send(res);
                         return;
                     }
                     // The new object replaces the old one as a whole, so a client must send the
                     // fields it wants to keep as well as those it corrects.
                     r->body["extracted"] = extracted;
                     // Only a finished analysis moves to "needs_review"; an import in another
                     // state, such as "queued", keeps its status.
                     if (memberText(r->body, "status") == "ready")
                         r->body["status"] = "needs_review";
                     updateKept(db, r->id, r->body);
                     sendJson(res, 200, Json{{"data", answerOf(*r, req)}});
                 }));

    router.del(route("/(\\d+)"), withDossier(store, [](Database& db, const DossierContext& access,
                                                       const httplib::Request& req, httplib::Response& res) {
                   if (const auto r = pathImport(db, req, res, access.companyId)) {
                       // Removes the import's own record only; a document that validate made from
                       // it is not touched by this handler.
                       removeKept(db, r->id);
                       res.status = 204;
                   }
               }));

    router.post(route("/(\\d+)/process"), withDossier(store, [](Database& db, const DossierContext& access,
                                                                const httplib::Request& req, httplib::Response& res) {
                    auto r = pathImport(db, req, res, access.companyId);
                    if (!r)
                        return;
                    // analyse() sets the status back to "ready", which would open a finished
                    // import to a second validation. That is why "validated" and "merged" stop
                    // here, while "queued", "ready", "needs_review" and "error" may be analysed
                    // again.
                    const std::string status = memberText(r->body, "status");
                    if (status == "validated" || status == "merged") {
                        sendError(res, 422, "This import is already done.", "import_done");
                        return;
                    }
                    analyse(db, *r);
                    sendJson(res, 200, Json{{"data", answerOf(*r, req)}});
                }));

    router.post(route("/(\\d+)/retry"), withDossier(store, [](Database& db, const DossierContext& access,
                                                              const httplib::Request& req, httplib::Response& res) {
                    auto r = pathImport(db, req, res, access.companyId);
                    if (!r)
                        return;
                    // Stricter than /process, which also accepts imports that have not failed.
                    // analyse() clears the old "error" together with the status.
                    if (memberText(r->body, "status") != "error") {
                        sendError(res, 422, "Only a failed analysis can be restarted.", "not_failed");
                        return;
                    }
                    analyse(db, *r);
                    sendJson(res, 200, Json{{"data", answerOf(*r, req)}});
                }));

    router.get(route("/(\\d+)/duplicates"), withDossier(store, [](Database& db, const DossierContext& access,
                                                                  const httplib::Request& req, httplib::Response& res) {
                   const auto r = pathImport(db, req, res, access.companyId);
                   if (!r)
                       return;
                   // The candidates are computed from the current documents on each call, not
                   // taken from the "duplicates" member stored at upload. The options are general
                   // and not tied to one candidate; a booked document is recognised by its
                   // "booked" member, and merge refuses to change its data.
                   sendJson(
                       res, 200,
                       Json{{"data",
                             {{"duplicates", candidatesFor(db, access.companyId, jsonMember(r->body, "extracted"))},
                              {"merge_options", mergeOptions()}}}});
               }));

    router.post(
        route("/(\\d+)/validate"), withDossier(store, [](Database& db, const DossierContext& access,
                                                         const httplib::Request& req, httplib::Response& res) {
            auto r = pathImport(db, req, res, access.companyId);
            if (!r)
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            // A finished import is refused so that the same file cannot create a second document.
            const std::string status = memberText(r->body, "status");
            if (status == "validated" || status == "merged") {
                sendError(res, 422, "This import is already done.", "import_done");
                return;
            }
            const Json& extracted = jsonMember(r->body, "extracted");
            FieldErrors errors;
            const Json& party = jsonMember(*body, "third_party_id");
            // The order matters: the type is tested first, so get() and the query run only on an
            // integer. The query also ties the party to this dossier, so an id from another
            // company gives the same field error as an unknown one.
            if (!party.is_number_integer()
                || !db.prepare("SELECT 1 FROM third_parties WHERE id = ? AND company_id = ?;")
                        .with(party.get<std::int64_t>(), access.companyId)
                        .step())
                errors.add("third_party_id", "Choose a third party of this dossier.");
            // For number and date the request wins over the extraction. An empty text counts as
            // not given, so a client cannot blank a number that the analysis found.
            std::string number = memberText(*body, "number");
            if (number.empty())
                number = memberText(extracted, "number");
            std::string date = memberText(*body, "date");
            if (date.empty())
                date = memberText(extracted, "date");
            // Ten characters is the length of a date such as 2025-03-12. An empty date, given
            // neither by the request nor by the extraction, is caught here too.
            if (date.size() != 10)
                errors.add("date", "Give the document's date.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            // Can be read without a further check, because any other type was reported above and
            // ended the request.
            const std::int64_t partyId = party.get<std::int64_t>();
            // Only the JSON value true skips the duplicate check; the text "true" or the number 1
            // does not.
            if (!jsonMember(*body, "force").is_boolean() || !jsonMember(*body, "force").get<bool>()) {
                auto same = db.prepare(
                    "SELECT id FROM documents WHERE company_id = ? AND third_party_id = ? AND number = ? LIMIT 1;");
                // Without a number there is nothing to compare, so the check is skipped and the
                // document is created.
                if (!number.empty() && same.with(access.companyId, partyId, number).step()) {
                    // The number may come from the request and differ from the extracted one, so
                    // it is set on a copy before candidatesFor searches with it. Before an
                    // analysis "extracted" is null, and the empty object gives the assignment
                    // something to work on.
                    Json probe = extracted.is_object() ? extracted : Json::object();
                    probe["number"] = number;
                    Json answer = {{"message", "This document is already in the dossier."},
                                   {"code", "duplicate"},
                                   {"duplicates", candidatesFor(db, access.companyId, probe)},
                                   {"merge_options", mergeOptions()}};
                    sendJson(res, 409, answer);
                    return;
                }
            }
            // Anything other than "sale", including a missing value, becomes "purchase". The
            // choice also sets the document's type below: "invoices" for a sale, "purchases"
            // otherwise.
            std::string direction = memberText(*body, "direction");
            if (direction != "sale")
                direction = "purchase";
            // The totals come as a whole from one source. If the request sends an object with only
            // "net", the VAT is taken as 0 and not filled in from the extraction.
            const Json& totals =
                jsonMember(*body, "totals").is_object() ? jsonMember(*body, "totals") : jsonMember(extracted, "totals");
            const std::int64_t net = cents(jsonMember(totals, "net"));
            const std::int64_t vat = cents(jsonMember(totals, "vat"));
            const std::string dueDate = memberText(*body, "due_date").empty() ? memberText(extracted, "due_date")
                                                                              : memberText(*body, "due_date");
            // Gross is stored as net + vat and not read from the totals, so the three columns
            // always agree: 20700 and 4347 give 25047. An empty number or due date is stored as
            // NULL. The values after the statement must stay in the order of its twelve
            // placeholders.
            db.prepare(R"sql(
            INSERT INTO documents (company_id, external_id, type, direction, number, document_date, due_date,
                                   amount_net_cents, amount_vat_cents, amount_gross_cents, third_party_id,
                                   status, origin, created_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', 'kestravon', ?);)sql")
                .with(access.companyId, "import-" + std::to_string(r->id),
                      direction == "sale" ? "invoices" : "purchases", direction,
                      number.empty() ? std::optional<std::string>() : std::optional<std::string>(number), date,
                      dueDate.empty() ? std::optional<std::string>() : std::optional<std::string>(dueDate), net, vat,
                      net + vat, partyId, nowIso())
                .run();
            // Read straight after the insert, before another insert on this connection could
            // change the value.
            const std::int64_t documentId = db.lastInsertId();
            r->body["status"] = "validated";
            r->body["imported_document_id"] = documentId;
            r->body["extracted"] = extracted;
            updateKept(db, r->id, r->body);
            sendJson(res, 200,
                     Json{{"import", answerOf(*r, req)},
                          {"entry", nullptr},
                          {"brevalund", {{"status", "skipped"}, {"document_id", nullptr}, {"locked", false}}}});
        }));

    router.post(
        route("/(\\d+)/merge"), withDossier(store, [](Database& db, const DossierContext& access,
                                                      const httplib::Request& req, httplib::Response& res) {
            auto r = pathImport(db, req, res, access.companyId);
            if (!r)
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            const std::string type = memberText(*body, "target_type");
            const Json& target = jsonMember(*body, "target_id");
            // Errors in the three required members are collected and sent in one answer, so a
            // client sees them together.
            FieldErrors errors;
            if (type != "document" && type != "import")
                errors.add("target_type", "Merge into a document or an import.");
            if (memberText(*body, "strategy").empty())
                errors.add("strategy", "Choose how to merge.");
            if (!target.is_number_integer())
                errors.add("target_id", "Choose the record to merge into.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            const std::int64_t targetId = target.get<std::int64_t>();
            const std::string strategy = memberText(*body, "strategy");
            // Tested apart from the empty case above, so a wrong name gets its own message. The
            // names must stay the same as those mergeOptions() offers.
            static const std::vector<std::string> known{"attach_file", "fill_missing", "replace_data", "replace_file"};
            if (std::find(known.begin(), known.end(), strategy) == known.end()) {
                FieldErrors unknown;
                unknown.add("strategy", "This way of merging is not offered.");
                unknown.send(res);
                return;
            }
            // Splits the strategies that change the target's data from those that concern only the
            // file. Both the check of "keep_lines" and the refusal for booked documents depend on
            // it.
            const bool touchesData = strategy == "fill_missing" || strategy == "replace_data";
            const Json& keep = jsonMember(*body, "keep_lines");
            // "keep_lines" may be left out. A value that is not text differs from both words and
            // is refused as well. For the two file strategies the member is not looked at.
            if (touchesData && !keep.is_null() && keep != "existing" && keep != "imported") {
                FieldErrors lines;
                lines.add("keep_lines", "Keep the existing or the imported lines.");
                lines.send(res);
                return;
            }
            // Both start as null and one of them is filled below, so the answer has the same
            // members for either kind of target.
            Json document = nullptr;
            Json targetImport = nullptr;
            if (type == "document") {
                // The dossier is checked before documentJson runs, since that call is given the id
                // alone and cannot tell whose document it may show.
                if (!db.prepare("SELECT 1 FROM documents WHERE id = ? AND company_id = ?;")
                         .with(targetId, access.companyId)
                         .step()) {
                    sendError(res, 404, "Document not found.");
                    return;
                }
                document = documentJson(db, targetId);
                // Refused before the import is changed, so it keeps its status and can be merged
                // again with another strategy. Attaching or replacing a file passes even for a
                // booked document.
                if (touchesData && memberText(document, "status") == "booked") {
                    sendJson(res, 422,
                             Json{{"message", "The document is booked: its data can no longer change."},
                                  {"code", "document_booked"},
                                  {"merge_options", mergeOptionsFor(true)}});
                    return;
                }
                r->body["merged_into_document_id"] = targetId;
            } else {
                const auto other = findKept(db, "document_import", targetId);
                // An import cannot be merged into itself; that case gets the same 404 as a missing
                // import or one of another dossier.
                if (!other || other->companyId != access.companyId || other->id == r->id) {
                    sendError(res, 404, "Import not found.");
                    return;
                }
                targetImport = answerOf(*other, req);
                r->body["merged_into_import_id"] = targetId;
            }
            // The link set in the branch above and this status are saved by a single update. From
            // then on process and validate refuse the import as done.
            r->body["status"] = "merged";
            updateKept(db, r->id, r->body);
            const Json& push = jsonMember(*body, "push_to_brevalund");
            const bool pushed = push.is_boolean() && push.get<bool>();
            sendJson(
                res, 200,
                Json{{"data",
                      {{"import", answerOf(*r, req)},
                       {"document", document},
                       {"target_import", targetImport},
                       {"brevalund", {{"status", pushed ? Json("pushed") : Json(nullptr)}, {"error", nullptr}}}}}});
        }));

    router.get(route("/(\\d+)/file"), withDossier(store, [](Database& db, const DossierContext& access,
                                                            const httplib::Request& req, httplib::Response& res) {
                   if (const auto r = pathImport(db, req, res, access.companyId)) {
                       // The type is the one sent with the upload, and the file goes out under its
                       // original name. An empty type falls back to generic binary.
                       const std::string mime = memberText(r->body, "mime");
                       sendFile(res, r->content, mime.empty() ? "application/octet-stream" : mime,
                                memberText(r->body, "original_name"));
                   }
               }));

    router.get("/v1/companies/([^/]+)/invoice-inbox", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1]);
            if (access)
                sendJson(res, 200, inboxOf(db, access->companyId).body);
        });
    });

    router.put("/v1/companies/([^/]+)/invoice-inbox",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   // Creates the settings when there are none yet, so a PUT works without a GET
                   // before it.
                   KeptRecord inbox = inboxOf(db, access.companyId);
                   // Members are replaced one by one: those not sent keep their value, and an
                   // array such as "allowed_senders" is replaced as a whole. "id" and "address"
                   // are skipped without an error, so a client can send back the object it
                   // received.
                   for (auto it = body->begin(); it != body->end(); ++it)
                       if (it.key() != "id" && it.key() != "address")
                           inbox.body[it.key()] = it.value();
                   // inbox.id is the id of the kept record; the "id" inside the body is the
                   // company's and would address the wrong record here.
                   updateKept(db, inbox.id, inbox.body);
                   sendJson(res, 200, inbox.body);
               }));
}

} // namespace kvts
