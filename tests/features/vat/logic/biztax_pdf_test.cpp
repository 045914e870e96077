// The printed corporate-tax preparation: every field whatever the page shows, the done column,
// the value texts, texts the standard fonts cannot print, and a document that PDF tools read.
#include <gtest/gtest.h>

#include <optional>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "features/vat/logic/biztax_pdf.h"
#include "local_export/writers/pdf_renderer.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Builds the small answer that the first two tests share, and reads it through fromJson so that
// they start from JSON like real input. The three sections cover different shapes: start and end
// amounts with one null total, no fields at all, and a single value column with an undecided flag
// and an uncoded text field that has a note. Their order fixes the table indexes used below. The
// curly quotes, dash and euro sign matter too: the text test looks for their plain replacements.
BiztaxPreparation preparation()
{
    const Json answer{
        {"fiscal_year", Json{{"code", "2025"}}},
        {"company", Json{{"name", "Brasserie “Lambiek” SRL"}, {"enterprise_number", "0456.789.123"}}},
        {"disclaimer", "Aide à la préparation — à vérifier (montants en €)."},
        {"sections", Json::array({Json{{"key", "res"},
                                       {"title", "Réserves"},
                                       {"columns", "start_end"},
                                       {"fields", Json::array({Json{{"code", "1006"},
                                                                    {"label", "Réserves disponibles"},
                                                                    {"source", "computed"},
                                                                    {"type", "amount"},
                                                                    {"amount_start", 45000},
                                                                    {"amount", "60000.5"}},
                                                               Json{{"code", "1020"},
                                                                    {"label", "Total"},
                                                                    {"source", "zero"},
                                                                    {"is_total", true},
                                                                    {"type", "amount"},
                                                                    {"amount", nullptr}}})}},
                                  Json{{"key", "empty"}, {"title", "Sans rubrique"}, {"fields", Json::array()}},
                                  Json{{"key", "q"},
                                       {"title", "Questions"},
                                       {"fields", Json::array({Json{{"code", "1802"},
                                                                    {"label", "Taux réduit"},
                                                                    {"source", "manual"},
                                                                    {"type", "flag"},
                                                                    {"value", nullptr}},
                                                               Json{{"code", nullptr},
                                                                    {"label", "Contact"},
                                                                    {"note", "Pour l’administration"},
                                                                    {"source", "manual"},
                                                                    {"type", "text"},
                                                                    {"value", "Jean Dupont"}}})}}})}};
    return BiztaxPreparation::fromJson(answer);
}

// The date is passed in rather than taken from the clock, so the printed line stays the same on
// every run: 9 March 2026 gives "09/03/2026".
const BiztaxPdfSettings kFrench{
    .language = u"fr"_s, .numberStyle = NumberFormatStyle::belgian, .today = QDate(2026, 3, 9)};

// Index 0 is the notice, so the first section's table is at 1. The cast to a reference throws when
// the section is not a table, and at() throws past the end, so a changed layout fails the test
// instead of reading a wrong object. The result points into the report, which must outlive it.
const TableSection& tableAt(const Report& report, std::size_t index)
{
    return dynamic_cast<const TableSection&>(*report.sections.at(index));
}

QString cell(const TableSection& table, std::size_t row, std::size_t column)
{
    // std::get throws when the cell holds something other than text. The copy into a QString keeps
    // the result independent of what the view points at.
    return std::get<QStringView>(table.rows.at(row).cells.at(column)).toString();
}

TEST(BiztaxPdf, PrintsEveryFieldWithItsDoneMarkAndValueTexts)
{
    // "q:Contact" is the key the uncoded field gets from its label. It is passed as done on
    // purpose, to show that such a field still gets no mark.
    const Report report = biztaxReport(preparation(), {u"res:1006"_s, u"q:Contact"_s}, kFrench);
    EXPECT_EQ(report.title, u"Préparation Biztax · 2025"_s);
    ASSERT_EQ(report.sections.size(), 4u); // the notice, then one table per section, the empty one too

    const TableSection& reserves = tableAt(report, 1);
    ASSERT_EQ(reserves.columns.size(), 6u); // code, item, start, end, status, done
    EXPECT_EQ(reserves.columns[2].label, u"Début de période"_s);
    EXPECT_EQ(reserves.columns[3].label, u"Fin de période"_s);
    // Column 5 is the done column here. Row 0 has the key "res:1006", which is in the list, so it
    // prints X; "res:1020" is not, so row 1 prints open brackets, which is different from the
    // empty cell of a field that cannot be ticked.
    EXPECT_EQ(cell(reserves, 0, 5), u"X"_s);
    EXPECT_EQ(cell(reserves, 1, 5), u"[  ]"_s);
    EXPECT_EQ(cell(reserves, 1, 3), QString()); // a null amount prints nothing
    EXPECT_EQ(cell(reserves, 1, 4), u"Zéro"_s);
    EXPECT_EQ(reserves.rows[1].kind, u"total"_s);
    // The start amount is checked just for being there and the end amount for its leading "60",
    // which leaves the grouping and decimal signs of the number style open.
    EXPECT_FALSE(cell(reserves, 0, 2).isEmpty());
    EXPECT_TRUE(cell(reserves, 0, 3).startsWith(u"60"_s));

    EXPECT_TRUE(tableAt(report, 2).rows.empty());
    EXPECT_EQ(*tableAt(report, 2).title, u"Sans rubrique"_s);

    // This section has no "columns" entry, so one value column replaces start and end. Status and
    // done therefore move to indexes 3 and 4.
    const TableSection& questions = tableAt(report, 3);
    ASSERT_EQ(questions.columns.size(), 5u);
    EXPECT_EQ(questions.columns[2].label, u"Montant"_s);
    // A null flag prints as a question still open, whereas the null amount above prints nothing.
    EXPECT_EQ(cell(questions, 0, 2), u"À déterminer"_s);
    EXPECT_EQ(cell(questions, 1, 2), u"Jean Dupont"_s);
    EXPECT_EQ(cell(questions, 1, 4), QString()); // no code: no done cell, even when its key is stored
    // Its note on a quieter line below it.
    ASSERT_EQ(questions.rows.size(), 3u);
    EXPECT_EQ(questions.rows[2].kind, u"muted"_s);
    EXPECT_EQ(cell(questions, 2, 1), u"Pour l’administration"_s);
    EXPECT_EQ(cell(questions, 2, 4), QString());
}

// The document's text as a PDF reader extracts it; empty when poppler's tool is missing.
QString extracted(const QString& file)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        return {};
    QProcess tool;
    tool.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    // -1 waits without a time limit. The output is read in one go after the process has ended, so
    // it is complete.
    tool.waitForFinished(-1);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

TEST(BiztaxPdf, ADocumentPdfToolsReadWithTextsTheStandardFontsCanPrint)
{
    const QByteArray bytes = buildBiztaxPdf(preparation(), {}, kFrench);
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"prep.pdf"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // The tools below open the file by its path in another process, so the bytes must be flushed
    // to disk first.
    out.close();

    // qpdf is optional: without it this check is passed over and the text checks still run.
    if (!QStandardPaths::findExecutable(u"qpdf"_s).isEmpty()) {
        QProcess check;
        check.start(u"qpdf"_s, {u"--check"_s, file});
        check.waitForFinished(-1);
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
    const QString text = extracted(file);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // The expected texts show the replacements: curly quotes become straight ones, the long dash
    // "-", the euro sign "EUR" and the curly apostrophe a plain one. Accents and the middle dot
    // stay. "1 / 1" is the footer of a document that fits on one page.
    for (const QString& expected :
         {u"Préparation Biztax · 2025"_s, u"Brasserie \"Lambiek\" SRL"_s, u"montants en EUR"_s,
          u"Aide à la préparation -"_s, u"Réserves disponibles"_s, u"Sans rubrique"_s, u"Pour l'administration"_s,
          u"Imprimé le 09/03/2026."_s, u"1 / 1"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

// What a tool of poppler or qpdf prints; none when it is not installed.
std::optional<QString> toolOutput(const QString& tool, const QStringList& arguments)
{
    // No value means the tool is missing, which a caller can tell apart from a tool that ran and
    // printed nothing.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess run;
    run.start(tool, arguments);
    run.waitForFinished(-1);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// A long preparation, so the document runs over several pages: each footer counts them all.
TEST(BiztaxPdf, EveryPageIsA4InTheStandardHelveticaAndCountsThePages)
{
    Json fields = Json::array();
    // Codes run from 1100 to 1259 and amounts from "1000.5" to "1159.5". Every label carries an
    // arrow and a euro sign, so both replacements are needed on each row.
    for (int i = 0; i < 160; ++i)
        fields.push_back(Json{{"code", std::to_string(1100 + i)},
                              {"label", "Report → suivant € " + std::to_string(i)},
                              {"source", "computed"},
                              {"type", "amount"},
                              {"amount", std::to_string(1000 + i) + ".5"}});
    const Json answer{{"fiscal_year", Json{{"code", "2025"}}},
                      {"company", Json{{"name", "Garage Lambert SA"}}},
                      {"sections", Json::array({Json{{"key", "long"}, {"title", "Reports"}, {"fields", fields}}})}};
    const QByteArray bytes = buildBiztaxPdf(BiztaxPreparation::fromJson(answer), {}, kFrench);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"long.pdf"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    const std::optional<QString> info = toolOutput(u"pdfinfo"_s, {file});
    const std::optional<QString> fonts = toolOutput(u"pdffonts"_s, {file});
    // All three poppler tools are needed from here on; without pdftotext the page loop would
    // compare against empty texts and fail.
    if (!info || !fonts || QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler's tools are not installed";
    if (const std::optional<QString> check = toolOutput(u"qpdf"_s, {u"--check"_s, file})) {
        EXPECT_TRUE(check->contains(u"No syntax or stream encoding errors"_s)) << check->toStdString();
    }

    const QRegularExpression pagesLine(u"Pages:\\s+(\\d+)"_s);
    // Without a match the captured text is empty and converts to 0, so the next check fails and
    // prints what pdfinfo said.
    const int pages = pagesLine.match(*info).captured(1).toInt();
    ASSERT_GE(pages, 2) << info->toStdString();
    // A4 is 210 x 297 mm; at 72 points to the inch, 210 / 25.4 * 72 = 595.28 and 297 / 25.4 * 72 =
    // 841.89.
    EXPECT_TRUE(info->contains(u"595.28 x 841.89 pts"_s)) << info->toStdString();

    // Past the two heading lines, one line per font: every one Helvetica, none embedded.
    const QStringList lines = fonts->split(u'\n', Qt::SkipEmptyParts).mid(2);
    // With an empty list the loop below would pass without checking a font.
    ASSERT_FALSE(lines.isEmpty()) << fonts->toStdString();
    for (const QString& line : lines) {
        // Columns are counted from the end because a font type such as "Type 1" contains a space
        // and shifts those after it. From the end come the two numbers of the object ID, then
        // "uni", "sub" and "emb". value() gives an empty text when a line is too short, which
        // fails the check.
        const QStringList columns = line.simplified().split(u' ');
        EXPECT_TRUE(columns.value(0).startsWith(u"Helvetica"_s)) << line.toStdString();
        EXPECT_EQ(columns.value(columns.size() - 5), u"no"_s) << line.toStdString(); // "emb", fifth from the end
    }

    // The same number for -f and -l extracts a single page. In a document of four pages, page 2
    // must contain "2 / 4", so the total has to be known on the early pages as well.
    for (int page = 1; page <= pages; ++page) {
        const QString n = QString::number(page);
        const QString text =
            toolOutput(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, n, u"-l"_s, n, file, u"-"_s}).value_or(QString());
        EXPECT_TRUE(text.contains(n + u" / "_s + QString::number(pages))) << "page " << page;
    }
    const QString all = extracted(file);
    EXPECT_TRUE(all.contains(u"Report -> suivant"_s)) << all.left(600).toStdString();
    EXPECT_TRUE(all.contains(u"EUR"_s));
    // Finding the replacement is not enough: no original sign may be left anywhere in the text.
    EXPECT_FALSE(all.contains(u"→"_s));
    EXPECT_FALSE(all.contains(u"€"_s));
}

} // namespace
