/*
 * Builds reports section by section and keeps the rows of their tables packed in parallel arrays
 * instead of one object per cell. A row records where its cells and carries start; each value
 * becomes a type and 64 bits, and texts go into one shared buffer that the bits point into.
 * Reading hands out views into these arrays, so a view must not be used after rows or texts are
 * added. Sections stay in the order of the calls that add them, and the fingerprint depends on
 * that order.
 */
#include "local_export/report/report.h"

#include <limits>
#include <stdexcept>

#include "local_export/report/fingerprint.h"

namespace kv {

ReportValue reportValueOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::monostate{};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // Whole numbers up to 9223372036854775807 stay whole. A larger one becomes a double and
        // may be rounded: 18446744073709551615 turns into 18446744073709551616.0.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
        return static_cast<double>(u);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return json::fromUtf8(value.get_ref<const std::string&>());
    // Arrays and objects are kept as their compact JSON text, such as [1,2].
    default:
        return json::fromUtf8(value.dump());
    }
}

// A text is borrowed, not copied, so `value` must outlive the view. When `value` holds nothing, no
// branch applies and the view stays as default-constructed.
CellView::CellView(const ReportValue& value)
{
    if (const QString* text = std::get_if<QString>(&value))
        Base::operator=(QStringView(*text));
    else if (const double* d = std::get_if<double>(&value))
        Base::operator=(*d);
    else if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        Base::operator=(*i);
    else if (const bool* b = std::get_if<bool>(&value))
        Base::operator=(*b);
}

// The way back from the constructor above: a text is copied into a `QString`, so the result may
// outlive the rows the view pointed into.
ReportValue CellView::value() const
{
    if (const QStringView* text = std::get_if<QStringView>(this))
        return text->toString();
    if (const double* d = std::get_if<double>(this))
        return *d;
    if (const std::int64_t* i = std::get_if<std::int64_t>(this))
        return *i;
    if (const bool* b = std::get_if<bool>(this))
        return *b;
    return {};
}

void CarryValues::normalise()
{
    bool increasing = true;
    // Strictly increasing, so a repeated column also ends the loop and leads to the sorting below.
    // A list already in order costs one pass.
    for (std::size_t i = 1; i < m_values.size() && increasing; ++i)
        increasing = m_values[i - 1].first < m_values[i].first;
    if (increasing)
        return;
    // As a map made from the same list: column order, the first value of a column kept.
    std::stable_sort(m_values.begin(), m_values.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    // `std::unique` keeps the first of equal neighbours, and the stable sort left those in their
    // given order: (3, a), (1, b), (3, c) becomes (1, b), (3, a).
    m_values.erase(std::unique(m_values.begin(), m_values.end(),
                               [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                   m_values.end());
}

// ---- kept rows ------------------------------------------------------------------------

std::pair<int, CellView> ReportCarry::operator[](std::size_t i) const
{
    // Built on each access from three arrays that share the index; `i` is not checked.
    return {m_columns[i], m_rows->cellOf(m_types[i], m_bits[i])};
}

namespace {

// A carry read in place against one held as (column, value) pairs in column order.
template <class Pairs>
bool sameCarry(const ReportCarry& a, const Pairs& b)
{
    // With equal sizes, `it` cannot run past the end of `b` in the loop below.
    if (a.size() != b.size())
        return false;
    auto it = b.begin();
    for (const auto& [column, value] : a) {
        if (column != it->first || !(value == it->second))
            return false;
        ++it;
    }
    return true;
}

} // namespace

bool operator==(const ReportCarry& a, const std::map<int, ReportValue>& b) { return sameCarry(a, b); }

bool operator==(const ReportCarry& a, const CarryValues& b) { return sameCarry(a, b); }

ReportRows::ReportRows(const std::vector<ReportRow>& rows)
{
    // A first pass counts what the rows need, so that the arrays are reserved once instead of
    // growing row by row. Texts in carries are not in `units`; the buffer may still grow for them.
    std::size_t cells = 0, carries = 0, units = 0;
    for (const ReportRow& row : rows) {
        cells += row.cells.size();
        carries += row.carry ? row.carry->size() : 0;
        for (const ReportValue& cell : row.cells)
            if (const QString* text = std::get_if<QString>(&cell))
                units += std::size_t(text->size());
    }
    reserve(rows.size(), cells, carries, units);
    for (const ReportRow& row : rows)
        push_back(row);
}

ReportRowView ReportRows::operator[](std::size_t i) const
{
    const RowInfo& r = m_rows[i];
    // Stays empty for a row without a carry. `hasCarry` is needed for this because a carry with no
    // columns is still a carry.
    std::optional<ReportCarry> carry;
    if (r.hasCarry)
        carry.emplace(this, m_carryColumns.data() + r.firstCarry, m_carryTypes.data() + r.firstCarry,
                      m_carryBits.data() + r.firstCarry, carryCount(i));
    return ReportRowView{m_kinds[r.kind], cells(i), carry, r.showZeros};
}

// Gives a view and copies no cell; `row` is not checked against the number of rows.
ReportCells ReportRows::cells(std::size_t row) const
{
    const RowInfo& r = m_rows[row];
    return ReportCells(this, m_types.data() + r.firstCell, m_bits.data() + r.firstCell, cellCount(row));
}

void ReportRows::reserve(std::size_t rows, std::size_t cells, std::size_t carries, std::size_t textUnits)
{
    m_rows.reserve(rows);
    m_types.reserve(cells);
    m_bits.reserve(cells);
    m_carryColumns.reserve(carries);
    m_carryTypes.reserve(carries);
    m_carryBits.reserve(carries);
    m_text.reserve(textUnits);
}

// Returns the index of `kind` in `m_kinds`, adding it when new. Kinds are only appended here, so
// indices already stored in rows stay right.
std::uint8_t ReportRows::kindOf(const QString& kind)
{
    for (std::size_t k = 0; k < m_kinds.size(); ++k)
        if (m_kinds[k] == kind)
            return static_cast<std::uint8_t>(k);
    // The highest index given out is 254, which fits the `std::uint8_t` kept for each row.
    if (m_kinds.size() >= 255)
        throw std::length_error("a table holds at most 255 row kinds");
    m_kinds.push_back(kind);
    return static_cast<std::uint8_t>(m_kinds.size() - 1);
}

void ReportRows::startRow(const QString& kind, bool showZeros)
{
    RowInfo info;
    // The row begins where the arrays end now, so its cells and carries must be appended before
    // the next row is started.
    info.firstCell = static_cast<std::uint32_t>(m_types.size());
    info.firstCarry = static_cast<std::uint32_t>(m_carryColumns.size());
    // Rows of one kind follow each other: the last row's kind is tried first.
    if (!m_rows.empty()) {
        const QString& last = m_kinds[m_rows.back().kind];
        // The sizes are compared first because that is cheap, and two empty kinds then match at
        // once. `kindOf` may grow `m_kinds` and move its strings, so `last` must not be read after
        // it.
        info.kind = last.size() == kind.size() && (kind.isEmpty() || last == kind) ? m_rows.back().kind : kindOf(kind);
    } else {
        info.kind = kindOf(kind);
    }
    info.showZeros = showZeros;
    m_rows.push_back(info);
}

void ReportRows::push_back(const ReportRow& row)
{
    startRow(row.kind, row.showZeros);
    for (const ReportValue& cell : row.cells)
        add(cell);
    if (row.carry) {
        // Set even when the carry has no columns, so that reading the row back gives an empty
        // carry rather than none.
        m_rows.back().hasCarry = true;
        for (const auto& [column, value] : *row.carry) {
            const auto [type, bits] = stored(value);
            pushCarry(column, type, bits);
        }
    }
}

std::pair<report_detail::CellType, std::int64_t> ReportRows::stored(const ReportValue& value)
{
    using report_detail::CellType;
    if (const QString* text = std::get_if<QString>(&value)) {
        const Text kept = keep(*text);
        return {CellType::text, report_detail::textBits(kept.at, kept.size)};
    }
    if (const double* d = std::get_if<double>(&value))
        return {CellType::real, std::bit_cast<std::int64_t>(*d)};
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return {CellType::integer, *i};
    if (const bool* b = std::get_if<bool>(&value))
        return {CellType::boolean, *b ? 1 : 0};
    return {CellType::null, 0};
}

void ReportRows::add(const ReportValue& value)
{
    const auto [type, bits] = stored(value);
    pushCell(type, bits);
}

void ReportRows::tooMuchText() { throw std::length_error("a table holds at most 4 GiB of text"); }

// First half of writing a text in place: opens room for `units` code units, which the caller fills
// before `keptRoom` cuts off the rest. Nothing else may add text in between, since the buffer
// could move and `m_roomAt` would change.
char16_t* ReportRows::textRoom(std::size_t units)
{
    m_roomAt = m_text.size();
    m_text.resize(m_roomAt + units);
    return m_text.data() + m_roomAt;
}

ReportRows::Text ReportRows::keptRoom(const char16_t* end)
{
    // With room for 10 units opened at 100 and `end` 4 units further, the buffer shrinks from 110
    // to 104 and the text is {100, 4}.
    const std::size_t size = std::size_t(end - (m_text.data() + m_roomAt));
    m_text.resize(m_roomAt + size);
    // Tested after the cut, so room that was opened but not used does not count towards the limit.
    if (m_text.size() > kTextLimit)
        tooMuchText();
    return {static_cast<std::uint32_t>(m_roomAt), static_cast<std::uint32_t>(size)};
}

// Replaces one cell of a row already kept. The units of a replaced text stay in the buffer, so
// frequent replacing makes it grow.
void ReportRows::setCell(std::size_t row, std::size_t column, const ReportValue& value)
{
    const RowInfo& info = m_rows.at(row);
    // The cells of all rows share one array, so without this test a column too far would overwrite
    // a cell of a following row.
    if (column >= cellCount(row))
        throw std::out_of_range("no such cell");
    const auto [type, bits] = stored(value);
    m_types[info.firstCell + column] = type;
    m_bits[info.firstCell + column] = bits;
}

// ---- the report ------------------------------------------------------------------------

Report::Report(QString code_, QString title_) : code(std::move(code_)), title(std::move(title_)) {}

// The arguments come by value and are moved on, so a caller that passes its rows with `std::move`
// pays for no copy of the cells.
void Report::table(std::vector<ReportColumn> columns, ReportRows rows, TableOptions options)
{
    auto section = std::make_unique<TableSection>();
    section->title = std::move(options.title);
    section->sheet = std::move(options.sheet);
    section->note = std::move(options.note);
    section->pageBreak = options.pageBreak;
    section->wrap = options.wrap;
    section->carry = options.carry;
    section->font = options.font;
    section->columns = std::move(columns);
    section->rows = std::move(rows);
    sections.push_back(std::move(section));
}

void Report::keyValues(std::vector<KeyValuePair> pairs, std::optional<QString> title_)
{
    auto section = std::make_unique<KeyValueSection>();
    section->title = std::move(title_);
    section->pairs = std::move(pairs);
    sections.push_back(std::move(section));
}

void Report::text(QStringList paragraphs)
{
    auto section = std::make_unique<TextSection>();
    section->paragraphs = std::move(paragraphs);
    sections.push_back(std::move(section));
}

void Report::checks(std::vector<CheckItem> items, std::optional<QString> title_, bool pageBreak)
{
    auto section = std::make_unique<ChecksSection>();
    section->title = std::move(title_);
    section->pageBreak = pageBreak;
    section->items = std::move(items);
    sections.push_back(std::move(section));
}

// What counts as a row depends on the section: table rows, label and value pairs, paragraphs or
// checks. A table of 10 rows, 2 pairs and 1 paragraph make 13.
std::int64_t Report::rowCount() const
{
    std::int64_t count = 0;
    for (const auto& section : sections) {
        if (const auto* table = dynamic_cast<const TableSection*>(section.get()))
            count += static_cast<std::int64_t>(table->rows.size());
        else if (const auto* pairs = dynamic_cast<const KeyValueSection*>(section.get()))
            count += static_cast<std::int64_t>(pairs->pairs.size());
        else if (const auto* text = dynamic_cast<const TextSection*>(section.get()))
            count += text->paragraphs.size();
        else if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get()))
            count += static_cast<std::int64_t>(checks->items.size());
    }
    return count;
}

// Worked out anew on each call over the whole content, so it follows later changes to the report
// but is worth keeping when needed twice.
QString Report::fingerprint() const { return reportFingerprint(*this); }

} // namespace kv
