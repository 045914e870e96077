// Exports of a dossier's documents:
//
// POST /v1/companies/{c}/documents/export {"format", "type", "direction", "status", "q", "from", "to",
//                                          "third_party_id", "amount_min", "amount_max"}
//      "csv"  -> one line per matching document (text/csv)
//      "xlsx" -> a real workbook of the same lines (one sheet, inline strings)
//      "accountant" -> ZIP: summary.csv, documents.xlsx, pdf/<number>.pdf, xml/<number>.xml
//      "files" -> ZIP of each document's own files (its PDF, and its XML when it has one)
//      "pdf"  -> ZIP of one PDF per document (as the document's signed address serves it)
//      "xml"  -> ZIP of one UBL-like invoice per document
//      More than kExportMaxDocuments matching documents: 422 with an empty message, as the
//      real service answers an export it will not make in one go. The fault switches force the
//      same answer for any filter (forceAnswer(path, {.status = 422, .message = ""})).
// POST /v1/companies/{c}/documents/export-zip {"ids", "format"} -> a ZIP of those documents in one
//      of "accountant", "files", "pdf", "xml"; 404 for an id outside the dossier.
//
// Entry names come from document numbers, with separators replaced, so every entry stays at
// the archive's top level or in its own folder.
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace kvts {

namespace {

// The limit is inclusive: the check is "greater than", so 1000 matching documents are exported and
// 1001 are refused.
constexpr std::size_t kExportMaxDocuments = 1000;

const std::set<std::string> kExportFormats{"accountant", "files", "pdf", "xml", "csv", "xlsx"};
// The subset whose answer is an archive. "csv" and "xlsx" are missing because the export-zip route
// answers with a ZIP, so it refuses those two.
const std::set<std::string> kExportZipFormats{"accountant", "files", "pdf", "xml"};

// Reads an amount bound in currency units and returns cents. An absent, unreadable, infinite or
// NaN text gives no value, and matches() then does not filter on that bound.
std::optional<std::int64_t> exportCents(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    // strtod leaves `end` at the start when it read no digits. It also accepts "inf" and "nan",
    // which llround cannot turn into a meaningful number, hence the finite test.
    if (end == text->c_str() || !std::isfinite(value))
        return std::nullopt;
    // Rounded rather than cut off: 19.99 * 100 is 1998.9999999999998 as a double, which must
    // become 1999 and not 1998.
    return std::llround(value * 100.0);
}

// Lowers both sides of the text search. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which the bytes of accented UTF-8 letters are where char is
// signed. In the default C locale those bytes stay as they are, so accented letters match only in
// the same case.
std::string exportLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The filters the export shares with the documents list, read from the body.
struct ExportFilter {
    // An empty optional means that the filter was not asked for, and matches() then skips it.
    std::optional<std::string> type, direction, status, q, from, to;
    // The bounds are in cents so that they compare as integers with a document's rounded amount.
    // Both ends are included.
    std::optional<std::int64_t> thirdPartyId, minCents, maxCents;

    static ExportFilter fromBody(const Json& body)
    {
        // Treats an empty text like an absent one, so a form that sends "status": "" asks for no
        // status filter rather than for documents with an empty status.
        auto opt = [&](const char* key) -> std::optional<std::string> {
            const std::string v = memberText(body, key);
            return v.empty() ? std::nullopt : std::optional<std::string>(v);
        };
        ExportFilter f;
        f.type = opt("type");
        f.direction = opt("direction");
        f.status = opt("status");
        f.q = opt("q");
        f.from = opt("from");
        f.to = opt("to");
        // Taken only from a JSON integer. Another kind of value leaves the filter unset instead of
        // refusing the request.
        if (const auto it = body.find("third_party_id"); it != body.end() && it->is_number_integer())
            f.thirdPartyId = it->get<std::int64_t>();
        f.minCents = exportCents(opt("amount_min"));
        f.maxCents = exportCents(opt("amount_max"));
        return f;
    }

    // The filters that are set must all hold; the first one that fails decides. The export route
    // runs this on the short listing of a document, so a field tested here has to be present in
    // what companyDocumentKeysJson returns.
    bool matches(const Json& d) const
    {
        if (type && memberText(d, "type") != *type)
            return false;
        if (direction && memberText(d, "direction") != *direction)
            return false;
        // As in the list: without a status, merged documents are left out.
        if (status ? memberText(d, "status") != *status : memberText(d, "status") == "merged")
            return false;
        // Dates are compared as text. That gives calendar order as long as both sides are written
        // year first with fixed widths: "2025-03-31" sorts before "2025-04-01". Both ends of the
        // range are included.
        const std::string date = memberText(d, "document_date");
        if ((from && date < *from) || (to && date > *to))
            return false;
        const Json& party = jsonMember(d, "third_party_id");
        // The type is tested before get() because get<std::int64_t>() throws on a null. With this
        // filter set, a document without a third party does not match.
        if (thirdPartyId && (!party.is_number_integer() || party.get<std::int64_t>() != *thirdPartyId))
            return false;
        const Json& gross = jsonMember(d, "amount_gross");
        // An amount that is not a number counts as 0 cents: a minimum of 0.01 leaves the document
        // out, while a maximum alone of 0 or more keeps it.
        const std::int64_t cents = gross.is_number() ? std::llround(gross.get<double>() * 100.0) : 0;
        if ((minCents && cents < *minCents) || (maxCents && cents > *maxCents))
            return false;
        if (q) {
            // One plain substring search over the three fields joined by spaces. The search text
            // is not split into words, so "acme 2025" has to occur in exactly that form.
            const std::string hay = exportLower(memberText(d, "number") + " " + memberText(d, "third_party_name") + " "
                                                + memberText(d, "subject"));
            if (hay.find(exportLower(*q)) == std::string::npos)
                return false;
        }
        return true;
    }
};

// Falls back to 0 instead of throwing when the id is absent or not an integer, so a row or a file
// name can still be written.
std::int64_t exportId(const Json& d)
{
    const Json& id = jsonMember(d, "id");
    return id.is_number_integer() ? id.get<std::int64_t>() : 0;
}

// The document's number made safe as a file name, else "document-<id>".
std::string exportStem(const Json& d)
{
    std::string name = memberText(d, "number");
    // This fallback also guarantees that the name is not empty, which the front() call further
    // down relies on.
    if (name.empty())
        name = "document-" + std::to_string(exportId(d));
    // "2025/014" becomes "2025-014", so the number cannot open a folder of its own in the archive.
    // The cast to unsigned char keeps UTF-8 letters: as negative chars they would count as below
    // 0x20 and be replaced.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            c = '-';
    // A leading dot would make a hidden file or a relative name; ".." becomes "_.".
    if (name.front() == '.')
        name.front() = '_';
    return name;
}

// Quotes a cell only when it holds the separator, a quote or a line feed. The text A;"B" is
// written as "A;""B""", with the inner quotes doubled.
std::string exportCsvField(const std::string& value)
{
    if (value.find_first_of(";\"\n") == std::string::npos)
        return value;
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

// The order is shared with exportRow, and exportWorkbook picks its numeric columns by position (0
// for the id, 6 to 8 for the amounts). Moving or adding a column means changing all three
// together.
const std::vector<std::string> kExportColumns{"id",          "type", "direction", "number", "date",
                                              "third_party", "net",  "vat",       "gross",  "status"};

// Gives the cells as text in the order of kExportColumns. Amounts are dumped as JSON, so a null
// amount arrives as the text "null", which exportWorkbook tests for.
std::vector<std::string> exportRow(const Json& d)
{
    return {std::to_string(exportId(d)),
            memberText(d, "type"),
            memberText(d, "direction"),
            memberText(d, "number"),
            memberText(d, "document_date"),
            memberText(d, "third_party_name"),
            dumpJson(jsonMember(d, "amount_net")),
            dumpJson(jsonMember(d, "amount_vat")),
            dumpJson(jsonMember(d, "amount_gross")),
            memberText(d, "status")};
}

std::string exportCsv(const std::vector<Json>& docs)
{
    std::string out;
    // Used for the header and the rows alike. The separator goes before each cell but the first,
    // so a line does not end in ";".
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += (i ? ";" : "") + exportCsvField(cells[i]);
        out += "\n";
    };
    // Written before the loop, so an export without matching documents still has its header line.
    line(kExportColumns);
    for (const Json& d : docs)
        line(exportRow(d));
    return out;
}

// The column letters of a cell reference (0 -> A, 25 -> Z, 26 -> AA).
std::string exportColumnName(std::size_t index)
{
    std::string name;
    // Column letters count from 1 and have no zero digit, hence this shift and the "index - 1"
    // below. For 27 the index becomes 28: 27 % 26 = 1 gives "B", then 27 / 26 = 1 gives "A", so
    // the name is "AB".
    ++index;
    while (index > 0) {
        const std::size_t rest = (index - 1) % 26;
        // The last letter is found first, so later ones go in front of it.
        name.insert(name.begin(), static_cast<char>('A' + rest));
        index = (index - 1) / 26;
    }
    return name;
}

// A minimal Office Open XML workbook: one sheet, texts inline, amounts as numbers.
std::string exportWorkbook(const std::vector<Json>& docs)
{
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    std::size_t rowNumber = 0;
    // Appends one row to `sheet`. rowNumber is captured by reference and raised first, because
    // sheet rows count from 1 and the cell references ("A1", "B1") must carry the same number as
    // their row.
    auto row = [&](const std::vector<std::string>& cells, bool header) {
        ++rowNumber;
        sheet += "<row r=\"" + std::to_string(rowNumber) + "\">";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string ref = exportColumnName(i) + std::to_string(rowNumber);
            // The id and the amounts become numeric cells so that a spreadsheet can add them up.
            // The header stays text, and so does "null", which is not valid content for a numeric
            // cell.
            const bool number = !header && (i == 0 || (i >= 6 && i <= 8)) && !cells[i].empty() && cells[i] != "null";
            if (number)
                sheet += "<c r=\"" + ref + "\"><v>" + cells[i] + "</v></c>";
            else
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + xmlEscaped(cells[i]) + "</t></is></c>";
        }
        sheet += "</row>";
    };
    row(kExportColumns, true);
    for (const Json& d : docs)
        row(exportRow(d), false);
    sheet += "</sheetData></worksheet>";
    return xlsxWorkbook("Documents", sheet);
}

// A small UBL-like invoice of one document.
std::string exportUbl(const Json& d)
{
    // is_boolean() comes first because get<bool>() throws on a null; a document without the flag
    // is written as an invoice.
    const bool credit = jsonMember(d, "is_credit_note").is_boolean() && jsonMember(d, "is_credit_note").get<bool>();
    // Names both the element and the end of its namespace, so the two stay in step: "CreditNote"
    // goes with "...:CreditNote-2".
    const std::string root = credit ? "CreditNote" : "Invoice";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root
           + " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:" + root + "-2\">\n" + "  <ID>"
           + xmlEscaped(memberText(d, "number")) + "</ID>\n" + "  <IssueDate>"
           + xmlEscaped(memberText(d, "document_date")) + "</IssueDate>\n" + "  <DocumentCurrencyCode>"
           + xmlEscaped(memberText(d, "currency")) + "</DocumentCurrencyCode>\n" + "  <PartyName>"
           + xmlEscaped(memberText(d, "third_party_name")) + "</PartyName>\n" + "  <TaxExclusiveAmount>"
           + dumpJson(jsonMember(d, "amount_net")) + "</TaxExclusiveAmount>\n" + "  <TaxAmount>"
           + dumpJson(jsonMember(d, "amount_vat")) + "</TaxAmount>\n" + "  <PayableAmount>"
           + dumpJson(jsonMember(d, "amount_gross")) + "</PayableAmount>\n</" + root + ">\n";
}

// The archive of the given documents in one of the ZIP formats.
std::string exportZip(const std::vector<Json>& docs, const std::string& format)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (format == "accountant") {
        // These two cover the whole selection, so they are added once, before the loop over single
        // documents.
        entries.emplace_back("summary.csv", exportCsv(docs));
        entries.emplace_back("documents.xlsx", exportWorkbook(docs));
    }
    for (const Json& d : docs) {
        // The PDF and the XML of a document share this stem, so a reader can pair them.
        const std::string stem = exportStem(d);
        if (format == "pdf")
            entries.emplace_back(stem + ".pdf", documentPdfBytes(d));
        else if (format == "xml")
            entries.emplace_back(stem + ".xml", exportUbl(d));
        else if (format == "files") {
            entries.emplace_back(stem + ".pdf", documentPdfBytes(d));
            // The XML is made here from the document's fields; its "xml_url" only tells whether
            // the document has one.
            if (!memberText(d, "xml_url").empty())
                entries.emplace_back(stem + ".xml", exportUbl(d));
        } else {
            entries.emplace_back("pdf/" + stem + ".pdf", documentPdfBytes(d));
            entries.emplace_back("xml/" + stem + ".xml", exportUbl(d));
        }
    }
    return zipArchive(entries);
}

void sendExportFormatError(httplib::Response& res)
{
    FieldErrors errors;
    errors.add("format", "This format is not available.");
    errors.send(res);
}

} // namespace

void registerDocumentExportRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;
    // The group captures the dossier's id from the path. Both routes below build on this prefix.
    const std::string docs = "/v1/companies/([^/]+)/documents";

    router.post(docs + "/export", withDossier(store, [](Database& db, const DossierContext& access,
                                                        const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const std::string format = memberText(*body, "format");
                    // Refused before the database is read, so exportZip is reached with known
                    // formats only.
                    if (!kExportFormats.count(format)) {
                        sendExportFormatError(res);
                        return;
                    }
                    // First pass of two: the filter runs on light listings and collects ids, and
                    // the limit is applied to those. Building the full JSON comes after that, so a
                    // selection that is too large costs no more than the listing.
                    const ExportFilter filter = ExportFilter::fromBody(*body);
                    // Chosen on what each document is listed by; only those chosen are written whole.
                    std::vector<std::int64_t> chosen;
                    for (const auto& d : companyDocumentKeysJson(db, access.companyId))
                        if (filter.matches(d))
                            chosen.push_back(jsonMember(d, "id").get<std::int64_t>());
                    if (chosen.size() > kExportMaxDocuments) {
                        sendJson(res, 422, Json{{"message", ""}});
                        return;
                    }
                    std::vector<Json> found;
                    found.reserve(chosen.size());
                    // Keeps the order of the listing, which becomes the order of the lines and
                    // entries in the file.
                    for (const std::int64_t id : chosen)
                        found.push_back(documentJson(db, id));
                    if (format == "csv")
                        sendFile(res, exportCsv(found), "text/csv; charset=utf-8", "documents.csv");
                    else if (format == "xlsx")
                        sendFile(res, exportWorkbook(found),
                                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "documents.xlsx");
                    else
                        sendFile(res, exportZip(found, format), "application/zip", "documents.zip");
                }));

    router.post(docs + "/export-zip", withDossier(store, [](Database& db, const DossierContext& access,
                                                            const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const auto ids = body->find("ids");
                    // An empty list is refused like a missing one, so the archive holds at least
                    // one document.
                    if (ids == body->end() || !ids->is_array() || ids->empty()) {
                        FieldErrors errors;
                        errors.add("ids", "Select at least one document.");
                        errors.send(res);
                        return;
                    }
                    // The format may be left out here and then means "pdf", whereas the export
                    // route refuses an empty format.
                    std::string format = memberText(*body, "format");
                    if (format.empty())
                        format = "pdf";
                    if (!kExportZipFormats.count(format)) {
                        sendExportFormatError(res);
                        return;
                    }
                    std::vector<Json> chosen;
                    for (const auto& id : *ids) {
                        // One bad id refuses the whole request. Nothing has been sent at this
                        // point, so the client gets either the full archive or an error.
                        if (!id.is_number_integer()) {
                            sendError(res, 404, "Document not found.");
                            return;
                        }
                        // Id and dossier are tested in one query, so a document of another dossier
                        // gets the same answer as one that does not exist. This has to come before
                        // documentJson, which is given the id alone.
                        auto check = db.prepare("SELECT 1 FROM documents WHERE id = ? AND company_id = ?;");
                        if (!check.with(id.get<std::int64_t>(), access.companyId).step()) {
                            sendError(res, 404, "Document not found.");
                            return;
                        }
                        chosen.push_back(documentJson(db, id.get<std::int64_t>()));
                    }
                    sendFile(res, exportZip(chosen, format), "application/zip", "documents.zip");
                }));
}

} // namespace kvts
