// What printing a corporate-tax preparation of 3,000 fields costs through our layer (the report,
// its layout, pdfSafe, the renderer with its header and "n / N" footers) against bare libharu
// writing the same cell strings at positions worked out before the clock starts, on as many A4
// pages. Both sides in one run, in pages per second; goal: ours at least 0.8 of bare libharu's.
// With KV_WRITERS_DIR set, our PDF is also saved there (biztax_pdf_bench.pdf).
#include <QCoreApplication>

#include <hpdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "features/vat/logic/biztax_pdf.h"
#include "local_export/report/local_text.h"
#include "local_export/writers/pdf_renderer.h"
#include "local_export/writers/pdf_safe.h"
#include "support/best_of.h"
#include "support/haru_bytes.h"
#include "support/kept_file.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

BiztaxPreparation preparationOf(int fields)
{
    Json sections = Json::array();
    const int perSection = 100;
    for (int s = 0; s * perSection < fields; ++s) {
        Json rows = Json::array();
        for (int f = s * perSection; f < std::min(fields, (s + 1) * perSection); ++f)
            rows.push_back(Json{{"code", std::to_string(1000 + f)},
                                {"label", "Rubrique " + std::to_string(f) + " — réserves taxées → report"},
                                {"source", f % 3 ? "computed" : "manual"},
                                {"type", "amount"},
                                {"amount_start", double(f * 37 % 100000) / 100.0},
                                {"amount", double(f * 7919 % 1000000) / 100.0}});
        sections.push_back(Json{{"key", "s" + std::to_string(s)},
                                {"title", "Section " + std::to_string(s + 1)},
                                {"columns", "start_end"},
                                {"fields", std::move(rows)}});
    }
    return BiztaxPreparation::fromJson(Json{{"fiscal_year", Json{{"code", "2025"}}},
                                            {"company", Json{{"name", "Garage Lambert SA"}}},
                                            {"sections", std::move(sections)}});
}

// A text drawn at a place on a page, as bare libharu gets it.
struct Placed {
    int page;
    float x;
    float y;
    QByteArray text;
};

int pagesOf(const QByteArray& pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

QByteArray bareLibharu(const std::vector<Placed>& texts, int pages)
{
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    std::vector<HPDF_Page> made;
    for (int p = 0; p < pages; ++p) {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 595.28f);
        HPDF_Page_SetHeight(page, 841.89f);
        made.push_back(page);
    }
    int open = -1;
    for (const Placed& t : texts) {
        if (t.page != open) {
            if (open >= 0)
                HPDF_Page_EndText(made[std::size_t(open)]);
            open = t.page;
            HPDF_Page_BeginText(made[std::size_t(open)]);
            HPDF_Page_SetFontAndSize(made[std::size_t(open)], font, 8);
        }
        HPDF_Page_TextOut(made[std::size_t(open)], t.x, t.y, t.text.constData());
    }
    if (open >= 0)
        HPDF_Page_EndText(made[std::size_t(open)]);
    return kvbench::haruBytes(doc);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int fields = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    const BiztaxPreparation preparation = preparationOf(fields);
    const BiztaxPdfSettings settings{
        .language = u"fr"_s, .numberStyle = NumberFormatStyle::belgian, .today = QDate(2026, 3, 9)};

    const QByteArray sample = buildBiztaxPdf(preparation, {}, settings);
    kvbench::keepFile(u"biztax_pdf_bench.pdf"_s, sample);
    const int pages = pagesOf(sample);
    if (pages == 0) {
        std::printf("no pages in the document\n");
        return 1;
    }

    // The same cell strings, as many rows to a page as ours holds, in six columns.
    const Report report = biztaxReport(preparation, {}, settings);
    std::vector<std::vector<QByteArray>> rows;
    for (const auto& section : report.sections)
        if (const auto* table = dynamic_cast<const TableSection*>(section.get()))
            for (const ReportRowView row : table->rows) {
                std::vector<QByteArray> cells;
                for (const CellView cell : row.cells)
                    cells.push_back(winAnsiBytes(pdfSafe(textValueOf(cell))));
                rows.push_back(std::move(cells));
            }
    const std::size_t perPage = (rows.size() + std::size_t(pages) - 1) / std::size_t(pages);
    std::vector<Placed> placed;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int page = int(r / perPage);
        const float y = 790.0f - float(r % perPage) * (740.0f / float(perPage));
        float x = 28.35f;
        for (const QByteArray& text : rows[r]) {
            placed.push_back({page, x, y, text});
            x += 90.0f;
        }
    }

    const double ours = kvbench::bestOf3([&] { (void)buildBiztaxPdf(preparation, {}, settings); });
    const double bare = kvbench::bestOf3([&] { (void)bareLibharu(placed, pages); });
    // How much of our time goes into the report itself (values formatted, rows made), before any layout.
    const double reportOnly = kvbench::bestOf3([&] { (void)biztaxReport(preparation, {}, settings); });
    const double oursRate = pages / ours;
    const double bareRate = pages / bare;
    const double ratio = oursRate / bareRate;
    std::printf("biztax PDF, %d fields on %d pages: ours %.1f pages/s, bare libharu %.1f pages/s\n", fields, pages,
                oursRate, bareRate);
    std::printf("of our time, the report before its layout: %.0f %%\n", 100.0 * reportOnly / ours);
    std::printf("%-58s %7.2f  (goal >= 0.8) %s\n", "pages per second, ours / bare libharu", ratio,
                ratio >= 0.8 ? "met" : "MISSED");
    return 0;
}
