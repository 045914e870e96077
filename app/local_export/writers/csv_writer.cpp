/*
 * Builds a semicolon-separated UTF-8 table in one growing byte buffer, each row closed by a line
 * feed. Cells are appended straight to that buffer: numbers as ASCII, texts by a quick copy that
 * falls back to quoting, amounts with two decimals and a comma. The table and report functions
 * each fill a writer of their own and return its bytes. The field function gives the text of a
 * single cell as a string and repeats the quoting rules of the buffer path, so a change to one
 * must be made in the other.
 */
#include "local_export/writers/csv_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "local_export/formats/formats.h"
#include "local_export/formats/real_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The characters that make a field quoted: ";", the double quote, the backslash, line feed,
// carriage return, tab and space.
constexpr std::array<bool, 128> kQuoting = [] {
    // Indexed by character code, so a caller must test for a code below 128 before looking up.
    std::array<bool, 128> table{};
    for (const char c : {';', '"', '\\', '\n', '\r', '\t', ' '})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool needsQuotes(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() < 0x80 && kQuoting[c.unicode()])
            return true;
    return false;
}

// The characters a quoted field writes other than as themselves (or that end an ASCII run).
constexpr std::array<bool, 128> kQuotedApart = [] {
    // Semicolon, tab and space are absent because they stand as themselves between quotes.
    // Carriage return is here because it may open a line break that shrinks to one space.
    std::array<bool, 128> table{};
    for (const char c : {'"', '\\', '\n', '\r'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    out += u'"';
    bool escaped = false;
    for (QChar c : text) {
        if (c == u'\\') {
            out += c;
            escaped = true;
        } else if (c == u'"') {
            // So a"b becomes "a""b", while a\"b becomes "a\"b". The mark covers one character: of
            // two quotes after a backslash, the first stays single and the second is doubled.
            if (!escaped)
                out += u'"';
            out += c;
            escaped = false;
        } else {
            out += c;
            escaped = false;
        }
    }
    out += u'"';
    return out;
}

void appendNum2OfNumber(std::string& out, double number)
{
    // An amount made of cents is a whole number of hundredths below 1e13: its double lies so
    // near them that the exact value rounds to them, and the digits come straight from the
    // integer. Exact halves, NaN and the rest take the general rule.
    const double scaled = std::nearbyint(number * 100.0);
    // The division proves that the number is the double nearest to those hundredths. 1234.5 gives
    // 123450 and passes; 0.125 gives 12, which divides back to 0.12, and falls through to the
    // general rule. NaN fails the first comparison.
    if (std::fabs(scaled) < 1e15 && scaled / 100.0 == number) {
        auto hundredths = static_cast<std::int64_t>(scaled);
        // The sign is written apart because the integer division would lose it: -0.05 is -5
        // hundredths, whose whole part is 0, and must print "-0,05". Negative zero becomes the
        // integer 0 and gets no sign.
        if (hundredths < 0) {
            out += '-';
            hundredths = -hundredths;
        }
        char digits[24];
        // The whole part stays below 1e13, thirteen digits at most, which leaves room in the array
        // for the comma and two decimals.
        char* end = std::to_chars(digits, digits + 16, hundredths / 100).ptr;
        *end++ = ',';
        *end++ = static_cast<char>('0' + hundredths % 100 / 10);
        *end++ = static_cast<char>('0' + hundredths % 10);
        out.append(digits, std::size_t(end - digits));
        return;
    }
    // The string may be the writer's whole buffer, so the edits below start where this number
    // starts; earlier cells may hold points of their own.
    const std::size_t start = out.size();
    appendFixed2(out, number);
    std::replace(out.begin() + std::ptrdiff_t(start), out.end(), '.', ',');
    // A small negative that rounds to zero, such as -0.004, must not keep its sign.
    if (out.compare(start, std::string::npos, "-0,00") == 0)
        out.erase(start, 1);
}

// The amount text of num2, appended.
void appendNum2(std::string& out, const CellView& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return;
    // An empty text leaves the cell empty, as null does, but an unreadable one such as "abc" is
    // written "0,00".
    if (const QStringView* text = std::get_if<QStringView>(&value)) {
        if (!text->isEmpty())
            appendNum2OfNumber(out, decimalOfText(text->toString()).value_or(0.0));
        return;
    }
    if (const double* d = std::get_if<double>(&value))
        return appendNum2OfNumber(out, *d);
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return appendNum2OfNumber(out, static_cast<double>(*i));
    // A boolean's text ("true", "false") is no number.
    out += "0,00";
}

void appendPhpFloat(std::string& out, double number)
{
    // 12.0 prints "12" without decimals. Fractions, larger values and non-finite numbers take the
    // general form, which keeps the point, unlike amounts.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
        // Exact in 64 bits below 1e15; negative zero prints "0".
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(number)).ptr);
        return;
    }
    appendRealWithPoint(out, number);
}

QString latin1Of(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

} // namespace

// The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding. A writer
// without rows already returns these three bytes.
CsvWriter::CsvWriter() : m_buffer("\xEF\xBB\xBF") {}

QString CsvWriter::phpFloat(double number)
{
    std::string out;
    appendPhpFloat(out, number);
    return latin1Of(out);
}

QString CsvWriter::field(const ReportValue& value) { return field(CellView(value)); }

QString CsvWriter::field(const CellView& value)
{
    QString text;
    if (std::holds_alternative<std::monostate>(value)) {
        return {};
    } else if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? u"1"_s : QString();
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        return QString::number(*i);
    } else if (const double* d = std::get_if<double>(&value)) {
        return phpFloat(*d);
    } else {
        text = std::get<QStringView>(value).toString();
    }
    // The pair goes first so that it becomes one space; replacing line feeds first would leave its
    // carriage return behind. A carriage return on its own stays and forces quotes. The new space
    // forces them too: a line break between a and b ends as "a b", quotes included.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    return needsQuotes(text) ? quoted(text) : text;
}

namespace {

// The UTF-8 of the character at `i` (a surrogate pair counts as one), as Qt writes it: a lone
// surrogate becomes "?". Answers how many UTF-16 units it took.
qsizetype appendUtf8At(std::string& out, const char16_t* data, qsizetype i, qsizetype size)
{
    const char16_t u = data[i];
    if (u < 0x80) {
        out += char(u);
        return 1;
    }
    if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
        return 1;
    }
    // The pair is tested before the lone surrogate, and both before the three-byte form, which
    // would otherwise encode a surrogate as invalid UTF-8. The units D83D DE00 make U+1F600,
    // written F0 9F 98 80.
    if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
        const char32_t c = QChar::surrogateToUcs4(u, data[i + 1]);
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
        return 2;
    }
    if (QChar::isSurrogate(u)) {
        out += '?';
        return 1;
    }
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
    return 1;
}

// Copies the ASCII units [from, to) of `data` as they are, in one step.
void appendAscii(std::string& out, const char16_t* data, qsizetype from, qsizetype to)
{
    const std::size_t at = out.size();
    out.resize(at + std::size_t(to - from));
    // Taken after the resize, which may move the storage.
    char* into = out.data() + at;
    for (qsizetype j = from; j < to; ++j)
        *into++ = char(data[j]);
}

} // namespace

void CsvWriter::appendText(QStringView text)
{
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // A run of ASCII goes in at once.
        qsizetype run = i;
        while (run < size && data[run] < 0x80)
            ++run;
        if (run > i) {
            appendAscii(m_buffer, data, i, run);
            i = run;
            continue;
        }
        // Reached only on a non-ASCII unit, and at least one unit is consumed, so the loop always
        // advances.
        i += appendUtf8At(m_buffer, data, i, size);
    }
}

void CsvWriter::appendTextField(QStringView text)
{
    // Most texts are ASCII with nothing to quote: copied as they are read, in one pass.
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const std::size_t start = m_buffer.size();
    // Room for one byte per unit, right only if the whole text is plain ASCII. Each other way out
    // must first cut the buffer back, or the unused bytes would stay in the file.
    m_buffer.resize(start + std::size_t(size));
    char* to = m_buffer.data() + start;
    qsizetype i = 0;
    while (i < size && data[i] < 0x80 && !kQuoting[data[i]]) {
        to[i] = char(data[i]);
        ++i;
    }
    if (i == size)
        return;
    const QStringView rest = text.sliced(i);
    // The part before i has passed the loop, so only the rest needs the test. For "Café" the three
    // letters already copied stay and the rest is appended after them.
    if (data[i] >= 0x80 && !needsQuotes(rest)) {
        m_buffer.resize(start + std::size_t(i));
        appendText(rest);
        return;
    }
    // The opening quote must come before the first character, so the copied part is dropped and
    // the field starts again: "a;b" stops at 1 and discards its a.
    m_buffer.resize(start);
    appendQuoted(text);
}

void CsvWriter::appendQuoted(QStringView text)
{
    // The field rule of field(): line breaks become spaces, then the text goes between double
    // quotes, a double quote doubled unless a backslash comes before it.
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    m_buffer += '"';
    bool escaped = false;
    for (qsizetype i = 0; i < size;) {
        // A run of ASCII written as itself goes in at once (it clears the backslash's mark).
        qsizetype run = i;
        while (run < size && data[run] < 0x80 && !kQuotedApart[data[run]])
            ++run;
        if (run > i) {
            appendAscii(m_buffer, data, i, run);
            escaped = false;
            i = run;
            continue;
        }
        char16_t c = data[i];
        qsizetype taken = 1;
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') {
            c = u' ';
            taken = 2;
        } else if (c == u'\n') {
            c = u' ';
        }
        if (c == u'\\') {
            m_buffer += '\\';
            escaped = true;
        } else if (c == u'"') {
            if (!escaped)
                m_buffer += '"';
            m_buffer += '"';
            escaped = false;
        } else {
            escaped = false;
            if (c < 0x80) {
                m_buffer += char(c);
            } else {
                // This call reports the units it took, one or two, so the common step at the end
                // of the loop is skipped.
                i += appendUtf8At(m_buffer, data, i, size);
                continue;
            }
        }
        i += taken;
    }
    m_buffer += '"';
}

void CsvWriter::appendField(const CellView& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return;
    if (const QStringView* text = std::get_if<QStringView>(&value)) {
        appendTextField(*text);
    } else if (const double* d = std::get_if<double>(&value)) {
        appendPhpFloat(m_buffer, *d);
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        char digits[24];
        m_buffer.append(digits, std::to_chars(digits, digits + sizeof digits, *i).ptr);
    } else if (std::get<bool>(value)) {
        // False writes nothing and looks like null. This last branch relies on bool being the one
        // kind left: a further kind in CellView would make std::get throw.
        m_buffer += '1';
    }
}

void CsvWriter::row(const std::vector<ReportValue>& values)
{
    // Separators go between fields, never after the last, so an empty list writes a bare line
    // feed, which report() uses as the blank line after a section.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_buffer += ';';
        appendField(CellView(values[i]));
    }
    m_buffer += '\n';
}

void CsvWriter::row(const QStringList& values)
{
    std::vector<ReportValue> fields;
    fields.reserve(values.size());
    for (const QString& v : values)
        fields.emplace_back(v);
    row(fields);
}

// A copy of everything so far, mark included; rows can still be added afterwards.
QByteArray CsvWriter::bytes() const { return QByteArray(m_buffer.data(), qsizetype(m_buffer.size())); }

QByteArray CsvWriter::table(const std::vector<ReportValue>& header, const std::vector<std::vector<ReportValue>>& rows)
{
    CsvWriter writer;
    writer.row(header);
    for (const auto& r : rows)
        writer.row(r);
    return writer.bytes();
}

QByteArray CsvWriter::table(const QStringList& header, const std::vector<std::vector<ReportValue>>& rows)
{
    CsvWriter writer;
    writer.row(header);
    for (const auto& r : rows)
        writer.row(r);
    return writer.bytes();
}

QString CsvWriter::num2(const ReportValue& value)
{
    std::string out;
    appendNum2(out, CellView(value));
    return latin1Of(out);
}

QString CsvWriter::num2(const Json& value)
{
    std::string out;
    // The library counts unsigned numbers as integers too. They are kept out here because one
    // above the signed range would turn negative in the cast; they go through double instead.
    if (value.is_number_integer() && !value.is_number_unsigned())
        appendNum2OfNumber(out, static_cast<double>(value.get<std::int64_t>()));
    else if (value.is_number())
        appendNum2OfNumber(out, value.get<double>());
    else
        return num2(reportValueOf(value));
    return latin1Of(out);
}

QByteArray CsvWriter::report(const Report& report)
{
    CsvWriter writer;
    for (const auto& section : report.sections) {
        // Sections of any other kind are left out of the file without a word.
        if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get())) {
            for (const KeyValuePair& pair : pairs->pairs) {
                // A pair without a value still gets its separator, so the row keeps two fields.
                writer.row(std::vector<ReportValue>{pair.label, pair.value ? ReportValue(*pair.value)
                                                                           : ReportValue(std::monostate{})});
            }
            writer.row(std::vector<ReportValue>{});
        } else if (const auto* table = dynamic_cast<const TableSection*>(section.get())) {
            if (table->title && !table->title->isEmpty())
                writer.row(std::vector<ReportValue>{*table->title});
            std::vector<ReportValue> header;
            header.reserve(table->columns.size());
            for (const ReportColumn& column : table->columns)
                header.emplace_back(column.label);
            writer.row(header);
            std::vector<bool> amounts;
            for (const ReportColumn& column : table->columns)
                amounts.push_back(column.kind == u"money" || column.kind == u"amount");
            for (std::size_t row = 0; row < table->rows.size(); ++row) {
                const ReportCells cells = table->rows.cells(row);
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    // Cells are written here and not through row(), because the format depends on
                    // the column; the separators and the line end must match what row() writes. A
                    // row of a single cell is written plainly even under an amount column, as are
                    // cells beyond the last column: an integer 5 there prints "5", not "5,00".
                    if (c > 0)
                        writer.m_buffer += ';';
                    const CellView cell = cells[c];
                    // An amount's text (digits, a sign, a comma) never needs quotes.
                    if (cells.size() != 1 && c < amounts.size() && amounts[c] && !isNull(cell))
                        appendNum2(writer.m_buffer, cell);
                    else
                        writer.appendField(cell);
                }
                writer.m_buffer += '\n';
            }
            writer.row(std::vector<ReportValue>{});
        }
    }
    return writer.bytes();
}

} // namespace kv
