#include "local_export/writers/csv_writer.h"

#include <cmath>

#include "local_export/formats/formats.h"
#include "local_export/formats/real_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The characters that make a field quoted.
bool needsQuotes(const QString& text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u';':
        case u'"':
        case u'\\':
        case u'\n':
        case u'\r':
        case u'\t':
        case u' ':
            return true;
        default:
            break;
        }
    }
    return false;
}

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

QString num2OfNumber(double number)
{
    const QString fixed = fixed2(number);
    QString out = fixed;
    out.replace(u'.', u',');
    if (out == u"-0,00")
        return u"0,00"_s;
    return out;
}

} // namespace

CsvWriter::CsvWriter() : m_buffer(QChar(0xFEFF)) {}

QString CsvWriter::phpFloat(double number)
{
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return truncatedIntegerText(number);
    return realWithPointText(number);
}

QString CsvWriter::field(const ReportValue& value)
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
        text = std::get<QString>(value);
    }
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    return needsQuotes(text) ? quoted(text) : text;
}

void CsvWriter::appendField(const ReportValue& value)
{
    // Most texts have nothing to replace nor quote: straight into the buffer.
    if (const QString* text = std::get_if<QString>(&value); text && !needsQuotes(*text))
        m_buffer += *text;
    else
        m_buffer += field(value);
}

void CsvWriter::row(const std::vector<ReportValue>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_buffer += u';';
        appendField(values[i]);
    }
    m_buffer += u'\n';
}

void CsvWriter::row(const QStringList& values)
{
    std::vector<ReportValue> fields;
    fields.reserve(values.size());
    for (const QString& v : values)
        fields.emplace_back(v);
    row(fields);
}

QByteArray CsvWriter::bytes() const { return m_buffer.toUtf8(); }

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
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const QString* text = std::get_if<QString>(&value)) {
        if (text->isEmpty())
            return {};
        return num2OfNumber(decimalOfText(*text).value_or(0.0));
    }
    if (const double* d = std::get_if<double>(&value))
        return num2OfNumber(*d);
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return num2OfNumber(static_cast<double>(*i));
    // A boolean's text ("true", "false") is no number.
    return u"0,00"_s;
}

QString CsvWriter::num2(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return num2OfNumber(static_cast<double>(value.get<std::int64_t>()));
    if (value.is_number())
        return num2OfNumber(value.get<double>());
    return num2(reportValueOf(value));
}

QByteArray CsvWriter::report(const Report& report)
{
    CsvWriter writer;
    for (const auto& section : report.sections) {
        if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get())) {
            for (const KeyValuePair& pair : pairs->pairs) {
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
            for (const ReportRow& r : table->rows) {
                for (std::size_t c = 0; c < r.cells.size(); ++c) {
                    if (c > 0)
                        writer.m_buffer += u';';
                    const ReportValue& cell = r.cells[c];
                    // An amount's text (digits, a sign, a comma) never needs quotes.
                    if (r.cells.size() != 1 && c < amounts.size() && amounts[c] && !isNull(cell))
                        writer.m_buffer += num2(cell);
                    else
                        writer.appendField(cell);
                }
                writer.m_buffer += u'\n';
            }
            writer.row(std::vector<ReportValue>{});
        }
    }
    return writer.bytes();
}

} // namespace kv
