#pragma once
// The document model of every local report: a header and an ordered list of
// table, key-value, text and checks sections, filled by a generator inside the export worker
// and read once by a writer. Generators only append.
//
// A table keeps its rows in a few flat arrays (`ReportRows`): the cells of every row side by
// side, a byte of kind and eight bytes of value each, their texts in one buffer of UTF-16,
// the carry values in one list. A book of a hundred thousand lines is then a handful of
// allocations instead of several per row, and the writers read memory in order.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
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

// A cell as the writers read it: the same kinds of value, a text seen where it is kept (in the
// table, or in the `ReportValue` it was made from, which must outlive it).
struct CellView : std::variant<std::monostate, bool, std::int64_t, double, QStringView> {
    using Base = std::variant<std::monostate, bool, std::int64_t, double, QStringView>;
    CellView() = default;
    explicit CellView(const Base& value) : Base(value) {}
    explicit CellView(const ReportValue& value);
    // The value with its own copy of the text.
    ReportValue value() const;
    friend bool operator==(const CellView& a, const CellView& b)
    {
        return static_cast<const Base&>(a) == static_cast<const Base&>(b);
    }
    friend bool operator==(const CellView& a, const ReportValue& b) { return a == CellView(b); }
};

inline bool isNull(const CellView& v) { return std::holds_alternative<std::monostate>(v); }

// The carry values of a row as a generator gives them: values by column index, in column
// order (a map made from the same list: the first value of a column kept).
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

// One row as a generator makes it, whole, before the table takes it in (`ReportRows`).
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

class ReportRows;

namespace report_detail {
// The kind of one kept cell. Its eight bytes beside it hold the boolean, the whole number, the
// real's bits, or a text's place in the table's buffer (low half) and length (high half).
enum class CellType : std::uint8_t { null, boolean, integer, real, text };
inline std::int64_t textBits(std::uint32_t at, std::uint32_t size)
{
    return static_cast<std::int64_t>(std::uint64_t(at) | (std::uint64_t(size) << 32));
}
} // namespace report_detail

// The cells of one kept row, read in place.
class ReportCells {
public:
    ReportCells(const ReportRows* rows, const report_detail::CellType* types, const std::int64_t* bits,
                std::size_t count)
        : m_rows(rows), m_types(types), m_bits(bits), m_count(count)
    {
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    CellView operator[](std::size_t i) const;
    CellView at(std::size_t i) const
    {
        if (i >= m_count)
            throw std::out_of_range("no such cell");
        return (*this)[i];
    }
    CellView front() const { return (*this)[0]; }
    CellView back() const { return (*this)[m_count - 1]; }
    // A cell's kind and eight bytes as kept (report_detail), for a reader that switches on
    // the kind itself; a text's code units are `rows()->textAt` of its bits' halves.
    report_detail::CellType typeAt(std::size_t i) const { return m_types[i]; }
    std::int64_t bitsAt(std::size_t i) const { return m_bits[i]; }
    const ReportRows* rows() const { return m_rows; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CellView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CellView;
        const_iterator(const ReportCells* cells, std::size_t at) : m_cells(cells), m_at(at) {}
        CellView operator*() const { return (*m_cells)[m_at]; }
        const_iterator& operator++() { return ++m_at, *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }
    private:
        const ReportCells* m_cells;
        std::size_t m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

private:
    const ReportRows* m_rows;
    const report_detail::CellType* m_types;
    const std::int64_t* m_bits;
    std::size_t m_count;
};

// The carry values of one kept row, by column in column order.
class ReportCarry {
public:
    ReportCarry(const ReportRows* rows, const std::int32_t* columns, const report_detail::CellType* types,
                const std::int64_t* bits, std::size_t count)
        : m_rows(rows), m_columns(columns), m_types(types), m_bits(bits), m_count(count)
    {
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::pair<int, CellView> operator[](std::size_t i) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<int, CellView>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        const_iterator(const ReportCarry* carry, std::size_t at) : m_carry(carry), m_at(at) {}
        value_type operator*() const { return (*m_carry)[m_at]; }
        const_iterator& operator++() { return ++m_at, *this; }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }
    private:
        const ReportCarry* m_carry;
        std::size_t m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

    friend bool operator==(const ReportCarry& a, const std::map<int, ReportValue>& b);
    friend bool operator==(const ReportCarry& a, const CarryValues& b);

private:
    const ReportRows* m_rows;
    const std::int32_t* m_columns;
    const report_detail::CellType* m_types;
    const std::int64_t* m_bits;
    std::size_t m_count;
};

// One kept row, read in place: what `ReportRow` holds, seen in the table.
struct ReportRowView {
    const QString& kind;
    ReportCells cells;
    std::optional<ReportCarry> carry;
    bool showZeros;
};

// The rows of a table. A generator appends whole rows (`push_back`), or a row at a time and
// its cells one by one (`startRow`, the `add` calls, `addCarry`), which makes no allocation
// once `reserve` has made room.
class ReportRows {
public:
    // A text kept once in the buffer, for several cells.
    struct Text {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };

    ReportRows() = default;
    ReportRows(const std::vector<ReportRow>& rows);
    ReportRows(std::initializer_list<ReportRow> rows) : ReportRows(std::vector<ReportRow>(rows)) {}

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    ReportRowView operator[](std::size_t i) const;
    ReportRowView at(std::size_t i) const
    {
        if (i >= m_rows.size())
            throw std::out_of_range("no such row");
        return (*this)[i];
    }
    ReportRowView front() const { return (*this)[0]; }
    ReportRowView back() const { return (*this)[m_rows.size() - 1]; }
    // The cells of a row alone.
    ReportCells cells(std::size_t row) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ReportRowView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ReportRowView;
        const_iterator(const ReportRows* rows, std::size_t at) : m_rows(rows), m_at(at) {}
        ReportRowView operator*() const { return (*m_rows)[m_at]; }
        const_iterator& operator++() { return ++m_at, *this; }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }
    private:
        const ReportRows* m_rows;
        std::size_t m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows.size()}; }

    // Room for rows, their cells and carry values, and text code units.
    void reserve(std::size_t rows, std::size_t cells, std::size_t carries, std::size_t textUnits);

    void push_back(const ReportRow& row);
    // A new row, whose cells and carry values the next calls give.
    void startRow(const QString& kind, bool showZeros = false);
    void add(const ReportValue& value);
    void addNull() { pushCell(report_detail::CellType::null, 0); }
    void addNumber(std::int64_t value) { pushCell(report_detail::CellType::integer, value); }
    void addReal(double value) { pushCell(report_detail::CellType::real, std::bit_cast<std::int64_t>(value)); }
    void addText(QStringView text) { addText(keep(text)); }
    void addText(Text text) { pushCell(report_detail::CellType::text, report_detail::textBits(text.at, text.size)); }
    // A carry value of the last row; columns in increasing order.
    void addCarry(int column, double value)
    {
        Q_ASSERT(!m_rows.empty());
        m_rows.back().hasCarry = true;
        pushCarry(column, report_detail::CellType::real, std::bit_cast<std::int64_t>(value));
    }
    // Keeps a text in the buffer; its place serves any number of cells.
    Text keep(QStringView text)
    {
        const std::size_t at = m_text.size();
        if (at + std::size_t(text.size()) > kTextLimit)
            tooMuchText();
        m_text.resize(at + std::size_t(text.size()));
        std::copy_n(text.utf16(), text.size(), m_text.data() + at);
        return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(text.size())};
    }
    // Room for `units` more code units at the end of the buffer; the text written there, up to
    // `end`, is then kept by `keptRoom` (nothing else is kept in between).
    char16_t* textRoom(std::size_t units);
    Text keptRoom(const char16_t* end);

    // Replaces one cell of a kept row (tests change values this way).
    void setCell(std::size_t row, std::size_t column, const ReportValue& value);

    QStringView textAt(std::uint32_t at, std::uint32_t size) const { return QStringView(m_text.data() + at, qsizetype(size)); }
    // A kept value as the writers read it.
    CellView cellOf(report_detail::CellType type, std::int64_t bits) const;

private:
    // A row's cells and carry values run up to the next row's first ones (the last row's
    // to the end of the lists): 12 bytes a row.
    struct RowInfo {
        std::uint32_t firstCell = 0;
        std::uint32_t firstCarry = 0;
        std::uint8_t kind = 0;
        bool showZeros = false;
        bool hasCarry = false;
    };
    std::size_t cellCount(std::size_t row) const
    {
        const std::size_t end = row + 1 < m_rows.size() ? m_rows[row + 1].firstCell : m_types.size();
        return end - m_rows[row].firstCell;
    }
    std::size_t carryCount(std::size_t row) const
    {
        const std::size_t end = row + 1 < m_rows.size() ? m_rows[row + 1].firstCarry : m_carryColumns.size();
        return end - m_rows[row].firstCarry;
    }
    void pushCarry(int column, report_detail::CellType type, std::int64_t bits)
    {
        m_carryColumns.push_back(column);
        m_carryTypes.push_back(type);
        m_carryBits.push_back(bits);
    }
    std::pair<report_detail::CellType, std::int64_t> stored(const ReportValue& value);
    void pushCell(report_detail::CellType type, std::int64_t bits)
    {
        Q_ASSERT(!m_rows.empty()); // a row is started first
        m_types.push_back(type);
        m_bits.push_back(bits);
    }
    std::uint8_t kindOf(const QString& kind);
    [[noreturn]] static void tooMuchText();
    static constexpr std::size_t kTextLimit = 0xFFFFFFFF;

    std::vector<RowInfo> m_rows;
    std::vector<report_detail::CellType> m_types; // one a cell
    std::vector<std::int64_t> m_bits;             // one a cell
    std::vector<std::int32_t> m_carryColumns; // one a carry value
    std::vector<report_detail::CellType> m_carryTypes;
    std::vector<std::int64_t> m_carryBits;
    std::vector<char16_t> m_text;
    std::vector<QString> m_kinds;
    std::size_t m_roomAt = 0;
};

inline CellView ReportRows::cellOf(report_detail::CellType type, std::int64_t bits) const
{
    using report_detail::CellType;
    switch (type) {
    case CellType::null: return CellView();
    case CellType::boolean: return CellView(CellView::Base(bits != 0));
    case CellType::integer: return CellView(CellView::Base(bits));
    case CellType::real: return CellView(CellView::Base(std::bit_cast<double>(bits)));
    case CellType::text: break;
    }
    const auto place = static_cast<std::uint64_t>(bits);
    return CellView(CellView::Base(textAt(std::uint32_t(place), std::uint32_t(place >> 32))));
}

inline CellView ReportCells::operator[](std::size_t i) const { return m_rows->cellOf(m_types[i], m_bits[i]); }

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
    ReportRows rows;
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

    void table(std::vector<ReportColumn> columns, ReportRows rows, TableOptions options = {});
    void keyValues(std::vector<KeyValuePair> pairs, std::optional<QString> title);
    void text(QStringList paragraphs);
    void checks(std::vector<CheckItem> items, std::optional<QString> title, bool pageBreak = false);

    // Rows of the tables, pairs, paragraphs and check items, summed over the sections.
    std::int64_t rowCount() const;
    // SHA-256 of the content as 64 lower-case hexadecimal digits (report/fingerprint.h).
    QString fingerprint() const;
};

} // namespace kv
