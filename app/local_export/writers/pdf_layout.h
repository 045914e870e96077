#pragma once
// The pagination of a report on A4 pages. Every block carries an estimated height worked out
// from its text length and font size, and pages are filled from those estimates alone, so a
// report of many thousands of rows is laid out in one pass without measuring text. Whatever an
// estimate under-counts is clipped at the foot of the page body when drawn; it never moves
// anything to another page. Tables come in page-sized chunks with a repeated header row and,
// for the books that ask for it, carry rows holding the running totals the report attached.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "local_export/formats/formats.h"
#include "local_export/generators/export_text.h"
#include "local_export/report/report.h"
#include "local_export/writers/cell_reading.h"

namespace kv {

// Points per millimetre.
inline constexpr double kMm = 72.0 / 25.4;

// The page and its body for a report's orientation ("L" landscape, anything else portrait).
struct PdfGeometry {
    double pageWidth = 0;
    double pageHeight = 0;
    double usable = 0;   // body width
    double capacity = 0; // body height

    static PdfGeometry of(const QString& orientation);
    static constexpr double kMarginLeft = 10 * kMm;
    static constexpr double kMarginTop = 8 * kMm;
    static constexpr double kHeaderBox = 19 * kMm;
    static constexpr double kGap = 2 * kMm;
    static constexpr double kFooterBox = 10 * kMm;
};

// What every row of one table shares when it is drawn.
struct PdfTableLook {
    std::vector<double> widths; // points
    std::vector<QString> kinds; // column kinds
    double font = 7;
    double rowHeight = 0;
};

struct PdfBlock {
    enum class Kind { Heading, Note, TableHeader, TableRow, Pair, Check, Paragraph, Spacer, NoData };
    Kind kind = Kind::Spacer;
    double height = 0; // the estimate pagination counted
    // The printed texts, through pdfSafe: the heading, note or paragraph; a pair's label and
    // value; a check's label and detail; a row's cells (one text for a spanning row).
    QStringList texts;
    QString rowKind;             // table rows: "" plain, "group", ..., "carry"
    bool span = false;           // one text across the table
    bool fixed = false;          // a one-line row of the table's row height
    std::optional<bool> verdict; // checks
    std::shared_ptr<const PdfTableLook> table;
};

struct PdfPage {
    std::vector<PdfBlock> blocks;
};

class PdfLayout {
public:
    PdfLayout(const ExportFormats& formats, const ExportText& text, const PdfGeometry& geometry);

    // The pages of the report, each with at least one block (the first holds the no-data
    // text when the report gives nothing).
    std::vector<PdfPage> paginate(const Report& report, const WriterYield& yield);

    // Estimated printed lines of a text at a font size in a width (characters per line the
    // larger of 8 and width / (size x 0.52), each line between line feeds at least one).
    static int lines(const QString& text, double width, double fontSize);
    // The text cut to a character budget, "..." ending a cut text of exactly `budget`.
    static QString truncate(const QString& text, int budget);
    // The printed texts of a row's columns; texts cut to their budgets when `fixed`.
    QStringList format(const ReportRow& row, const std::vector<ReportColumn>& columns, const std::vector<int>& budgets,
                       const QString& negatives, bool fixed) const;
    // An amount in the export's language; "(1 234,50)" for a negative one in the "paren" style.
    QString amount(double value, const QString& negatives) const;

    static constexpr double kHeadingHeight = 9.5 * 1.3 + 1 * kMm;
    static constexpr double kSectionSpace = 3 * kMm;
    static constexpr double kTableSpace = 6.24;
    static double rowHeight(double font) { return font * 1.25 + 3.6; }

private:
    // `format` of cells as they are read (`cells[j]`, `count` of them): a kept row's, a
    // carry row's.
    template <typename Cells>
    QStringList format(const Cells& cells, std::size_t count, bool showZeros, const std::vector<ReportColumn>& columns,
                       const std::vector<int>& budgets, const QString& negatives, bool fixed) const;
    void put(PdfBlock block);
    void pageBreak();
    double remaining() const { return m_geometry.capacity - m_used; }
    PdfBlock heading(const QString& title) const;
    std::vector<PdfBlock> blocksOf(const ReportSection& section) const;
    void table(const TableSection& section, const QString& negatives, const WriterYield& yield);

    const ExportFormats& m_formats;
    const ExportText& m_text;
    PdfGeometry m_geometry;
    std::vector<PdfPage> m_pages;
    PdfPage m_current;
    double m_used = 0;
};

} // namespace kv
