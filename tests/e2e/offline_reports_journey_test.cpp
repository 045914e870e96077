// A new user takes a year of a dossier along for offline use and, with the service gone, makes
// its reports from the Exports tab on the device: the general ledger, the purchase book with
// its VAT register, the trial balance and the VAT summary. Each PDF is saved with the device's
// note and carries its totals, its carried-forward rows at every page break, its checks and its
// page numbers, as pdftotext reads them. The dossier keeps its books in Dutch, so do its reports.
// The same year also gives the ledger as Excel and CSV from its formats menu, on the device.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class OfflineReportsJourney : public ProgramTest {
protected:
    // From the top of the window, Tab to the control `control` of the export row `code`.
    void reachRowControl(const Program& program, const QString& code, const QString& control)
    {
        program.focus();
        ASSERT_TRUE(tabUntilFocused(program, control + QStringLiteral("/exportRow_") + code + QStringLiteral("/"), 300))
            << "Tab never reached " << control.toStdString() << " of " << code.toStdString() << "; log in "
            << program.logFile().toStdString();
    }

    // Makes the export `code` as PDF with its row's button and answers the file saved for it
    // (empty, with a failure, when none was).
    QString exportPdf(const Program& program, const QString& code)
    {
        const QSet<QString> earlier = filesNamed(QStringLiteral("*.pdf"));
        const qsizetype before = program.logCount();
        reachRowControl(program, code, QStringLiteral("exportRowDownload"));
        if (testing::Test::HasFatalFailure())
            return {};
        desktop.key(QStringLiteral("space"));
        const QString done = QStringLiteral("kv\\.ui: export ") + code + QStringLiteral(" pdf");
        if (!program.waitForLog(done + QStringLiteral(" (saved|not-saved)"), before)) {
            ADD_FAILURE() << "the " << code.toStdString() << " export never ended; log in "
                          << program.logFile().toStdString();
            return {};
        }
        EXPECT_TRUE(program.logged(done + QStringLiteral(" saved device"), before))
            << code.toStdString() << " not made on the device; log in " << program.logFile().toStdString();
        return addedFile(QStringLiteral("*.pdf"), earlier);
    }

    // Makes the export `code` on the device in `format` from its row's formats menu: Space opens
    // the menu, Down walks it to the device's entry for the format, Return asks for it. Answers
    // the file saved for it (empty, with a failure, when none was).
    QString exportFromMenu(const Program& program, const QString& code, const QString& format)
    {
        const QString glob = QStringLiteral("*.") + format;
        const QSet<QString> earlier = filesNamed(glob);
        reachRowControl(program, code, QStringLiteral("exportRowFormats"));
        if (testing::Test::HasFatalFailure())
            return {};
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        const QString entry =
            QStringLiteral("kv\\.ui: exports format ") + code + QStringLiteral(" exportFormatLocal_") + format + u'$';
        const bool reached = waitUntil([&] {
            if (program.logged(entry, before))
                return true;
            const qsizetype moved = program.logCount();
            desktop.key(QStringLiteral("Down"));
            program.waitForLog(QStringLiteral("kv\\.ui: exports format ") + code + u' ', moved, std::chrono::seconds(2));
            return program.logged(entry, before);
        });
        if (!reached) {
            ADD_FAILURE() << "the formats menu of " << code.toStdString() << " never reached " << format.toStdString()
                          << " on the device; log in " << program.logFile().toStdString();
            return {};
        }
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        const QString done = QStringLiteral("kv\\.ui: export ") + code + u' ' + format;
        if (!program.waitForLog(done + QStringLiteral(" (saved|not-saved)"), before)) {
            ADD_FAILURE() << "the " << code.toStdString() << " " << format.toStdString() << " export never ended; log in "
                          << program.logFile().toStdString();
            return {};
        }
        EXPECT_TRUE(program.logged(done + QStringLiteral(" saved device"), before))
            << code.toStdString() << " " << format.toStdString() << " not made on the device; log in "
            << program.logFile().toStdString();
        return addedFile(glob, earlier);
    }

    // The pages of a PDF as pdftotext lays them out.
    static QStringList pagesOf(const QString& pdf)
    {
        const auto [code, words] =
            checkWithTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_EQ(code, 0) << words;
        QStringList pages = QString::fromStdString(words).split(u'\f');
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // Every page numbered "Pagina n / N"; where a table runs over a page break, the page
    // before says what it carries forward at its foot and the page after brings it at its
    // head; the total and the checks are there.
    static void expectReport(const QString& pdf, const QString& total, const QString& check, bool carries)
    {
        const QStringList pages = pagesOf(pdf);
        ASSERT_FALSE(pages.isEmpty()) << pdf.toStdString();
        const qsizetype count = pages.size();
        const QString out = QStringLiteral("Over te dragen");
        const QString in = QStringLiteral("Overdracht");
        int breaks = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const QString& page = pages.at(i);
            EXPECT_TRUE(page.contains(QStringLiteral("Pagina %1 / %2").arg(i + 1).arg(count)))
                << pdf.toStdString() << " page " << i + 1 << ":\n"
                << page.toStdString();
            if (page.contains(out)) {
                ++breaks;
                EXPECT_TRUE(i + 1 < count && pages.at(i + 1).contains(in))
                    << pdf.toStdString() << " page " << i + 2 << " does not bring forward what page " << i + 1
                    << " carries";
            }
            if (page.contains(in)) {
                EXPECT_TRUE(i > 0 && pages.at(i - 1).contains(out))
                    << pdf.toStdString() << " page " << i + 1 << " brings forward what page " << i << " never carried";
            }
        }
        if (carries) {
            EXPECT_GT(breaks, 0) << pdf.toStdString() << ": a year of books fits no single page";
        }
        const QString all = pages.join(u'\n');
        EXPECT_TRUE(all.contains(total)) << pdf.toStdString() << " has no " << total.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("Controles"))) << pdf.toStdString() << " has no checks";
        EXPECT_TRUE(all.contains(check)) << pdf.toStdString() << " lacks the check " << check.toStdString();
        const auto [code, words] = checkWithTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(code, 0) << words;
    }
};

TEST_F(OfflineReportsJourney, ADownloadedYearMakesItsBooksBalancesAndVatOnTheDevice)
{
    auto program = start({}, QStringLiteral("offline-reports"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());

    // The year of books the service keeps for the dossier, chosen while it answers.
    ASSERT_NO_FATAL_FAILURE(takeTheYearAlong(*program, dossier, "2024"));
    EXPECT_GE(service.count("GET", "/v1/companies/[^/]+/vat-declarations$", "(^|&)year=2024"), 1)
        << "the download did not keep the year's VAT returns";

    // The Exports tab lists the catalogue the download kept (or, without it, what the device
    // makes); each row is made on the device.
    ASSERT_NO_FATAL_FAILURE(openTheExportsWithoutTheService(*program));
    desktop.screenshot(QStringLiteral("offline-reports-01-catalogue"));

    const QString ledger = exportPdf(*program, QStringLiteral("general-ledger"));
    if (!ledger.isEmpty())
        expectReport(ledger, QStringLiteral("Algemeen totaal"), QStringLiteral("Totaal debet gelijk aan totaal credit"),
                     true);
    const QString purchases = exportPdf(*program, QStringLiteral("purchases"));
    if (!purchases.isEmpty())
        expectReport(purchases, QStringLiteral("Totaal dagboek AKP"),
                     QStringLiteral("Totaal debet gelijk aan totaal credit"), true);
    const QString trial = exportPdf(*program, QStringLiteral("trial-balance"));
    if (!trial.isEmpty())
        expectReport(trial, QStringLiteral("Algemeen totaal"),
                     QStringLiteral("Balans in evenwicht (opening, bewegingen en saldi)"), false);
    const QString vat = exportPdf(*program, QStringLiteral("vat-summary"));
    if (!vat.isEmpty())
        expectReport(vat, QStringLiteral("Totaal verschuldigde belastingen"),
                     QStringLiteral("Saldo gelijk aan de verschuldigde min de aftrekbare"), false);
    desktop.screenshot(QStringLiteral("offline-reports-02-made"));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

// The same downloaded year, the service gone: the general ledger chosen as Excel, then as CSV,
// from its row's formats menu, each made on the device and saved. The workbook is a ZIP holding
// its sheet's XML; the CSV starts with the byte order mark and the flat ledger's header.
TEST_F(OfflineReportsJourney, TheLedgerComesAsExcelThenCsvFromItsFormatsMenuOnTheDevice)
{
    auto program = start({}, QStringLiteral("offline-formats"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());
    ASSERT_NO_FATAL_FAILURE(takeTheYearAlong(*program, dossier, "2024"));
    ASSERT_NO_FATAL_FAILURE(openTheExportsWithoutTheService(*program));

    const QString workbook = exportFromMenu(*program, QStringLiteral("general-ledger"), QStringLiteral("xlsx"));
    ASSERT_FALSE(workbook.isEmpty()) << "no workbook saved under " << desktop.folder().toStdString();
    EXPECT_EQ(fileHead(workbook, 4), QByteArray("PK\x03\x04")) << workbook.toStdString();
    const auto [tested, testWords] = checkWithTool(QStringLiteral("unzip"), {QStringLiteral("-t"), workbook});
    EXPECT_EQ(tested, 0) << testWords;
    const auto [listed, names] = checkWithTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), workbook});
    EXPECT_EQ(listed, 0) << names;
    EXPECT_NE(names.find("xl/worksheets/sheet1.xml"), std::string::npos) << names;
    EXPECT_NE(names.find("xl/workbook.xml"), std::string::npos) << names;

    const QString csv = exportFromMenu(*program, QStringLiteral("general-ledger"), QStringLiteral("csv"));
    ASSERT_FALSE(csv.isEmpty()) << "no CSV saved under " << desktop.folder().toStdString();
    const QByteArray head = fileHead(csv, 64);
    EXPECT_TRUE(head.startsWith("\xEF\xBB\xBFJournal;Exercice;")) << head.toStdString();

    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
