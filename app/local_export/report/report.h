#pragma once
// The document model of every local report: a header and an ordered list of
// table, key-value, text and checks sections, filled by a generator inside the export worker
// and read once by a writer. Generators only append.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "models/json_read.h"

namespace kv {

// One cell (or CSV field): nothing, a boolean, a whole number, a real number or a text. A
// whole number and a real number stay apart (12 and 12.0 give different fingerprints).
using ReportValue = std::variant<std::monostate, bool, std::int64_t, double, QString>;

// A cached JSON value as a cell keeps it: null nothing, a boolean, an integer (an unsigned one
// beyond 64 bits as a real number), a real number, a text; a list or a map as its compact JSON
// text (no caller passes one).
ReportValue reportValueOf(const Json& value);

inline bool isNull(const ReportValue& v) { return std::holds_alternative<std::monostate>(v); }

// The carry values of a row: values by column index, in column order. A map kept as one
// sorted list, made once per row of a book of a hundred thousand lines (a node map costs an
// allocation per value).
class CarryValues {
public:
    using value_type = std::pair<int, ReportValue>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    CarryValues() = default;
    CarryValues(std::initializer_list<value_type> values) : m_values(values) { normalise(); }
    CarryValues(const std::map<int, ReportValue>& values) : m_values(values.begin(), values.end()) {}

    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }

    friend bool operator==(const CarryValues& a, const CarryValues& b) { return a.m_values == b.m_values; }
    friend bool operator==(const CarryValues& a, const std::map<int, ReportValue>& b)
    {
        return a.m_values.size() == b.size()
               && std::equal(a.m_values.begin(), a.m_values.end(), b.begin(),
                             [](const value_type& x, const auto& y) { return x.first == y.first && x.second == y.second; });
    }

private:
    void normalise();
    std::vector<value_type> m_values;
};

struct ReportColumn {
    QString label{}; // the translated header text
    // "text", "money", "amount", "int", "date" or "figure" (a text its caller already wrote as
    // a value: printed as it is, aligned like the amounts)
    QString kind = QStringLiteral("text");
    double width = 1; // relative width, positive
};

struct ReportRow {
    // "" (plain), "group", "head", "sub", "total", "muted", "entrytotal"; "carry" only from
    // the PDF writer.
    QString kind{};
    std::vector<ReportValue> cells{};
    // The running values to show in the carry rows when a page ends after this row, by column.
    std::optional<CarryValues> carry{};
    // Zeros of "amount" columns are printed instead of left blank.
    bool showZeros = false;
};

struct CheckItem {
    std::optional<bool> ok{}; // passed, failed, or no verdict
    QString label{};
    std::optional<QString> detail{};
};

struct KeyValuePair {
    QString label{};
    std::optional<QString> value{};
};

class ReportSection {
public:
    virtual ~ReportSection() = default;
    // "table", "keyvalue", "text" or "checks".
    virtual QString kind() const = 0;

    std::optional<QString> title;
    std::optional<QString> sheet; // tables only
    bool pageBreak = false;
    std::optional<QString> note; // tables only
};

class TableSection : public ReportSection {
public:
    QString kind() const override { return QStringLiteral("table"); }
    std::vector<ReportColumn> columns;
    std::vector<ReportRow> rows;
    bool wrap = false;
    std::optional<int> carry;   // the column that receives the carry labels
    std::optional<double> font; // points; the PDF writer uses 7 without
};

class KeyValueSection : public ReportSection {
public:
    QString kind() const override { return QStringLiteral("keyvalue"); }
    std::vector<KeyValuePair> pairs;
};

class TextSection : public ReportSection {
public:
    QString kind() const override { return QStringLiteral("text"); }
    QStringList paragraphs;
};

class ChecksSection : public ReportSection {
public:
    QString kind() const override { return QStringLiteral("checks"); }
    std::vector<CheckItem> items;
};

// The optional named settings of `Report::table`.
struct TableOptions {
    std::optional<QString> title{};
    std::optional<QString> sheet{};
    std::optional<QString> note{};
    bool pageBreak = false;
    bool wrap = false;
    std::optional<int> carry{};
    std::optional<double> font{};
};

class Report {
public:
    Report(QString code, QString title);
    Report(Report&&) noexcept = default;
    Report& operator=(Report&&) noexcept = default;

    QString code;
    QString title;
    QString subtitle;
    QString orientation = QStringLiteral("P");  // "P" or "L"
    QString negatives = QStringLiteral("sign"); // "sign" or "paren"
    std::optional<bool> finalMark;
    std::vector<std::unique_ptr<ReportSection>> sections;

    void table(std::vector<ReportColumn> columns, std::vector<ReportRow> rows, TableOptions options = {});
    void keyValues(std::vector<KeyValuePair> pairs, std::optional<QString> title);
    void text(QStringList paragraphs);
    void checks(std::vector<CheckItem> items, std::optional<QString> title, bool pageBreak = false);

    // Rows of the tables, pairs, paragraphs and check items, summed over the sections.
    std::int64_t rowCount() const;
    // SHA-256 of the content as 64 lower-case hexadecimal digits (report/fingerprint.h).
    QString fingerprint() const;
};

} // namespace kv
