// A dossier's bank files: CODA statement files and payment-card statements.
//
// GET  /v1/companies/{c}/coda-files ?journal_id&from&to&page&per_page(50) -> one page of statement files
// GET  /v1/companies/{c}/coda-files/export-zip ?from&to  -> CODA_<from>_<to>.zip of the period's held files
// GET  /v1/companies/{c}/coda-files/{id}/pdf            -> a readable PDF of the file; 409 "file_unavailable"
//                                                          while it is not rendered; 404 for a file not held
// GET  /v1/companies/{c}/coda-files/{id}/download       -> the raw file byte for byte; 404 for a file not held
// POST /v1/companies/{c}/coda/generate                  -> {"generated": n}: one file per week of lines no
//                                                          file holds
// GET  /v1/companies/{c}/card-statements ?from&to       -> {"data": statements without lines, "cards"}; the
//                                                          second dossier answers "cards" empty
// GET  /v1/companies/{c}/card-statements/{id}           -> {"data": the statement with its lines}
// GET  /v1/companies/{c}/card-statements/{id}/download  -> the statement's PDF; 404 without file
//
// Switches (unreachable service, odd answers) are the control routes' status and drop faults.
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "documents/routes_documents.h"

#include <httplib.h>

#include <ctime>
#include <map>

namespace kvts {

namespace {

// Looks up the record named by the second path group and checks that it belongs to the dossier. On
// failure it has already written the 404, so a caller just returns when it gets nullopt and must
// not send a second answer.
std::optional<KeptRecord> bfRecord(Database& db, const httplib::Request& req, httplib::Response& res,
                                   std::string_view kind, std::int64_t companyId, const char* what)
{
    // Group 1 of the path is the company and group 2 the record id. An id that wholeNumber cannot
    // read takes the same path as an id with no record.
    const auto id = wholeNumber(req.matches[2].str());
    auto r = id ? findKept(db, kind, *id) : std::nullopt;
    // A record of another dossier is answered exactly like one that does not exist, so the reply
    // does not reveal that the id is in use elsewhere.
    if (!r || r->companyId != companyId) {
        sendError(res, 404, std::string(what) + " not found.");
        return std::nullopt;
    }
    return r;
}

// Tells whether a record's period touches the asked period. Both ends are inclusive, and a bound
// missing on either side counts as open, so a record without dates passes whatever filter is
// given.
bool bfOverlaps(const std::string& start, const std::string& end, const std::optional<std::string>& from,
                const std::optional<std::string>& to)
{
    // Plain string comparison orders dates correctly because yyyy-MM-dd puts the largest unit
    // first. A file of 2025-01-06 to 2025-01-10 is kept for from=2025-01-10, as its end equals the
    // bound, and dropped for from=2025-01-11.
    return (!from || end.empty() || end >= *from) && (!to || start.empty() || start <= *to);
}

// A file counts as held when its body has a non-empty storage_path, not when its content has
// bytes. A record stored without that member is still listed, but the export passes over it and
// the PDF and download routes refuse it.
bool bfHeld(const KeptRecord& r) { return !memberText(r.body, "storage_path").empty(); }

// Keeps what follows the last slash, so "in/march/a.cod" becomes "a.cod". A name ending in a slash
// gives "", which the export replaces with a name built from the record id.
std::string bfLastSegment(const std::string& name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// "2025-W07" of a yyyy-MM-dd date, "" when it does not read.
std::string bfWeek(const std::string& date)
{
    std::tm tm{};
    // The length test rejects short forms such as "2025-1-5", which sscanf alone would accept.
    if (date.size() < 10 || std::sscanf(date.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3)
        return {};
    // struct tm counts years from 1900 and months from 0, so 2025-02-10 is stored as 125 and 1.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // With the time fixed at noon, timegm cannot produce -1 for a real date (that value is one
    // second before 1970), so -1 below can only mean failure.
    tm.tm_hour = 12;
    // timegm is called for its side effect as much as its result: it fills in the weekday and day
    // of the year, which strftime needs to work out the week. It reads the fields as UTC, so the
    // machine's time zone does not shift the day.
    if (timegm(&tm) == -1)
        return {};
    char text[16];
    // %G is the year the ISO week belongs to, which can differ from the calendar year: 2024-12-30
    // is a Monday in 2025-W01. Using %Y here would label it 2024-W01 and split that week over two
    // groups.
    std::strftime(text, sizeof text, "%G-W%V", &tm);
    return text;
}

} // namespace

// The handlers capture nothing: each one works from the database, dossier and request it is
// handed. The numeric routes accept digits only in the id position, so "export-zip" can never be
// taken for a file id.
void registerBankFileRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;
    const std::string files = "/v1/companies/([^/]+)/coda-files";

    router.get(files, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                            httplib::Response& res) {
                   const auto journal = queryText(req, "journal_id");
                   const auto from = queryText(req, "from");
                   const auto to = queryText(req, "to");
                   std::vector<Json> found;
                   for (const auto& r : keptOfCompany(db, "coda_file", access.companyId)) {
                       // The query value is text while the stored id is a JSON number, so the id
                       // is dumped to text first: 7 becomes "7" and equals journal_id=7.
                       if (journal && dumpJson(jsonMember(jsonMember(r.body, "journal"), "id")) != *journal)
                           continue;
                       if (!bfOverlaps(memberText(r.body, "period_from"), memberText(r.body, "period_to"), from, to))
                           continue;
                       // Works on a copy because pdf_ready is internal state for the PDF route and
                       // is left out of the list. Erasing it does nothing on rows that lack it.
                       Json row = r.body;
                       row.erase("pdf_ready");
                       found.push_back(std::move(row));
                   }
                   // Paging comes after the filters, so page numbers count matching files, not
                   // stored ones.
                   sendJson(res, 200, pageOf(found, queryInt(req, "page", 1), queryInt(req, "per_page", 50)));
               }));

    router.get(files + "/export-zip", withDossier(store, [](Database& db, const DossierContext& access,
                                                            const httplib::Request& req, httplib::Response& res) {
                   const auto from = queryText(req, "from");
                   const auto to = queryText(req, "to");
                   std::vector<std::pair<std::string, std::string>> entries;
                   std::map<std::string, int> used;
                   for (const auto& r : keptOfCompany(db, "coda_file", access.companyId)) {
                       // Files not held are left out, since there are no received bytes to
                       // archive.
                       if (!bfHeld(r)
                           || !bfOverlaps(memberText(r.body, "period_from"), memberText(r.body, "period_to"), from, to))
                           continue;
                       std::string name = bfLastSegment(memberText(r.body, "filename"));
                       if (name.empty())
                           name = "coda-" + std::to_string(r.id) + ".cod";
                       // Repeated names get a number in front so that entries do not share one
                       // name. Three files called "a.cod" become "a.cod", "1-a.cod" and "2-a.cod";
                       // the counter is kept under the name without its number.
                       if (const int seen = used[name]++; seen > 0)
                           name = std::to_string(seen) + "-" + name;
                       entries.emplace_back(name, r.content);
                   }
                   // An absent bound leaves its place in the name empty, so a request without a
                   // period is named "CODA__.zip".
                   sendFile(res, zipArchive(entries), "application/zip",
                            "CODA_" + from.value_or("") + "_" + to.value_or("") + ".zip");
               }));

    router.get(files + "/(\\d+)/pdf", withDossier(store, [](Database& db, const DossierContext& access,
                                                            const httplib::Request& req, httplib::Response& res) {
                   const auto r = bfRecord(db, req, res, "coda_file", access.companyId, "Statement file");
                   if (!r)
                       return;
                   // Checked before pdf_ready, so a file that was never received answers 404 even
                   // if it is also marked as not rendered.
                   if (!bfHeld(*r)) {
                       sendError(res, 404, "Statement file not held.", "not_found");
                       return;
                   }
                   // Only an explicit false blocks the PDF. A record without the member, such as
                   // one made by the generate route, counts as rendered.
                   if (jsonMember(r->body, "pdf_ready") == false) {
                       sendError(res, 409, "file_unavailable", "file_unavailable");
                       return;
                   }
                   // The page is built from the fields of the record. The raw content is not
                   // parsed here, so the two agree only as far as the record was filled from it.
                   std::vector<std::string> pdfLines = {
                       "Extrait " + dumpJson(jsonMember(r->body, "statement_number")),
                       "Compte " + memberText(r->body, "account_iban"),
                       "Du " + memberText(r->body, "period_from") + " au " + memberText(r->body, "period_to"),
                       "Solde initial " + dumpJson(jsonMember(r->body, "opening_balance")),
                       "Nouveau solde " + dumpJson(jsonMember(r->body, "closing_balance"))};
                   std::string name = bfLastSegment(memberText(r->body, "filename"));
                   // Swaps the extension instead of adding to it: "CODA-2025-W07.cod" is sent as
                   // "CODA-2025-W07.pdf".
                   if (const auto dot = name.rfind('.'); dot != std::string::npos)
                       name.erase(dot);
                   sendFile(res, simplePdf(pdfLines), "application/pdf", name + ".pdf");
               }));

    router.get(files + "/(\\d+)/download", withDossier(store, [](Database& db, const DossierContext& access,
                                                                 const httplib::Request& req, httplib::Response& res) {
                   const auto r = bfRecord(db, req, res, "coda_file", access.companyId, "Statement file");
                   if (!r)
                       return;
                   if (!bfHeld(*r)) {
                       sendError(res, 404, "Statement file not held.", "not_found");
                       return;
                   }
                   // The generic binary type fits the promise of a byte-for-byte copy: the content
                   // goes out as stored, with no text type or charset attached.
                   sendFile(res, r->content, "application/octet-stream",
                            bfLastSegment(memberText(r->body, "filename")));
               }));

    router.post(
        "/v1/companies/([^/]+)/coda/generate", withDossier(store, [](Database& db, const DossierContext& access,
                                                                     const httplib::Request&, httplib::Response& res) {
            // The lines no file holds yet, by week of their value date.
            std::map<std::string, std::vector<KeptRecord>> weeks;
            // A line is loose unless its payload holds an integer coda_file_id, so an empty
            // payload or a null id counts as loose. Dates that cannot be read share the "" key,
            // which sorts first in the map.
            for (auto& r : keptOfCompany(db, "bank_transaction", access.companyId))
                if (!jsonMember(jsonMember(r.body, "payload"), "coda_file_id").is_number_integer())
                    weeks[bfWeek(memberText(r.body, "value_date"))].push_back(std::move(r));
            int generated = 0;
            // Groups exist only because a line was pushed into them, so loose is never empty and
            // front() below is valid.
            for (auto& [week, loose] : weeks) {
                std::string content;
                std::string first;
                std::string last;
                for (const auto& r : loose) {
                    const std::string date = memberText(r.body, "value_date");
                    // Keeps the smallest and largest date text, which become the file's period;
                    // the lines need not arrive in date order.
                    first = first.empty() || date < first ? date : first;
                    last = date > last ? date : last;
                    content += "2100" + date + " " + dumpJson(jsonMember(r.body, "amount")) + "\n";
                }
                const std::string name = "CODA-" + (week.empty() ? std::string("undated") : week) + ".cod";
                // The file is stored before its lines are touched because they need its id. The
                // journal is taken from the group's first line, and the storage_path is what makes
                // the new file count as held.
                const KeptRecord file = keepRecord(db, "coda_file", access.companyId, std::nullopt,
                                                   Json{{"filename", name},
                                                        {"journal", jsonMember(loose.front().body, "journal")},
                                                        {"period_from", first.empty() ? Json(nullptr) : Json(first)},
                                                        {"period_to", last.empty() ? Json(nullptr) : Json(last)},
                                                        {"transactions_count", loose.size()},
                                                        {"status", "processed"},
                                                        {"storage_path", "coda/generated/" + name}},
                                                   {}, content);
                for (auto& r : loose) {
                    // Writing the id here takes the line out of the loose set, so a second call
                    // straight after finds nothing and answers {"generated": 0}.
                    r.body["payload"] = Json{{"coda_file_id", file.id}};
                    updateKept(db, r.id, r.body);
                }
                ++generated;
            }
            sendJson(res, 200, Json{{"generated", generated}});
        }));

    const std::string cards = "/v1/companies/([^/]+)/card-statements";

    router.get(cards, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                            httplib::Response& res) {
                   const auto from = queryText(req, "from");
                   const auto to = queryText(req, "to");
                   Json statements = Json::array();
                   Json cardList = Json::array();
                   // The second dossier's statements were read before its cards were recorded.
                   auto second = db.prepare("SELECT id FROM companies ORDER BY id LIMIT 1 OFFSET 1;");
                   // The second dossier is the one with the second lowest company id. With fewer
                   // than two companies step() fails and cards are listed.
                   const bool listsCards = !(second.step() && second.integer(0) == access.companyId);
                   for (const auto& r : keptOfCompany(db, "card_statement", access.companyId)) {
                       if (!bfOverlaps(memberText(r.body, "period_start"), memberText(r.body, "period_end"), from, to))
                           continue;
                       // Copied so that r.body stays whole; the detail route is where the lines
                       // are sent.
                       Json summary = r.body;
                       summary.erase("lines");
                       statements.push_back(std::move(summary));
                       // Cards are gathered from the statements that passed the period filter, so
                       // narrowing the period can shorten this list too. Two cards are the same
                       // only if their whole objects are equal, not just their ids.
                       const Json& card = jsonMember(r.body, "card");
                       if (listsCards && card.is_object()
                           && std::find(cardList.begin(), cardList.end(), card) == cardList.end())
                           cardList.push_back(card);
                   }
                   sendJson(res, 200, Json{{"data", statements}, {"cards", cardList}});
               }));

    router.get(cards + "/(\\d+)", withDossier(store, [](Database& db, const DossierContext& access,
                                                        const httplib::Request& req, httplib::Response& res) {
                   // No else branch is needed: bfRecord has already sent the 404.
                   if (const auto r = bfRecord(db, req, res, "card_statement", access.companyId, "Card statement"))
                       sendJson(res, 200, Json{{"data", r->body}});
               }));

    router.get(cards + "/(\\d+)/download", withDossier(store, [](Database& db, const DossierContext& access,
                                                                 const httplib::Request& req, httplib::Response& res) {
                   const auto r = bfRecord(db, req, res, "card_statement", access.companyId, "Card statement");
                   if (!r)
                       return;
                   // Both signs of a file are required: has_file must be exactly true, so a
                   // missing member refuses just as false does, and there must be bytes to send.
                   if (jsonMember(r->body, "has_file") != true || r->content.empty()) {
                       sendError(res, 409, "file_unavailable", "file_unavailable");
                       return;
                   }
                   sendFile(res, r->content, "application/pdf", memberText(r->body, "file_name"));
               }));
}

} // namespace kvts
