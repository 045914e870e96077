#pragma once
// Shared helpers of the routes of a dossier's documents and of the files made from them:
// document imports, batches, sales drafts, mailed reports, bank lines, statement files,
// card statements and exports (routes_documents.cpp, routes_document_imports.cpp,
// routes_document_flows.cpp, routes_bank.cpp, routes_exports.cpp).
//
// The records these features add (imports, bank lines, statement files, drafts, jobs, ...)
// are kept whole as JSON in one table, "kept_records", by kind: the stand-in only needs
// to hand back what it was given or seeded, with the few changes each route makes. Seeded
// by seedDocumentFlows (seed_documents.cpp) for every dossier.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/route_access.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;
class DataStore;
class Router;
struct RouteContext;

void registerDocumentImportRoutes(Router& router, RouteContext& context);
void registerDocumentFlowRoutes(Router& router, RouteContext& context);
void registerBankRoutes(Router& router, RouteContext& context);
void registerExportRoutes(Router& router, RouteContext& context);
void registerDocumentExportRoutes(Router& router, RouteContext& context);

// ---- kept records ----------------------------------------------------------------------------

struct KeptRecord {
    std::int64_t id = 0;
    std::optional<std::int64_t> companyId;
    std::optional<std::int64_t> userId;
    std::string key;     // a text token, for records that are reached by one
    Json body;           // holds "id" (and the key's field) as well
    std::string content; // the bytes of a file the record stands for
};

void createKeptRecords(Database& db);
// Stores a record; its id is written into body["id"] unless `key` names another field.
KeptRecord keepRecord(Database& db, std::string_view kind, std::optional<std::int64_t> companyId,
                      std::optional<std::int64_t> userId, Json body, std::string key = {}, std::string content = {});
std::optional<KeptRecord> findKept(Database& db, std::string_view kind, std::int64_t id);
std::optional<KeptRecord> findKeptByKey(Database& db, std::string_view kind, std::string_view key);
// In id order.
std::vector<KeptRecord> keptOfCompany(Database& db, std::string_view kind, std::int64_t companyId);
std::vector<KeptRecord> keptOfUser(Database& db, std::string_view kind, std::int64_t userId);
void updateKept(Database& db, std::int64_t id, const Json& body);
void removeKept(Database& db, std::int64_t id);

// ---- answers ---------------------------------------------------------------------------------

// A numbered path segment or query value; none when it is not a whole number.
std::optional<std::int64_t> wholeNumber(std::string_view text);
std::optional<std::string> queryText(const httplib::Request& req, const char* key); // none when absent or empty
std::int64_t queryInt(const httplib::Request& req, const char* key, std::int64_t fallback);

// One page of `items` with "data", "current_page", "last_page", "per_page" and "total".
Json pageOf(const std::vector<Json>& items, std::int64_t page, std::int64_t perPage, Json counts = nullptr);

// An answer of file bytes, with a Content-Disposition naming the file when a name is given.
void sendFile(httplib::Response& res, std::string bytes, const std::string& contentType,
              const std::string& fileName = {});

// A ZIP archive (stored, not compressed) of the given files.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& files);
// A minimal Office Open XML workbook of one sheet named `sheetName`, whose worksheet part is
// `sheetXml` (a whole <worksheet> document): what a spreadsheet program opens.
std::string xlsxWorkbook(const std::string& sheetName, const std::string& sheetXml);
// The same workbook with one row of inline strings per row of `rows`.
std::string xlsxOfRows(const std::string& sheetName, const std::vector<std::vector<std::string>>& rows);
// A workbook of several sheets, each a name and its worksheet, in order.
std::string xlsxWorkbookOfSheets(const std::vector<std::pair<std::string, std::string>>& sheets);
// A one-page PDF that shows the given lines of text.
std::string simplePdf(const std::vector<std::string>& lines);
// A real PDF of several A4 pages in standard Helvetica (libharu): each page shows the title,
// the given lines and "Page n / count". The same input gives the same bytes.
std::string multiPagePdf(const std::string& title, const std::vector<std::string>& lines, int pages);

// The signature of a document's file address "/signed-files/documents/{id}?signature=...":
// the address needs no session, the signature is its only key.
std::string documentFileSignature(std::int64_t documentId);
// The absolute address of an import's uploaded file, signed like a document's
// ("/signed-files/document-imports/{id}?signature=..."): the viewer fetches it without a session.
std::string importFileAddress(const httplib::Request& req, std::int64_t importId);
// Whether `signature` is the one `importFileAddress` wrote for the import.
bool importFileSignatureHolds(std::int64_t importId, const std::string& signature);
// The PDF of a document as its signed address serves it (two to four pages; routes_documents.cpp).
std::string documentPdfBytes(const Json& document);
// Document addresses that the seed writes relative ("/signed-files/...") made absolute
// for the request's host: "pdf_url", "xml_url" and the files' "file_url".
void absoluteDocumentUrls(Json& document, const httplib::Request& req);

// "http://<host>" of the request, for the absolute addresses the service hands out.
std::string originOf(const httplib::Request& req);

// Amounts in cents as the service writes them: JSON numbers in currency units.
Json money(std::int64_t cents);

} // namespace kvts
