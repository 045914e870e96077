// The dossier's cloud archive and the mirror settings of a firm:
//
// GET    /v1/companies/{c}/cloud/tree                {"tree": [{"category", "count", "years": [{"year", "count"}]}],
//                                                     "facets": {"third_parties", "tags"}}
// GET    /v1/companies/{c}/cloud/items?category&year&third_party&tag&q&page&per_page
//                                                    {"items", "tokens", "total", "took_ms", "current_page"}
// GET    /v1/companies/{c}/cloud/manifest            {"settings": {"keep_days", "max_bytes"}, "items"}: every
//                                                    document while the signed-in user mirrors this dossier's
//                                                    accounting files, else none
// GET    /v1/companies/{c}/cloud/items/{id}/download the bytes, with Content-Disposition
// GET    /v1/companies/{c}/cloud/items/{id}/url      {"url": a signed address on /signed-files/}
// GET    /signed-files/{id}?signature=...            the bytes; no session, the signature is the key
// GET    /v1/firms/{firm}/cloud-sync                 {"effective": the user's own settings, else the firm's,
//                                                     else the defaults; "can_edit_firm"}
// PUT    /v1/firms/{firm}/cloud-sync                 {"scope": "user" | "firm", "accounting_files",
//                                                     "messenger_files", "all_companies", "companies",
//                                                     "max_bytes", "keep_days"}; "firm" for managers only
#include "cloud/routes_cloud.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace kvts {

namespace {

using Req = httplib::Request;
using Res = httplib::Response;

// A one-page PDF that readers open, showing `text` (plain ASCII).
std::string cloudPdf(const std::string& text)
{
    // The text goes into a PDF literal string without escaping, so callers must pass no
    // parentheses or backslashes. /F1 is resolved through the page's Resources to object 5.
    const std::string stream = "BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET";
    // Position fixes identity: the entry at index i is written as object i + 1, and references
    // such as "4 0 R" count on it. Inserting or reordering an entry means renumbering the
    // references.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at its "N 0 obj" line.
        // The first one is 9, the length of the header line.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list: five objects give "0 6".
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        // A cross-reference entry must be exactly 20 bytes, since readers seek into the table by
        // multiplication: 10 digits, a space, 5 digits, a space, "n", a space and the newline. The
        // buffer of 24 leaves room for the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Hands out one shared image, built on the first call. The explicit length is essential because
// the literal contains zero bytes: without it the string would end at the first of them, after
// eight bytes. Whoever changes the bytes must change the length too.
const std::string& cloudPng()
{
    static const std::string png("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00"
                                 "\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78"
                                 "\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49"
                                 "\x45\x4e\x44\xae\x42\x60\x82",
                                 70);
    return png;
}

// What the archive lists beside the file itself.
struct CloudListing {
    // Empty when the document has no date; the item's JSON then has no "date" member.
    std::string date;
    // Empty when there is none. Such a document adds nothing to the facets, but its item still
    // carries an empty "third_party".
    std::string thirdParty;
    // Without a value the item's JSON leaves "amount" out, which keeps an unknown amount apart
    // from zero.
    std::optional<double> amount;
    bool draft = false;
    std::vector<std::string> tags;
    std::string text; // what the full-text search reads and the snippet shows
};

// Joins the part that cloudDocuments() hands to other code with the part that only the routes here
// use.
struct CloudDocumentRow {
    CloudDocumentFacts facts;
    CloudListing listing;
};

// The single source for the routes and for the lookups at the end. The rows are built once, on the
// first call, and never change afterwards, so pointers and references into them stay valid while
// requests are served. Their order is the order of the items, the manifest and the tree's
// categories.
const std::vector<CloudDocumentRow>& cloudRows()
{
    static const std::vector<CloudDocumentRow> rows = [] {
        std::vector<CloudDocumentRow> r;
        const auto add = [&r](std::int64_t id, std::string title, std::string category, std::optional<int> year,
                              std::string extension, std::string bytes, CloudListing listing) {
            r.push_back({{id, std::move(title), std::move(category), year, std::move(extension), std::move(bytes)},
                         std::move(listing)});
        };
        // One name needs the extended form of the Content-Disposition header, another has a blank.
        add(1, "r\xc3\xa9sum\xc3\xa9.pdf", "purchase", 2024, "pdf", cloudPdf("Resume 2024"),
            {"2024-03-05",
             "Fa\xc3\xa7"
             "ade Lumi\xc3\xa8re",
             1210.0,
             false,
             {"travaux"},
             "Facade renovation invoice"});
        add(2, "facture 2023.pdf", "sales_invoice", 2023, "pdf", cloudPdf("Facture 2023"),
            {"2023-11-20", "Brasserie du Parc", 845.5, false, {}, "Catering for the year-end party"});
        // The upper-case extension is sent to clients as it stands; cloudContentTypeOf lowers it
        // before choosing the type, so the file is still served as a PDF.
        add(3, "Contrat de bail.pdf", "contract", 2025, "PDF", cloudPdf("Contrat de bail"),
            {"2025-01-02", "Immo Delta", std::nullopt, false, {"bail"}, "Lease of the office, nine years"});
        add(4, "Ticket parking.png", "receipt", 2025, "png", cloudPng(),
            {"2025-02-14", "", 12.0, false, {}, "Parking receipt"});
        add(5, "Avertissement-extrait de r\xc3\xb4le.pdf", "tax_notice", 2025, "pdf", cloudPdf("Tax notice"),
            {"2025-04-30", "SPF Finances", 2450.0, false, {}, "Personal income tax notice"});
        add(6, "Mandat de domiciliation.pdf", "bank", 2025, "pdf", cloudPdf("Direct debit mandate"),
            {"2025-05-12", "Banque Nord", std::nullopt, true, {}, "Direct debit mandate, to sign"});
        // The row without year, date or third party: the tree and the manifest give its year as
        // null, and a year filter never finds it.
        add(7, "Notes de r\xc3\xa9union.txt", "exchange", std::nullopt, "txt",
            "Meeting notes\nNext closing in March.\n", {"", "", std::nullopt, false, {}, "Meeting notes"});
        // Shares the tag "travaux" with document 1, so filtering on that tag finds two documents
        // while the facets list it once.
        add(8, "Police incendie.pdf", "insurance", 2024, "pdf", cloudPdf("Fire insurance"),
            {"2024-09-01", "Assur Plus", 380.25, false, {"travaux"}, "Fire insurance policy"});
        return r;
    }();
    return rows;
}

// Null for an unknown id, which the routes turn into an error answer. The pointer leads into the
// static rows, so callers must not free it.
const CloudDocumentRow* cloudRow(std::int64_t id)
{
    for (const auto& row : cloudRows())
        if (row.facts.id == id)
            return &row;
    return nullptr;
}

// Depends on nothing but the id, so the route that issues an address and the one that checks it
// agree without storing anything. Document 1 gives 1 * 7919 + 17 = 7936, hence "sig7936".
std::string cloudSignatureOf(std::int64_t id) { return "sig" + std::to_string(id * 7919 + 17); }

// An absent parameter and an empty one both read as the empty string, which the item filters take
// as "no filter".
std::string cloudParam(const Req& req, const char* key)
{
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// Works byte by byte, so a UTF-8 letter becomes one escape per byte: "\xc3\xa9" turns into
// "%C3%A9". Reading the bytes as unsigned matters twice: isalnum is undefined for negative values,
// and c >> 4 must stay an index from 0 to 15.
std::string cloudPercentEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Sends the name twice: a plain ASCII form for clients that know only filename, and the exact
// UTF-8 form in filename*. Each non-ASCII byte becomes an underscore in the first, so document 1
// reads "r__sum__.pdf" there. Names must hold no double quote, as it would end the quoted form
// early.
std::string cloudDisposition(const std::string& name)
{
    std::string plain;
    for (unsigned char c : name)
        plain += c < 0x80 ? static_cast<char>(c) : '_';
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + cloudPercentEncode(name);
}

// Goes byte by byte, so in the default C locale only ASCII letters change; accented letters match
// in a search only when typed in the same case.
std::string cloudLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Any extension other than pdf and png falls through to plain text, so a new kind of file needs
// its own case here.
std::string cloudContentTypeOf(const CloudDocumentFacts& d)
{
    const std::string ext = cloudLower(d.extension);
    return ext == "pdf" ? "application/pdf" : ext == "png" ? "image/png" : "text/plain; charset=utf-8";
}

// Both the session download and the signed address answer through here, which keeps their headers
// and bytes identical.
void cloudSendDocument(Res& res, const CloudDocumentFacts& d)
{
    res.set_header("Content-Disposition", cloudDisposition(d.title));
    res.set_content(d.bytes, cloudContentTypeOf(d));
}

// Splits on any run of whitespace. A blank query yields no words, and the items route then treats
// the request as having no search at all.
std::vector<std::string> cloudWordsOf(const std::string& q)
{
    std::vector<std::string> words;
    std::istringstream in(q);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A missing date or amount is left out rather than sent as null. The snippet is the row's whole
// search text and is sent only when the request searched for words.
Json cloudItemJson(const CloudDocumentRow& row, bool withSnippet)
{
    const auto& d = row.facts;
    Json item = Json{{"id", d.id}, {"title", d.title}, {"category", d.category}};
    if (!row.listing.date.empty())
        item["date"] = row.listing.date;
    item["third_party"] = row.listing.thirdParty;
    if (row.listing.amount)
        item["amount"] = *row.listing.amount;
    item["is_draft"] = row.listing.draft;
    if (withSnippet)
        item["snippet"] = row.listing.text;
    item["extension"] = d.extension;
    item["tags"] = row.listing.tags;
    return item;
}

// The mirror settings: the defaults, the firm's, and each user's own.
struct CloudSettingsState {
    std::map<std::int64_t, Json> firm;                          // firm id -> settings
    std::map<std::pair<std::int64_t, std::int64_t>, Json> user; // (firm id, user id) -> settings
};

// The answer until something is saved. Mirroring of accounting files is off, so the manifest lists
// no documents by default, even though all_companies is true. The size limit is 5 * 1024^3 bytes,
// too large for a 32-bit integer, hence the LL.
Json defaultCloudSettings()
{
    return Json{{"accounting_files", false},  {"messenger_files", false},  {"all_companies", true},
                {"companies", Json::array()}, {"max_bytes", 5368709120LL}, {"keep_days", 0}};
}

// The first settings found are taken whole; nothing is merged member by member. Once a user has
// saved their own, later changes to the firm's settings no longer reach them.
Json cloudEffectiveSettings(const CloudSettingsState& state, std::int64_t firmId, std::int64_t userId)
{
    if (const auto it = state.user.find({firmId, userId}); it != state.user.end())
        return it->second;
    if (const auto it = state.firm.find(firmId); it != state.firm.end())
        return it->second;
    return defaultCloudSettings();
}

// Empty both for an unknown dossier and for one without a firm; the manifest then falls back to
// the defaults.
std::optional<std::int64_t> cloudFirmOfDossier(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT firm_id FROM companies WHERE id = ?");
    q.with(companyId);
    // The step must come first: a column can be read only once there is a row.
    if (!q.step() || q.isNull(0))
        return std::nullopt;
    return q.integer(0);
}

// Whether the user's settings mirror this dossier's accounting documents.
bool cloudMirrorsDossier(const Json& settings, const std::string& token)
{
    // This switch comes before the choice of dossiers: when it is off or missing, neither
    // all_companies nor the list matters.
    if (!settings.value("accounting_files", false))
        return false;
    // When set, the list of companies is not consulted, so an empty list does not exclude
    // anything.
    if (settings.value("all_companies", true))
        return true;
    // The type is tested before the value is read, because reading a JSON value of another type as
    // a string throws.
    for (const auto& c : settings.value("companies", Json::array()))
        if (c.is_string() && c.get<std::string>() == token)
            return true;
    return false;
}

// Only the manifest handler captures the settings; the other routes ignore them. It holds its own
// shared_ptr, so the state lives as long as the handler does.
void registerArchiveRoutes(Router& router, RouteContext& context, std::shared_ptr<CloudSettingsState> settings)
{
    router.get(
        "/v1/companies/([^/]+)/cloud/tree",
        withDossier(context.store, [](Database&, const DossierContext&, const Req&, Res& res) {
            Json tree = Json::array();
            // A vector keeps the categories in the order in which the rows first show them,
            // whereas the sets below sort the facets and drop duplicates.
            std::vector<std::string> categories;
            std::set<std::string> parties, tags;
            for (const auto& row : cloudRows()) {
                if (std::find(categories.begin(), categories.end(), row.facts.category) == categories.end())
                    categories.push_back(row.facts.category);
                if (!row.listing.thirdParty.empty())
                    parties.insert(row.listing.thirdParty);
                tags.insert(row.listing.tags.begin(), row.listing.tags.end());
            }
            for (const auto& category : categories) {
                // The map sorts by year and -1 stands below any real year. Walking it backwards
                // therefore lists the newest year first and the documents without a year last,
                // with -1 sent as null.
                std::map<int, int> years; // year (-1: none) -> count
                int count = 0;
                for (const auto& row : cloudRows())
                    if (row.facts.category == category) {
                        ++count;
                        ++years[row.facts.year.value_or(-1)];
                    }
                Json yearList = Json::array();
                for (auto it = years.rbegin(); it != years.rend(); ++it)
                    yearList.push_back(Json{{"year", it->first < 0 ? Json() : Json(it->first)}, {"count", it->second}});
                tree.push_back(Json{{"category", category}, {"count", count}, {"years", yearList}});
            }
            sendJson(res, 200,
                     Json{{"tree", tree}, {"facets", Json{{"third_parties", Json(parties)}, {"tags", Json(tags)}}}});
        }));
    router.get(
        "/v1/companies/([^/]+)/cloud/items",
        withDossier(context.store, [](Database&, const DossierContext&, const Req& req, Res& res) {
            const std::string category = cloudParam(req, "category");
            const std::string year = cloudParam(req, "year");
            const std::string party = cloudParam(req, "third_party");
            const std::string tag = cloudParam(req, "tag");
            const std::vector<std::string> words = cloudWordsOf(cloudParam(req, "q"));
            // atoi gives 0 for text that is not a number, and the lower bound turns that into page
            // 1.
            const int page =
                std::max(1, std::atoi((cloudParam(req, "page").empty() ? "1" : cloudParam(req, "page")).c_str()));
            // Absent means 50; anything else is forced into 1 to 200, so "500" gives 200 and "0"
            // or "abc" gives 1.
            const int perPage = std::clamp(
                std::atoi((cloudParam(req, "per_page").empty() ? "50" : cloudParam(req, "per_page")).c_str()), 1, 200);
            std::vector<const CloudDocumentRow*> found;
            for (const auto& row : cloudRows()) {
                if (!category.empty() && category != row.facts.category)
                    continue;
                // A document without a year fails any year filter, and testing that first keeps
                // the optional from being read while empty.
                if (!year.empty() && (!row.facts.year || std::atoi(year.c_str()) != *row.facts.year))
                    continue;
                if (!party.empty() && party != row.listing.thirdParty)
                    continue;
                const auto& rowTags = row.listing.tags;
                if (!tag.empty() && std::find(rowTags.begin(), rowTags.end(), tag) == rowTags.end())
                    continue;
                // Title, third party and text are searched as one lower-case string, so the words
                // of a query may be spread over them: "parc cater" finds document 2 through its
                // third party and its text.
                const std::string haystack =
                    cloudLower(row.facts.title + " " + row.listing.thirdParty + " " + row.listing.text);
                // Every word must occur, as a substring and not necessarily as a whole word. With
                // no words all_of is true, so a request without a search keeps each row that
                // passed the filters.
                const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                    return haystack.find(cloudLower(w)) != std::string::npos;
                });
                if (all)
                    found.push_back(&row);
            }
            Json items = Json::array();
            // Page 2 with 3 per page starts at index 3 and ends before 6. The factors are widened
            // before multiplying so that a large page number does not overflow int. A page past
            // the end gives an empty list, while "total" still counts all matches.
            const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(perPage);
            for (std::size_t i = first; i < found.size() && i < first + static_cast<std::size_t>(perPage); ++i)
                items.push_back(cloudItemJson(*found[i], !words.empty()));
            Json answer{{"items", items}, {"tokens", Json(words)}, {"total", found.size()}, {"current_page", page}};
            // Present only when words were searched for; the value is fixed, not measured.
            if (!words.empty())
                answer["took_ms"] = 3;
            sendJson(res, 200, answer);
        }));
    router.get(
        "/v1/companies/([^/]+)/cloud/manifest",
        withDossier(context.store, [settings](Database& db, const DossierContext& dossier, const Req&, Res& res) {
            // A dossier without a firm gets the defaults, whose accounting_files is off, so its
            // list stays empty.
            const auto firm = cloudFirmOfDossier(db, dossier.companyId);
            const Json effective =
                firm ? cloudEffectiveSettings(*settings, *firm, dossier.userId) : defaultCloudSettings();
            Json items = Json::array();
            if (cloudMirrorsDossier(effective, dossier.token))
                for (const auto& row : cloudRows()) {
                    const auto& d = row.facts;
                    // "size" is the length of the very bytes the download sends, so a client can
                    // compare the two. Each document stays at version 1 because the rows never
                    // change.
                    items.push_back(Json{{"id", d.id},
                                         {"version", 1},
                                         {"size", d.bytes.size()},
                                         {"extension", d.extension},
                                         {"name", d.title},
                                         {"category", d.category},
                                         {"year", d.year ? Json(*d.year) : Json()}});
                }
            sendJson(res, 200,
                     Json{{"settings", Json{{"keep_days", effective.value("keep_days", 0)},
                                            {"max_bytes", effective.value("max_bytes", 5368709120LL)}}},
                          {"items", items}});
        }));
    router.get("/v1/companies/([^/]+)/cloud/items/(\\d+)/download",
               withDossier(context.store, [](Database&, const DossierContext&, const Req& req, Res& res) {
                   // The first group of the pattern is the dossier's token, so the id is the
                   // second. The pattern lets only digits through to stoll.
                   const auto* row = cloudRow(std::stoll(req.matches[2].str()));
                   if (!row)
                       return sendError(res, 404);
                   cloudSendDocument(res, row->facts);
               }));
    router.get(
        "/v1/companies/([^/]+)/cloud/items/(\\d+)/url",
        withDossier(context.store, [](Database&, const DossierContext&, const Req& req, Res& res) {
            const auto* row = cloudRow(std::stoll(req.matches[2].str()));
            if (!row)
                return sendError(res, 404);
            // The address is built on the Host the client itself used, so it leads back to this
            // service under whatever name or port it was reached.
            const std::string root = "http://" + req.get_header_value("Host");
            const auto id = row->facts.id;
            sendJson(res, 200,
                     Json{{"url", root + "/signed-files/" + std::to_string(id) + "?signature=" + cloudSignatureOf(id)},
                          {"expires_in", 300}});
        }));
    // A signed address needs no session: the signature is the only key to it.
    router.get("/signed-files/(\\d+)", [](const Req& req, Res& res) {
        const std::int64_t id = std::stoll(req.matches[1].str());
        const auto* row = cloudRow(id);
        // An unknown id and a wrong signature get the same answer. The row is tested first, so a
        // signature is computed only for ids that exist.
        if (!row || cloudParam(req, "signature") != cloudSignatureOf(id))
            return sendError(res, 403);
        cloudSendDocument(res, row->facts);
    });
}

// The members a saved setting must carry, and their kinds.
bool checkCloudSettings(const Json& body, FieldErrors& errors)
{
    // A missing member is reported like one of the wrong type. The checks do not stop at the first
    // error, so one answer can name all the fields at fault.
    const auto boolean = [&](const char* key) {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_boolean())
            errors.add(key, std::string("The ") + key + " field must be true or false.");
    };
    // The type test precedes the read and also refuses fractions: 1.5 is a number but not an
    // integer. The bounds are inclusive, so keep_days may be 0 but max_bytes may not.
    const auto integer = [&](const char* key, std::int64_t min) {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < min)
            errors.add(key, std::string("The ") + key + " field must be a whole number of at least "
                                + std::to_string(min) + ".");
    };
    boolean("accounting_files");
    boolean("messenger_files");
    boolean("all_companies");
    integer("max_bytes", 1);
    integer("keep_days", 0);
    // An empty list passes, since all_of holds for no elements. Only the type of the tokens is
    // checked here, not whether such dossiers exist.
    const auto companies = body.find("companies");
    if (companies == body.end() || !companies->is_array()
        || !std::all_of(companies->begin(), companies->end(), [](const Json& c) { return c.is_string(); }))
        errors.add("companies", "The companies field must be a list of dossier tokens.");
    const std::string scope = body.value("scope", std::string());
    if (scope != "user" && scope != "firm")
        errors.add("scope", "The scope must be user or firm.");
    return errors.empty();
}

// The handlers keep a reference to the context, which must outlive the router, but share ownership
// of the state.
void registerMirrorSettingRoutes(Router& router, RouteContext& context, std::shared_ptr<CloudSettingsState> state)
{
    router.get("/v1/firms/([^/]+)/cloud-sync", [&context, state](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            if (const auto m = requireFirmMembership(db, req, res, req.matches[1].str()))
                sendJson(res, 200,
                         Json{{"effective", cloudEffectiveSettings(*state, m->firmId, m->userId)},
                              {"can_edit_firm", m->canManage()}});
        });
    });
    router.put("/v1/firms/([^/]+)/cloud-sync", [&context, state](const Req& req, Res& res) {
        context.store.run([&](Database& db) {
            const auto m = requireFirmMembership(db, req, res, req.matches[1].str());
            if (!m)
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            if (!checkCloudSettings(*body, errors))
                return errors.send(res);
            // The scope is already known to be "user" or "firm" here. Because the fields are
            // checked before the right to manage, a faulty body gets its field errors even from a
            // member who may not set the firm's default.
            const bool firmScope = body->value("scope", std::string()) == "firm";
            if (firmScope && !m->canManage())
                return sendError(res, 403, "Only the firm's managers set its default.");
            // Copies just the named settings, so "scope" and unknown members are not stored. at()
            // would throw on a missing key; checkCloudSettings has already required all six, so a
            // new setting has to be added there as well as here.
            Json stored = Json::object();
            for (const char* key :
                 {"accounting_files", "messenger_files", "all_companies", "companies", "max_bytes", "keep_days"})
                stored[key] = body->at(key);
            // Replaces the earlier settings as a whole; the scope decides whether they apply to
            // the firm or to this user within this firm.
            if (firmScope)
                state->firm[m->firmId] = stored;
            else
                state->user[{m->firmId, m->userId}] = stored;
            // Answers with what now applies to the caller, which may differ from what was just
            // saved: a manager who sets the firm's default but has settings of their own gets
            // their own back.
            sendJson(res, 200,
                     Json{{"effective", cloudEffectiveSettings(*state, m->firmId, m->userId)},
                          {"can_edit_firm", m->canManage()}});
        });
    });
}

} // namespace

// Holds copies of the facts made on the first call, so its elements match those from
// cloudDocument() in content but not in address. Compare them by id, not by pointer.
const std::vector<CloudDocumentFacts>& cloudDocuments()
{
    static const std::vector<CloudDocumentFacts> documents = [] {
        std::vector<CloudDocumentFacts> out;
        for (const auto& row : cloudRows())
            out.push_back(row.facts);
        return out;
    }();
    return documents;
}

// Null for an unknown id; otherwise the pointer leads into the static rows and stays valid for the
// rest of the run.
const CloudDocumentFacts* cloudDocument(std::int64_t id)
{
    const auto* row = cloudRow(id);
    return row ? &row->facts : nullptr;
}

// Both groups of routes must receive the same state object: that is how settings saved by a PUT
// show up in the next manifest. The state lives in memory only, so each call here starts again
// from the defaults.
void registerCloudRoutes(Router& router, RouteContext& context)
{
    auto settings = std::make_shared<CloudSettingsState>();
    registerArchiveRoutes(router, context, settings);
    registerMirrorSettingRoutes(router, context, settings);
}

} // namespace kvts
