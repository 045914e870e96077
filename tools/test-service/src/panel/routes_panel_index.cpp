// The quick panel's offline index: a dossier's documents, bank lines and imports, paged by a
// cursor ("kind", "after"; "next" while more follow), made up from the dossier's token so
// every dossier of the seeded users has its own. The first documents of each dossier point
// to the panel's test files, served without a session: a PDF with known words, a text file,
// a missing and a refused one, one of exactly the largest size the index keeps, one larger,
// one meant to be slowed with the delay switch and a scanned receipt as a PNG picture. `POST .../panel/index/__drop` makes the
// next answers of one page fail with 500.
#include "core/database.h"
#include "core/http_util.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "documents/routes_documents.h"
#include "messenger/messenger_seed.h"

#include <httplib.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kvts {

namespace {

// The 650 documents take three pages: after=0 and after=300 give 300 items each, and after=600
// gives the last 50 without a "next". Bank lines and imports fit on one page, so only documents
// exercise the cursor as long as these totals stand.
constexpr int kPanelPageSize = 300;
constexpr int kPanelDocuments = 650;
constexpr int kPanelBankLines = 120;
constexpr int kPanelImports = 8;
// 25 * 1024 * 1024 bytes. exact.bin is built from this constant, while large.bin has its own
// literal of 30,000,000, which must stay above it if this one is raised.
constexpr std::size_t kPanelLargestKept = 26'214'400;

// The items pick from these tables by remainder, so adding, removing or reordering an entry
// changes the party or subject of existing items in every dossier.
const std::array<const char*, 10> kPanelParties{
    "Brasserie Dupont SRL", "Garage Lambert SA",   "Boulangerie Vanderelst", "Proximus SA",   "Colruyt Group",
    "Atelier Moreau SPRL", "Bureau Dewilde BV",   "Café Belle-Vue",         "Électricité Janssens", "Imprimerie Delvaux"};
const std::array<const char*, 8> kPanelSubjects{
    "Livraison de fournitures de bureau", "Entretien du véhicule de service", "Abonnement téléphonie mobile",
    "Réparation de la toiture",           "Honoraires comptables du trimestre", "Achat de matériel informatique",
    "Location de la salle de réunion",    "Fûts de bière et verres"};
const std::array<const char*, 3> kPanelKinds{"purchase", "sale", "credit_note"};

// The dossier's own numbers, the same on every request.
std::uint64_t panelSeed(const std::string& token)
{
    // Setting the lowest bit keeps the seed from being 0, which would make every multiple of it 0
    // and all items of the dossier alike. std::hash promises equal results only within one run of
    // the program, so the made-up values should not be written down as expected results elsewhere.
    return std::hash<std::string>{}(token) | 1;
}

// The PDF with the words the index must find.
std::string panelPdf()
{
    return multiPagePdf("Facture", {"zythologie houblon brasserie CANARY-PANEL-WORDS"}, 1);
}

// The test files the first documents point to, by name; what is not here answers 404.
const std::array<const char*, 8> kPanelFiles{"facture.pdf", "note.txt", "missing.pdf", "forbidden.pdf",
                                             "exact.bin",   "large.bin", "slow.pdf",    "ticket.png"};

// Nothing is stored: a document is worked out from the token and its index on each call, so the
// index pages and the search give the same item for the same i.
Json panelDocument(const std::string& token, const std::string& root, int i)
{
    const std::uint64_t seed = panelSeed(token) * std::uint64_t(i + 7);
    char number[32];
    std::snprintf(number, sizeof number, "F2024/%04d", i + 1);
    char date[16];
    // The month follows the index (i = 0 is January, i = 13 is February) and the day stays within
    // 1 to 28, so the date exists in every month.
    std::snprintf(date, sizeof date, "2024-%02d-%02d", int(i % 12) + 1, int(seed % 28) + 1);
    // Documents count from 100000, bank lines from 200000 and imports from 300000, so ids do not
    // collide within a dossier while each total stays under 100000. They do repeat from one
    // dossier to the next. Amounts run from 0.00 to 4999.99, and every fifth document, starting
    // with the first, is open.
    Json item = {{"id", 100000 + i},
                 {"kind", kPanelKinds[i % kPanelKinds.size()]},
                 {"number", number},
                 {"party", kPanelParties[seed % kPanelParties.size()]},
                 {"date", date},
                 {"amount", double(seed % 500000) / 100.0},
                 {"status", i % 5 == 0 ? "open" : "booked"},
                 {"subject", kPanelSubjects[(seed / 7) % kPanelSubjects.size()]}};
    // Only the first eight documents get a link; the others lack the key altogether rather than
    // holding null. The table's order decides which document gets which file: i = 3 points to
    // forbidden.pdf.
    if (i < int(kPanelFiles.size()))
        item["file_url"] = root + "/v1/panel-files/" + kPanelFiles[i];
    return item;
}

// Built on demand like the documents, from the token and the index alone.
Json panelBankLine(const std::string& token, int i)
{
    const std::uint64_t seed = panelSeed(token) * std::uint64_t(i + 3);
    char iban[32];
    // Two digits from 10 to 99 and twelve zero-padded ones after "BE" make 16 characters in all,
    // well within the buffer.
    std::snprintf(iban, sizeof iban, "BE%02d%012llu", int(seed % 90) + 10, (unsigned long long)(seed % 1000000000000ULL));
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", int(i % 12) + 1, int(seed % 28) + 1);
    // One flag sets both the sign and the wording, so they cannot disagree. A remainder of 1 or 2
    // is money going out: with seed % 200000 at 12345 the amount is -123.45 and the text starts
    // with "Virement européen".
    const bool out = seed % 3 != 0;
    return {{"id", 200000 + i},
            {"party", kPanelParties[seed % kPanelParties.size()]},
            {"iban", iban},
            {"date", date},
            {"amount", (out ? -1.0 : 1.0) * double(seed % 200000) / 100.0},
            {"status", "matched"},
            {"text", std::string(out ? "Virement européen " : "Paiement reçu ") + kPanelSubjects[(seed / 5) % kPanelSubjects.size()]}};
}

// No token comes in, so import i has the same content in each dossier.
Json panelImport(int i)
{
    char name[40];
    // The name uses i + 1 as it is, whereas the date below wraps after twelve. They agree for the
    // present eight imports; a thirteenth would be named 2024-13 and dated in January.
    std::snprintf(name, sizeof name, "extrait-2024-%02d.coda", i + 1);
    // One import a month, from January on.
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-28", i % 12 + 1);
    return {{"id", 300000 + i}, {"name", name}, {"date", date}, {"status", "done"},
            {"text", "Relevé bancaire CODA importé"}, {"amount", 0}};
}

// Lower-cased ASCII, the rest kept: what the service's search compares.
std::string panelLower(std::string text)
{
    // The bytes of accented UTF-8 letters lie outside A to Z and pass through whole. Accented
    // capitals therefore keep their case: "électricité" does not find "Électricité Janssens", but
    // "lectricit" does.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The query must already be lower-cased, since only the item's text is folded here. A key that is
// absent or not a string is passed over, and one matching key is enough.
bool panelMatches(const Json& item, const std::string& query, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (item.contains(key) && item[key].is_string() && panelLower(item[key].get<std::string>()).find(query) != std::string::npos)
            return true;
    return false;
}

// Counted for each list separately, so with eight imports an answer holds at most 20 + 20 + 8
// items.
constexpr std::size_t kPanelSearchLimit = 20;

// Shared by the route that sets the drops and the one that uses them up. The server may run
// handlers on several threads, so the map is touched only with the mutex held.
struct PanelDrops {
    std::mutex mutex;
    // Entries stay in the map at 0 once used up, which reads the same as having none.
    std::map<std::string, int> left; // "<token>/<kind>/<after>" -> answers still to fail
};

} // namespace

void registerPanelIndexRoutes(Router& router, RouteContext& context)
{
    // Both handlers hold a copy of this pointer, which keeps the drops alive after this function
    // returns.
    auto drops = std::make_shared<PanelDrops>();
    const std::string index = "/v1/companies/([^/]+)/panel/index";

    router.get(index, withDossier(context.store, [drops](Database&, const DossierContext& access,
                                                         const httplib::Request& req, httplib::Response& res) {
                   const std::string kind = req.get_param_value("kind");
                   long long after = 0;
                   try {
                       // Without the parameter the first page is meant. An empty or non-numeric
                       // value and one too large for a long long both throw, and both end in the
                       // 422 below.
                       after = std::stoll(req.has_param("after") ? req.get_param_value("after") : "0");
                   } catch (const std::exception&) {
                       sendError(res, 422, "after: a whole number", "invalid");
                       return;
                   }
                   {
                       // The lock lives only in this block, so pages are built without it. The
                       // check comes before the kind is judged, so a drop set for an unknown kind
                       // answers 500 until it is used up, and 422 after that.
                       std::lock_guard lock(drops->mutex);
                       // The cursor is put back into text from the parsed number, so "0300" and
                       // "300" reach the same entry. The key must be put together exactly as in
                       // the __drop route.
                       auto it = drops->left.find(access.token + "/" + kind + "/" + std::to_string(after));
                       if (it != drops->left.end() && it->second > 0) {
                           // With times = 2 the first two requests for this page fail and the
                           // third is answered normally.
                           --it->second;
                           sendError(res, 500, "dropped page", "server_error");
                           return;
                       }
                   }
                   int total = 0;
                   if (kind == "documents")
                       total = kPanelDocuments;
                   else if (kind == "bank")
                       total = kPanelBankLines;
                   else if (kind == "imports")
                       total = kPanelImports;
                   else {
                       sendError(res, 422, "kind: documents, bank or imports", "invalid");
                       return;
                   }
                   // The links use the host the client itself asked for, so they lead back to this
                   // service on whatever port it was reached.
                   const std::string root = "http://" + req.get_header_value("Host");
                   Json items = Json::array();
                   // A negative cursor starts at item 0 but keeps its own upper bound: after =
                   // -100 gives items 0 to 199 and "next" 200, so nothing is skipped or repeated.
                   // A cursor at or past the total gives an empty list and no "next".
                   for (long long i = std::max(0LL, after); i < total && i < after + kPanelPageSize; ++i) {
                       if (kind == "documents")
                           items.push_back(panelDocument(access.token, root, int(i)));
                       else if (kind == "bank")
                           items.push_back(panelBankLine(access.token, int(i)));
                       else
                           items.push_back(panelImport(int(i)));
                   }
                   Json page = {{"items", items}};
                   // The key is left out on the last page, and its absence is what ends the
                   // paging. A total that is an exact multiple of the page size does not cause an
                   // extra empty page, because the comparison is strict.
                   if (after + kPanelPageSize < total)
                       page["next"] = after + kPanelPageSize;
                   sendJson(res, 200, page);
               }));

    // {"kind": "bank", "after": 0, "times": 1}
    router.post(index + "/__drop", withDossier(context.store, [drops](Database&, const DossierContext& access,
                                                                      const httplib::Request& req,
                                                                      httplib::Response& res) {
                    // With exceptions turned off, malformed JSON gives a discarded value, which is
                    // not an object and so gets the same 422 as a missing kind.
                    const Json body = Json::parse(req.body, nullptr, false);
                    if (!body.is_object() || !body.contains("kind")) {
                        sendError(res, 422, "kind is required", "invalid");
                        return;
                    }
                    std::lock_guard lock(drops->mutex);
                    // Assigning replaces what was left from an earlier call instead of adding to
                    // it, so times = 0 cancels a pending drop. Without "after" and "times" the
                    // first page fails once.
                    drops->left[access.token + "/" + body.value("kind", std::string()) + "/" +
                                std::to_string(body.value("after", 0LL))] = body.value("times", 1);
                    sendJson(res, 200, Json::object());
                }));

    // The dossier's search: documents, bank lines and imports whose words hold the query, the
    // first 20 of each.
    router.get("/v1/companies/([^/]+)/panel/search",
               withDossier(context.store, [](Database&, const DossierContext& access, const httplib::Request& req,
                                             httplib::Response& res) {
                   // Folded once here, as panelMatches expects. The length check also keeps out
                   // the empty query, which would match every item.
                   const std::string query = panelLower(req.get_param_value("q"));
                   if (query.size() < 2) {
                       sendError(res, 422, "q: two characters at least", "invalid");
                       return;
                   }
                   const std::string root = "http://" + req.get_header_value("Host");
                   Json documents = Json::array();
                   // Items are tried in index order and the loop stops at the twentieth match:
                   // "f2024" is in every document number, so it gives F2024/0001 to F2024/0020.
                   for (int i = 0; i < kPanelDocuments && documents.size() < kPanelSearchLimit; ++i)
                       if (Json item = panelDocument(access.token, root, i); panelMatches(item, query, {"number", "party", "subject"}))
                           documents.push_back(std::move(item));
                   Json bank = Json::array();
                   for (int i = 0; i < kPanelBankLines && bank.size() < kPanelSearchLimit; ++i)
                       if (Json item = panelBankLine(access.token, i); panelMatches(item, query, {"party", "text"}))
                           bank.push_back(std::move(item));
                   Json imports = Json::array();
                   // The imports share one text, so a query like "coda" gives all eight.
                   for (int i = 0; i < kPanelImports && imports.size() < kPanelSearchLimit; ++i)
                       if (Json item = panelImport(i); panelMatches(item, query, {"name", "text"}))
                           imports.push_back(std::move(item));
                   sendJson(res, 200, {{"documents", documents}, {"bank", bank}, {"imports", imports}});
               }));

    // The files, without a session, as the storage of signed links answers.
    router.get("/v1/panel-files/([^/]+)", [](const httplib::Request& req, httplib::Response& res) {
        // The name is only compared with fixed ones and never used to open a file. missing.pdf has
        // no branch and ends in the final 404, and denied.pdf is answered although no document
        // links to it.
        const std::string name = req.matches[1];
        if (name == "facture.pdf" || name == "slow.pdf")
            res.set_content(panelPdf(), "application/pdf");
        else if (name == "ticket.png")
            res.set_content(messengerPhotoPng(), "image/png");
        else if (name == "note.txt")
            res.set_content("Note de frais : parking et péage", "text/plain; charset=utf-8");
        else if (name == "forbidden.pdf")
            sendError(res, 403, "forbidden", "forbidden");
        else if (name == "denied.pdf") {
            // What a storage's refusal looks like: an HTML page, not the service's JSON.
            res.status = 403;
            res.set_content("<html><body><h1>403 Forbidden</h1></body></html>", "text/html; charset=utf-8");
        }
        else if (name == "exact.bin")
            res.set_content(std::string(kPanelLargestKept, 'x'), "application/octet-stream");
        else if (name == "large.bin")
            res.set_content(std::string(30'000'000, 'y'), "application/octet-stream");
        else
            sendError(res, 404, "not found", "not_found");
    });
}

} // namespace kvts
