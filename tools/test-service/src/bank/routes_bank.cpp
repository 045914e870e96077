// A dossier's bank side: statement lines (the CODA files and card statements are in
// routes_bank_files.cpp).
//
// GET  /v1/companies/{c}/bank-transactions ?journal_id&status&q&unmatched&from&to&amount_min&amount_max
//                                          &account&page&per_page -> one page, with "counts"
// POST /v1/companies/{c}/bank-transactions/match        -> {"proposals": lines holding a proposal}
// POST /v1/companies/{c}/bank-transactions/book-matched {"include_medium"} -> {"booked", "skipped"}
// POST /v1/companies/{c}/bank-transactions/{id}/book    {"account_id", "third_party_id", "label"} -> the line;
//      422 under "account_id" when neither an account nor a proposal says where to book it
// POST /v1/companies/{c}/bank-transactions/{id}/ignore  {"restore"} -> the line
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kvts {

namespace {

// Anything but a JSON number counts as 0, so an amount stored as text would be filtered as zero.
double number(const Json& object, const char* key)
{
    const Json& v = jsonMember(object, key);
    return v.is_number() ? v.get<double>() : 0.0;
}

// An absent value and a malformed one give the same empty result, so a bad bound switches its
// filter off instead of failing the request.
std::optional<double> decimalQuery(const httplib::Request& req, const char* key)
{
    const auto value = queryText(req, key);
    if (!value)
        return std::nullopt;
    try {
        // stod stops at the first character it cannot read, so the length test is what refuses
        // "12abc" (2 of 5 characters used). It also accepts "inf" and "nan", which isfinite turns
        // away, and it throws on text without a number or out of range.
        std::size_t used = 0;
        const double v = std::stod(*value, &used);
        if (used == value->size() && std::isfinite(v))
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Works byte by byte, so in the default C locale only A to Z change: an accented capital in UTF-8
// does not match its small letter. The cast to unsigned char is needed because tolower is
// undefined for negative values.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A record of this dossier by the numeric id of the path's second capture, or a 404.
std::optional<KeptRecord> pathRecord(Database& db, const httplib::Request& req, httplib::Response& res,
                                     std::string_view kind, std::int64_t companyId, const char* what)
{
    const auto id = wholeNumber(req.matches[2].str());
    auto r = id ? findKept(db, kind, *id) : std::nullopt;
    // A record of another dossier gets the same 404 as one that does not exist. The answer is
    // already written when this returns nothing, so the caller must only return.
    if (!r || r->companyId != companyId) {
        sendError(res, 404, std::string(what) + " not found.");
        return std::nullopt;
    }
    return r;
}

// Marks the line booked, in memory and in the database, so a caller can send line.body straight
// afterwards. It does not look at the current status: both callers check for "pending" first.
void book(Database& db, KeptRecord& line, std::optional<std::int64_t> accountId, const std::string& label)
{
    line.body["status"] = "booked";
    if (accountId)
        line.body["booked_account"] = accountJson(db, *accountId);
    if (!label.empty())
        line.body["booking_label"] = label;
    // The matched entry is copied, and when there is one it becomes the line's journal entry as it
    // stands.
    Json entry = jsonMember(line.body, "matched_entry");
    if (!entry.is_object()) {
        // Booked by hand: the payment gets an entry of its own in the line's journal.
        const std::int64_t number = 600000 + line.id;
        entry = Json{{"id", number},
                     {"number", number % 1000000},
                     {"journal", {{"code", memberText(jsonMember(line.body, "journal"), "code")}}}};
    }
    line.body["journal_entry"] = entry;
    line.body["journal_entry_id"] = jsonMember(entry, "id");
    // Saved last, so that one write carries the status, account, label and entry together.
    updateKept(db, line.id, line.body);
}

} // namespace

void registerBankRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;
    // The first capture is the dossier. The routes for a single line append the second one, the id
    // that pathRecord reads.
    const std::string lines = "/v1/companies/([^/]+)/bank-transactions";

    router.get(lines, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                            httplib::Response& res) {
                   const auto journal = queryText(req, "journal_id");
                   const auto status = queryText(req, "status");
                   const auto q = queryText(req, "q");
                   // Only the exact text "1" turns this on; "true" does not.
                   const bool unmatched = req.get_param_value("unmatched") == "1";
                   const auto from = queryText(req, "from");
                   const auto to = queryText(req, "to");
                   const auto amountMin = decimalQuery(req, "amount_min");
                   const auto amountMax = decimalQuery(req, "amount_max");
                   const auto account = queryText(req, "account");
                   // The three statuses start at zero so that they appear in the answer even when
                   // no line has them.
                   Json counts = {{"pending", 0}, {"booked", 0}, {"ignored", 0}};
                   std::vector<Json> found;
                   for (const auto& r : keptOfCompany(db, "bank_transaction", access.companyId)) {
                       const Json& t = r.body;
                       const std::string date = memberText(t, "value_date");
                       const double amount = number(t, "amount");
                       // The id is compared as JSON text: the number 7 matches journal_id=7, while
                       // an id stored as a string would carry quotes and not match.
                       if (journal && dumpJson(jsonMember(jsonMember(t, "journal"), "id")) != *journal)
                           continue;
                       // Dates are compared as text, which follows the calendar only while both
                       // sides are yyyy-MM-dd. Both bounds are inclusive.
                       if (from && date < *from)
                           continue;
                       if (to && date > *to)
                           continue;
                       // Bounds apply to the size of the amount, so amount_min=50 finds a payment
                       // of -50 too. The half cent of slack keeps floating-point rounding from
                       // dropping a line that lies exactly on the bound.
                       if (amountMin && std::fabs(amount) < *amountMin - 0.005)
                           continue;
                       if (amountMax && std::fabs(amount) > *amountMax + 0.005)
                           continue;
                       // A prefix test: rfind limited to position 0 lets account=44 match 440000
                       // but not 144000.
                       if (account && memberText(jsonMember(t, "booked_account"), "number").rfind(*account, 0) != 0)
                           continue;
                       if (unmatched && jsonMember(t, "matched_entry").is_object())
                           continue;
                       if (q) {
                           // The three texts are joined with spaces and searched as one, so the
                           // words must appear side by side in the order typed, ignoring case.
                           const std::string hay =
                               lower(memberText(t, "counterpart_name") + " " + memberText(t, "communication") + " "
                                     + memberText(t, "description"));
                           if (hay.find(lower(*q)) == std::string::npos)
                               continue;
                       }
                       const std::string lineStatus = memberText(t, "status");
                       // Counted after the other filters but before the status filter, so with
                       // status=booked the answer still tells how many pending lines fit the rest
                       // of the search. A status outside the three gets a key of its own.
                       counts[lineStatus] = counts.value(lineStatus, 0) + 1;
                       if (status && lineStatus != *status)
                           continue;
                       found.push_back(t);
                   }
                   // Newest first. The stable sort keeps lines of the same date in the order they
                   // were read, so pages do not reshuffle them.
                   std::stable_sort(found.begin(), found.end(), [](const Json& a, const Json& b) {
                       return memberText(a, "value_date") > memberText(b, "value_date");
                   });
                   sendJson(res, 200, pageOf(found, queryInt(req, "page", 1), queryInt(req, "per_page", 50), counts));
               }));

    // Computes no matches and changes nothing: it counts the pending lines that already hold a
    // proposal, so calling it again gives the same number until a line changes.
    router.post(lines + "/match", withDossier(store, [](Database& db, const DossierContext& access,
                                                        const httplib::Request& req, httplib::Response& res) {
                    std::int64_t proposals = 0;
                    for (const auto& r : keptOfCompany(db, "bank_transaction", access.companyId))
                        if (memberText(r.body, "status") == "pending"
                            && jsonMember(r.body, "matched_entry").is_object())
                            ++proposals;
                    sendJson(res, 200, Json{{"proposals", proposals}});
                }));

    router.post(lines + "/book-matched", withDossier(store, [](Database& db, const DossierContext& access,
                                                               const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Only the JSON value true counts; 1 or "true" leaves medium proposals out.
                    const bool medium = jsonMember(*body, "include_medium") == true;
                    std::int64_t booked = 0;
                    Json skipped = Json::array();
                    for (auto& r : keptOfCompany(db, "bank_transaction", access.companyId)) {
                        const std::string confidence = memberText(r.body, "match_confidence");
                        if (memberText(r.body, "status") != "pending"
                            || !jsonMember(r.body, "matched_entry").is_object())
                            continue;
                        // High confidence is always accepted and medium only on request; any other
                        // value, or none, leaves the line pending and out of the skipped list.
                        if (confidence != "high" && !(medium && confidence == "medium"))
                            continue;
                        // A line the seed marks is left pending, with its reason when it has one.
                        if (const Json& reason = jsonMember(r.body, "skip_reason"); reason.is_string()) {
                            Json skip = {{"id", r.id}};
                            // An empty reason still holds the line back, but it is then reported
                            // by its id alone.
                            if (!reason.get<std::string>().empty())
                                skip["reason"] = reason;
                            skipped.push_back(std::move(skip));
                            continue;
                        }
                        // The matched entry was checked above, so book() reuses it and never makes
                        // one by hand here. Without an account or label, those fields stay as they
                        // were.
                        book(db, r, std::nullopt, {});
                        ++booked;
                    }
                    sendJson(res, 200, Json{{"booked", booked}, {"skipped", std::move(skipped)}});
                }));

    // Every check comes before the single write in book(), so a refused request leaves the stored
    // line unchanged.
    router.post(lines + "/(\\d+)/book", withDossier(store, [](Database& db, const DossierContext& access,
                                                              const httplib::Request& req, httplib::Response& res) {
                    auto r = pathRecord(db, req, res, "bank_transaction", access.companyId, "Bank line");
                    if (!r)
                        return;
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    if (memberText(r->body, "status") != "pending") {
                        sendError(res, 422, "Only a pending line can be booked.", "not_pending");
                        return;
                    }
                    const Json& account = jsonMember(*body, "account_id");
                    std::optional<std::int64_t> accountId;
                    // The account must exist in this dossier; an id belonging to another one is
                    // treated like an unknown id.
                    if (account.is_number_integer()
                        && db.prepare("SELECT 1 FROM accounts WHERE id = ? AND company_id = ?;")
                               .with(account.get<std::int64_t>(), access.companyId)
                               .step())
                        accountId = account.get<std::int64_t>();
                    // A null account is accepted when the line has a proposal to fall back on. An
                    // account that was given but is not valid is refused even then, so a wrong
                    // choice is not silently replaced by the proposal.
                    if (!accountId && (!account.is_null() || !jsonMember(r->body, "matched_entry").is_object())) {
                        FieldErrors errors;
                        errors.add("account_id", "Choose an account of this dossier.");
                        errors.send(res);
                        return;
                    }
                    // A value that is not an integer is ignored, and the line keeps its
                    // counterpart.
                    if (const Json& party = jsonMember(*body, "third_party_id"); party.is_number_integer()) {
                        auto q = db.prepare("SELECT name FROM third_parties WHERE id = ? AND company_id = ?;");
                        if (!q.with(party.get<std::int64_t>(), access.companyId).step()) {
                            FieldErrors errors;
                            errors.add("third_party_id", "Choose a third party of this dossier.");
                            errors.send(res);
                            return;
                        }
                        // Changed in memory only; the call to book() below stores it. The line
                        // keeps the party's name, not its id.
                        r->body["counterpart_name"] = q.text(0);
                    }
                    book(db, *r, accountId, memberText(*body, "label"));
                    sendJson(res, 200, r->body);
                }));

    router.post(lines + "/(\\d+)/ignore", withDossier(store, [](Database& db, const DossierContext& access,
                                                                const httplib::Request& req, httplib::Response& res) {
                    auto r = pathRecord(db, req, res, "bank_transaction", access.companyId, "Bank line");
                    if (!r)
                        return;
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Only booked lines are refused, so setting aside an ignored line again, or
                    // restoring a pending one, succeeds and leaves its status as it was.
                    if (memberText(r->body, "status") == "booked") {
                        sendError(res, 422, "A booked line cannot be set aside.", "already_booked");
                        return;
                    }
                    // Any restore value but true sets the line aside. The matched entry is not
                    // touched, so a restored line can be booked from its proposal again.
                    r->body["status"] = jsonMember(*body, "restore") == true ? "pending" : "ignored";
                    updateKept(db, r->id, r->body);
                    sendJson(res, 200, r->body);
                }));
}

} // namespace kvts
