// Where the PDF pages break: the estimates alone decide, tables come in chunks with a repeated
// header and carry rows, and the printed texts of the cells.
#include <gtest/gtest.h>

#include <limits>

#include "local_export/writers/pdf_layout.h"
#include "local_export/writers/pdf_renderer.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using Kind = PdfBlock::Kind;

// Owns the pages of one layout, so a test can look at them after the PdfLayout that made them is
// gone.
struct Laid {
    std::vector<PdfPage> pages;

    // The table rows of a page, carry rows included.
    std::vector<const PdfBlock*> rows(std::size_t page) const
    {
        // The pointers lead into this object's own pages, so they hold only while the Laid lives
        // and its pages stay unchanged; keep it in a named variable, as the tests do. A page
        // number past the end throws from at() instead of reading outside the vector.
        std::vector<const PdfBlock*> out;
        for (const PdfBlock& b : pages.at(page).blocks)
            if (b.kind == Kind::TableRow)
                out.push_back(&b);
        return out;
    }
    // Counts whatever is not a carry row, so group, head and total rows count as plain ones too. A
    // page showing "Report", 53 lines and "À reporter" gives 53.
    int plainRows(std::size_t page) const
    {
        int n = 0;
        for (const PdfBlock* b : rows(page))
            n += b->rowKind != u"carry";
        return n;
    }
};

// Runs the pagination without drawing anything. The report's own orientation picks the geometry,
// and formats and text are declared before the layout that is built from them, so they outlive it.
Laid lay(const Report& report, const QString& lang = u"fr"_s)
{
    const ExportFormats formats(lang);
    const ExportText text(lang);
    PdfLayout layout(formats, text, PdfGeometry::of(report.orientation));
    return {layout.paginate(report, {})};
}

// The widths are shares, not points: 3, 1 and 1 give the label three fifths of the body, about 323
// of the 538.58 pt in portrait.
std::vector<ReportColumn> ledgerColumns()
{
    return {{u"Libellé"_s, u"text"_s, 3}, {u"Débit"_s, u"money"_s, 1}, {u"Crédit"_s, u"money"_s, 1}};
}

// Rows whose running totals are their position (1-based) in euros.
std::vector<ReportRow> runningRows(int count)
{
    // Row i carries the total i in column 1, so the amount on a carry row tells which line came
    // last before the break: 54,00 means the page ended on "Ligne 54".
    std::vector<ReportRow> rows;
    for (int i = 1; i <= count; ++i) {
        ReportRow row{QString(), {u"Ligne "_s + QString::number(i), double(i), 0.0}, std::nullopt, false};
        // The map's keys are column indexes from 0: 1 is the debit and 2 the credit. Column 0 has
        // no total, which leaves it to the carry row's label.
        row.carry = std::map<int, ReportValue>{{1, double(i)}, {2, 0.0}};
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(PdfLayoutGeometry, PortraitAndLandscapeBodies)
{
    // Both orientations lose the same margins, 20 mm of width and 48 mm of height. In portrait
    // 595.28 - 56.69 leaves 538.58 and 841.89 - 136.06 leaves 705.83; in landscape the same
    // amounts come off the swapped sides.
    const PdfGeometry p = PdfGeometry::of(u"P"_s);
    EXPECT_NEAR(p.usable, 538.58, 0.01);
    EXPECT_NEAR(p.capacity, 705.83, 0.01);
    const PdfGeometry l = PdfGeometry::of(u"L"_s);
    EXPECT_NEAR(l.pageWidth, 841.89, 0.001);
    EXPECT_NEAR(l.pageHeight, 595.28, 0.001);
    EXPECT_NEAR(l.usable, 785.20, 0.01);
    EXPECT_NEAR(l.capacity, 459.21, 0.01);
    // Only "L" turns the page.
    EXPECT_EQ(PdfGeometry::of(u"l"_s).pageWidth, p.pageWidth);
}

TEST(PdfLayoutTables, FixedRowsFillAnEmptyPage)
{
    struct Case {
        QString orientation;
        int perPage;
    };
    // These tables have no title, note or carry rows, so the counts are the full room of a page.
    // The 55 of portrait is the base for the page counts in the tests below, whose reports set no
    // orientation.
    for (const Case& c : {Case{u"P"_s, 55}, Case{u"L"_s, 35}}) {
        Report report(u"accounts"_s, u"Plan"_s);
        report.orientation = c.orientation;
        std::vector<ReportRow> rows;
        for (int i = 0; i < 200; ++i)
            rows.push_back({QString(), {u"x"_s, 1.0, 2.0}, std::nullopt, false});
        report.table(ledgerColumns(), rows);
        // The expected page count is 200 / perPage rounded up: (200 + 54) / 55 = 4 in portrait,
        // (200 + 34) / 35 = 6 in landscape. ASSERT stops here on a wrong count, before pages 0 and
        // 1 are read.
        const Laid laid = lay(report);
        ASSERT_EQ(laid.pages.size(), std::size_t(200 + c.perPage - 1) / std::size_t(c.perPage))
            << c.orientation.toStdString();
        EXPECT_EQ(laid.plainRows(0), c.perPage);
        EXPECT_EQ(laid.plainRows(1), c.perPage);
        // Every page repeats the header row above its rows.
        for (const PdfPage& page : laid.pages)
            EXPECT_EQ(page.blocks.front().kind, Kind::TableHeader);
    }
}

TEST(PdfLayoutTables, CarryRowsBringTheReportsRunningTotalsForward)
{
    Report report(u"journals"_s, u"Journal"_s);
    // Carry rows take their place from the 55 rows of a page. Page 1 gives one up for "À reporter"
    // and keeps 54 lines, page 2 gives up two and keeps 53, and the last page opens with "Report"
    // above the remaining 120 - 54 - 53 = 13.
    report.table(ledgerColumns(), runningRows(120), TableOptions{.carry = 0});
    const Laid laid = lay(report);
    ASSERT_EQ(laid.pages.size(), 3u);
    EXPECT_EQ(laid.plainRows(0), 54);
    EXPECT_EQ(laid.plainRows(1), 53);
    EXPECT_EQ(laid.plainRows(2), 13);

    const auto first = laid.rows(0);
    EXPECT_EQ(first.front()->texts[0], u"Ligne 1"_s);
    EXPECT_EQ(first.back()->rowKind, u"carry"_s);
    EXPECT_EQ(first.back()->texts, (QStringList{u"À reporter"_s, u"54,00"_s, u"0,00"_s}));

    // The same amount closes one page and opens the next, here 54,00, and the lines go on at 55
    // with none lost or repeated. The page then ends at 54 + 53 = 107.
    const auto middle = laid.rows(1);
    EXPECT_EQ(middle.front()->texts, (QStringList{u"Report"_s, u"54,00"_s, u"0,00"_s}));
    EXPECT_EQ(middle[1]->texts[0], u"Ligne 55"_s);
    EXPECT_EQ(middle.back()->texts, (QStringList{u"À reporter"_s, u"107,00"_s, u"0,00"_s}));

    const auto last = laid.rows(2);
    EXPECT_EQ(last.front()->texts, (QStringList{u"Report"_s, u"107,00"_s, u"0,00"_s}));
    EXPECT_EQ(last.back()->texts[0], u"Ligne 120"_s);
    // The table's end is no page break, so the last page closes on an ordinary row whose kind is
    // empty.
    EXPECT_EQ(last.back()->rowKind, QString());
}

TEST(PdfLayoutTables, ATitleTakesOneRowOfTheFirstPage)
{
    Report report(u"journals"_s, u"Journal"_s);
    // 55 rows less one for the title and one for "À reporter" leave 53.
    report.table(ledgerColumns(), runningRows(120), TableOptions{.title = u"Ventes"_s, .carry = 0});
    const Laid laid = lay(report);
    ASSERT_GE(laid.pages.size(), 2u);
    EXPECT_EQ(laid.pages[0].blocks.front().kind, Kind::Heading);
    EXPECT_EQ(laid.plainRows(0), 53);
}

TEST(PdfLayoutTables, NoCarryRowWhereTheLastRowHasNoTotals)
{
    // The totals come from the last row before the break. When that row, "Ligne 54" here, has
    // none, both halves of the pair are left out: no "À reporter" below it and no "Report" on the
    // next page, even though its neighbours do have totals.
    Report report(u"journals"_s, u"Journal"_s);
    std::vector<ReportRow> rows = runningRows(120);
    rows[53].carry.reset(); // the last row of page 1
    report.table(ledgerColumns(), rows, TableOptions{.carry = 0});
    const Laid laid = lay(report);
    ASSERT_EQ(laid.pages.size(), 3u);
    EXPECT_NE(laid.rows(0).back()->rowKind, u"carry"_s);
    EXPECT_NE(laid.rows(1).front()->rowKind, u"carry"_s);
}

TEST(PdfLayoutTables, ATableWithTooLittleRoomStartsOnTheNextPageWithItsTitle)
{
    Report report(u"x"_s, u"X"_s);
    // 38 one-line pairs and the section's space leave about 42 pt: fewer than six rows.
    std::vector<KeyValuePair> pairs(38, KeyValuePair{u"k"_s, u"v"_s});
    report.keyValues(pairs, std::nullopt);
    // The title and the note must move along with the header. Left behind, they would stand at the
    // foot of page 1 announcing a table that starts overleaf.
    report.table(ledgerColumns(), runningRows(3), TableOptions{.title = u"Suite"_s, .note = u"Une note"_s});
    const Laid laid = lay(report);
    ASSERT_EQ(laid.pages.size(), 2u);
    EXPECT_EQ(laid.pages[1].blocks[0].kind, Kind::Heading);
    EXPECT_EQ(laid.pages[1].blocks[1].kind, Kind::Note);
    EXPECT_EQ(laid.pages[1].blocks[2].kind, Kind::TableHeader);
}

// A group or head row introduces the rows below it, so one that would come last on a page is
// pushed to the next. The step back repeats while the new last row is of such a kind: with 53 and
// 54 marked, page 1 ends after 53 rows. A mark at 52 changes nothing, since plain rows follow it
// on the page.
TEST(PdfLayoutTables, GroupAndHeadRowsDoNotEndAPage)
{
    struct Case {
        std::vector<int> groupRows; // 0-based
        int firstPage;
    };
    // 55 rows fit; the 55th (index 54) is the last one of page 1.
    for (const Case& c : {Case{{54}, 54}, Case{{53, 54}, 53}, Case{{52}, 55}}) {
        Report report(u"x"_s, u"X"_s);
        std::vector<ReportRow> rows;
        for (int i = 0; i < 80; ++i)
            rows.push_back({QString(), {u"r"_s + QString::number(i), 1.0, 1.0}, std::nullopt, false});
        // Odd indexes become "head" and even ones "group", so the {53, 54} case covers both kinds
        // in one step back.
        for (int g : c.groupRows)
            rows[std::size_t(g)].kind = g % 2 ? u"head"_s : u"group"_s;
        report.table(ledgerColumns(), rows);
        const Laid laid = lay(report);
        EXPECT_EQ(laid.plainRows(0), c.firstPage);
        // Labels count from 0, so the first row of page 2 bears the number of rows on page 1:
        // "r54" when 54 were kept. This shows that the pushed row opens the next page and is not
        // dropped.
        EXPECT_EQ(laid.rows(1).front()->texts[0], u"r"_s + QString::number(c.firstPage));
    }
}

TEST(PdfLayoutTables, MalformedSizesAndWidthsLayOutAtTheDefaults)
{
    // NaN compares false with everything and infinity is above zero, so a plain test for a
    // positive size would not stop both. The columns below mix the two with a zero width.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double font : {0.0, -3.0, nan, inf}) {
        Report report(u"x"_s, u"X"_s);
        report.table({{u"A"_s, u"text"_s, nan}, {u"B"_s, u"money"_s, inf}, {u"C"_s, u"int"_s, 0}},
                     {{QString(), {u"a"_s, 1.0, std::int64_t(2)}, std::nullopt, false}}, TableOptions{.font = font});
        const Laid laid = lay(report);
        ASSERT_EQ(laid.pages.size(), 1u);
        EXPECT_DOUBLE_EQ(laid.rows(0).front()->height, PdfLayout::rowHeight(7));
        // The same report is also drawn, since a bad width or size could pass the estimates and
        // still fail in the PDF library.
        EXPECT_TRUE(PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(report, {}).startsWith("%PDF-"));
    }
}

TEST(PdfLayoutTables, AnEmptyTablePrintsItsTitleAndHeader)
{
    Report report(u"x"_s, u"X"_s);
    report.table(ledgerColumns(), {}, TableOptions{.title = u"Rien"_s});
    const Laid laid = lay(report);
    ASSERT_EQ(laid.pages.size(), 1u);
    // The kinds are compared as one list, which checks their order and that no other block slips
    // in.
    std::vector<Kind> kinds;
    for (const PdfBlock& b : laid.pages[0].blocks)
        kinds.push_back(b.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Heading, Kind::TableHeader, Kind::Spacer}));
}

TEST(PdfLayoutTables, AWrappedRowTooTallForTheRoomLeftMovesWholeUnderAHeader)
{
    Report report(u"x"_s, u"X"_s);
    // One column over the body: 137 characters a line at 7 pt, so each row counts five lines.
    std::vector<ReportRow> rows(20, ReportRow{QString(), {QString(685, u'a')}, std::nullopt, false});
    report.table({{u"Texte"_s, u"text"_s, 1}}, rows, TableOptions{.wrap = true});
    const Laid laid = lay(report);
    ASSERT_EQ(laid.pages.size(), 2u);
    // Five lines at 7 pt: 43.75 + 3.6 = 47.35 pt. Fourteen rows take 662.9 pt, while a fifteenth
    // would reach 710.25, past the 705.83 of the body even without the header; the other six go to
    // page 2.
    const double rowHeight = 5 * 7 * 1.25 + 3.6;
    EXPECT_DOUBLE_EQ(laid.rows(0).front()->height, rowHeight);
    EXPECT_EQ(laid.rows(0).size(), 14u);
    EXPECT_EQ(laid.pages[1].blocks.front().kind, Kind::TableHeader);
    EXPECT_EQ(laid.rows(1).size(), 6u);
    EXPECT_EQ(laid.rows(1).front()->texts[0].size(), 685); // never cut
}

// Unlike a table's title, the heading of a key-value section is not kept with what follows: it may
// stay at the foot of the page while its first pair goes over.
TEST(PdfLayoutSections, BlocksBreakOneByOne)
{
    // 39 pairs and the space leave room for a heading but not for its first pair.
    Report report(u"x"_s, u"X"_s);
    report.keyValues(std::vector<KeyValuePair>(39, KeyValuePair{u"k"_s, std::nullopt}), std::nullopt);
    report.keyValues({{u"a"_s, u"b"_s}}, u"Suite"_s);
    const Laid laid = lay(report);
    ASSERT_EQ(laid.pages.size(), 2u);
    EXPECT_EQ(laid.pages[0].blocks.back().kind, Kind::Heading);
    EXPECT_EQ(laid.pages[1].blocks.front().kind, Kind::Pair);
}

TEST(PdfLayoutSections, EmptyReportsAndLeadingBreaks)
{
    {
        const Laid laid = lay(Report(u"x"_s, u"X"_s));
        ASSERT_EQ(laid.pages.size(), 1u);
        ASSERT_EQ(laid.pages[0].blocks.size(), 1u);
        EXPECT_EQ(laid.pages[0].blocks[0].kind, Kind::NoData);
        EXPECT_EQ(laid.pages[0].blocks[0].texts[0], u"Aucune donnée pour la sélection."_s);
    }
    {
        Report report(u"x"_s, u"X"_s);
        // The last argument asks for a new page before the section. Two such sections give two
        // pages and not three, because the first request finds the page still empty.
        report.checks({{true, u"a"_s, std::nullopt}}, u"Contrôles"_s, true);
        report.checks({{false, u"b"_s, u"détail"_s}}, u"Suite"_s, true);
        const Laid laid = lay(report);
        // A break at the top of an empty page gives no blank page.
        ASSERT_EQ(laid.pages.size(), 2u);
        EXPECT_EQ(laid.pages[1].blocks[0].texts[0], u"Suite"_s);
    }
}

TEST(PdfLayoutEstimates, LinesAndTruncation)
{
    // An empty text still counts one line, and so does the blank line between two breaks. Counting
    // fewer would make the estimated height too small.
    EXPECT_EQ(PdfLayout::lines(QString(), 100, 8), 1);
    EXPECT_EQ(PdfLayout::lines(u"a\n\nb"_s, 100, 8), 3);
    // 100 / (8 x 0.52) = 24 characters a line.
    EXPECT_EQ(PdfLayout::lines(QString(24, u'x'), 100, 8), 1);
    EXPECT_EQ(PdfLayout::lines(QString(25, u'x'), 100, 8), 2);
    // Never fewer than 8 characters a line.
    EXPECT_EQ(PdfLayout::lines(QString(16, u'x'), 1, 8), 2);

    // The dots are counted in the limit: 23 characters and "..." make 26. They are kept whole even
    // under a limit below three, so the result can be longer than asked.
    EXPECT_EQ(PdfLayout::truncate(QString(26, u'x'), 26), QString(26, u'x'));
    EXPECT_EQ(PdfLayout::truncate(QString(40, u'x'), 26), QString(23, u'x') + u"..."_s);
    EXPECT_EQ(PdfLayout::truncate(u"abcdef"_s, 2), u"..."_s);
}

TEST(PdfLayoutCells, PrintedTextsByColumnKind)
{
    const std::vector<ReportColumn> columns{{u"T"_s, u"text"_s, 1}, {u"M"_s, u"money"_s, 1}, {u"A"_s, u"amount"_s, 1},
                                            {u"I"_s, u"int"_s, 1},  {u"D"_s, u"date"_s, 1},  {u"O"_s, u"other"_s, 1}};
    // One character budget per column, in the same order. The 30 of the int column leaves room for
    // the 21 digits of 1e20.
    const std::vector<int> budgets{26, 20, 20, 30, 20, 26};
    struct Case {
        const char* what;
        std::vector<ReportValue> cells;
        QString negatives;
        bool showZeros;
        QStringList printed;
    };
    // Several cases give fewer cells than the six columns. A missing cell prints as an empty one
    // of its column's kind: "0,00" for money, "0" for int, blank for text, date and other, and
    // blank for amount unless the row shows its zeros.
    const Case cases[] = {
        {"zeros: money prints, amount stays blank",
         {u""_s, 0.0, 0.0, std::int64_t(0), u""_s, std::monostate{}},
         u"sign"_s,
         false,
         {u""_s, u"0,00"_s, u""_s, u"0"_s, u""_s, u""_s}},
        {"zeros shown",
         {std::monostate{}, 0.0, 0.0},
         u"sign"_s,
         true,
         {u""_s, u"0,00"_s, u"0,00"_s, u"0"_s, u""_s, u""_s}},
        {"negatives in parentheses",
         {u"x"_s, -1234.5, 1234.5},
         u"paren"_s,
         false,
         {u"x"_s, u"(1 234,50)"_s, u"1 234,50"_s, u"0"_s, u""_s, u""_s}},
        {"negatives with a sign",
         {u"x"_s, -1234.5},
         u"sign"_s,
         false,
         {u"x"_s, u"-1 234,50"_s, u""_s, u"0"_s, u""_s, u""_s}},
        {"numbers read from texts",
         {std::int64_t(5), u" 12.5 "_s, u"1e3"_s, u"12.7"_s, u"2024-03-05T10:00:00Z"_s, 2.5},
         u"sign"_s,
         false,
         {u"5"_s, u"12,50"_s, u"1 000,00"_s, u"12"_s, u"05/03/2024"_s, u"2.5"_s}},
        {"unreadable and non-finite texts are 0",
         {u"\tindent"_s, u"NaN"_s, u"-Infinity"_s, u"Infinity"_s, u"2024-3"_s, u"  two"_s},
         u"sign"_s,
         false,
         {u" indent"_s, u"0,00"_s, u""_s, u"0"_s, u"2024-3"_s, u"  two"_s}},
        {"int cells past 64 bits keep their digits",
         {u"x"_s, std::monostate{}, std::monostate{}, 1e20},
         u"sign"_s,
         false,
         {u"x"_s, u"0,00"_s, u""_s, u"100000000000000000000"_s, u""_s, u""_s}},
        {"int cells truncate toward zero",
         {u"x"_s, 0.0, 0.0, -3.99},
         u"sign"_s,
         false,
         {u"x"_s, u"0,00"_s, u""_s, u"-3"_s, u""_s, u""_s}},
        {"int text not a number",
         {u"x"_s, 0.0, 0.0, u"douze"_s},
         u"sign"_s,
         false,
         {u"x"_s, u"0,00"_s, u""_s, u"0"_s, u""_s, u""_s}},
        {"long texts cut to the budget, Latin-1 only",
         {QString(40, u'é'), 0.0, 0.0, std::int64_t(0), u""_s, u"Œ €"_s},
         u"sign"_s,
         false,
         {QString(23, u'é') + u"..."_s, u"0,00"_s, u""_s, u"0"_s, u""_s, u"OE EUR"_s}},
    };
    const ExportFormats formats(u"fr"_s);
    const ExportText text(u"fr"_s);
    const PdfLayout layout(formats, text, PdfGeometry::of(u"P"_s));
    for (const Case& c : cases) {
        const ReportRow row{QString(), c.cells, std::nullopt, c.showZeros};
        EXPECT_EQ(layout.format(row, columns, budgets, c.negatives, true), c.printed) << c.what;
    }
    // Unfixed rows (the wrap mode) keep their whole text.
    const ReportRow longRow{QString(), {QString(40, u'x')}, std::nullopt, false};
    EXPECT_EQ(layout.format(longRow, columns, budgets, u"sign"_s, false)[0].size(), 40);
}

// The header budget is 26 + 4 = 30, so a label of 30 characters stays whole and one of 31 is cut
// to 27 and the dots. The third width is what remains of the portrait body, so the shares add up
// to 538.58 and each equals its width in points.
TEST(PdfLayoutCells, HeaderLabelsGetFourMoreCharactersThanCells)
{
    // A column of 108 pt at 7 pt has a budget of 26 characters.
    const std::vector<ReportColumn> columns{
        {QString(30, u'h'), u"text"_s, 108}, {QString(31, u'h'), u"text"_s, 108}, {u"Rest"_s, u"text"_s, 538.58 - 216}};
    Report report(u"x"_s, u"X"_s);
    report.table(columns, {});
    const Laid laid = lay(report);
    const PdfBlock& header = laid.pages[0].blocks[0];
    ASSERT_EQ(header.kind, Kind::TableHeader);
    EXPECT_EQ(header.texts[0], QString(30, u'h'));
    EXPECT_EQ(header.texts[1], QString(27, u'h') + u"..."_s);
}

TEST(PdfLayoutCells, SpanningRowsRunAcrossTheTable)
{
    Report report(u"x"_s, u"X"_s);
    // A group row with a single cell spans the three columns, and its texts hold that one cell
    // without blanks for the others.
    report.table(ledgerColumns(), {{u"group"_s, {u"Classe 6"_s}, std::nullopt, false}});
    report.table({{u"Seul"_s, u"money"_s, 1}}, {{QString(), {2.5}, std::nullopt, false}});
    const Laid laid = lay(report);
    // Both tables fit on the first page, so this list joins their rows in order: the group row,
    // then the single money cell.
    const auto rows = laid.rows(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->span);
    EXPECT_EQ(rows[0]->texts, QStringList{u"Classe 6"_s});
    // In a table of one column the cell follows its column's kind.
    EXPECT_FALSE(rows[1]->span);
    EXPECT_EQ(rows[1]->texts, QStringList{u"2,50"_s});
}

} // namespace
