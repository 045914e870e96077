// What the document, bank and export routes share: dossier access, the kept
// records, pages, file answers, and the ZIP and PDF files they hand out.
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/route_access.h"
#include "core/secrets.h"
#include "util/json_text.h"

#include <hpdf.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace kvts {

namespace {

// Reads the row the statement stands on, so step() must have returned true before. The column
// numbers follow the SELECT lists of the four lookups below: id, company_id, user_id, key, body,
// content. A change to one of those lists has to be made in all of them and here.
KeptRecord keptFrom(Statement& row)
{
    KeptRecord r;
    r.id = row.integer(0);
    r.companyId = row.integerOrNull(1);
    r.userId = row.integerOrNull(2);
    r.key = row.text(3);
    r.body = kv::parseJson(row.text(4));
    // Callers may then look up members without testing the type first; value() on something that
    // is not an object would throw.
    if (!r.body.is_object())
        r.body = Json::object();
    r.content = row.blob(5);
    return r;
}

// Expects a statement whose parameters are bound, and runs it to its end. No rows gives an empty
// list.
std::vector<KeptRecord> keptRows(Statement& q)
{
    std::vector<KeptRecord> out;
    while (q.step())
        out.push_back(keptFrom(q));
    return out;
}

// Appends the lowest `bytes` bytes, lowest first, as ZIP wants its numbers: 0x04034b50 in 4 bytes
// becomes 50 4b 03 04, which starts with "PK". With 2 bytes the upper half of the value is
// dropped.
void putLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The CRC-32 that ZIP stores for a file, worked out a byte at a time with a table of 256
// remainders.
std::uint32_t crc32(std::string_view data)
{
    // Built on the first call and kept; the initialisation of a local static is thread-safe, so
    // requests may arrive at the same time.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts with all bits set and is inverted at the end, as this CRC requires.
    // Empty data therefore gives 0.
    std::uint32_t c = 0xffffffffu;
    for (const char ch : data)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The standard fonts' WinAnsi encoding covers Latin-1: UTF-8 letters of that range become
// their byte, anything else "?".
std::string winAnsiText(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xe0) == 0xc0 && i + 1 < text.size()) {
            // Joins the 5 payload bits of the first byte with the 6 of the second. The two bytes
            // c3 a9 of "é" give (3 << 6) | 0x29 = 0xe9, its Latin-1 byte. A code of 0x100 or more,
            // such as 0x153 for "œ", becomes "?".
            const unsigned code = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3fu);
            out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
            // The second byte has been used up and must not be read as a character of its own.
            ++i;
        } else {
            // Skips the continuation bytes of a longer sequence, so that the three bytes of "€"
            // give one "?" and not three.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80)
                ++i;
            out.push_back('?');
        }
    }
    return out;
}

// A literal string of the simple PDFs: Latin-1 letters in WinAnsi (the font says so), the
// string's delimiters escaped.
std::string pdfText(std::string_view text)
{
    std::string out;
    for (const char c : winAnsiText(text)) {
        // An unescaped parenthesis could end the string early or leave it open, and a backslash
        // would start an escape. The escaping works on the converted bytes, so each one tested is
        // a single character.
        if (c == '(' || c == ')' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace

// ---- kept records ----------------------------------------------------------------------------

void createKeptRecords(Database& db)
{
    // May be run again on a database that has the table already. The indexes serve the two common
    // lookups, by kind and dossier and by kind and key. The key index is not unique, so the table
    // itself does not refuse a key used twice.
    db.execScript(R"sql(
CREATE TABLE IF NOT EXISTS kept_records (
    id         INTEGER PRIMARY KEY,
    kind       TEXT NOT NULL,
    company_id INTEGER REFERENCES companies(id),
    user_id    INTEGER REFERENCES users(id),
    key        TEXT NOT NULL DEFAULT '',
    body       TEXT NOT NULL,
    content    BLOB NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS kept_records_kind ON kept_records(kind, company_id);
CREATE INDEX IF NOT EXISTS kept_records_key ON kept_records(kind, key);
)sql");
}

// Works in two steps because the body should carry the record's id, which exists only after the
// insert: the row goes in with the body '{}', then updateKept writes the real one.
KeptRecord keepRecord(Database& db, std::string_view kind, std::optional<std::int64_t> companyId,
                      std::optional<std::int64_t> userId, Json body, std::string key, std::string content)
{
    auto insert = db.prepare(
        "INSERT INTO kept_records (kind, company_id, user_id, key, body, content) VALUES (?, ?, ?, ?, '{}', ?);");
    insert.with(kind, companyId, userId, key);
    // Position 5 is the last placeholder, after the four bound above. The body is a literal in the
    // statement and does not count.
    insert.bindBlob(5, content);
    insert.run();
    KeptRecord r;
    // Read straight after the insert, before another one can change it.
    r.id = db.lastInsertId();
    r.companyId = companyId;
    r.userId = userId;
    // Key and content are moved only now, since the insert above still needed them.
    r.key = std::move(key);
    r.content = std::move(content);
    if (!body.is_object())
        body = Json::object();
    // An "id" the caller put in the body is kept, so it can differ from the row's id. The lookups,
    // updates and removals by number go by the row's id, which is the one in KeptRecord::id.
    if (!body.contains("id"))
        body["id"] = r.id;
    r.body = std::move(body);
    updateKept(db, r.id, r.body);
    return r;
}

// The kind is part of the condition, so an id that belongs to a record of another kind is not
// found.
std::optional<KeptRecord> findKept(Database& db, std::string_view kind, std::int64_t id)
{
    auto q =
        db.prepare("SELECT id, company_id, user_id, key, body, content FROM kept_records WHERE kind = ? AND id = ?;");
    q.with(kind, id);
    if (!q.step())
        return std::nullopt;
    return keptFrom(q);
}

// Returns a single row, so a key should be used once within its kind.
std::optional<KeptRecord> findKeptByKey(Database& db, std::string_view kind, std::string_view key)
{
    auto q =
        db.prepare("SELECT id, company_id, user_id, key, body, content FROM kept_records WHERE kind = ? AND key = ?;");
    q.with(kind, key);
    if (!q.step())
        return std::nullopt;
    return keptFrom(q);
}

// Records kept without a dossier are not listed for one: in SQL a null company_id equals nothing.
std::vector<KeptRecord> keptOfCompany(Database& db, std::string_view kind, std::int64_t companyId)
{
    auto q = db.prepare("SELECT id, company_id, user_id, key, body, content FROM kept_records "
                        "WHERE kind = ? AND company_id = ? ORDER BY id;");
    q.with(kind, companyId);
    return keptRows(q);
}

std::vector<KeptRecord> keptOfUser(Database& db, std::string_view kind, std::int64_t userId)
{
    auto q = db.prepare("SELECT id, company_id, user_id, key, body, content FROM kept_records "
                        "WHERE kind = ? AND user_id = ? ORDER BY id;");
    q.with(kind, userId);
    return keptRows(q);
}

// Replaces the whole body, so a caller that changes one field passes the full record back. The key
// column and the content stay as they were, also when the body repeats the key. The id alone
// selects the row, without the kind, and an unknown id changes nothing.
void updateKept(Database& db, std::int64_t id, const Json& body)
{
    db.prepare("UPDATE kept_records SET body = ? WHERE id = ?;").with(dumpJson(body), id).run();
}

void removeKept(Database& db, std::int64_t id) { db.prepare("DELETE FROM kept_records WHERE id = ?;").with(id).run(); }

// ---- answers ---------------------------------------------------------------------------------

std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so `end` must be the end of the text:
    // "12a" is refused. So are "+5", " 5" and a number beyond 64 bits, while "-5" is accepted.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> queryText(const httplib::Request& req, const char* key)
{
    if (!req.has_param(key))
        return std::nullopt;
    std::string value = req.get_param_value(key);
    if (value.empty())
        return std::nullopt;
    return value;
}

// The fallback stands in for an absent, an empty and an unreadable value alike, so a bad number in
// the address does not lead to an error. The range is left to the caller; pageOf, for one, brings
// its own arguments into range.
std::int64_t queryInt(const httplib::Request& req, const char* key, std::int64_t fallback)
{
    const auto text = queryText(req, key);
    if (!text)
        return fallback;
    return wholeNumber(*text).value_or(fallback);
}

Json pageOf(const std::vector<Json>& items, std::int64_t page, std::int64_t perPage, Json counts)
{
    // Raised to 1 but not lowered to the last page: a page past the end answers with empty "data"
    // and its own number as "current_page".
    page = std::max<std::int64_t>(page, 1);
    perPage = std::clamp<std::int64_t>(perPage, 1, 500);
    const auto total = static_cast<std::int64_t>(items.size());
    // Division rounded up: 101 items at 50 a page give (101 + 49) / 50 = 3 pages. An empty list
    // gives 0, which is raised to 1.
    const std::int64_t lastPage = std::max<std::int64_t>(1, (total + perPage - 1) / perPage);
    Json data = Json::array();
    // Page 3 of those 101 items runs from 100 up to min(101, 150), which is one item.
    for (std::int64_t i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
        data.push_back(items[static_cast<std::size_t>(i)]);
    Json out = {{"data", std::move(data)},
                {"current_page", page},
                {"last_page", lastPage},
                {"per_page", perPage},
                {"total", total}};
    // Left out altogether when not given, so clients of plain lists do not see a null member.
    if (!counts.is_null())
        out["counts"] = std::move(counts);
    return out;
}

void sendFile(httplib::Response& res, std::string bytes, const std::string& contentType, const std::string& fileName)
{
    res.status = 200;
    if (!fileName.empty())
        res.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    res.set_content(std::move(bytes), contentType);
}

// Writes a header and the bytes of each file in turn, and gathers the matching directory entries
// on the side; the directory and the end record follow. The numbers in the format are 32 bits for
// sizes and offsets and 16 for the count, so the archive has to stay below 4 GB and 65536 entries.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& files)
{
    // 1 January 2025, 08:00, in the MS-DOS form of the format.
    constexpr std::uint32_t dosTime = 8u << 11;
    // Years count from 1980 in the top bits, then the month and the day: (45 << 9) | (1 << 5) | 1
    // = 0x5a21. A fixed moment also keeps the bytes equal for equal input.
    constexpr std::uint32_t dosDate = ((2025u - 1980u) << 9) | (1u << 5) | 1u;
    std::string out;
    std::string directory;
    for (const auto& [name, data] : files) {
        // Taken before the header is appended, because the directory entry has to point at the
        // start of that header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        putLe(out, 0x04034b50u, 4);
        // The version needed to unpack, 20 standing for 2.0.
        putLe(out, 20, 2);
        putLe(out, 0, 2); // flags
        putLe(out, 0, 2); // stored
        putLe(out, dosTime, 2);
        putLe(out, dosDate, 2);
        putLe(out, crc, 4);
        // The size goes in twice, as the packed and the unpacked size, which are equal for stored
        // data.
        putLe(out, size, 4);
        putLe(out, size, 4);
        putLe(out, static_cast<std::uint32_t>(name.size()), 2);
        putLe(out, 0, 2);
        out += name;
        out += data;

        // The directory entry repeats the time, checksum and sizes of the local header; unpacking
        // programs may compare them, so both blocks must be changed together.
        putLe(directory, 0x02014b50u, 4);
        putLe(directory, 20, 2);
        putLe(directory, 20, 2);
        putLe(directory, 0, 2);
        putLe(directory, 0, 2);
        putLe(directory, dosTime, 2);
        putLe(directory, dosDate, 2);
        putLe(directory, crc, 4);
        putLe(directory, size, 4);
        putLe(directory, size, 4);
        putLe(directory, static_cast<std::uint32_t>(name.size()), 2);
        putLe(directory, 0, 2); // extra
        putLe(directory, 0, 2); // comment
        putLe(directory, 0, 2); // disk
        putLe(directory, 0, 2); // internal attributes
        putLe(directory, 0, 4); // external attributes
        putLe(directory, offset, 4);
        directory += name;
    }
    // Must be read before the directory is appended, as the end record gives the position where it
    // begins.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    // The end record, by which readers find the directory. Without files it is the whole archive,
    // 22 bytes, which is a valid empty ZIP.
    putLe(out, 0x06054b50u, 4);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, static_cast<std::uint32_t>(files.size()), 2);
    putLe(out, static_cast<std::uint32_t>(files.size()), 2);
    putLe(out, static_cast<std::uint32_t>(directory.size()), 4);
    putLe(out, directoryOffset, 4);
    putLe(out, 0, 2);
    return out;
}

std::string xlsxOfRows(const std::string& sheetName, const std::vector<std::vector<std::string>>& rows)
{
    std::string sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        // The cells carry no reference and are placed from left to right, so an empty text still
        // has to be written to hold its column.
        for (const std::string& cell : rows[r])
            sheet += "<c t=\"inlineStr\"><is><t>" + xmlEscaped(cell) + "</t></is></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return xlsxWorkbook(sheetName, sheet);
}

std::string xlsxWorkbook(const std::string& sheetName, const std::string& sheetXml)
{
    return xlsxWorkbookOfSheets({{sheetName, sheetXml}});
}

std::string xlsxWorkbookOfSheets(const std::vector<std::pair<std::string, std::string>>& sheets)
{
    std::string overrides;
    std::string entries;
    std::string relations;
    // One number ties the parts of a sheet together: the first has "sheet1.xml", sheetId 1 and
    // "rId1" in all three texts. The relation id in the workbook must exist in its .rels part, or
    // the sheet cannot be found.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        overrides +=
            "<Override PartName=\"/xl/worksheets/sheet" + n
            + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        entries += "<sheet name=\"" + xmlEscaped(sheets[i].first) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relations += "<Relationship Id=\"rId" + n
                     + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                       "Target=\"worksheets/sheet"
                     + n + ".xml\"/>";
    }
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        + overrides + "</Types>";
    // The entry point of the package, leading to the workbook. Its "rId1" does not clash with that
    // of the first sheet, since relation ids count within their own .rels part.
    const std::string rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                 "<sheets>"
                                 + entries + "</sheets></workbook>";
    const std::string workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + relations + "</Relationships>";
    std::vector<std::pair<std::string, std::string>> parts = {{"[Content_Types].xml", types},
                                                              {"_rels/.rels", rootRels},
                                                              {"xl/workbook.xml", workbook},
                                                              {"xl/_rels/workbook.xml.rels", workbookRels}};
    // Numbered like the loop above, so that the part names match the relations and overrides. The
    // worksheet text goes in unchanged and has to be complete XML.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i].second);
    return zipArchive(parts);
}

std::string simplePdf(const std::vector<std::string>& lines)
{
    std::string stream = "BT /F1 11 Tf 56 780 Td 14 TL\n";
    for (const auto& line : lines)
        stream.append("(").append(pdfText(line)).append(") '\n");
    stream += "ET\n";

    // An object's number is its place in this list plus one, and references such as "4 0 R" count
    // on that order. The stream's length is taken from the finished text, so nothing may be added
    // to it afterwards.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The cross-reference table holds byte positions, so this is noted just before the object
        // is written.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // The count is one higher than the number of objects because entry 0, the head of the free
    // list, belongs to the table.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        // An entry is exactly 20 bytes, with the space before the line feed included, since
        // readers jump to an entry by its number. The 21st byte is for the terminating zero.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string multiPagePdf(const std::string& title, const std::vector<std::string>& lines, int pages)
{
    // At least one page, so the file is valid for a count of zero or less, and at most 50 to bound
    // its size.
    pages = std::clamp(pages, 1, 50);
    // No error handler is given, so libharu reports failures through its return values.
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    if (!pdf)
        return simplePdf(lines);
    // Left uncompressed, so the page text can be found in the bytes of the file.
    HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
    HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    for (int n = 1; n <= pages; ++n) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, bold, 16);
        HPDF_Page_TextOut(page, 56, 780, winAnsiText(title).c_str());
        HPDF_Page_SetFontAndSize(page, font, 11);
        // The lines start below the title and go down 16 points apiece, the third standing at 750
        // - 2 * 16 = 718. They are not wrapped, so the caller keeps them short and few enough for
        // a page.
        float y = 750;
        for (const auto& line : lines) {
            HPDF_Page_TextOut(page, 56, y, winAnsiText(line).c_str());
            y -= 16;
        }
        // Something to see on the further pages too: the conditions, one paragraph per page.
        if (n > 1)
            HPDF_Page_TextOut(page, 56, y - 20,
                              winAnsiText("Conditions générales, suite " + std::to_string(n - 1)).c_str());
        HPDF_Page_TextOut(page, 480, 40, ("Page " + std::to_string(n) + " / " + std::to_string(pages)).c_str());
        // libharu refuses path drawing inside a text block, so the text must be closed before the
        // frame is drawn.
        HPDF_Page_EndText(page);
        // A frame, so that the page shows even where the text is short.
        HPDF_Page_SetLineWidth(page, 0.8f);
        // On an A4 page of about 595 by 842 points this reaches from 40 to 555 across and from 30
        // to 812 upwards, around the text and the page number.
        HPDF_Page_Rectangle(page, 40, 30, 515, 782);
        HPDF_Page_Stroke(page);
    }
    std::string out;
    // Saved to a stream in memory that belongs to the document; it is rewound before reading.
    if (HPDF_SaveToStream(pdf) == HPDF_OK) {
        HPDF_ResetStream(pdf);
        HPDF_BYTE buffer[8192];
        for (;;) {
            // Set again in each round: it tells the room in the buffer on the way in and the bytes
            // read on the way out.
            HPDF_UINT32 size = sizeof buffer;
            const HPDF_STATUS status = HPDF_ReadFromStream(pdf, buffer, &size);
            // Appended before the status is looked at, because the read that reaches the end
            // reports it as a status and may still bring the last bytes.
            out.append(reinterpret_cast<const char*>(buffer), size);
            if (status != HPDF_OK || size == 0)
                break;
        }
    }
    // Frees the pages, fonts and stream along with the document, so it comes after the copy into
    // `out`.
    HPDF_Free(pdf);
    // Nothing saved means that libharu failed; the plain PDF then stands in, without the title and
    // with one page.
    return out.empty() ? simplePdf(lines) : out;
}

// Worked out from the id alone, so an address stays the same from run to run: id 2 gives 2 * 6151
// + 29 = 12331, hence "doc12331".
std::string documentFileSignature(std::int64_t documentId) { return "doc" + std::to_string(documentId * 6151 + 29); }

namespace {

// A key drawn once per run: an import's address cannot be made up from its id alone.
const std::string& importSigningKey()
{
    // Drawn on the first use and kept until the process ends, so import addresses handed out
    // before a restart no longer hold after it.
    static const std::string key = randomHex(16);
    return key;
}

std::string importFileSignature(std::int64_t importId)
{
    // The id is part of the hashed text, so the signature of one import does not fit another. The
    // first 32 of the 64 hex digits are kept to shorten the address.
    return sha256Hex(importSigningKey() + ":document-import:" + std::to_string(importId)).substr(0, 32);
}

} // namespace

std::string importFileAddress(const httplib::Request& req, std::int64_t importId)
{
    return originOf(req) + "/signed-files/document-imports/" + std::to_string(importId)
           + "?signature=" + importFileSignature(importId);
}

bool importFileSignatureHolds(std::int64_t importId, const std::string& signature)
{
    // The signature is worked out again from the id rather than looked up, so nothing has to be
    // stored when an address is handed out.
    return sameSecret(signature, importFileSignature(importId));
}

void absoluteDocumentUrls(Json& document, const httplib::Request& req)
{
    const std::string origin = originOf(req);
    auto fix = [&](Json& value) {
        // Only a text that begins with "/" is changed, so nulls and absolute addresses stay, and a
        // second call on the same document does nothing.
        if (value.is_string() && value.get_ref<const std::string&>().starts_with("/"))
            value = origin + value.get<std::string>();
    };
    if (!document.is_object())
        return;
    if (auto it = document.find("pdf_url"); it != document.end())
        fix(*it);
    if (auto it = document.find("xml_url"); it != document.end())
        fix(*it);
    if (auto files = document.find("files"); files != document.end() && files->is_array())
        for (auto& file : *files)
            if (auto it = file.find("file_url"); it != file.end())
                fix(*it);
}

std::string originOf(const httplib::Request& req)
{
    const std::string host = req.get_header_value("Host");
    // The Host header carries the port the client used, so the address leads back to the same
    // server. Without the header the fallback names no port.
    return "http://" + (host.empty() ? std::string("127.0.0.1") : host);
}

// The division is done in double, so 1999 becomes 19.99; an integer division would lose the cents.
Json money(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

} // namespace kvts
