// What the file writers of the local exports cost, in one run, as ratios a slower machine
// keeps:
//
// - our XLSX writer against libxlsxwriter in its constant-memory mode (same cells, zlib's
//   default level, both to a file), in rows a second: goal at least 1.0;
// - the memory the XLSX writer adds while it writes 100,000 rows against 10,000, each measured
//   in a child process of its own: the sheets stream through libzip, goal at most 1.2;
// - the CSV writer against a bare buffered write of the same fields: goal at least 0.5;
// - the PDF renderer's table pages against bare libharu drawing the same strings on as many
//   pages: goal at least 0.8.
//
// Each time is the best of three runs. Built only where libxlsxwriter is installed does the
// first ratio appear.
//
//   bench_export_bench [rows, default 100000]
//
// With KV_WRITERS_DIR set, the PDF is also saved there (export_bench.pdf).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <hpdf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>

#include "local_export/writers/csv_writer.h"
#include "local_export/writers/pdf_renderer.h"
#include "local_export/writers/xlsx_writer.h"
#include "support/best_of.h"
#include "support/haru_bytes.h"
#include "support/kept_file.h"

#ifdef KV_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

using namespace kv;
using kvbench::bestOf3;
using namespace Qt::StringLiterals;

namespace {

constexpr int kColumns = 10;

// A ledger of `rows` rows: four texts, a date, a piece number and four amounts.
Report ledgerOf(int rows)
{
    Report report(u"general-ledger"_s, u"Grand livre"_s);
    std::vector<ReportColumn> columns{{u"Compte"_s, u"text"_s, 1},    {u"Intitulé"_s, u"text"_s, 3},
                                      {u"Journal"_s, u"text"_s, 1},   {u"Libellé"_s, u"text"_s, 4},
                                      {u"Date"_s, u"date"_s, 1.3},    {u"Pièce"_s, u"int"_s, 1},
                                      {u"Débit"_s, u"money"_s, 1.5},  {u"Crédit"_s, u"money"_s, 1.5},
                                      {u"Solde"_s, u"amount"_s, 1.5}, {u"TVA"_s, u"money"_s, 1.2}};
    std::vector<ReportRow> body;
    body.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + i % 12, 1 + i % 28);
        body.push_back({QString(),
                        {QString::number(600000 + i % 900), u"Compte de charges "_s + QString::number(i % 900),
                         u"ACH"_s, u"Facture fournisseur n° "_s + QString::number(i), QString::fromLatin1(date),
                         std::int64_t(i + 1), (i % 7) * 12.5 + 0.01 * (i % 100), 0.0, (i % 13) * -3.25, 21.0},
                        std::nullopt,
                        false});
    }
    report.table(columns, std::move(body));
    return report;
}

const XlsxMeta kMeta{u"Atelier Dupont"_s, u"Exercice 2024"_s, u"Document provisoire"_s, u"Édité par Ann"_s,
                     u"0123456789abcdef"_s};

// The peak resident memory a child process adds to what it held before `work`, in kilobytes.
long childPeakGrowth(const std::function<void()>& before, const std::function<void()>& work)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        before();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long start = usage.ru_maxrss;
        work();
        getrusage(RUSAGE_SELF, &usage);
        const long growth = usage.ru_maxrss - start;
        [[maybe_unused]] const auto written = write(pipeFds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeFds[1]);
    long growth = -1;
    [[maybe_unused]] const auto read = ::read(pipeFds[0], &growth, sizeof growth);
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return growth;
}

void printAtLeast(const char* what, double ratio, double goal)
{
    std::printf("%-62s %7.2f  (goal >= %.1f) %s\n", what, ratio, goal, ratio >= goal ? "met" : "MISSED");
}

#ifdef KV_HAVE_XLSXWRITER
// The same cells through libxlsxwriter: texts as strings, numbers as numbers.
void writeWithLibxlsxwriter(const Report& report, const QString& path, const ExportFormats& formats)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Grand livre");
    const auto& table = static_cast<const TableSection&>(*report.sections.front());
    lxw_row_t r = 0;
    for (const char* heading : {"Atelier Dupont · Grand livre", "Exercice 2024", "Document provisoire", ""})
        worksheet_write_string(sheet, r++, 0, heading, nullptr);
    for (std::size_t j = 0; j < table.columns.size(); ++j)
        worksheet_write_string(sheet, r, lxw_col_t(j), table.columns[j].label.toUtf8().constData(), nullptr);
    ++r;
    for (const ReportRowView row : table.rows) {
        for (std::size_t j = 0; j < row.cells.size(); ++j) {
            const CellView cell = row.cells[j];
            const QString& kind = table.columns[j].kind;
            if (const double* d = std::get_if<double>(&cell))
                worksheet_write_number(sheet, r, lxw_col_t(j), *d, nullptr);
            else if (const std::int64_t* n = std::get_if<std::int64_t>(&cell))
                worksheet_write_number(sheet, r, lxw_col_t(j), double(*n), nullptr);
            else if (kind == u"date")
                worksheet_write_string(sheet, r, lxw_col_t(j),
                                       formats.date(std::get<QStringView>(cell).toString()).toUtf8().constData(), nullptr);
            else
                worksheet_write_string(sheet, r, lxw_col_t(j), std::get<QStringView>(cell).toUtf8().constData(), nullptr);
        }
        ++r;
    }
    workbook_close(workbook);
}
#endif

// Bare libharu: the same cell texts, 55 rows a page, compressed, saved to memory.
QByteArray bareLibharu(const std::vector<std::vector<QByteArray>>& rows)
{
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    HPDF_Page page = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 55 == 0) {
            page = HPDF_AddPage(doc);
            HPDF_Page_SetWidth(page, 595.28f);
            HPDF_Page_SetHeight(page, 841.89f);
        }
        const float y = 780.0f - float(i % 55) * 12.35f;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, 7);
        float x = 28.35f;
        for (const QByteArray& text : rows[i]) {
            HPDF_Page_TextOut(page, x, y, text.constData());
            x += 53.8f;
        }
        HPDF_Page_EndText(page);
    }
    return kvbench::haruBytes(doc);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const ExportFormats formats(u"fr"_s);
    const ExportText text(u"fr"_s);
    const XlsxWriter xlsx(formats);
    const Report large = ledgerOf(rows);

    // XLSX, to a file, against libxlsxwriter.
    const double ours = bestOf3([&] { xlsx.writeFile(large, kMeta, dir.filePath(u"ours.xlsx"_s)); });
    std::printf("XLSX, %d rows x %d: ours %.3f s (%.0f rows/s)\n", rows, kColumns, ours, rows / ours);
#ifdef KV_HAVE_XLSXWRITER
    const double theirs = bestOf3([&] { writeWithLibxlsxwriter(large, dir.filePath(u"theirs.xlsx"_s), formats); });
    std::printf("XLSX, libxlsxwriter (constant memory): %.3f s (%.0f rows/s)\n", theirs, rows / theirs);
    printAtLeast("XLSX rows/s, ours / libxlsxwriter", theirs / ours, 1.0);
#else
    std::printf("XLSX against libxlsxwriter: not built (libxlsxwriter-dev is not installed)\n");
#endif

    // The memory the writer adds, 100k rows against 10k, each in a child of its own.
    std::optional<Report> held;
    const auto peakFor = [&](int n) {
        return childPeakGrowth([&] { held.emplace(ledgerOf(n)); },
                               [&] { xlsx.writeFile(*held, kMeta, dir.filePath(u"memory.xlsx"_s)); });
    };
    const long small = peakFor(rows / 10);
    const long big = peakFor(rows);
    std::printf("XLSX writer's added peak memory: %d rows %ld kB, %d rows %ld kB\n", rows / 10, small, rows, big);
    // Below a megabyte the growth is the allocator's noise, not the rows'.
    const double memoryRatio = double(std::max(big, 1024L)) / double(std::max(small, 1024L));
    std::printf("%-62s %7.2f  (goal <= 1.2) %s\n", "XLSX added memory, 100k rows / 10k rows", memoryRatio,
                memoryRatio <= 1.2 ? "met" : "MISSED");

    // CSV against a bare buffered write of the same fields: texts as UTF-8, amounts with two
    // decimals and a comma, whole numbers as digits; no quoting, no number rule.
    const auto& ledger = static_cast<const TableSection&>(*large.sections.front());
    const double csvOurs = bestOf3([&] { (void)CsvWriter::report(large); });
    const double csvBare = bestOf3([&] {
        std::string buffer = "\xEF\xBB\xBF";
        char number[64];
        for (const ReportRowView row : ledger.rows) {
            for (std::size_t j = 0; j < row.cells.size(); ++j) {
                if (j > 0)
                    buffer += ';';
                const CellView cell = row.cells[j];
                if (const QStringView* text = std::get_if<QStringView>(&cell)) {
                    buffer += text->toUtf8().toStdString();
                } else if (const double* d = std::get_if<double>(&cell)) {
                    char* end = std::to_chars(number, number + sizeof number, *d, std::chars_format::fixed, 2).ptr;
                    std::replace(number, end, '.', ',');
                    buffer.append(number, end);
                } else if (const std::int64_t* n = std::get_if<std::int64_t>(&cell)) {
                    buffer.append(number, std::to_chars(number, number + sizeof number, *n).ptr);
                }
            }
            buffer += '\n';
        }
    });
    std::printf("CSV, %d rows: writer %.3f s, bare buffered write %.3f s\n", rows, csvOurs, csvBare);
    printAtLeast("CSV speed, writer / bare buffered write", csvBare / csvOurs, 0.5);

    // PDF table pages against bare libharu with the same strings.
    const Report pages = ledgerOf(rows / 10);
    PdfMeta meta;
    meta.title = pages.title;
    meta.fingerprint = QString(64, u'0');
    const PdfRenderer renderer(formats, text);
    std::vector<std::vector<QByteArray>> strings;
    for (const ReportRowView row : static_cast<const TableSection&>(*pages.sections.front()).rows) {
        std::vector<QByteArray> cells;
        for (const CellView cell : row.cells)
            cells.push_back(winAnsiBytes(textValueOf(cell)));
        strings.push_back(std::move(cells));
    }
    kvbench::keepFile(u"export_bench.pdf"_s, renderer.build(pages, meta));
    const double pdfOurs = bestOf3([&] { (void)renderer.build(pages, meta); });
    const double pdfBare = bestOf3([&] { (void)bareLibharu(strings); });
    std::printf("PDF, %d rows: renderer %.3f s, bare libharu %.3f s\n", rows / 10, pdfOurs, pdfBare);
    printAtLeast("PDF speed, renderer / bare libharu", pdfBare / pdfOurs, 0.8);
    return 0;
}
