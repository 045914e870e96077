// The PDF documents as readers and outside tools see them: A4, the standard fonts unembedded,
// the document information, "Page n / N" and the carried totals in the text, and a library
// error turned into a failed build.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <hpdf.h>
#include <hpdf_utils.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "local_export/writers/pdf_renderer.h"
#include "writer_checks.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

const QString kFingerprint = u"3f9a0c51e2d4b6a8"_s + QString(48, u'0');

PdfMeta sampleMeta()
{
    PdfMeta meta;
    meta.identity = {u"Dupont € SRL"_s, u"SRL"_s,          u"Rue Haute 1, 1000 Bruxelles"_s,
                     u"0123.456.789"_s, u"BE0123456789"_s, u"RPM Bruxelles"_s,
                     u"EUR"_s};
    meta.title = u"Journal des ventes"_s;
    meta.subtitle = u"Ventes"_s;
    meta.fiscalYearCode = u"2024"_s;
    meta.periodLabel = u"du 01/01/2024 au 31/12/2024"_s;
    meta.editedLine = u"Édité le 05/03/2024 09:07 par Ann avec Kestravon (hors ligne)"_s;
    meta.firmName = u"Fiduciaire Œnologue"_s;
    meta.fingerprint = kFingerprint;
    meta.deviceMention = u"Généré sur l'appareil · provisoire"_s;
    return meta;
}

// Three pages: a table of 120 rows and a total carrying running totals, then every other kind of section.
Report sampleReport()
{
    Report report(u"sales"_s, u"Journal des ventes"_s);
    std::vector<ReportRow> rows;
    for (int i = 1; i <= 120; ++i) {
        ReportRow row{QString(), {u"Vente "_s + QString::number(i), std::int64_t(i), 10.25}, std::nullopt, false};
        row.carry = std::map<int, ReportValue>{{2, 10.25 * i}};
        rows.push_back(std::move(row));
    }
    rows.push_back({u"total"_s, {u"Total"_s, std::monostate{}, 1230.0}, std::nullopt, false});
    report.table({{u"Libellé"_s, u"text"_s, 4}, {u"N°"_s, u"int"_s, 1}, {u"Montant"_s, u"money"_s, 1.5}}, rows,
                 TableOptions{.note = u"Montants TVAC"_s, .carry = 0});
    report.keyValues({{u"Client"_s, u"Ωmega"_s}, {u"Vide"_s, std::nullopt}}, u"Identité"_s);
    report.checks({{true, u"Équilibre"_s, std::nullopt}, {false, u"Séquence"_s, u"2 numéros manquent"_s}},
                  u"Contrôles"_s);
    report.text({u"Un paragraphe assez long pour passer à la ligne, "_s.repeated(8), u"Fin\u0085."_s});
    return report;
}

// The canvas writes its own numbers into the page content: they must be the library's to the
// byte, or the pages move. Whole, fractional, rounding and clamped values, what is no number,
// then a sweep over the bit patterns of both signs up to past the library's clamp.
TEST(PdfNumber, WritesWhatTheLibraryWrites)
{
    const auto same = [](float v) {
        char theirs[64] = {};
        char ours[64] = {};
        const char* theirEnd = HPDF_FToA(theirs, v, theirs + 31);
        const char* ourEnd = pdfNumber(ours, v);
        return std::string(theirs, static_cast<std::size_t>(theirEnd - theirs)) ==
               std::string(ours, static_cast<std::size_t>(ourEnd - ours));
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const float v : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 12.35004f, -12.34998f, 841.89f, 28.34646f, 595.28f,
                          0.000005f, 0.0000049f, -0.0000049f, 0.99999f, 0.999996f, 9.999995f, 2.9999952f, 1e-30f,
                          32766.99f, 32767.0f, -32767.0f, 40000.0f, -40000.0f, 1e30f, inf, -inf,
                          std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(same(v)) << v;
    float limit = 40000.0f;
    std::uint32_t top = 0;
    std::memcpy(&top, &limit, sizeof top);
    int differing = 0;
    for (std::uint32_t bits = 0; bits < top; bits += 4099) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const std::uint32_t pattern = bits | sign;
            float v = 0;
            std::memcpy(&v, &pattern, sizeof v);
            if (!same(v) && ++differing <= 5)
                ADD_FAILURE() << "differs for " << v;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(PdfRenderer, BuildsADocumentOfThePagesLaidOut)
{
    const QByteArray pdf = PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(sampleReport(), sampleMeta());
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // Streams are compressed: no page content in clear.
    EXPECT_FALSE(pdf.contains("Vente 1"));
    // The three pages laid out, each a page object, and the page tree counting them.
    const QString raw = QString::fromLatin1(pdf);
    EXPECT_EQ(raw.count(QRegularExpression(u"/Type\\s*/Page(?![a-zA-Z])"_s)), 3);
    EXPECT_TRUE(raw.contains(QRegularExpression(u"/Count\\s+3\\b"_s)));
    // What a reader finds on them: the first and last rows, the pages numbered.
    QTemporaryDir dir;
    const kvtest::ToolRun text = kvtest::runTool(u"pdftotext"_s, {kvtest::writeFileIn(dir, u"built.pdf"_s, pdf), u"-"_s});
    if (text.missing)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString out = QString::fromUtf8(text.out);
    for (const QString& shown : {u"Vente 1\n"_s, u"Vente 120"_s, u"Page 1 / 3"_s, u"Page 3 / 3"_s})
        EXPECT_TRUE(out.contains(shown)) << shown.toStdString();
}

TEST(PdfRenderer, YieldIsCalledEveryTwoSectionsAndBeforeSaving)
{
    int calls = 0;
    PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(sampleReport(), sampleMeta(), [&] { ++calls; });
    // Sections 2 and 4, then before saving (three chunks and three pages call nothing more).
    EXPECT_EQ(calls, 3);
}

TEST(PdfRenderer, ALibraryErrorFailsTheBuild)
{
    // The library refuses a font size above 600 points.
    Report report(u"x"_s, u"X"_s);
    report.table({{u"A"_s, u"text"_s, 1}}, {{QString(), {u"a"_s}, std::nullopt, false}}, TableOptions{.font = 1000.0});
    EXPECT_THROW(PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(report, sampleMeta()), PdfError);
}

TEST(PdfRendererHeader, NamesTheDossierAndItsLegalFormOnce)
{
    QTemporaryDir dir;
    struct Case {
        QString name;
        std::optional<QString> legalForm;
        QString shown;
        int legalForms; // times "SRL" prints
    };
    const Case cases[] = {{u"Dupont SRL"_s, u"SRL"_s, u"Dupont SRL"_s, 1},
                          {u"dupont srl "_s, u" SRL"_s, u"dupont srl"_s, 0},
                          {u"Dupont"_s, u" SRL "_s, u"Dupont SRL"_s, 1},
                          {u"Dupont"_s, u"  "_s, u"Dupont"_s, 0},
                          {u"Dupont"_s, std::nullopt, u"Dupont"_s, 0}};
    for (const Case& c : cases) {
        PdfMeta meta = sampleMeta();
        meta.identity = {c.name, c.legalForm, QString(), QString(), std::nullopt, u"RPM Bruxelles"_s, u"EUR"_s};
        const QString path = kvtest::writeFileIn(
            dir, u"header.pdf"_s,
            PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(Report(u"x"_s, u"Vide"_s), meta));
        const kvtest::ToolRun text = kvtest::runTool(u"pdftotext"_s, {path, u"-"_s});
        if (text.missing)
            GTEST_SKIP() << "pdftotext is not installed";
        const QString out = QString::fromUtf8(text.out);
        EXPECT_TRUE(out.contains(c.shown)) << c.name.toStdString() << "\n" << out.toStdString();
        EXPECT_EQ(out.count(u"SRL"_s), c.legalForms) << c.name.toStdString();
        // No enterprise nor VAT number: the register line alone, without a separator.
        EXPECT_FALSE(out.contains(u"N° d'entreprise"_s));
        EXPECT_TRUE(out.contains(QRegularExpression(u"(^|\\n)RPM Bruxelles"_s))) << out.toStdString();
        EXPECT_TRUE(out.contains(u"Aucune donnée pour la sélection."_s));
        EXPECT_TRUE(out.contains(u"Page 1 / 1"_s));
    }
}

class PdfOutsideTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QByteArray pdf =
            PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(sampleReport(), sampleMeta());
        m_path = kvtest::writeFileIn(m_dir, u"sales.pdf"_s, pdf);
    }
    kvtest::ToolRun run(const QString& tool, QStringList arguments)
    {
        arguments.append(m_path);
        return kvtest::runTool(tool, arguments);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(PdfOutsideTools, InfoShowsA4PagesAndTheDocumentEntries)
{
    const kvtest::ToolRun info = run(u"pdfinfo"_s, {});
    if (info.missing)
        GTEST_SKIP() << "pdfinfo is not installed";
    ASSERT_TRUE(info.ok) << info.failure.data();
    const QString out = QString::fromUtf8(info.out);
    EXPECT_TRUE(out.contains(QRegularExpression(u"Pages:\\s+3\\n"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(u"595.28 x 841.89 pts (A4)"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"Creator:\\s+Kestravon\\n"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"Subject:\\s+SHA-256 "_s + kFingerprint))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"Title:\\s+Journal des ventes · Dupont EUR SRL\\n"_s)))
        << out.toStdString();
}

TEST_F(PdfOutsideTools, QpdfFindsNoFault)
{
    const kvtest::ToolRun check = run(u"qpdf"_s, {u"--check"_s});
    if (check.missing)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_TRUE(check.ok) << check.out.data() << check.failure.data();
    EXPECT_FALSE(check.failure.contains("WARNING")) << check.failure.data();
}

// A reader goes through every page's content without a complaint: qpdf checks the file's
// structure, not the operators. A face named by a page that its resources do not list, for
// one, is reported (and its texts go missing).
TEST_F(PdfOutsideTools, AReaderFindsNoFaultInThePagesContent)
{
    const kvtest::ToolRun text = run(u"pdftotext"_s, {});
    if (text.missing)
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_TRUE(text.ok) << text.failure.data();
    EXPECT_TRUE(text.failure.isEmpty()) << text.failure.left(600).data();
}

TEST_F(PdfOutsideTools, FontsAreTheStandardHelveticasUnembedded)
{
    const kvtest::ToolRun fonts = run(u"pdffonts"_s, {});
    if (fonts.missing)
        GTEST_SKIP() << "pdffonts is not installed";
    ASSERT_TRUE(fonts.ok) << fonts.failure.data();
    QStringList names;
    for (const QByteArray& line : fonts.out.split('\n').mid(2)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        names.append(QString::fromLatin1(fields[0]));
        EXPECT_EQ(fields[1], "Type") << line.data();
        EXPECT_EQ(fields[3], "WinAnsi") << line.data();
        EXPECT_EQ(fields[4], "no") << line.data(); // not embedded
    }
    names.sort();
    EXPECT_EQ(names,
              (QStringList{u"Helvetica"_s, u"Helvetica-Bold"_s, u"Helvetica-BoldOblique"_s, u"Helvetica-Oblique"_s}));
}

TEST_F(PdfOutsideTools, TextHoldsPageNumbersTotalsAndSafeCharacters)
{
    const kvtest::ToolRun text = run(u"pdftotext"_s, {u"-layout"_s});
    if (text.missing)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext writes beside the file.
    ASSERT_TRUE(text.ok) << text.failure.data();
    QFile file(m_dir.filePath(u"sales.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString out = QString::fromUtf8(file.readAll());
    for (const QString& expected :
         {u"Page 1 / 3"_s, u"Page 3 / 3"_s, u"À reporter"_s, u"Report"_s, u"543,25"_s, u"1 230,00"_s,
          u"Document provisoire · Empreinte SHA-256 3f9a0c51e2d4b6a8"_s, u"Dupont EUR SRL"_s, u"?mega"_s,
          u"OEnologue"_s, u"Fin?."_s, u"Exercice 2024 · du 01/01/2024 au 31/12/2024"_s, u"Montants en EUR"_s})
        EXPECT_TRUE(out.contains(expected)) << expected.toStdString();
    // The full fingerprint is never printed, only its start.
    EXPECT_FALSE(out.contains(kFingerprint));
}

// A cell too wide for its box is cut at the box, whatever the row's style: nothing of it reaches
// the next column, whose empty boxes show only the rows' rules and fills. The page is drawn
// by pdftoppm (grey, 144 dpi): every pixel row of the empty column is of one shade.
TEST(PdfRendererClip, ATooWideCellStaysInItsBox)
{
    QTemporaryDir dir;
    Report report(u"x"_s, u"X"_s);
    std::vector<ReportRow> rows;
    for (const QString& kind : {QString(), u"group"_s, QString(), u"muted"_s, u"total"_s})
        rows.push_back({kind, {QString(120, u'W'), QString(), QString(90, u'8')}, std::nullopt, false});
    report.table({{u"A"_s, u"text"_s, 1}, {QString(), u"text"_s, 1}, {u"C"_s, u"money"_s, 1}}, rows);
    const QString path = kvtest::writeFileIn(
        dir, u"clip.pdf"_s, PdfRenderer(ExportFormats(u"fr"_s), ExportText(u"fr"_s)).build(report, sampleMeta()));
    const kvtest::ToolRun page = kvtest::runTool(
        u"pdftoppm"_s, {u"-r"_s, u"144"_s, u"-gray"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, path});
    if (page.missing)
        GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_TRUE(page.ok) << page.failure.data();
    // "P5\n<width> <height>\n255\n" then one byte a pixel.
    const QList<QByteArray> head = page.out.left(32).split('\n');
    ASSERT_GE(head.size(), 3);
    const QList<QByteArray> size = head[1].split(' ');
    const int width = size[0].toInt(), height = size[1].toInt();
    const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
    ASSERT_EQ(page.out.size(), start + qsizetype(width) * height);
    const auto pixel = [&](int x, int y) { return static_cast<unsigned char>(page.out[start + y * width + x]); };
    // Points to pixels; the body starts 29 mm down, 10 mm in, and is shared in thirds.
    const double px = 2, mm = 72 / 25.4, usable = 595.28 - 20 * mm, left = 10 * mm;
    const int top = int(29 * mm * px), bottom = int(100 * mm * px);
    const auto uneven = [&](double from, double to) {
        int rowsWithInk = 0;
        for (int y = top; y < bottom; ++y) {
            const unsigned char first = pixel(int(from * px), y);
            for (int x = int(from * px); x < int(to * px); ++x) {
                if (pixel(x, y) != first) {
                    ++rowsWithInk;
                    break;
                }
            }
        }
        return rowsWithInk;
    };
    EXPECT_GT(uneven(left + 4, left + usable / 3 - 4), 20); // the cut texts are there
    EXPECT_EQ(uneven(left + usable / 3 + 4, left + 2 * usable / 3 - 4), 0);
}

} // namespace
