/*
 * Writes a report as an xlsx workbook through libzip, one worksheet per section, into memory or a
 * file. Both writing methods open an archive and hand it to fillWorkbook, which settles the sheet
 * names, adds the parts from packageParts and then a SheetSource per section. No worksheet is
 * built at that point: zip_close reads them through readSheet, which asks SheetXml for more rows
 * when its buffer runs short. Part strings, sheet sources and report must therefore stay alive
 * until the archive is closed or discarded. Cells name their format by position, so cellFormat and
 * stylesXml have to agree.
 */
#include "local_export/writers/xlsx_writer.h"

#include <zip.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "local_export/writers/csv_writer.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// The row kinds in the order of their cell formats (7 + 3k onwards).
constexpr std::array<const char16_t*, 8> kRowKinds{u"",      u"group", u"head",       u"sub",
                                                   u"total", u"muted", u"entrytotal", u"carry"};
// A larger value means fewer steps but more XML held at once in a SheetSource's buffer.
constexpr int kBodyRowsPerRead = 256;
// Counted by position in the table, so the callback runs after rows 500, 1000 and so on.
constexpr int kRowsPerYield = 500;
// zlib's own default: libzip's would be the slowest, best compression.
constexpr zip_uint32_t kDeflateLevel = 6;

// The position found here is also that of the kind's three formats in stylesXml. An unknown kind
// counts as 0, the plain row, and so still gets a format that exists.
int rowKindIndex(const QString& kind)
{
    for (std::size_t k = 0; k < kRowKinds.size(); ++k)
        if (kind == QStringView(kRowKinds[k]))
            return static_cast<int>(k);
    return 0;
}

// Both kinds share the two-decimal format. They part in SheetXml::value, where a zero "amount"
// leaves the cell blank and a zero "money" is written.
bool isMoney(const QString& kind) { return kind == u"money" || kind == u"amount"; }

// Formats 0 to 6 are fixed; each row kind then takes three: left, right, and right with two
// decimals. A money cell in a "total" row, kind 4, gets 7 + 12 + 2 = 21. The highest result is 7 +
// 21 + 2 = 30 for money in a "carry" row, the last of the 31 formats declared in stylesXml.
int cellFormat(const QString& rowKind, const QString& columnKind)
{
    return 7 + 3 * rowKindIndex(rowKind) + (isMoney(columnKind) ? 2 : columnKind == u"int" ? 1 : 0);
}

// The text as XML, straight into the UTF-8 being written: the bytes XML cannot hold (controls
// but tab and line ends, U+FFFE and U+FFFF) left out, & < > " escaped. One pass over the
// bytes, without a QString made in between.
void appendText(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const char* bytes = utf8.constData();
    const qsizetype n = utf8.size();
    out.reserve(out.size() + std::size_t(n));
    qsizetype plain = 0; // the start of the bytes not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char* escaped = nullptr;
        qsizetype skipped = 0;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            skipped = 1;
        // U+FFFE and U+FFFF, the only characters spelt EF BF BE and EF BF BF.
        else if (b == 0xEF && i + 2 < n && static_cast<unsigned char>(bytes[i + 1]) == 0xBF
                 && (static_cast<unsigned char>(bytes[i + 2]) == 0xBE || static_cast<unsigned char>(bytes[i + 2]) == 0xBF))
            skipped = 3;
        else if (b == '&')
            escaped = "&amp;";
        else if (b == '<')
            escaped = "&lt;";
        else if (b == '>')
            escaped = "&gt;";
        else if (b == '"')
            escaped = "&quot;";
        // Bytes of multi-byte characters end up here too, since the tests above match ASCII values
        // or one complete three-byte sequence.
        if (!escaped && !skipped)
            continue;
        // For "a&b" the loop stops at i = 1, copies "a", adds "&amp;" and sets plain to 2; the
        // append after the loop brings "b".
        out.append(bytes + plain, std::size_t(i - plain));
        if (escaped)
            out += escaped;
        // The loop's own ++i accounts for one byte, so a dropped three-byte character moves i by
        // two more here and an escaped byte by none.
        i += std::max<qsizetype>(skipped, 1) - 1;
        plain = i + 1;
    }
    out.append(bytes + plain, std::size_t(n - plain));
}

// Whether a reader would fold the text's blanks without xml:space="preserve": one at either
// end, a tab or line end, or two spaces in a row. Most cells have none, and leaving the mark
// out of them keeps a large sheet about a third smaller before it is deflated.
bool foldsBlanks(const QString& text)
{
    if (text.isEmpty())
        return false;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    if (blank(text.front()) || blank(text.back()))
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t' || c == u'\n' || c == u'\r' || (c == u' ' && i + 1 < text.size() && text.at(i + 1) == u' '))
            return true;
    }
    return false;
}

// What one cell holds: nothing (its format alone), a text, or a number already written out.
struct CellValue {
    enum Kind { None, Text, Number } kind = None;
    // A Number's characters go into the XML unescaped, so they must already form a plain numeral;
    // a Text goes through appendText.
    QString text;
};

// The column counts from 0 and the row from 1: column 2 in row 7 is written as "C7". A None cell
// is still written, so that its format, such as the fill of a total row, shows on blank cells too.
void appendCell(std::string& out, int column, int row, const CellValue& value, int format)
{
    out += "<c r=\"";
    out += XlsxWriter::colName(column).toStdString();
    out += std::to_string(row);
    out += "\" s=\"";
    out += std::to_string(format);
    switch (value.kind) {
    case CellValue::None:
        out += "\"/>";
        break;
    // Texts are stored inline in the sheet. A shared string table would have to be gathered across
    // the sheets, which are produced piece by piece while the archive is being closed.
    case CellValue::Text:
        out += foldsBlanks(value.text) ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                       : "\" t=\"inlineStr\"><is><t>";
        appendText(out, value.text);
        out += "</t></is></c>";
        break;
    case CellValue::Number:
        out += "\"><v>";
        out += value.text.toStdString();
        out += "</v></c>";
        break;
    }
}

// Texts become cells through here, so that the length limit is applied before escaping: an "&"
// counts as one character, not as the five of its entity.
CellValue textCell(QString text) { return {CellValue::Text, XlsxWriter::cellText(text)}; }

// A finite real by the number rule; a whole number as its digits.
QString numberText(const CellView& value)
{
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return QString::number(*i);
    return CsvWriter::phpFloat(amountOf(value));
}

// The worksheet of one section, produced a few rows at a time.
class SheetXml {
public:
    // Keeps references and a plain section pointer, no copies. They stay valid because
    // fillWorkbook closes or discards the archive before its arguments and its local empty section
    // go away.
    SheetXml(const ExportFormats& formats, const Report& report, const ReportSection* section, const XlsxMeta& meta,
             bool first, const WriterYield& yield)
        : m_formats(formats), m_report(report), m_section(section), m_meta(meta), m_first(first), m_yield(yield)
    {
        // Null for the other section kinds. Whether it is set decides the label row, the number of
        // frozen rows and the first body row.
        m_table = dynamic_cast<const TableSection*>(section);
    }

    // Takes the sheet back to its first byte for a source that is opened again. The stage and the
    // row position are the members that change while writing, so a second pass over an unchanged
    // report gives the same XML.
    void restart()
    {
        m_stage = Stage::Head;
        m_next = 0;
    }

    // Appends the next part; false once the last one was appended.
    bool next(std::string& out)
    {
        switch (m_stage) {
        case Stage::Head:
            head(out);
            m_stage = Stage::Body;
            return true;
        case Stage::Body:
            // When no row is left, body appends nothing and this call still returns true; the
            // closing tags come with the next one. Callers must go by the return value, not by
            // whether the text has grown.
            if (!body(out))
                m_stage = Stage::Tail;
            return true;
        case Stage::Tail:
            out += "</sheetData></worksheet>";
            m_stage = Stage::Done;
            // Gives a short sheet its one pulse, as body pulses after full blocks of table rows
            // and not for the other section kinds.
            pulse(m_yield);
            return false;
        case Stage::Done:
            return false;
        }
        return false;
    }

private:
    enum class Stage { Head, Body, Tail, Done };

    // Relative widths, which columnWidth turns into spreadsheet units: the 5 and 12 of a key-value
    // section become 37.5 and 90.0. For the sections without a table, the number of entries
    // matches the cells that body writes per row.
    std::vector<double> widths() const
    {
        if (m_table) {
            std::vector<double> out;
            for (const ReportColumn& c : m_table->columns)
                out.push_back(c.width);
            return out;
        }
        if (dynamic_cast<const KeyValueSection*>(m_section))
            return {5, 12};
        if (dynamic_cast<const ChecksSection*>(m_section))
            return {1.6, 8, 14};
        return {18};
    }

    void head(std::string& out) const
    {
        out += kDeclaration;
        out += "<worksheet xmlns=\"";
        out += kMainNs;
        out += "\" xmlns:r=\"";
        out += kRelNs;
        out += "\"><sheetViews><sheetView workbookViewId=\"0\"";
        // A second sheet marked this way would open grouped with the first, and typing would then
        // change both.
        if (m_first)
            out += " tabSelected=\"1\"";
        // Freezes the heading rows: four, plus the column labels of a table. The cell named here
        // is the first one below the split and has to match firstRow in body.
        out += m_table ? "><pane ySplit=\"5\" topLeftCell=\"A6\"" : "><pane ySplit=\"4\" topLeftCell=\"A5\"";
        out += " activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
               "<sheetFormatPr defaultRowHeight=\"13\"/><cols>";
        const std::vector<double> w = widths();
        // Columns count from 1 in these elements, unlike in appendCell, hence w[k - 1].
        for (std::size_t k = 1; k <= w.size(); ++k) {
            const std::string n = std::to_string(k);
            out += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + XlsxWriter::columnWidth(w[k - 1]).toStdString()
                   + "\" customWidth=\"1\"/>";
        }
        out += "</cols><sheetData>";

        const QString title = m_section && m_section->title ? *m_section->title : QString();
        const QString note = m_section && m_section->note ? *m_section->note : QString();
        const auto heading = [&](int row, const QString& text, int format) {
            out += "<row r=\"" + std::to_string(row) + "\">";
            appendCell(out, 0, row, textCell(text), format);
            out += "</row>";
        };
        heading(1, m_meta.company + u" · "_s + m_report.title, 1);
        heading(2,
                (m_report.subtitle.isEmpty() ? m_meta.period : m_meta.period + u" · "_s + m_report.subtitle).trimmed(),
                2);
        heading(3, m_meta.status + u" · "_s + m_meta.provenance + u" · SHA-256 "_s + m_meta.fingerprint, 2);
        heading(4, (note.isEmpty() ? title : title + u" · "_s + note).trimmed(), 3);
        if (m_table) {
            out += "<row r=\"5\">";
            for (std::size_t j = 0; j < m_table->columns.size(); ++j) {
                const ReportColumn& c = m_table->columns[j];
                // The same split as in cellFormat, so that a label is aligned like the figures
                // below it.
                const bool right = isMoney(c.kind) || c.kind == u"int";
                appendCell(out, static_cast<int>(j), 5, textCell(c.label), right ? 6 : 5);
            }
            out += "</row>";
        }
    }

    // Null and empty text are sorted out before the kind is looked at, so an empty text in a money
    // column gives a blank cell rather than a number. A kind not named here is written as text.
    CellValue value(const CellView& cell, const QString& kind) const
    {
        if (isNull(cell))
            return {};
        if (const QStringView* text = std::get_if<QStringView>(&cell); text && text->isEmpty())
            return {};
        if (kind == u"money")
            return {CellValue::Number, numberText(cell)};
        if (kind == u"amount") {
            if (amountOf(cell) == 0)
                return {};
            return {CellValue::Number, numberText(cell)};
        }
        if (kind == u"int")
            return {CellValue::Number, wholeNumberText(cell, false)};
        if (kind == u"date")
            return textCell(m_formats.date(textValueOf(cell)));
        return textCell(textValueOf(cell));
    }

    // A few rows of the body; false when none was left.
    bool body(std::string& out)
    {
        // Has to follow the rows that head wrote: 1 to 4, and 5 for a table's labels. A row number
        // used twice would make the sheet invalid.
        const int firstRow = m_table ? 6 : 5;
        // Stays 0 for a section kind not listed below, whose sheet then has its headings and no
        // body.
        std::size_t count = 0;
        if (m_table)
            count = m_table->rows.size();
        else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(m_section))
            count = pairs->pairs.size();
        else if (const auto* checks = dynamic_cast<const ChecksSection*>(m_section))
            count = checks->items.size();
        else if (const auto* text = dynamic_cast<const TextSection*>(m_section))
            count = static_cast<std::size_t>(text->paragraphs.size());
        if (m_next >= count)
            return false;
        // A table of 600 rows takes three calls, for the positions 0 to 255, 256 to 511 and 512 to
        // 599; a fourth call returns false.
        const std::size_t end = std::min(count, m_next + kBodyRowsPerRead);
        for (; m_next < end; ++m_next) {
            const int r = firstRow + static_cast<int>(m_next);
            out += "<row r=\"" + std::to_string(r) + "\">";
            if (m_table) {
                const ReportRowView row = m_table->rows[m_next];
                const std::size_t columns = m_table->columns.size();
                // A lone cell in a table of two or more columns is a line of text, whatever kind
                // the first column has. Under an "int" or "money" kind it would be turned into a
                // number.
                const bool spanning = row.cells.size() == 1 && columns >= 2;
                for (std::size_t j = 0; j < row.cells.size(); ++j) {
                    // Cells past the last declared column are text as well; testing j first keeps
                    // the lookup in columns within its range.
                    const QString kind = spanning || j >= columns ? u"text"_s : m_table->columns[j].kind;
                    appendCell(out, static_cast<int>(j), r, value(row.cells[j], kind), cellFormat(row.kind, kind));
                }
            } else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(m_section)) {
                const KeyValuePair& pair = pairs->pairs[m_next];
                appendCell(out, 0, r, textCell(pair.label), 4);
                appendCell(out, 1, r, textCell(pair.value.value_or(QString())), 4);
            } else if (const auto* checks = dynamic_cast<const ChecksSection*>(m_section)) {
                const CheckItem& item = checks->items[m_next];
                // A check without a verdict is neither passed nor failed and shows "i"; the
                // verdict is read once it is known to be there.
                appendCell(out, 0, r, textCell(!item.ok ? u"i"_s : (*item.ok ? u"OK"_s : u"!"_s)), 4);
                appendCell(out, 1, r, textCell(item.label), 4);
                appendCell(out, 2, r, textCell(item.detail.value_or(QString())), 4);
            } else if (const auto* text = dynamic_cast<const TextSection*>(m_section)) {
                appendCell(out, 0, r, textCell(text->paragraphs[static_cast<qsizetype>(m_next)]), 4);
            }
            out += "</row>";
            if (m_table && (m_next + 1) % kRowsPerYield == 0)
                pulse(m_yield);
        }
        return true;
    }

    const ExportFormats& m_formats;
    const Report& m_report;
    const ReportSection* m_section;
    const TableSection* m_table = nullptr;
    const XlsxMeta& m_meta;
    bool m_first;
    const WriterYield& m_yield;
    Stage m_stage = Stage::Head;
    std::size_t m_next = 0;
};

// A libzip source that pulls a worksheet's XML from its SheetXml as the archive reads it.
struct SheetSource {
    explicit SheetSource(std::unique_ptr<SheetXml> sheet) : xml(std::move(sheet)) { zip_error_init(&error); }
    ~SheetSource() { zip_error_fini(&error); }

    std::unique_ptr<SheetXml> xml;
    // XML produced and not yet handed over starts at offset. What lies before it was already
    // delivered and is dropped at the next refill.
    std::string buffer;
    std::size_t offset = 0;
    bool done = false;
    // Set by readSheet when producing rows throws, and raised again by fillWorkbook after
    // zip_close has failed.
    std::exception_ptr failure;
    zip_error_t error;
    // Taken once, so that repeated stat calls report the same time.
    time_t mtime = std::time(nullptr);
};

// The callback libzip drives the source with. What data points to depends on the command: room for
// bytes on a read, a zip_stat_t on a stat. After a negative return libzip asks for the details
// with ZIP_SOURCE_ERROR.
zip_int64_t readSheet(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* s = static_cast<SheetSource*>(user);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->xml->restart();
        s->buffer.clear();
        s->offset = 0;
        s->done = false;
        return 0;
    case ZIP_SOURCE_READ: {
        try {
            // Collects parts until the request can be met in full or the sheet has ended. A return
            // of 0 tells libzip that the data is over, so a step that appended nothing must not
            // end the loop. With 3000 bytes waiting and 8192 asked for, parts are added until at
            // least 8192 are there.
            while (s->buffer.size() - s->offset < length && !s->done) {
                // Dropping delivered bytes before adding more keeps the buffer from growing to the
                // size of the whole sheet.
                if (s->offset > 0) {
                    s->buffer.erase(0, s->offset);
                    s->offset = 0;
                }
                s->done = !s->xml->next(s->buffer);
            }
        } catch (...) {
            // Nothing may be thrown through libzip: kept, and raised again once it returns.
            s->failure = std::current_exception();
            zip_error_set(&s->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        // Less than length once the sheet has ended, and 0 on the read after the last byte.
        const std::size_t n = std::min<std::size_t>(length, s->buffer.size() - s->offset);
        std::memcpy(data, s->buffer.data() + s->offset, n);
        s->offset += n;
        return static_cast<zip_int64_t>(n);
    }
    // Nothing is released here: the SheetSource belongs to the sheets vector in fillWorkbook,
    // which outlives the archive.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // No size is reported, since it is not known before the rows are produced; valid names the
        // fields that hold a value.
        st->mtime = s->mtime;
        st->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the list. Seeking is not among the commands, so the sheet is read from start
        // to end.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Fonts, fills and cell formats are referred to by their position, from 0. An entry put in the
// middle shifts the numbers used by the xf calls, by cellFormat and by the callers of appendCell.
// The count attributes are written by hand and have to follow their lists.
std::string stylesXml()
{
    std::string out = kDeclaration;
    out += "<styleSheet xmlns=\"";
    out += kMainNs;
    out += "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"";
    // Custom number formats take ids from 164 upwards, as the lower ones are reserved for built-in
    // formats.
    appendText(out, u"#,##0.00;[Red]-#,##0.00"_s);
    out += "\"/></numFmts><fonts count=\"5\">"
           "<font><sz val=\"10\"/><color rgb=\"FF0F172A\"/><name val=\"Calibri\"/></font>"
           "<font><b/><sz val=\"14\"/><color rgb=\"FF0F172A\"/><name val=\"Calibri\"/></font>"
           "<font><i/><sz val=\"10\"/><color rgb=\"FF64748B\"/><name val=\"Calibri\"/></font>"
           "<font><b/><sz val=\"10\"/><color rgb=\"FF0F172A\"/><name val=\"Calibri\"/></font>"
           "<font><i/><sz val=\"10\"/><color rgb=\"FF64748B\"/><name val=\"Calibri\"/></font>"
           "</fonts><fills count=\"5\">"
           "<fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill>";
    // The two fills above are the ones spreadsheet programs expect in places 0 and 1, so these
    // colours become 2, 3 and 4: column labels, "group" rows and "total" rows.
    for (const char* colour : {"FFE2E8F0", "FFF1F5F9", "FFE8EEF5"}) {
        out += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"";
        out += colour;
        out += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    out += "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"31\">";
    // Appends one cell format, whose number is simply its place in the order of calls.
    const auto xf = [&out](int numFmt, int font, int fill, const std::string& flags, const std::string& alignment) {
        out += "<xf numFmtId=\"" + std::to_string(numFmt) + "\" fontId=\"" + std::to_string(font) + "\" fillId=\""
               + std::to_string(fill) + "\" borderId=\"0\" xfId=\"0\"" + flags;
        out += alignment.empty() ? "/>" : "><alignment " + alignment + "/></xf>";
    };
    // These seven calls make formats 0 to 6: the default, the three styles of heading rows 1 to 4,
    // the wrapped text of sections without a table, and the column labels aligned left and right.
    xf(0, 0, 0, "", "");
    xf(0, 1, 0, " applyFont=\"1\"", "");
    xf(0, 2, 0, " applyFont=\"1\"", "");
    xf(0, 3, 0, " applyFont=\"1\"", "");
    xf(0, 0, 0, " applyAlignment=\"1\"", "wrapText=\"1\" vertical=\"top\"");
    xf(0, 3, 2, " applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"", "horizontal=\"left\"");
    xf(0, 3, 2, " applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"", "horizontal=\"right\"");
    // Three formats per kind, in the order cellFormat counts on: "group", at position 1, gets 10,
    // 11 and 12.
    for (const char16_t* kind : kRowKinds) {
        const QStringView k(kind);
        const bool bold = k == u"group" || k == u"head" || k == u"sub" || k == u"total" || k == u"carry";
        const bool muted = k == u"muted" || k == u"entrytotal";
        const int font = bold ? 3 : muted ? 4 : 0;
        const int fill = k == u"group" ? 3 : k == u"total" ? 4 : 0;
        const std::string fillFlag = fill != 0 ? " applyFill=\"1\"" : "";
        xf(0, font, fill, " applyFont=\"1\"" + fillFlag + " applyAlignment=\"1\"", "horizontal=\"left\"");
        xf(0, font, fill, " applyFont=\"1\"" + fillFlag + " applyAlignment=\"1\"", "horizontal=\"right\"");
        xf(164, font, fill, " applyFont=\"1\"" + fillFlag + " applyNumberFormat=\"1\" applyAlignment=\"1\"",
           "horizontal=\"right\"");
    }
    out += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return out;
}

// The fixed parts and the workbook, in the archive's order, before the sheets.
std::vector<std::pair<std::string, std::string>> packageParts(const QStringList& names)
{
    const int n = static_cast<int>(names.size());
    std::vector<std::pair<std::string, std::string>> parts;

    std::string types = kDeclaration;
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    // The names must match those fillWorkbook gives the sheets. Without its own entry a sheet
    // would fall under the default for "xml" and not be recognised as a worksheet.
    for (int i = 1; i <= n; ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i)
                 + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "<Override PartName=\"/docProps/core.xml\" "
             "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
             "<Override PartName=\"/docProps/app.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";
    parts.emplace_back("[Content_Types].xml", std::move(types));

    std::string rels = kDeclaration;
    rels += std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">" + "<Relationship Id=\"rId1\" Type=\""
            + kRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>" + "<Relationship Id=\"rId2\" Type=\""
            + kPackageRelNs + "/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
            + "<Relationship Id=\"rId3\" Type=\"" + kRelNs
            + "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    parts.emplace_back("_rels/.rels", std::move(rels));

    parts.emplace_back(
        "docProps/core.xml",
        std::string(kDeclaration)
            + "<cp:coreProperties "
              "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              "<dc:creator>Kestravon</dc:creator></cp:coreProperties>");
    parts.emplace_back("docProps/app.xml",
                       std::string(kDeclaration)
                           + "<Properties "
                             "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                             "<Application>Kestravon</Application></Properties>");

    std::string workbook = kDeclaration;
    workbook += std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs
                + "\"><bookViews><workbookView/></bookViews><sheets>";
    // Sheet i is tied to its file through the id "rId" plus i, which the relationships below
    // repeat. With three sheets these are rId1 to rId3, and the styles take rId4.
    for (int i = 1; i <= n; ++i) {
        workbook += "<sheet name=\"";
        // Names still need escaping, as sheetName leaves & and < in them.
        appendText(workbook, names[i - 1]);
        workbook += "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId" + std::to_string(i) + "\"/>";
    }
    workbook += "</sheets></workbook>";
    parts.emplace_back("xl/workbook.xml", std::move(workbook));

    std::string workbookRels = kDeclaration;
    workbookRels += std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">";
    for (int i = 1; i <= n; ++i)
        workbookRels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kRelNs
                        + "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    workbookRels += "<Relationship Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" + kRelNs
                    + "/styles\" Target=\"styles.xml\"/></Relationships>";
    parts.emplace_back("xl/_rels/workbook.xml.rels", std::move(workbookRels));

    parts.emplace_back("xl/styles.xml", stylesXml());
    return parts;
}

// The message is put together before the throw, so the error may belong to an archive that the
// caller goes on to discard.
[[noreturn]] void workbookFailed(zip_error_t* error, const char* step)
{
    throw XlsxError(std::string("writing the workbook failed while ") + step + ": " + zip_error_strerror(error));
}

// Adds an entry compressed with deflate, mode 0644, its name in UTF-8.
void addEntry(zip_t* archive, const std::string& name, zip_source_t* source)
{
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Until zip_file_add succeeds the source is the caller's to free. Afterwards the archive
        // owns it, which is why the failure further down does not free it.
        zip_source_free(source);
        workbookFailed(zip_get_error(archive), "adding a part");
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // The upper 16 bits of the attributes hold the Unix mode, where 0100000 marks a regular file.
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, kDeflateLevel) < 0
        || zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) < 0)
        workbookFailed(zip_get_error(archive), "setting a part's compression");
}

// Fills the archive and closes it; the archive is gone afterwards, whatever happens.
void fillWorkbook(zip_t* archive, const ExportFormats& formats, const Report& report, const XlsxMeta& meta,
                  const WriterYield& yield)
{
    // A report without sections is written as one empty text section.
    TextSection empty;
    std::vector<const ReportSection*> sections;
    for (const auto& s : report.sections)
        sections.push_back(s.get());
    // A workbook needs at least one sheet to open. The section lives in this function and so lasts
    // until the archive is closed.
    if (sections.empty())
        sections.push_back(&empty);

    // Shared by the sections, so that names stay distinct across the workbook: a second "Balance"
    // becomes "Balance 2".
    QSet<QString> used;
    QStringList names;
    for (const ReportSection* s : sections) {
        const QString wanted = s->sheet ? *s->sheet : s->title ? *s->title : report.title;
        names.append(XlsxWriter::sheetName(wanted, used));
    }

    // The sources made from these strings point into them without copying, and the 0 passed below
    // tells libzip not to free them. The vector must not change or go away before the archive
    // does.
    std::vector<std::pair<std::string, std::string>> parts = packageParts(names);
    // Each source lives behind a pointer, so its address, known to libzip, holds while the vector
    // grows. The vector stands outside the try block because zip_discard still calls back into the
    // sources.
    std::vector<std::unique_ptr<SheetSource>> sheets;
    try {
        for (const auto& [name, content] : parts)
            addEntry(archive, name, zip_source_buffer(archive, content.data(), content.size(), 0));
        for (std::size_t i = 0; i < sections.size(); ++i) {
            sheets.push_back(std::make_unique<SheetSource>(
                std::make_unique<SheetXml>(formats, report, sections[i], meta, i == 0, yield)));
            zip_source_t* source = zip_source_function(archive, &readSheet, sheets.back().get());
            if (!source)
                workbookFailed(zip_get_error(archive), "making a sheet's source");
            addEntry(archive, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", source);
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    // The worksheets are produced and compressed inside this call, so the yield callback runs from
    // here as well. When it fails the archive is still open and has to be discarded.
    if (zip_close(archive) < 0) {
        // An exception kept by a sheet comes first: it is the real cause, while libzip knows just
        // an internal error.
        for (const auto& s : sheets)
            if (s->failure) {
                zip_discard(archive);
                std::rethrow_exception(s->failure);
            }
        // The archive's error goes away with the archive, so its two codes are copied before the
        // discard.
        zip_error_t error;
        zip_error_init(&error);
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                      zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        workbookFailed(&error, "closing the archive");
    }
}

} // namespace

XlsxWriter::XlsxWriter(ExportFormats formats) : m_formats(std::move(formats)) {}

// Letters count in base 26 without a zero, hence the n - 1 at each step. Index 25 gives n = 26 and
// "Z"; index 26 gives n = 27, first "A", then n = 1 and another "A", so "AA".
QString XlsxWriter::colName(int index)
{
    QString out;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

// Returns a name not yet in used and records it there, so the result depends on the order of
// calls. A run of forbidden characters becomes one space: "A/B" and "A[:]B" both give "A B".
QString XlsxWriter::sheetName(const QString& wanted, QSet<QString>& used)
{
    static constexpr int kCut = 28;
    static constexpr int kMost = 31;
    QString name;
    bool inRun = false;
    for (QChar c : wanted) {
        const bool forbidden =
            c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\' || c == u'\'';
        if (forbidden) {
            if (!inRun)
                name += u' ';
            inRun = true;
        } else {
            name += c;
            inRun = false;
        }
    }
    name = name.trimmed();
    // Cutting at 28 leaves room for suffixes up to " 99" within 31 characters; trimming again
    // removes a blank the cut may have left at the end.
    if (name.size() > kCut)
        name = name.left(kCut).trimmed();
    if (name.isEmpty())
        name = u"Sheet"_s;
    // The suffix is always added to the base name, not to the previous candidate. From " 100" on,
    // a base of 28 characters is cut to 27.
    QString candidate = name;
    for (int counter = 2; used.contains(candidate.toLower()); ++counter) {
        const QString suffix = u' ' + QString::number(counter);
        // Spreadsheet programs refuse names past 31 characters: the base gives way to the counter.
        candidate = name.left(kMost - suffix.size()).trimmed() + suffix;
    }
    // Kept in lower case because spreadsheet programs treat "Cash" and "CASH" as the same sheet
    // name.
    used.insert(candidate.toLower());
    return candidate;
}

// Counts in tenths, so that one decimal comes out of whole-number division: 1.6 gives 120 and
// "12.0", 5 gives 375 and "37.5".
QString XlsxWriter::columnWidth(double relative)
{
    const double tenths = std::round(relative * 75);
    // Written as a negation so that a NaN, which fails every comparison, also gets the least width
    // of 8.
    if (!(tenths > 80))
        return u"8"_s;
    // The cap keeps an infinite or huge width within the range of long long, where the conversion
    // is defined.
    const auto t = static_cast<long long>(std::min(tenths, 1e15));
    return QString::number(t / 10) + u'.' + QString::number(t % 10);
}

QString XlsxWriter::cellText(const QString& text)
{
    if (text.size() <= kLongestCellText)
        return text;
    // One place is left for the ellipsis. If the cut would fall inside a surrogate pair, its first
    // half goes too, so the result never exceeds the limit or ends in half a character.
    qsizetype keep = kLongestCellText - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + u'\u2026';
}

// Uses the same test as cellText on the body texts of the four section kinds, so a caller can tell
// how many are over the limit. Table cells that hold no text are passed over; headings and column
// labels are not counted.
std::int64_t XlsxWriter::overlongTexts(const Report& report)
{
    const auto longer = [](QStringView text) { return text.size() > kLongestCellText ? 1 : 0; };
    std::int64_t count = 0;
    for (const auto& section : report.sections) {
        if (const auto* table = dynamic_cast<const TableSection*>(section.get())) {
            for (const ReportRowView row : table->rows)
                for (std::size_t j = 0; j < row.cells.size(); ++j) {
                    const CellView cell = row.cells[j];
                    if (const QStringView* text = std::get_if<QStringView>(&cell))
                        count += longer(*text);
                }
        } else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get())) {
            for (const KeyValuePair& pair : pairs->pairs)
                count += longer(pair.label) + longer(pair.value.value_or(QString()));
        } else if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get())) {
            for (const CheckItem& item : checks->items)
                count += longer(item.label) + longer(item.detail.value_or(QString()));
        } else if (const auto* text = dynamic_cast<const TextSection*>(section.get())) {
            for (const QString& paragraph : text->paragraphs)
                count += longer(paragraph);
        }
    }
    return count;
}

// Runs the appendText used for the cells, so both follow one set of rules. Characters XML cannot
// hold are dropped, not replaced.
QString XlsxWriter::escape(const QString& text)
{
    std::string out;
    appendText(out, text);
    return QString::fromStdString(out);
}

QByteArray XlsxWriter::write(const Report& report, const XlsxMeta& meta, const WriterYield& yield) const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        workbookFailed(&error, "making the archive's buffer");
    // Kept past zip_close so its bytes can be read back.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        workbookFailed(&error, "opening the archive");
    }
    try {
        fillWorkbook(archive, m_formats, report, meta, yield);
    } catch (...) {
        // fillWorkbook has already given up the archive and its hold on the buffer; this releases
        // the extra one taken by zip_source_keep.
        zip_source_free(buffer);
        throw;
    }
    zip_stat_t stat;
    QByteArray out;
    // The size is asked for after fillWorkbook has closed the archive, as the compressed length is
    // not settled before that.
    if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0) {
        zip_source_free(buffer);
        throw XlsxError("reading the written workbook failed");
    }
    out.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, out.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    // A short read counts as a failure, so a truncated workbook is never returned.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        throw XlsxError("reading the written workbook failed");
    return out;
}

// An existing file's content is not taken over. libzip writes the archive out in zip_close, so a
// failure while parts are still being added leaves an earlier file at the path as it was.
void XlsxWriter::writeFile(const Report& report, const XlsxMeta& meta, const QString& path,
                           const WriterYield& yield) const
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // zip_open reports a bare code, which is wrapped here so that workbookFailed can turn it
        // into a message.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        workbookFailed(&error, "creating the file");
    }
    fillWorkbook(archive, m_formats, report, meta, yield);
}

} // namespace kv
