// Document imports: uploaded files that are analysed, reviewed and validated into documents.
//
// GET    /v1/companies/{c}/document-imports ?batch_id&status&brevalund_document_id&page&per_page
// POST   /v1/companies/{c}/document-imports   multipart "batch_id" (optional), "files[]" ...
//        -> {"batch_id", "imports"}; every file starts "queued"; a ZIP archive becomes an "expanded"
//        import and one "queued" import per file it holds. A part's file name may be
//        percent-encoded (the client encodes what cannot stand raw in a header): it is decoded.
// GET    /v1/companies/{c}/document-imports/engines -> {"engines": [{"id", "configured"}]}, the dossier's
//        own list when it keeps one (kept record "import_engines")
// GET    /v1/companies/{c}/document-imports/{id}    -> {"data": import}
// PATCH  /v1/companies/{c}/document-imports/{id}    {"extracted": {...}} -> {"data": import}
// DELETE /v1/companies/{c}/document-imports/{id}
// POST   /v1/companies/{c}/document-imports/{id}/process -> {"data": import} "analyzing" at step "text"
//        ("queued" while the switch says so)
// POST   /v1/companies/{c}/document-imports/{id}/retry   -> the same for a failed analysis; 422 otherwise
//        Each poll of a batch (GET ...?batch_id=) moves every analysing import of it one step ("text",
//        "ai", "lines", "match", "done"); at "done" it ends as its file's fixture says (import_fixtures.h):
//        "ready", "needs_review" with warnings, "duplicate" (the same bytes as an earlier import: exact;
//        the same number and amount as a document: probable) or "error". With "step_ms" set, the steps
//        follow the time since the analysis started instead (scripts/run), on every read.
// POST   /__control/document-imports {"process_answer": "analyzing"|"queued", "step_ms"};
// DELETE /__control/document-imports  back to the defaults
// GET    /v1/companies/{c}/document-imports/{id}/duplicates ?refresh -> {"data": {"duplicates", "merge_options"}}
// POST   /v1/companies/{c}/document-imports/{id}/validate: routes_import_review.cpp
// POST   /v1/companies/{c}/document-imports/{id}/merge {"target_type", "target_id", "strategy",
//        "keep_lines", "push_to_brevalund"} -> {"data": {"import", "document", "target_import", "brevalund"}};
//        422 "document_booked" with "merge_options" when a strategy that changes data targets a booked
//        document; 422 on an unknown strategy or "keep_lines" value
// GET    /v1/companies/{c}/document-imports/{id}/file -> the uploaded bytes
// GET    /signed-files/document-imports/{id}?signature=... -> the same bytes without a session: an
//        import's "file_url" is this signed address, as a document's file address is
#include "core/request_log.h"
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "imports/import_fixtures.h"

#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace kvts {

namespace {

// The dossier is the first capture and stays text here. Routes with an import id append "/(\d+)",
// which makes the id the second capture, the one pathImport reads. A new group placed before it
// would shift that number.
const char* kImports = "/v1/companies/([^/]+)/document-imports";

std::string route(const char* tail) { return std::string(kImports) + tail; }

// The import of the path's second capture in this dossier, or a 404.
std::optional<KeptRecord> pathImport(Database& db, const httplib::Request& req, httplib::Response& res,
                                     std::int64_t companyId)
{
    // The id is tested before the lookup, because wholeNumber can give no value. A record of
    // another dossier gets the same 404 as an id that does not exist, so the answer does not tell
    // the two apart. A record kept without a dossier fails the comparison as well.
    const auto id = wholeNumber(req.matches[2].str());
    auto record = id ? findKept(db, "document_import", *id) : std::nullopt;
    if (!record || record->companyId != companyId) {
        sendError(res, 404, "Import not found.");
        // The 404 has already been written at this point. A caller that gets nothing back must
        // return without sending an answer of its own.
        return std::nullopt;
    }
    return record;
}

// The analysis's warnings as the service words them, in the language of the request: each
// with its code and its message; a warning whose code has no wording keeps what it holds.
Json wordedImportWarnings(const Json& warnings, const std::string& language)
{
    // Built once, on first use. The four texts of an entry stand in the order French, Dutch,
    // English, German, and a new entry must keep that order.
    static const std::map<std::string, Wording> texts = {
        {"lines_missing",
         {"Les lignes de la facture n'ont pas pu être lues.", "De factuurregels konden niet worden gelezen.",
          "The invoice lines could not be read.", "Die Rechnungszeilen konnten nicht gelesen werden."}},
        {"totals_mismatch",
         {"Les totaux ne correspondent pas à la somme des lignes.", "De totalen komen niet overeen met de som van de regels.",
          "The totals do not match the sum of the lines.", "Die Summen stimmen nicht mit der Summe der Zeilen überein."}},
        {"low_confidence",
         {"Certains champs n'ont pas pu être lus avec certitude.", "Sommige velden konden niet met zekerheid worden gelezen.",
          "Some fields could not be read with confidence.", "Einige Felder konnten nicht sicher gelesen werden."}},
        {"date_uncertain",
         {"La date du document est incertaine.", "De datum van het document is onzeker.",
          "The document's date is uncertain.", "Das Datum des Dokuments ist unsicher."}},
        {"no_text",
         {"Le fichier ne contient aucun texte lisible.", "Het bestand bevat geen leesbare tekst.",
          "The file holds no readable text.", "Die Datei enthält keinen lesbaren Text."}},
    };
    if (!warnings.is_array())
        return warnings;
    Json out = Json::array();
    for (const Json& w : warnings) {
        // finishAnalysis stores bare codes as strings, while an object is looked up by its "code".
        // Other shapes give an empty code, which the table does not hold, so they pass through
        // unchanged below. For a known code the answer holds just code and message; further
        // members of an object are not carried over.
        const std::string code = w.is_string() ? w.get<std::string>() : w.is_object() ? memberText(w, "code") : "";
        const auto text = texts.find(code);
        if (text == texts.end()) {
            out.push_back(w);
            continue;
        }
        out.push_back(Json{{"code", code}, {"message", worded(language, text->second)}});
    }
    return out;
}

// Works on a copy of the body, so the signed address and the worded warnings reach the client but
// are not stored. The record keeps the plain codes, and a later request in another language gets
// its own wording. Call it after changing the record, or the answer shows the old state.
Json answerOf(const KeptRecord& record, const httplib::Request& req, const std::string& language)
{
    Json out = record.body;
    out["file_url"] = importFileAddress(req, record.id);
    // The test comes first because indexing a missing key would add a null "warnings" to the
    // answer.
    if (out.contains("warnings"))
        out["warnings"] = wordedImportWarnings(out["warnings"], language);
    return out;
}

// Compares the MIME type exactly, except for images, which match on their prefix. Two results
// steer later code: "zip" makes the upload route unpack the file, and "xml" decides the engine in
// finishAnalysis.
std::string kindOf(const std::string& mime)
{
    if (mime == "application/pdf")
        return "pdf";
    if (mime.rfind("image/", 0) == 0)
        return "image";
    if (mime == "application/xml" || mime == "text/xml")
        return "xml";
    if (mime == "application/zip")
        return "zip";
    return "other";
}

// Amounts are compared as whole cents, so that binary fractions cannot make equal amounts differ.
// 10.004 becomes 1000.4 and rounds to 1000, the same as 10.00. Null or text counts as 0, which
// candidatesFor treats as no amount.
std::int64_t cents(const Json& amount) { return amount.is_number() ? std::llround(amount.get<double>() * 100.0) : 0; }

// The position of a step carries meaning: progress is the index times 20, so "text" is 20 and
// "match" is 80. The loop bound 6 in stepIndexOf and the last index 5 in advanceAnalysis repeat
// the length of this list and must change with it.
const char* const kImportSteps[] = {"upload", "text", "ai", "lines", "match", "done"};

// How the analysis runs, for the tests that need it held or paced.
struct ImportSwitches {
    // startAnalysis compares this with "queued" only; another value lets the analysis start.
    std::string processAnswer = "analyzing";
    // Zero means one step per poll of a batch. A positive value is the length of one step in
    // milliseconds, and the position then follows the clock.
    std::int64_t stepMs = 0;
};

// The switches are one record under this key, kept without a dossier, so they hold for all
// dossiers of the store at once.
const char* kSwitchKey = "import-switches";

// Reads the record anew on each call, so a changed switch counts from the next read. A missing
// record, an empty answer or a step that is not a whole number leaves that member at its default.
ImportSwitches importSwitches(Database& db)
{
    ImportSwitches out;
    if (const auto kept = findKeptByKey(db, "import_switches", kSwitchKey)) {
        if (const std::string answer = memberText(kept->body, "process_answer"); !answer.empty())
            out.processAnswer = answer;
        if (jsonMember(kept->body, "step_ms").is_number_integer())
            out.stepMs = jsonMember(kept->body, "step_ms").get<std::int64_t>();
    }
    return out;
}

// Uses the wall clock, not a steady one, because the start time is stored in the record and
// compared by later requests, which may come after a restart of the process.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A missing or unknown step counts as index 0, "upload", so the next poll takes such an import to
// "text".
int stepIndexOf(const Json& body)
{
    const std::string step = memberText(body, "step");
    for (int i = 0; i < 6; ++i)
        if (step == kImportSteps[i])
            return i;
    return 0;
}

// A candidate for an earlier import of the same bytes.
Json candidateOfImport(const KeptRecord& other)
{
    // The earlier import may not have been analysed yet. Its "extracted" is null from the upload
    // until then, so the facts below are taken from whatever it holds at this moment.
    const Json& extracted = jsonMember(other.body, "extracted");
    const Json& totals = jsonMember(extracted, "totals");
    // Carries the same members as candidateOfDocument, so both kinds fit in one "duplicates" list.
    // The score is fixed at 100 because the bytes are equal and nothing needs weighing.
    return Json{
        {"type", "import"},
        {"id", other.id},
        {"score", 100},
        {"level", "exact"},
        {"reasons", Json::array({"same_file"})},
        {"number", jsonMember(extracted, "number")},
        {"date", jsonMember(extracted, "date")},
        {"due_date", jsonMember(extracted, "due_date")},
        {"counterparty", {{"id", nullptr}, {"name", jsonMember(jsonMember(extracted, "counterparty"), "name")}}},
        {"amount_net", jsonMember(totals, "net")},
        {"amount_vat", jsonMember(totals, "vat")},
        {"amount_gross", jsonMember(totals, "gross")},
        {"currency", "EUR"},
        {"communication", nullptr},
        {"lines_count", nullptr},
        {"origin", "import"},
        {"status", jsonMember(other.body, "status")},
        {"booked", false},
        {"pdf_url", nullptr}};
}

// Declared ahead because finishAnalysis needs it, while its definition needs candidateOfDocument
// further down.
Json candidatesFor(Database& db, std::int64_t companyId, const Json& extracted);

// The end of an analysis: what the file's fixture says, or an exact duplicate of earlier bytes.
void finishAnalysis(Database& db, KeptRecord& record)
{
    Json& body = record.body;
    // Needs a record that belongs to a dossier, since an empty value may not be dereferenced.
    // Records that come through pathImport have had their dossier compared already.
    const std::int64_t companyId = *record.companyId;
    const ImportFixture* found = findImportFixture(memberText(body, "original_name"));
    // A name outside the table runs on the defaults of ImportFixture: outcome "ready", a purchase
    // invoice, the party found by VAT number.
    const ImportFixture fixture = found ? *found : ImportFixture{};
    // A file of kind "xml" reports the engine "xml" whatever the fixture says.
    body["engine"] = memberText(body, "kind") == "xml" ? "xml" : fixture.engine;
    body["progress"] = 100;
    body["step"] = "done";
    // An import can be analysed more than once, through process or retry. Error, warnings,
    // duplicates and level are emptied first, so that results of the earlier run do not show
    // beside the new ones.
    body["error"] = nullptr;
    body["warnings"] = Json::array();
    body["duplicates"] = Json::array();
    body["duplicate_level"] = nullptr;
    // Must come before the duplicate check below, which compares the number and the gross total
    // found here with the dossier's documents.
    body["extracted"] = fixtureExtraction(db, companyId, fixture, record.id, record.content);
    const FixtureParty party = fixtureParty(db, companyId, fixture);
    // A party is suggested only if the dossier has it, the fixture recognises it by something and
    // the analysis read the file at all. Otherwise both suggestion members become null together.
    const bool known = party.id && fixture.partyBy != "none" && !fixture.noExtraction;
    body["suggested_third_party_id"] = known ? Json(*party.id) : Json(nullptr);
    body["suggested_third_party_via"] = known ? Json(fixture.partyBy) : Json(nullptr);
    body["suggested_direction"] = fixture.direction;
    body["finished_at"] = nowIso();
    std::optional<KeptRecord> sameBytes;
    // Empty files are left out, because two of them would otherwise count as exact copies of each
    // other.
    if (!record.content.empty())
        for (const KeptRecord& other : keptOfCompany(db, "document_import", companyId))
            if (other.id < record.id && other.content == record.content
                && memberText(other.body, "status") != "expanded") {
                sameBytes = other;
                break;
            }
    // Equal bytes are tested first and win over the fixture, so a second upload of a file whose
    // fixture says "error" ends as "duplicate".
    if (sameBytes) {
        body["status"] = "duplicate";
        body["duplicate_level"] = "exact";
        body["duplicate_of_import_id"] = sameBytes->id;
        body["duplicates"] = Json::array({candidateOfImport(*sameBytes)});
    } else if (fixture.outcome == "duplicate") {
        Json candidates = candidatesFor(db, companyId, body["extracted"]);
        // Overrides the level and score that candidatesFor worked out. A document with the same
        // number and amount scores 97 and "exact" there, but is reported here as "probable" with
        // 85, since only equal bytes count as exact at the end of an analysis.
        for (Json& c : candidates) {
            c["level"] = "probable";
            c["score"] = 85;
        }
        // The fixture asks for a duplicate, but the dossier decides: without a matching document
        // there is nothing to show and the import ends "ready".
        body["status"] = candidates.empty() ? "ready" : "duplicate";
        body["duplicate_level"] = candidates.empty() ? Json(nullptr) : Json("probable");
        body["duplicates"] = candidates;
    } else if (fixture.outcome == "error") {
        body["status"] = "error";
        body["error"] = fixture.error;
        // Takes back the suggestion made above, so a failed analysis proposes no party. The
        // extraction set earlier stays in the body.
        body["suggested_third_party_id"] = nullptr;
        body["suggested_third_party_via"] = nullptr;
    } else {
        // The outcome is used as the status itself. The warnings go in as codes and are worded by
        // answerOf when a request reads them.
        body["status"] = fixture.outcome;
        for (const std::string& w : fixture.warnings)
            body["warnings"].push_back(w);
    }
    // The body is written once, after all branches, so the stored record goes from "analyzing"
    // straight to its final state.
    updateKept(db, record.id, body);
}

// Starts (or restarts) the analysis: "analyzing" at step "text", unless the switch holds it.
void startAnalysis(Database& db, KeptRecord& record)
{
    // A reference into the caller's record: the routes build their answer from that same record
    // after this call and so show the new state.
    Json& body = record.body;
    body["error"] = nullptr;
    // Held by the switch: step and progress keep their values, and advanceAnalysis passes over the
    // import because its status is not "analyzing". It moves again only after a new process call
    // with the switch released.
    if (importSwitches(db).processAnswer == "queued") {
        body["status"] = "queued";
        updateKept(db, record.id, body);
        return;
    }
    body["status"] = "analyzing";
    body["step"] = "text";
    // Matches "text" at index 1 in kImportSteps, 1 × 20.
    body["progress"] = 20;
    // Stored even when no pacing is set, so that a "step_ms" switched on during the analysis has a
    // start to count from.
    body["analysis_started_ms"] = nowMs();
    updateKept(db, record.id, body);
}

// Moves an analysing import on: one step per poll, or as far as the time allows.
void advanceAnalysis(Database& db, KeptRecord& record, std::int64_t stepMs)
{
    // Only a running analysis moves. Without this test a poll would run finished, queued or merged
    // imports through their steps and overwrite their results.
    if (memberText(record.body, "status") != "analyzing")
        return;
    int next = stepIndexOf(record.body) + 1;
    if (stepMs > 0) {
        const Json& started = jsonMember(record.body, "analysis_started_ms");
        // Without a stored start time the elapsed time is 0, which holds the import at index 1,
        // "text".
        const std::int64_t elapsed = started.is_number_integer() ? nowMs() - started.get<std::int64_t>() : 0;
        // With 500 ms per step, 0 ms gives index 1 "text", 1200 ms gives 1 + 2 = 3 "lines", and
        // from 2000 ms on the index is 5, "done". The limit is applied before the cast, so an
        // import left alone for days cannot overflow the int.
        next = static_cast<int>(std::min<std::int64_t>(1 + elapsed / stepMs, 5));
        // The clock has not reached another step, so nothing is written. Paced reads can come far
        // more often than steps change.
        if (next == stepIndexOf(record.body))
            return;
    }
    // The last step is not stored here: finishAnalysis sets "done" and 100 together with the
    // results.
    if (next >= 5) {
        finishAnalysis(db, record);
        return;
    }
    record.body["step"] = kImportSteps[next];
    // The index is 1 to 4 at this point, which gives 20 to 80.
    record.body["progress"] = next * 20;
    updateKept(db, record.id, record.body);
}

std::string mimeOfName(const std::string& name)
{
    std::string lower = name;
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // of a non-ASCII name can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto ends = [&](const char* tail) {
        const std::string t(tail);
        // The length is compared first; for a name shorter than the ending the subtraction would
        // wrap to a huge position.
        return lower.size() >= t.size() && lower.compare(lower.size() - t.size(), t.size(), t) == 0;
    };
    if (ends(".pdf"))
        return "application/pdf";
    if (ends(".jpg") || ends(".jpeg"))
        return "image/jpeg";
    if (ends(".png"))
        return "image/png";
    if (ends(".heic"))
        return "image/heic";
    if (ends(".xml"))
        return "application/xml";
    if (ends(".zip"))
        return "application/zip";
    return "application/octet-stream";
}

// The regular files of a ZIP archive, by their last name component; none for a broken archive.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to take over the buffer. It reads straight from `bytes`, which must
    // therefore stay alive and unchanged until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // A failed open leaves the source with the caller, who must free it. After a successful
        // open it belongs to the archive and zip_close releases it.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return out;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Both name and size must be known, because the size fixes the buffer below and the exact
        // length expected from the read.
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            continue;
        std::string name = st.name;
        // A name that ends in a slash is a folder entry and holds no file.
        if (name.empty() || name.back() == '/')
            continue;
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (!file)
            continue;
        std::string data(st.size, '\0');
        // An empty file is not read at all: 0 bytes read equals its size of 0, so it is kept with
        // empty content.
        const zip_int64_t read = st.size ? zip_fread(file, data.data(), st.size) : 0;
        zip_fclose(file);
        // A short read or an error (-1) drops this entry alone, so no cut-off file becomes an
        // import. The other entries go on.
        if (read != static_cast<zip_int64_t>(st.size))
            continue;
        // "invoices/2025/a.pdf" becomes "a.pdf". Without a slash the search gives npos, and npos +
        // 1 wraps to 0, which keeps the whole name. Files of the same name from different folders
        // are both kept.
        out.emplace_back(name.substr(name.find_last_of('/') + 1), std::move(data));
    }
    zip_close(archive);
    zip_error_fini(&error);
    return out;
}

// The strategy names appear again in mergeOptionsFor and in the list of known strategies of the
// merge route. A new one must be added there too, or the route refuses what is offered here.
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
    // The level follows from the score: the values candidatesFor gives, 97, 85 and 45, become
    // "exact", "probable" and "possible".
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
    // Starts from the full list and closes the two strategies that write data, with the reason
    // beside them. The two that only concern the file stay available.
    Json out = mergeOptions();
    if (booked)
        for (auto& option : out) {
            const std::string strategy = option["strategy"].get<std::string>();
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
    // Documents already merged away are left out, and the order by id keeps the candidates in the
    // same sequence from call to call.
    auto q = db.prepare("SELECT id FROM documents WHERE company_id = ? AND status <> 'merged' ORDER BY id;");
    q.with(companyId);
    std::vector<std::int64_t> ids;
    // The ids are gathered first, so this statement has run to its end before documentJson uses
    // the same database in the loop below.
    while (q.step())
        ids.push_back(q.integer(0));
    Json out = Json::array();
    for (const auto id : ids) {
        const Json d = documentJson(db, id);
        // An empty number matches nothing; otherwise an extraction without a number would match
        // the documents that have none. The zero amount is excluded on the next line for the same
        // reason.
        const bool sameNumber = !number.empty() && memberText(d, "number") == number;
        const bool sameAmount = gross != 0 && cents(jsonMember(d, "amount_gross")) == gross;
        if (!sameNumber && !sameAmount)
            continue;
        // Number and amount together score 97, the number alone 85 and the amount alone 45. The
        // party plays no part, so equal numbers from two suppliers do become candidates.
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

} // namespace

// The handlers hold a reference to the store and run long after this function has returned, so the
// store must outlive the router.
void registerDocumentImportRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;

    router.get(kImports, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                               httplib::Response& res) {
                   const auto batch = queryText(req, "batch_id");
                   const auto status = queryText(req, "status");
                   const auto brevalund = queryText(req, "brevalund_document_id");
                   std::vector<Json> found;
                   // Read once for the whole list, so that one request moves its imports by the
                   // same pace.
                   const std::int64_t stepMs = importSwitches(db).stepMs;
                   for (auto& r : keptOfCompany(db, "document_import", access.companyId)) {
                       // Must come before the advance: a poll of one batch may not move the
                       // imports of another.
                       if (batch && memberText(r.body, "batch_id") != *batch)
                           continue;
                       // A poll of the batch is what moves its analyses on.
                       if (batch || stepMs > 0)
                           advanceAnalysis(db, r, stepMs);
                       // Tested after the advance, so the filter sees the status the import has
                       // now. An import that turns "ready" in this poll is found by status=ready
                       // at once.
                       if (status && memberText(r.body, "status") != *status)
                           continue;
                       // Compares the JSON text of the member with the query: the number 12 prints
                       // as "12" and matches, while a JSON string would carry its quotes along.
                       if (brevalund && dumpJson(jsonMember(r.body, "brevalund_document_id")) != *brevalund)
                           continue;
                       found.push_back(answerOf(r, req, access.language));
                   }
                   std::reverse(found.begin(), found.end()); // newest first
                   // Paging comes last, so imports that fall on other pages have been moved on by
                   // the poll as well.
                   sendJson(res, 200, pageOf(found, queryInt(req, "page", 1), queryInt(req, "per_page", 100)));
               }));

    router.post(kImports, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                                httplib::Response& res) {
                    if (!req.is_multipart_form_data()) {
                        sendError(res, 400, "Send the files as a multipart form.");
                        return;
                    }
                    std::string batch;
                    if (const auto it = req.files.find("batch_id"); it != req.files.end())
                        batch = it->second.content;
                    // A client can add files to an earlier batch by sending its id. Without one,
                    // or with an empty one, the upload opens a new batch.
                    if (batch.empty())
                        batch = "b" + randomHex(8);
                    Json imports = Json::array();
                    // The parts form a multimap, and equal keys keep the order in which they were
                    // added, so the imports follow the order of the form.
                    const auto [first, last] = req.files.equal_range("files[]");
                    if (first == last) {
                        FieldErrors errors;
                        errors.add("files", "Choose at least one file.");
                        errors.send(res);
                        return;
                    }
                    // Stores one import and appends its answer to `imports`. It works on `batch`
                    // and `imports` by reference, so the batch id must be settled before the first
                    // call.
                    const auto keep = [&](const std::string& name, std::string mime, const std::string& content,
                                          const char* status) {
                        if (mime.empty() || mime == "application/octet-stream")
                            mime = mimeOfName(name);
                        // The archive's own record is finished from the start, at 100 and "done".
                        // The other imports start at "upload" with 0 and wait for a process call.
                        const bool expanded = std::string_view(status) == "expanded";
                        // The bytes are passed beside the body, not in it, so answers built from
                        // the body do not carry the file.
                        const KeptRecord r = keepRecord(db, "document_import", access.companyId, access.userId,
                                                        Json{{"batch_id", batch},
                                                             {"original_name", name},
                                                             {"mime", mime},
                                                             {"size", static_cast<std::int64_t>(content.size())},
                                                             {"kind", kindOf(mime)},
                                                             {"status", status},
                                                             {"progress", expanded ? 100 : 0},
                                                             {"step", expanded ? "done" : "upload"},
                                                             {"engine", "builtin"},
                                                             {"extracted", nullptr},
                                                             {"warnings", Json::array()},
                                                             {"error", nullptr},
                                                             {"created_at", nowIso()},
                                                             {"duplicates", Json::array()}},
                                                        {}, content);
                        imports.push_back(answerOf(r, req, access.language));
                    };
                    for (auto it = first; it != last; ++it) {
                        const auto& part = it->second;
                        const std::string name = clientFileName(part.filename);
                        // A specific type sent by the client wins over the file name. A missing or
                        // generic one says nothing, so the ending decides.
                        const std::string mime =
                            part.content_type.empty() || part.content_type == "application/octet-stream"
                                ? mimeOfName(name)
                                : part.content_type;
                        if (kindOf(mime) != "zip") {
                            keep(name, mime, part.content, "queued");
                            continue;
                        }
                        // An archive stands for the files it holds: each becomes an import of its own.
                        keep(name, mime, part.content, "expanded");
                        // Goes one level deep: a ZIP found inside becomes a "queued" import and is
                        // not unpacked. A broken archive gives no entries and leaves just its
                        // "expanded" record.
                        for (const auto& [entryName, bytes] : zipEntries(part.content))
                            keep(entryName, mimeOfName(entryName), bytes, "queued");
                    }
                    sendJson(res, 201, Json{{"batch_id", batch}, {"imports", imports}});
                }));

    // "engines" cannot be taken for an import id, since the id routes accept digits only.
    router.get(route("/engines"), [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1]);
            if (!access)
                return;
            // A dossier may keep engines of its own (the seed gives one none that is configured).
            if (const auto own = findKeptByKey(db, "import_engines", std::to_string(access->companyId))) {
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
                   auto r = pathImport(db, req, res, access.companyId);
                   if (!r)
                       return;
                   // Without pacing, reading a single import does not move it. Only polls of its
                   // batch count as steps, so a test can look at an import without changing where
                   // it stands.
                   if (const std::int64_t stepMs = importSwitches(db).stepMs; stepMs > 0)
                       advanceAnalysis(db, *r, stepMs);
                   sendJson(res, 200, Json{{"data", answerOf(*r, req, access.language)}});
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
                     if (!extracted.is_object()) {
                         FieldErrors errors;
                         errors.add("extracted", "The extracted data must be an object.");
                         errors.send(res);
                         return;
                     }
                     // Replaces the extraction as a whole: members the client leaves out are gone,
                     // so it must send back those it did not change.
                     r->body["extracted"] = extracted;
                     // A changed extraction is no longer the one the analysis declared ready, so
                     // the import goes back to review. Other statuses stay as they are.
                     if (memberText(r->body, "status") == "ready")
                         r->body["status"] = "needs_review";
                     updateKept(db, r->id, r->body);
                     sendJson(res, 200, Json{{"data", answerOf(*r, req, access.language)}});
                 }));

    router.del(route("/(\\d+)"), withDossier(store, [](Database& db, const DossierContext& access,
                                                       const httplib::Request& req, httplib::Response& res) {
                   // For an unknown import pathImport has already answered 404, so there is no
                   // else branch.
                   if (const auto r = pathImport(db, req, res, access.companyId)) {
                       removeKept(db, r->id);
                       res.status = 204;
                   }
               }));

    router.post(route("/(\\d+)/process"), withDossier(store, [](Database& db, const DossierContext& access,
                                                                const httplib::Request& req, httplib::Response& res) {
                    auto r = pathImport(db, req, res, access.companyId);
                    if (!r)
                        return;
                    const std::string status = memberText(r->body, "status");
                    // These two statuses are final. From another one, "ready" and "needs_review"
                    // included, the analysis can be run again, and its end overwrites the
                    // extraction, corrections by PATCH included.
                    if (status == "validated" || status == "merged") {
                        sendError(res, 422, "This import is already done.", "import_done");
                        return;
                    }
                    startAnalysis(db, *r);
                    sendJson(res, 200, Json{{"data", answerOf(*r, req, access.language)}});
                }));

    router.post(route("/(\\d+)/retry"), withDossier(store, [](Database& db, const DossierContext& access,
                                                              const httplib::Request& req, httplib::Response& res) {
                    auto r = pathImport(db, req, res, access.companyId);
                    if (!r)
                        return;
                    // Stricter than process: retry accepts only "error", so a repeated click
                    // cannot restart an analysis that is already running.
                    if (memberText(r->body, "status") != "error") {
                        sendError(res, 422, "Only a failed analysis can be restarted.", "not_failed");
                        return;
                    }
                    startAnalysis(db, *r);
                    sendJson(res, 200, Json{{"data", answerOf(*r, req, access.language)}});
                }));

    router.get(route("/(\\d+)/duplicates"), withDossier(store, [](Database& db, const DossierContext& access,
                                                                  const httplib::Request& req, httplib::Response& res) {
                   const auto r = pathImport(db, req, res, access.companyId);
                   if (!r)
                       return;
                   // Compares afresh on each call and stores nothing, so a number corrected by
                   // PATCH counts at once. The list can differ from the import's own "duplicates":
                   // it holds documents only, with the levels their scores give.
                   sendJson(
                       res, 200,
                       Json{{"data",
                             {{"duplicates", candidatesFor(db, access.companyId, jsonMember(r->body, "extracted"))},
                              {"merge_options", mergeOptions()}}}});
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
            // Missing fields are collected and sent in one answer. The values of "strategy" and
            // "keep_lines" are tested afterwards, each with an answer of its own.
            FieldErrors errors;
            if (type != "document" && type != "import")
                errors.add("target_type", "Merge into a document or an import.");
            if (memberText(*body, "strategy").empty())
                errors.add("strategy", "Choose how to merge.");
            // Also guards the conversion below, which would throw on text or null.
            if (!target.is_number_integer())
                errors.add("target_id", "Choose the record to merge into.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            const std::int64_t targetId = target.get<std::int64_t>();
            const std::string strategy = memberText(*body, "strategy");
            static const std::vector<std::string> known{"attach_file", "fill_missing", "replace_data", "replace_file"};
            if (std::find(known.begin(), known.end(), strategy) == known.end()) {
                FieldErrors unknown;
                unknown.add("strategy", "This way of merging is not offered.");
                unknown.send(res);
                return;
            }
            const bool touchesData = strategy == "fill_missing" || strategy == "replace_data";
            const Json& keep = jsonMember(*body, "keep_lines");
            // Matters only to strategies that touch lines. A missing or null value passes; with
            // "attach_file" or "replace_file" the member is not looked at.
            if (touchesData && !keep.is_null() && keep != "existing" && keep != "imported") {
                FieldErrors lines;
                lines.add("keep_lines", "Keep the existing or the imported lines.");
                lines.send(res);
                return;
            }
            // Only the one that matches "target_type" is filled; the other stays null in the
            // answer.
            Json document = nullptr;
            Json targetImport = nullptr;
            if (type == "document") {
                // The dossier is tested here because documentJson receives only the id and would
                // read a document of another dossier just as well.
                if (!db.prepare("SELECT 1 FROM documents WHERE id = ? AND company_id = ?;")
                         .with(targetId, access.companyId)
                         .step()) {
                    sendError(res, 404, "Document not found.");
                    return;
                }
                document = documentJson(db, targetId);
                // Refused before the import is changed, so it keeps its status and can be merged
                // again with one of the options sent along. The file strategies pass for a booked
                // document.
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
                // An import cannot be its own target; it gets the same 404 as one that is missing
                // or belongs to another dossier.
                if (!other || other->companyId != access.companyId || other->id == r->id) {
                    sendError(res, 404, "Import not found.");
                    return;
                }
                targetImport = answerOf(*other, req, access.language);
                r->body["merged_into_import_id"] = targetId;
            }
            // Set only after the target has been accepted. From here on the process route refuses
            // this import.
            r->body["status"] = "merged";
            updateKept(db, r->id, r->body);
            const Json& push = jsonMember(*body, "push_to_brevalund");
            // Only the JSON value true counts; the text "true" or the number 1 leaves the status
            // null.
            const bool pushed = push.is_boolean() && push.get<bool>();
            sendJson(
                res, 200,
                Json{{"data",
                      {{"import", answerOf(*r, req, access.language)},
                       {"document", document},
                       {"target_import", targetImport},
                       {"brevalund", {{"status", pushed ? Json("pushed") : Json(nullptr)}, {"error", nullptr}}}}}});
        }));

    router.get(route("/(\\d+)/file"), withDossier(store, [](Database& db, const DossierContext& access,
                                                            const httplib::Request& req, httplib::Response& res) {
                   if (const auto r = pathImport(db, req, res, access.companyId)) {
                       const std::string mime = memberText(r->body, "mime");
                       sendFile(res, r->content, mime.empty() ? "application/octet-stream" : mime,
                                memberText(r->body, "original_name"));
                   }
               }));

    // The uploaded bytes through the import's signed address: no session, the signature is the key.
    router.get("/signed-files/document-imports/(\\d+)", [&store](const httplib::Request& req, httplib::Response& res) {
        // This path has no dossier, so the id is the first capture here, not the second.
        const auto id = wholeNumber(req.matches[1].str());
        // Checked before the store is opened. A wrong signature gets 403 whether or not the import
        // exists; only a holder of a valid one can learn by the 404 that it has been deleted.
        if (!id || !importFileSignatureHolds(*id, req.get_param_value("signature"))) {
            sendError(res, 403);
            return;
        }
        store.run([&](Database& db) {
            // No dossier is compared, because the path names none: the signature over the id takes
            // the place of that test.
            const auto record = findKept(db, "document_import", *id);
            if (!record) {
                sendError(res, 404, "Import not found.");
                return;
            }
            const std::string mime = memberText(record->body, "mime");
            sendFile(res, record->content, mime.empty() ? "application/octet-stream" : mime,
                     memberText(record->body, "original_name"));
        });
    });

    router.post("/__control/document-imports", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        store.run([&](Database& db) {
            // Both members are written each time, so one left out goes back to its default and
            // does not keep its earlier value. The answer shows what was stored.
            Json switches = {
                {"process_answer", memberText(*body, "process_answer") == "queued" ? "queued" : "analyzing"},
                {"step_ms", jsonMember(*body, "step_ms").is_number_integer() ? jsonMember(*body, "step_ms") : Json(0)}};
            // Updates the record if there is one, so that a single record stands under the key and
            // importSwitches has just one to find.
            if (auto kept = findKeptByKey(db, "import_switches", kSwitchKey))
                updateKept(db, kept->id, switches);
            else
                keepRecord(db, "import_switches", std::nullopt, std::nullopt, switches, kSwitchKey);
            sendJson(res, 200, switches);
        });
    });

    router.del("/__control/document-imports", [&store](const httplib::Request&, httplib::Response& res) {
        store.run([&](Database& db) {
            // Removing the record is enough, since importSwitches falls back to the defaults
            // without it. A second call finds nothing and still answers 204.
            if (auto kept = findKeptByKey(db, "import_switches", kSwitchKey))
                removeKept(db, kept->id);
            res.status = 204;
        });
    });
}

} // namespace kvts
