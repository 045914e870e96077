/*
 * Turns a report into pages of blocks, each with its printed texts and an estimated height, ready
 * to be drawn. paginate walks the sections in order: a table goes to table(), which fills pages
 * itself, while other sections become blocks in blocksOf that are placed one at a time. Both paths
 * meet in put and pageBreak, which share the page being filled and the height used on it. put
 * makes no test for room, so its callers decide when a page is full.
 */
#include "local_export/writers/pdf_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "local_export/writers/pdf_safe.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr double kA4Short = 595.28;
constexpr double kA4Long = 841.89;
// A fixed-row table does not start or go on where fewer rows than this fit, even if the table
// itself is shorter.
constexpr int kMinimumRows = 6;

// Leading white space as as many plain spaces, so an indentation survives in the standard
// fonts (a tab has no glyph there).
QString keepIndent(QString text)
{
    // Read first: writing into a shared text copies it, and most texts have no indent.
    if (text.isEmpty() || !std::as_const(text).front().isSpace())
        return text;
    for (qsizetype i = 0; i < text.size() && text[i].isSpace(); ++i)
        text[i] = u' ';
    return text;
}

// The whole part of a real that a malformed width or size may take out of int's range.
int wholePart(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(std::floor(v), -1e6, 1e6)) : 0; }

// Rows of these kinds are kept off the foot of a page where possible, so that they stay with the
// rows after them.
bool endsNoPage(const ReportRowView& row) { return row.kind == u"group" || row.kind == u"head"; }

} // namespace

PdfGeometry PdfGeometry::of(const QString& orientation)
{
    PdfGeometry g;
    const bool landscape = orientation == u"L";
    g.pageWidth = landscape ? kA4Long : kA4Short;
    g.pageHeight = landscape ? kA4Short : kA4Long;
    g.usable = g.pageWidth - 20 * kMm;
    // Top margin 8, header box 19, two gaps of 2 and footer box 10 make 41 mm; the other 7 stay
    // free below the footer. A portrait body is about 705.8 points high.
    g.capacity = g.pageHeight - 48 * kMm;
    return g;
}

// The formats and the text are held by reference and must outlive the layout; the geometry is
// copied.
PdfLayout::PdfLayout(const ExportFormats& formats, const ExportText& text, const PdfGeometry& geometry)
    : m_formats(formats), m_text(text), m_geometry(geometry)
{}

int PdfLayout::lines(const QString& text, double width, double fontSize)
{
    // At size 8 in a width of 538.59 points this gives 538.59 / 4.16, so 129 characters a line,
    // and a text of 130 counts as two lines. The floor of 8 also keeps the divisor below from
    // being zero.
    const int perLine = std::max(8, wholePart(width / (fontSize * 0.52)));
    if (!text.contains(u'\n')) // most texts: no list of lines to make
        return static_cast<int>(std::max<qsizetype>(1, (text.size() + perLine - 1) / perLine));
    int count = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        count += std::max<qsizetype>(1, (line.size() + perLine - 1) / perLine);
    return count;
}

QString PdfLayout::truncate(const QString& text, int budget)
{
    if (text.size() <= budget)
        return text;
    // With a budget of 10, a text of 12 characters keeps 7 and gains the dots. A budget under 3
    // would still give three dots, which is why table() hands out no budget below 3.
    return text.left(std::max(0, budget - 3)) + u"..."_s;
}

QString PdfLayout::amount(double value, const QString& negatives) const
{
    if (value < 0 && negatives == u"paren")
        return u'(' + m_formats.number(-value) + u')';
    return m_formats.number(value);
}

// The columns drive the result: it has one text per column, a missing cell is read as an empty one
// and cells beyond the last column are ignored. Budgets are read only for text cells when fixed is
// set, and then need an entry for each such column.
template <typename Cells>
QStringList PdfLayout::format(const Cells& cells, std::size_t count, bool showZeros,
                              const std::vector<ReportColumn>& columns, const std::vector<int>& budgets,
                              const QString& negatives, bool fixed) const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(columns.size()));
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const CellView cell = j < count ? CellView(cells[j]) : CellView();
        const QString& kind = columns[j].kind;
        if (kind == QLatin1StringView("money")) {
            out.append(amount(amountOf(cell), negatives));
        } else if (kind == QLatin1StringView("amount")) {
            // A zero is left blank here unless the row asks for zeros; a "money" column prints it
            // regardless.
            const double v = amountOf(cell);
            out.append(v == 0 && !showZeros ? QString() : amount(v, negatives));
        } else if (kind == QLatin1StringView("int")) {
            out.append(wholeNumberText(cell, true));
        } else if (kind == QLatin1StringView("date")) {
            out.append(pdfSafe(m_formats.date(textValueOf(cell))));
        } else {
            // A text read in place is made safe as it is copied out.
            const QStringView* view = std::get_if<QStringView>(&cell);
            QString text = view ? pdfSafe(*view) : pdfSafe(textValueOf(cell));
            // Cut after pdfSafe, so the budget counts the characters really printed; keepIndent
            // then swaps characters one for one and leaves the length alone.
            if (fixed)
                text = truncate(text, budgets[j]);
            out.append(keepIndent(std::move(text)));
        }
    }
    return out;
}

QStringList PdfLayout::format(const ReportRow& row, const std::vector<ReportColumn>& columns,
                              const std::vector<int>& budgets, const QString& negatives, bool fixed) const
{
    return format(row.cells, row.cells.size(), row.showZeros, columns, budgets, negatives, fixed);
}

void PdfLayout::put(PdfBlock block)
{
    m_used += block.height;
    m_current.blocks.push_back(std::move(block));
}

void PdfLayout::pageBreak()
{
    // Breaking an empty page does nothing, so callers may ask for a break freely without producing
    // blank pages.
    if (m_current.blocks.empty())
        return;
    m_pages.push_back(std::move(m_current));
    m_current = PdfPage{};
    m_used = 0;
}

PdfBlock PdfLayout::heading(const QString& title) const
{
    PdfBlock block;
    block.kind = PdfBlock::Kind::Heading;
    block.height = kHeadingHeight;
    block.texts = {pdfSafe(title)};
    return block;
}

// Gives the blocks without placing them. A section with no title and no items gives an empty list,
// by which paginate knows to add no space after it.
std::vector<PdfBlock> PdfLayout::blocksOf(const ReportSection& section) const
{
    std::vector<PdfBlock> blocks;
    if (section.title && !section.title->isEmpty())
        blocks.push_back(heading(*section.title));
    const double body = m_geometry.usable;
    // A row of two wrapping texts (a pair's label and value, a check's label and detail), as
    // high as its longer text.
    const auto twoTexts = [](PdfBlock::Kind kind, const QString& first, double firstWidth, const QString& second,
                             double secondWidth, double fontSize, double lineHeight, double padding) {
        const int n = std::max(lines(first, firstWidth, fontSize), lines(second, secondWidth, fontSize));
        PdfBlock block;
        block.kind = kind;
        // The texts stand side by side, so only the longer one counts: a pair with a one-line
        // label and a three-line value takes 10 x 3 + 7.24 = 37.24 points.
        block.height = lineHeight * n + padding;
        block.texts = {pdfSafe(first), pdfSafe(second)};
        return block;
    };
    if (const auto* pairs = dynamic_cast<const KeyValueSection*>(&section)) {
        for (const KeyValuePair& pair : pairs->pairs)
            blocks.push_back(twoTexts(PdfBlock::Kind::Pair, pair.label, 0.32 * body - 4 * kMm,
                                      pair.value.value_or(QString()), body - 0.32 * body - 4 * kMm, 8, 10, 7.24));
    } else if (const auto* checks = dynamic_cast<const ChecksSection*>(&section)) {
        for (const CheckItem& item : checks->items) {
            blocks.push_back(twoTexts(PdfBlock::Kind::Check, item.label, 0.38 * body, item.detail.value_or(QString()),
                                      body - 0.38 * body - 9 * kMm, 7.5, 9.375, 6.67));
            blocks.back().verdict = item.ok;
        }
    } else if (const auto* text = dynamic_cast<const TextSection*>(&section)) {
        for (const QString& paragraph : text->paragraphs) {
            PdfBlock block;
            block.kind = PdfBlock::Kind::Paragraph;
            // The same line step and closing gap that the renderer uses when it draws a paragraph.
            block.height = 12.5 * lines(paragraph, body, 8) + 2 * kMm;
            block.texts = {pdfSafe(paragraph)};
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

// Places a whole table, in one of two ways: wrapping rows, measured and placed one by one, or
// fixed one-line rows, whose number per page is worked out ahead so that carry rows can be fitted
// in.
void PdfLayout::table(const TableSection& section, const QString& negatives, const WriterYield& yield)
{
    // A size that is no size prints at the default one.
    const double font = section.font && *section.font > 0 && std::isfinite(*section.font) ? *section.font : 7.0;
    const double rowH = rowHeight(font);
    const double headerH = rowH + 2;
    const std::vector<ReportColumn>& columns = section.columns;
    const ReportRows& rows = section.rows;

    // Shared by the header and row blocks, which keep it alive after the layout is done. It must
    // be filled before drawing, and the loop over the columns below does that.
    auto look = std::make_shared<PdfTableLook>();
    look->font = font;
    look->rowHeight = rowH;
    // A width that is no positive number takes no room.
    const auto relative = [](const ReportColumn& c) { return std::isfinite(c.width) && c.width > 0 ? c.width : 0.0; };
    double widthSum = 0;
    for (const ReportColumn& c : columns)
        widthSum += relative(c);
    // With no usable width at all, dividing by 1 gives each column a width of 0 instead of a NaN.
    if (widthSum == 0 || !std::isfinite(widthSum))
        widthSum = 1;
    std::vector<int> budgets;
    int spanBudget = 0;
    for (const ReportColumn& c : columns) {
        const double w = m_geometry.usable * relative(c) / widthSum;
        look->widths.push_back(w);
        look->kinds.push_back(c.kind);
        // 6.24 is the renderer's cell padding of 3.12 on both sides. A column of 100 points at
        // size 7 gets 93.76 / 3.85, so 24 characters.
        budgets.push_back(std::max(3, wholePart((w - 6.24) / (font * 0.55))));
        spanBudget += budgets.back();
    }

    PdfBlock header;
    header.kind = PdfBlock::Kind::TableHeader;
    header.height = headerH;
    header.table = look;
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const QString& label = columns[j].label;
        const int budget = budgets[j];
        // A label may run 4 characters over its budget before it is cut, and a cut one is just
        // that long: with a budget of 24, 28 characters stay whole and 29 become 25 plus the dots.
        header.texts.append(pdfSafe(label.size() > budget + 4 ? label.left(budget + 1) + u"..."_s : label));
    }

    // Title and note are held back until the page for the first rows is known, so they are not
    // left behind on the page before. Until then their height is counted through waitingH.
    std::vector<PdfBlock> waiting;
    if (section.title && !section.title->isEmpty())
        waiting.push_back(heading(*section.title));
    if (section.note && !section.note->isEmpty()) {
        PdfBlock note;
        note.kind = PdfBlock::Kind::Note;
        note.height = lines(*section.note, m_geometry.usable, 6.8) * 6.8 * 1.3 + 1 * kMm;
        note.texts = {pdfSafe(*section.note)};
        waiting.push_back(std::move(note));
    }
    double waitingH = 0;
    for (const PdfBlock& b : waiting)
        waitingH += b.height;

    const bool spanning = columns.size() > 1;
    // Leaves the height at 0 for the caller to set. A lone cell spans the table only when there
    // are several columns; in a one-column table it is formatted by its column's kind.
    const auto rowBox = [&](const QString& kind, const auto& cells, std::size_t count, bool showZeros, bool fixed) {
        PdfBlock block;
        block.kind = PdfBlock::Kind::TableRow;
        block.rowKind = kind;
        block.table = look;
        block.fixed = fixed;
        if (spanning && count == 1) {
            block.span = true;
            QString text = pdfSafe(textValueOf(CellView(cells[0])));
            block.texts = {fixed ? truncate(text, spanBudget) : text};
        } else {
            block.texts = format(cells, count, showZeros, columns, budgets, negatives, fixed);
        }
        return block;
    };
    const auto keptRowBox = [&](const ReportRowView& row, bool fixed) {
        return rowBox(row.kind, row.cells, row.cells.size(), row.showZeros, fixed);
    };
    const QString carryKind = u"carry"_s;
    const auto carryRow = [&](const ReportCarry& totals, const QString& labelKey) {
        const QString label = m_text(labelKey);
        // One cell per column, so a carry row never counts as spanning. The cells only view label,
        // hence the block is built, with its own copies, before this function returns.
        std::vector<CellView> cells(columns.size());
        if (section.carry && *section.carry >= 0 && static_cast<std::size_t>(*section.carry) < columns.size())
            cells[static_cast<std::size_t>(*section.carry)] = CellView(CellView::Base(QStringView(label)));
        // Totals are written after the label, so a total for the label's own column replaces it.
        // Column numbers outside the table are skipped.
        for (const auto& [column, total] : totals)
            if (column >= 0 && static_cast<std::size_t>(column) < columns.size())
                cells[static_cast<std::size_t>(column)] = total;
        PdfBlock block = rowBox(carryKind, cells, cells.size(), true, true);
        block.height = rowH;
        return block;
    };
    const auto placeWaiting = [&] {
        for (PdfBlock& b : waiting)
            put(std::move(b));
        waiting.clear();
        waitingH = 0;
    };

    if (section.wrap) {
        // Room for the title, the note, the header (one row height plus 2) and three one-line
        // rows; at size 7 the last two come to 51.4 points.
        if (remaining() - waitingH < 4 * rowH + 2)
            pageBreak();
        placeWaiting();
        put(header);
        for (const ReportRowView row : rows) {
            PdfBlock block = keptRowBox(row, false);
            int n = 1;
            for (qsizetype j = 0; j < block.texts.size(); ++j) {
                const double width = block.span ? m_geometry.usable : look->widths[static_cast<std::size_t>(j)];
                // Measured at a slightly larger size than printed, which fits fewer characters to
                // a line and so leans towards more lines.
                n = std::max(n, lines(block.texts[j], width - 6.24, font * 1.06));
            }
            block.height = n * font * 1.25 + 3.6;
            // A row is not split between pages. One taller than a whole page is still placed after
            // the break, and its overflow is clipped.
            if (block.height > remaining()) {
                pageBreak();
                put(header);
            }
            put(std::move(block));
        }
        PdfBlock space;
        space.height = kTableSpace;
        put(std::move(space));
        return;
    }

    const bool carrying = section.carry.has_value();
    std::optional<ReportCarry> carried;
    std::size_t next = 0;
    int chunks = 0;
    // Each turn fills one page's share. The body runs at least once, so a table without rows still
    // prints its title and header.
    do {
        const auto fitting = [&] {
            // On an empty portrait page at size 7 with nothing waiting: (705.83 - 14.35 - 6.24) /
            // 12.35, so 55 rows. The result is negative when the page is nearly full.
            return static_cast<long>(std::floor((remaining() - waitingH - headerH - kTableSpace) / rowH));
        };
        long fit = fitting();
        if (fit < kMinimumRows) {
            pageBreak();
            fit = fitting();
        }
        const bool carryIn = carried && carrying;
        if (carryIn)
            --fit;
        const std::size_t left = rows.size() - next;
        long take = std::min<long>(fit, static_cast<long>(left));
        std::optional<ReportCarry> carryOut;
        // Rows will be left over, so one place goes to the carry row at the foot. With 55 places
        // that leaves 54 rows, or 53 if the 54th is a "group" or "head" row.
        if (static_cast<std::size_t>(std::max<long>(take, 0)) < left) {
            if (carrying)
                --take;
            while (take >= 2 && endsNoPage(rows[next + static_cast<std::size_t>(take) - 1]))
                --take;
            // At least one row per page, however large the row height, or the loop would not end.
            take = std::max<long>(take, 1);
            // Read only once take is final, because the totals must be those of the last row
            // printed on this page.
            if (carrying)
                carryOut = rows[next + static_cast<std::size_t>(take) - 1].carry;
        }
        // With no rows left a negative fit becomes 0 here; added to next as an unsigned number it
        // would wrap round.
        take = std::max<long>(take, left > 0 ? 1 : 0);

        placeWaiting();
        put(header);
        if (carryIn)
            put(carryRow(*carried, u"carried_forward"_s));
        for (long k = 0; k < take; ++k) {
            PdfBlock block = keptRowBox(rows[next + static_cast<std::size_t>(k)], true);
            block.height = rowH;
            put(std::move(block));
        }
        next += static_cast<std::size_t>(take);
        if (carryOut)
            put(carryRow(*carryOut, u"to_carry_forward"_s));
        PdfBlock space;
        space.height = kTableSpace;
        put(std::move(space));
        // Empty after the last share; otherwise it opens the next page as the carried-forward row.
        carried = std::move(carryOut);
        if (next < rows.size())
            pageBreak();
        if (++chunks % 5 == 0)
            pulse(yield);
    } while (next < rows.size());
}

std::vector<PdfPage> PdfLayout::paginate(const Report& report, const WriterYield& yield)
{
    m_pages.clear();
    m_current = PdfPage{};
    m_used = 0;
    int count = 0;
    for (const auto& section : report.sections) {
        if (section->pageBreak)
            pageBreak();
        if (const auto* t = dynamic_cast<const TableSection*>(section.get())) {
            table(*t, report.negatives, yield);
        } else {
            std::vector<PdfBlock> blocks = blocksOf(*section);
            for (PdfBlock& block : blocks) {
                // A block higher than the whole body is placed on an empty page all the same,
                // since another break would gain nothing.
                if (m_used + block.height > m_geometry.capacity && !m_current.blocks.empty())
                    pageBreak();
                put(std::move(block));
            }
            if (!blocks.empty()) {
                PdfBlock space;
                space.height = kSectionSpace;
                // Added without a test for room: it may overfill the page, which makes the next
                // block start a new one, but it never opens a page by itself.
                put(std::move(space));
            }
        }
        if (++count % 2 == 0)
            pulse(yield);
    }
    // Tested on what was placed, not on the sections, so a report whose sections all gave nothing
    // gets the text too.
    if (m_pages.empty() && m_current.blocks.empty()) {
        PdfBlock none;
        none.kind = PdfBlock::Kind::NoData;
        none.height = 10 * kMm;
        none.texts = {pdfSafe(m_text(u"no_data"_s))};
        put(std::move(none));
    }
    // The current page can be empty here, for instance when the last section asked for a break and
    // then gave no blocks.
    if (!m_current.blocks.empty())
        m_pages.push_back(std::move(m_current));
    m_current = PdfPage{};
    m_used = 0;
    return std::move(m_pages);
}

} // namespace kv
