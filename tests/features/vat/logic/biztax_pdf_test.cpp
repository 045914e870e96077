// The printed corporate-tax preparation: every field whatever the page shows, the done column,
// the value texts, texts the standard fonts cannot print, and a document that PDF tools read.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "features/vat/logic/biztax_pdf.h"
#include "local_export/writers/pdf_renderer.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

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

const BiztaxPdfSettings kFrench{
    .language = u"fr"_s, .numberStyle = NumberFormatStyle::belgian, .today = QDate(2026, 3, 9)};

const TableSection& tableAt(const Report& report, std::size_t index)
{
    return dynamic_cast<const TableSection&>(*report.sections.at(index));
}

QString cell(const TableSection& table, std::size_t row, std::size_t column)
{
    return std::get<QString>(table.rows.at(row).cells.at(column));
}

TEST(BiztaxPdf, PrintsEveryFieldWithItsDoneMarkAndValueTexts)
{
    const Report report = biztaxReport(preparation(), {u"res:1006"_s, u"q:Contact"_s}, kFrench);
    EXPECT_EQ(report.title, u"Préparation Biztax · 2025"_s);
    ASSERT_EQ(report.sections.size(), 4u); // the notice, then one table per section, the empty one too

    const TableSection& reserves = tableAt(report, 1);
    ASSERT_EQ(reserves.columns.size(), 6u); // code, item, start, end, status, done
    EXPECT_EQ(reserves.columns[2].label, u"Début de période"_s);
    EXPECT_EQ(reserves.columns[3].label, u"Fin de période"_s);
    EXPECT_EQ(cell(reserves, 0, 5), u"X"_s);
    EXPECT_EQ(cell(reserves, 1, 5), u"[  ]"_s);
    EXPECT_EQ(cell(reserves, 1, 3), QString()); // a null amount prints nothing
    EXPECT_EQ(cell(reserves, 1, 4), u"Zéro"_s);
    EXPECT_EQ(reserves.rows[1].kind, u"total"_s);
    EXPECT_FALSE(cell(reserves, 0, 2).isEmpty());
    EXPECT_TRUE(cell(reserves, 0, 3).startsWith(u"60"_s));

    EXPECT_TRUE(tableAt(report, 2).rows.empty());
    EXPECT_EQ(*tableAt(report, 2).title, u"Sans rubrique"_s);

    const TableSection& questions = tableAt(report, 3);
    ASSERT_EQ(questions.columns.size(), 5u);
    EXPECT_EQ(questions.columns[2].label, u"Montant"_s);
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
    out.close();

    if (!QStandardPaths::findExecutable(u"qpdf"_s).isEmpty()) {
        QProcess check;
        check.start(u"qpdf"_s, {u"--check"_s, file});
        check.waitForFinished(-1);
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
    const QString text = extracted(file);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    for (const QString& expected :
         {u"Préparation Biztax · 2025"_s, u"Brasserie \"Lambiek\" SRL"_s, u"montants en EUR"_s,
          u"Aide à la préparation -"_s, u"Réserves disponibles"_s, u"Sans rubrique"_s, u"Pour l'administration"_s,
          u"Imprimé le 09/03/2026."_s, u"1 / 1"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

} // namespace
