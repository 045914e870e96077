// Every report of the hand-checked dossier written as PDF and XLSX in the four languages, and
// the French files put through the outside tools that are installed: poppler's, qpdf, unzip and
// LibreOffice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <set>

#include "dossier_fixture.h"
#include "local_export/generators/local_reports.h"
#include "local_export/writers/pdf_layout.h"
#include "local_export/writers/pdf_renderer.h"
#include "local_export/writers/xlsx_writer.h"
#include "support/pinned_zone.h"
#include "writer_checks.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

const QStringList& kWrittenCodes = kvtest::dossierReportCodes();

// The identity and the edited line are fixed, while the title, subtitle, year code, final flag and
// fingerprint come from the report and its maker. The full fingerprint goes in because the pdfinfo
// check looks for it whole.
PdfMeta metaFor(const LocalReports& reports, const Report& report)
{
    PdfMeta meta;
    meta.identity = {u"Atelier Dupont"_s, u"SRL"_s, u"Rue Haute 1, 1000 Bruxelles"_s, u"0123.456.789"_s, std::nullopt,
                     u"RPM Bruxelles"_s,  u"EUR"_s};
    meta.title = report.title;
    meta.subtitle = report.subtitle;
    meta.fiscalYearCode = reports.fyCode();
    meta.editedLine = u"Édité le 05/03/2024 09:07 par Ann"_s;
    meta.isFinal = reports.isFinal(report);
    meta.fingerprint = report.fingerprint();
    return meta;
}

XlsxMeta xlsxMetaFor(const Report& report)
{
    // Only the first 16 characters of the fingerprint go into the workbook, unlike the PDF, which
    // gets all of it.
    return {u"Atelier Dupont"_s, u"Exercice 2024"_s, u"Document provisoire"_s, u"Édité par Ann"_s,
            report.fingerprint().left(16)};
}

// Well-formed XML, or the reader's complaint.
QString xmlFault(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // atEnd() also turns true on a syntax error, so the loop stops at the first fault and
    // hasError() tells the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// The texts of the totals rows' amounts, as the PDF prints them.
QStringList printedTotals(const Report& report, const ExportFormats& formats)
{
    QStringList out;
    for (const auto& section : report.sections) {
        const auto* table = dynamic_cast<const TableSection*>(section.get());
        if (!table)
            continue;
        for (const ReportRowView row : table->rows) {
            // A total row with a single cell has no separate amount columns to read, so it is
            // passed over.
            if (row.kind != u"total" || row.cells.size() == 1)
                continue;
            // Bounded by both the cells and the columns, since a row may hold fewer or more cells
            // than the table has columns.
            for (std::size_t j = 0; j < row.cells.size() && j < table->columns.size(); ++j) {
                const CellView cell = row.cells[j];
                const double* v = std::get_if<double>(&cell);
                // Only numbers of zero or more in money columns are collected, formatted by the
                // same ExportFormats the renderer is given, so the strings can be searched for
                // literally in the extracted text.
                if (v && table->columns[j].kind == u"money" && *v >= 0)
                    out.append(formats.number(*v));
            }
        }
    }
    return out;
}

class WritersDossier : public kvtest::PinnedZoneTest {};

// Needs no outside tool, so it runs everywhere: each report is built in each language, the PDF is
// checked by its opening bytes and the workbook by its parts.
TEST_F(WritersDossier, EveryReportIsWrittenInEveryLanguage)
{
    const LocalDataset data = kvtest::fixtureDossier();
    ASSERT_TRUE(data.fiscalYear());
    for (const QString& lang : ExportText::languages()) {
        LocalReports reports(data, ExportText(lang), ExportFormats(lang));
        const PdfRenderer pdf{ExportFormats(lang), ExportText(lang)};
        const XlsxWriter xlsx{ExportFormats(lang)};
        for (const QString& code : kWrittenCodes) {
            SCOPED_TRACE(QString(lang + u' ' + code).toStdString());
            const std::optional<Report> report = reports.report(code);
            ASSERT_TRUE(report);
            const QByteArray pdfBytes = pdf.build(*report, metaFor(reports, *report));
            EXPECT_TRUE(pdfBytes.startsWith("%PDF-"));
            const QByteArray xlsxBytes = xlsx.write(*report, xlsxMetaFor(*report));
            const auto entries = kvtest::zipEntries(xlsxBytes);
            // KV_WRITERS_DIR keeps the files to look at.
            if (const QString keep = qEnvironmentVariable("KV_WRITERS_DIR"); !keep.isEmpty()) {
                QDir().mkpath(keep);
                // The names join code and language, such as <code>-fr.pdf, so the languages do not
                // overwrite one another.
                for (const auto& [suffix, bytes] : {std::pair{u".pdf"_s, pdfBytes}, std::pair{u".xlsx"_s, xlsxBytes}}) {
                    QFile file(keep + u'/' + code + u'-' + lang + suffix);
                    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        file.write(bytes);
                }
            }
            // A report without sections still gets one sheet. With the seven other parts of the
            // package, three sections make 10 entries and none makes 8.
            const std::size_t sheets = std::max<std::size_t>(1, report->sections.size());
            EXPECT_EQ(entries.size(), 7 + sheets);
            // Every part of the package is XML, not just the sheets, so all entries go through the
            // parser.
            for (const auto& e : entries)
                EXPECT_EQ(xmlFault(e.bytes), QString()) << e.name.toStdString();
        }
    }
}

// The French reports, for the outside tools.
class WritersDossierTools : public WritersDossier {
protected:
    void SetUp() override
    {
        WritersDossier::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
    const LocalDataset m_data = kvtest::fixtureDossier();
    const ExportFormats m_formats{u"fr"_s};
    const ExportText m_text{u"fr"_s};
    // Members are initialised in the order they are declared, so the data, the texts and the
    // formats must stay above the reports built from them.
    LocalReports m_reports{m_data, m_text, m_formats};
    const XlsxWriter m_xlsx{m_formats};
};

TEST_F(WritersDossierTools, PdfFilesPassPopplerAndQpdf)
{
    // Only `missing` is looked at, so the exit code a tool gives to its version option does not
    // matter.
    if (kvtest::runTool(u"pdfinfo"_s, {u"-v"_s}).missing || kvtest::runTool(u"qpdf"_s, {u"--version"_s}).missing)
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    const PdfRenderer renderer(m_formats, m_text);
    for (const QString& code : kWrittenCodes) {
        SCOPED_TRACE(code.toStdString());
        const Report report = *m_reports.report(code);
        const QString path =
            kvtest::writeFileIn(m_dir, code + u".pdf"_s, renderer.build(report, metaFor(m_reports, report)));
        // The report is paginated a second time, apart from the renderer, to learn how many pages
        // the finished file should have.
        PdfLayout layout(m_formats, m_text, PdfGeometry::of(report.orientation));
        const int pages = static_cast<int>(layout.paginate(report, {}).size());

        const kvtest::ToolRun info = kvtest::runTool(u"pdfinfo"_s, {path});
        ASSERT_TRUE(info.ok) << info.failure.data();
        const QString infoText = QString::fromUtf8(info.out);
        // The line break at the end of the pattern keeps a count from matching the start of a
        // longer one: 1 expected page does not match "Pages: 12".
        EXPECT_TRUE(infoText.contains(QRegularExpression(u"Pages:\\s+"_s + QString::number(pages) + u"\\n"_s)));
        EXPECT_TRUE(infoText.contains(report.orientation == u"L" ? u"841.89 x 595.28 pts (A4)"_s
                                                                 : u"595.28 x 841.89 pts (A4)"_s))
            << infoText.toStdString();
        // The fingerprint must be found in what pdfinfo prints about the document, not merely on a
        // page.
        EXPECT_TRUE(infoText.contains(u"SHA-256 "_s + report.fingerprint()));

        const kvtest::ToolRun check = kvtest::runTool(u"qpdf"_s, {u"--check"_s, path});
        EXPECT_TRUE(check.ok) << check.out.data() << check.failure.data();

        const kvtest::ToolRun fonts = kvtest::runTool(u"pdffonts"_s, {path});
        ASSERT_TRUE(fonts.ok);
        // The first two lines of pdffonts are the column titles and the dashes under them.
        for (const QByteArray& line : fonts.out.split('\n').mid(2))
            if (!line.trimmed().isEmpty()) {
                // Split at spaces, "Helvetica Type 1 WinAnsiEncoding no no no" has the "emb"
                // column as word 4, because "Type 1" takes two words. The check therefore asks for
                // Helvetica faces that are not embedded.
                EXPECT_TRUE(line.startsWith("Helvetica") && line.simplified().split(' ').value(4) == "no")
                    << line.data();
            }

        // The "-" sends the text to standard output, and -layout keeps what is printed on one line
        // together, so totals can be searched for as they read on the page.
        const kvtest::ToolRun printed = kvtest::runTool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
        ASSERT_TRUE(printed.ok);
        const QString body = QString::fromUtf8(printed.out);
        // arg() fills both places with the same number, so a report of three pages must print
        // "Page 3 / 3", the footer of its last page.
        EXPECT_TRUE(body.contains(u"Page %1 / %1"_s.arg(pages)));
        for (const QString& total : printedTotals(report, m_formats))
            EXPECT_TRUE(body.contains(total)) << total.toStdString();
    }
}

TEST_F(WritersDossierTools, XlsxFilesPassUnzip)
{
    if (kvtest::runTool(u"unzip"_s, {u"-v"_s}).missing)
        GTEST_SKIP() << "unzip is not installed";
    for (const QString& code : kWrittenCodes) {
        const Report report = *m_reports.report(code);
        const QString path = kvtest::writeFileIn(m_dir, code + u".xlsx"_s, m_xlsx.write(report, xlsxMetaFor(report)));
        // unzip -t unpacks every entry in memory and compares its checksum, a second opinion
        // beside libzip.
        const kvtest::ToolRun test = kvtest::runTool(u"unzip"_s, {u"-t"_s, path});
        EXPECT_TRUE(test.ok) << code.toStdString() << test.out.data();
    }
}

// LibreOffice reads every sheet of each workbook as written: converted to CSV (one file a
// sheet, raw values), each cell holds the text or the number the sheet's XML gives it.
TEST_F(WritersDossierTools, XlsxFilesReadBackInLibreOffice)
{
    if (kvtest::runTool(u"soffice"_s, {u"--version"_s}).missing)
        GTEST_SKIP() << "LibreOffice is not installed";
    // A profile of its own inside the temporary folder keeps the run apart from the user's
    // settings and from a LibreOffice that is already open.
    const QString profile = u"-env:UserInstallation=file://"_s + m_dir.filePath(u"profile"_s);
    // One conversion of every workbook: UTF-8, ";" between fields, every sheet (-1) into a file
    // of its own, values unformatted.
    QStringList arguments{
        profile,           u"--headless"_s,
        u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false,-1"_s,
        u"--outdir"_s,     m_dir.filePath(u"csv"_s)};
    // The bytes are kept so that the comparison below reads exactly the workbooks that were
    // converted, not a second writing of them.
    std::map<QString, QByteArray> written;
    for (const QString& code : kWrittenCodes) {
        const Report report = *m_reports.report(code);
        written[code] = m_xlsx.write(report, xlsxMetaFor(report));
        // The workbooks follow the options on the command line, so one start of the program
        // converts all of them.
        arguments.append(kvtest::writeFileIn(m_dir, code + u".xlsx"_s, written[code]));
    }
    const kvtest::ToolRun run = kvtest::runTool(u"soffice"_s, arguments);
    ASSERT_TRUE(run.ok) << run.failure.data();

    for (const QString& code : kWrittenCodes) {
        SCOPED_TRACE(code.toStdString());
        const Report report = *m_reports.report(code);
        const QByteArray& bytes = written[code];
        const auto entries = kvtest::zipEntries(bytes);
        // The parts are found by position: entry 4 is the workbook part that lists the sheets, and
        // the worksheets come after the first seven entries. A change in the order the writer adds
        // parts must be followed here and at the sheet lookup below.
        const QByteArray workbook = entries[4].bytes;
        static const QRegularExpression sheetName(u"<sheet name=\"([^\"]*)\""_s);
        int n = 0;
        for (const auto& m : sheetName.globalMatch(QString::fromUtf8(workbook))) {
            ++n;
            // The name is taken from raw XML, where "&" is escaped, while the converted file
            // carries the plain character.
            const QString name = m.captured(1).replace(u"&amp;"_s, u"&"_s);
            // LibreOffice names each file after the workbook and the sheet, joined by a hyphen.
            QFile csv(m_dir.filePath(u"csv/"_s) + code + u'-' + name + u".csv"_s);
            ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
            const std::vector<QStringList> rows = kvtest::csvRows(QString::fromUtf8(csv.readAll()), u';');
            // n is already 1 for the first sheet, so that sheet is entry 7, the second is entry 8,
            // and so on.
            const QByteArray xml = entries[6 + std::size_t(n)].bytes;
            const auto cells = kvtest::sheetCells(xml);
            ASSERT_FALSE(cells.empty());
            // The map is ordered by row first, so its last key holds the lowest row of the sheet:
            // a last cell in row 11, counted from 0, means 12 CSV rows.
            EXPECT_EQ(rows.size(), std::size_t(cells.rbegin()->first.first + 1)) << name.toStdString();
            for (const auto& [at, cell] : cells) {
                // A row or field the CSV lacks reads as an empty string, which is also the text of
                // an empty cell, so such cells still compare equal.
                const QString read =
                    at.first < int(rows.size()) ? rows[std::size_t(at.first)].value(at.second) : QString();
                // Numbers are compared by value, because the two files may spell one number
                // differently, as in 1234.5 and 1234.50.
                if (cell.kind == kvtest::SheetCell::Number)
                    EXPECT_DOUBLE_EQ(read.toDouble(), cell.text.toDouble()) << name.toStdString() << " " << at.first;
                else
                    EXPECT_EQ(read, cell.text) << name.toStdString() << " row " << at.first << " column " << at.second;
            }
        }
        // Counts the names found in the workbook part, so a pattern that matched nothing cannot
        // let the loop above pass without comparing a sheet.
        EXPECT_EQ(std::size_t(n), std::max<std::size_t>(1, report.sections.size()));
    }
}

// Amounts as whole cents without their sign, the way a reader compares two files of one
// report: "1 234,56", "-1234,56" and 1234.56 are the same amount.
std::int64_t centsOfPrinted(QString text)
{
    text.remove(QRegularExpression(u"[\\s\\x{00A0}\\x{202F}]"_s));
    text.remove(u'-');
    text.replace(u',', u'.');
    // Rounds instead of cutting off, since a decimal fraction times 100 may land just below the
    // whole number of cents.
    return std::llround(text.toDouble() * 100);
}

// The magnitudes of the amounts a flat CSV carries in each of its money columns.
std::map<QString, std::set<std::int64_t>> csvAmounts(const QByteArray& csv)
{
    // The pattern must match the whole field: "-1234,56" counts as an amount, while dates, plain
    // codes and a rate such as "21" do not.
    static const QRegularExpression money(u"^-?\\d+,\\d{2}$"_s);
    std::map<QString, std::set<std::int64_t>> out;
    // The byte order mark is removed first; left in, it would become part of the first column's
    // name.
    const std::vector<QStringList> rows = kvtest::csvRows(QString::fromUtf8(csv).remove(QChar(0xFEFF)), u';');
    if (rows.empty())
        return out;
    // Row 0 holds the column names that key the result, so the amounts start at row 1. Columns
    // that share a name share one set.
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size() && c < rows[0].size(); ++c)
            if (money.match(rows[r][c]).hasMatch())
                if (const std::int64_t cents = centsOfPrinted(rows[r][c]); cents != 0)
                    out[rows[0][c]].insert(cents);
    return out;
}

// Every amount of a report's flat CSV appears in its workbook (a number of one of its sheets)
// and in its PDF (as the printed text reads): the three files of one export never disagree on
// a figure. The result line of the trial balance is compared apart: its CSV takes the accounts'
// types, the others the classes.
TEST_F(WritersDossierTools, TheCsvWorkbookAndPdfOfAReportCarryTheSameAmounts)
{
    if (kvtest::runTool(u"pdftotext"_s, {u"-v"_s}).missing)
        GTEST_SKIP() << "poppler-utils is not installed";
    // Matches amounts as people read them, with groups of three digits parted by a space: in
    // "Total 1 234,56" it finds "1 234,56".
    static const QRegularExpression printed(u"-?\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})*,\\d{2}"_s);
    const PdfRenderer renderer(m_formats, m_text);
    for (const QString& code : kWrittenCodes) {
        // A report that has no flat CSV has nothing to compare and is passed over.
        const std::optional<QByteArray> csv = m_reports.legacyCsv(code);
        if (!csv)
            continue;
        SCOPED_TRACE(code.toStdString());
        const Report report = *m_reports.report(code);
        std::set<std::int64_t> inWorkbook;
        for (const kvtest::ZipEntry& entry : kvtest::zipEntries(m_xlsx.write(report, xlsxMetaFor(report))))
            if (entry.name.startsWith(u"xl/worksheets/"_s)) {
                for (const auto& [at, cell] : kvtest::sheetCells(entry.bytes)) {
                    // Number cells hold a point and no grouping, so they are turned into cents
                    // directly, and llabs drops the sign as centsOfPrinted does for printed text.
                    if (cell.kind == kvtest::SheetCell::Number)
                        inWorkbook.insert(std::llabs(std::llround(cell.text.toDouble() * 100)));
                    else
                        for (auto it = printed.globalMatch(cell.text); it.hasNext();)
                            inWorkbook.insert(centsOfPrinted(it.next().captured()));
                }
            }
        const QString path =
            kvtest::writeFileIn(m_dir, code + u".pdf"_s, renderer.build(report, metaFor(m_reports, report)));
        const kvtest::ToolRun text = kvtest::runTool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
        ASSERT_TRUE(text.ok);
        std::set<std::int64_t> inPdf;
        for (auto it = printed.globalMatch(QString::fromUtf8(text.out)); it.hasNext();)
            inPdf.insert(centsOfPrinted(it.next().captured()));
        // The comparison runs one way: each CSV amount must occur somewhere in the workbook and in
        // the PDF, which may hold further figures. It tests presence and size, not the place or
        // the sign.
        for (const auto& [column, amounts] : csvAmounts(*csv))
            for (const std::int64_t cents : amounts) {
                EXPECT_TRUE(inWorkbook.count(cents)) << column.toStdString() << " " << cents << " not in the workbook";
                EXPECT_TRUE(inPdf.count(cents)) << column.toStdString() << " " << cents << " not in the PDF";
            }
    }
}

} // namespace
