#pragma once
// The CSV files the device writes, in the conventions of the service's own CSV
// exports: a UTF-8 byte-order mark, ";" between fields, a line feed after every line, the
// service's quoting rule (a double quote after a backslash is not doubled) and its way of
// writing real numbers. No formula escaping: the flat files must equal the service's. Pure.
#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

#include "local_export/report/report.h"
#include "models/json_read.h"

namespace kv {

class CsvWriter {
public:
    // A writer whose buffer holds the byte-order mark only.
    CsvWriter();

    // One line: each value through the field rule, joined by ";", then a line feed. An empty
    // list appends a line feed alone.
    void row(const std::vector<ReportValue>& values);
    void row(const QStringList& values);
    // The UTF-8 bytes of the buffer, byte-order mark first.
    QByteArray bytes() const;

    // A file of the header line then one line per row.
    static QByteArray table(const std::vector<ReportValue>& header, const std::vector<std::vector<ReportValue>>& rows);
    static QByteArray table(const QStringList& header, const std::vector<std::vector<ReportValue>>& rows);
    // The CSV form of a report: key-value pairs as two fields, tables with their title line,
    // header and rows (money and amount cells through num2), an empty line after each;
    // text and checks sections write nothing.
    static QByteArray report(const Report& report);
    // The amount text: the empty text for nothing or the empty text; otherwise two decimals
    // (exact value, exact halves away from zero), a decimal comma, no grouping, "0,00" for a
    // negative value that rounds to zero. A text that does not read as a finite number (the
    // texts "NaN", "Infinity", "1e400" included) counts as 0.
    static QString num2(const ReportValue& value);
    static QString num2(const Json& value);

    // The field rule and the number rule (open for tests).
    static QString field(const ReportValue& value);
    static QString field(const CellView& value);
    // A real number: an integral value below 1e15 in magnitude as integer digits (-0 gives
    // "0"); otherwise the shortest round-trip form of ECMAScript with ".0" kept on an
    // integral plain-decimal result (1e15 "1000000000000000.0", 1e21 "1e+21", 1e-7 "1e-7").
    static QString phpFloat(double number);

private:
    void appendField(const CellView& value);
    void appendText(QStringView text);
    // A text cell through the field rule: as it is, or quoted.
    void appendTextField(QStringView text);
    void appendQuoted(QStringView text);

    // UTF-8 from the start: converting a whole UTF-16 file at the end cost as much as the
    // rest of the writing.
    std::string m_buffer;
};

} // namespace kv
