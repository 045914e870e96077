// A new user edits the dossier's identity from the settings tab with the keyboard: a VAT
// number with wrong check digits is refused under its field; then the VAT administration
// section's office number is saved. What the view did is read from its
// "kv.ui: company ..." lines; what it sent, from the service.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kv::e2e {
namespace {

class CompanySettingsJourney : public ProgramTest {
protected:
    // The import dialog's file button opens the picker; the path is typed and confirmed, and
    // the dialog's check of it comes back with `errors` errors.
    void pickAndCheck(const Program& program, const QString& path, int errors)
    {
        ASSERT_NO_FATAL_FAILURE(
            press(program, QStringLiteral("pick/"), QStringLiteral("kv\\.ui: focus .*QFileDialog"), 30));
        desktop.type(path);
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(
            QStringLiteral("kv\\.ui: dossier import checked errors ") + QString::number(errors) + u'$', before))
            << "the check did not find " << errors << " errors; log in " << program.logFile().toStdString();
        // The picker gone, the keyboard goes back to the dialog, as a click into it would give it.
        program.focus();
    }
};

TEST_F(CompanySettingsJourney, ANewUserSeesARefusedVatNumberAndSavesTheVatSettings)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string path = "/companies/" + dossier.toStdString();

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus paletteQuery"), before)) << "no command palette";
    desktop.type(QStringLiteral("Param"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: company settings section 0"), before))
        << "the settings did not open on the identity; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("company-00-identity"));

    // A VAT number whose check digits are wrong.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vat_number"), 40))
        << "the VAT number never took the keyboard";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("BE0123456789"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("save"), 40)) << "the save button never took the keyboard";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: company identity refused: vat_number"), before))
        << "the refusal did not come back; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("company-01-refused"));

    // Nothing of the refused change reached the dossier.
    const nlohmann::json company = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), path);
    EXPECT_NE(company.value("vat_number", ""), "BE0123456789");

    // The VAT administration section: its office number, saved on its own.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("section_2"), 80))
        << "the VAT section never took the keyboard";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: company settings section 2"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("office_number"), 40));
    desktop.type(QStringLiteral("4321"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("save"), 20));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: company settings saved vat$"), before))
        << "the VAT settings were not saved; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("company-02-vat-saved"));
    const nlohmann::json settings = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), path + "/settings");
    ASSERT_TRUE(settings.is_object());
    EXPECT_EQ(settings["settings"]["vat"].value("office_number", ""), "4321");

    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);
}

// The register's sheet: a VAT number typed in the detection field is looked up, applied to the
// dossier (which takes its name, numbers and address), then refreshed from the sheet card. The fiscal years: a year closed from its periods
// dialog, and the card following it once the dialog is left.
TEST_F(CompanySettingsJourney, TheSheetIsDetectedAppliedAndRefreshedAndTheYearsCardFollowsItsDialog)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string path = "/companies/" + dossier.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        openFromPalette(*program, QStringLiteral("Param"), QStringLiteral("kv\\.ui: company settings section 0")));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("detect-\\S*QLineEdit$"), 40))
        << "the detection field never took the keyboard";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("BE0403170701"));
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: company sheet applied$"), before))
        << "the register's sheet was not applied; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("POST", "^/v1" + path + "/apply-sheet$"));
    const nlohmann::json applied = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), path);
    EXPECT_EQ(applied.value("enterprise_number", ""), "0403.170.701");
    EXPECT_EQ(applied.value("name", ""), "Boulangerie Dumont");
    EXPECT_EQ(applied.value("city", ""), "Namur");
    desktop.screenshot(QStringLiteral("company-03-sheet-applied"));

    const int applies = service.count("POST", "^/v1" + path + "/apply-sheet$");
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("sheetRefresh"), QStringLiteral("kv\\.ui: sheet refreshed$"), 120));
    EXPECT_EQ(service.count("POST", "^/v1" + path + "/apply-sheet$"), applies + 1);
    desktop.screenshot(QStringLiteral("company-04-sheet-refreshed"));

    // The fiscal years' section; the first year's periods dialog closes (or reopens) it.
    before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("section_1"), 200)) << "Tab never reached the years' section";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: company fiscal years "), before));
    const auto closedCount = [&](qsizetype after) {
        const QString years =
            lastMatch(*program, QStringLiteral("kv\\.ui: company fiscal years (.*)$"), after).value(1);
        return years.count(QStringLiteral(":closed"));
    };
    const int closedBefore = closedCount(before);
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("fyManage"), QStringLiteral("kv\\.ui: route opened fiscal-year$"), 60));
    desktop.screenshot(QStringLiteral("company-05-periods"));
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("closeOrReopen"),
                                     QStringLiteral("kv\\.ui: route opened fiscal-year-confirm"), 40));
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("confirm"), QStringLiteral("kv\\.ui: route closed fiscal-year-confirm"), 10));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1" + path + "/fiscal-years/\\d+/close$"); }))
        << "the year was never closed";
    // The dialog takes the answer in before its close button is pressed, as a user sees it change.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fiscal year dialog \\S+ (closed|open) answered$"), before))
        << "the dialog never showed the closed year; log in " << program->logFile().toStdString();
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("close/"), QStringLiteral("kv\\.ui: route closed fiscal-year$"), 40));
    ASSERT_TRUE(waitUntil([&] {
        return program->logged(QStringLiteral("kv\\.ui: company fiscal years "), before)
               && closedCount(before) != closedBefore;
    })) << "the card did not follow the year; log in "
        << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("company-06-year-closed"));
}

// From the exports view: the import template is saved, a file with a wrong account number is
// checked and refused line by line, the fixed file is checked clean and imported.
TEST_F(CompanySettingsJourney, FromTheExportsViewATemplateIsSavedAndAFixedFileImported)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string imports = "^/v1/companies/" + dossier.toStdString() + "/dossier-import/accounts";
    ASSERT_NO_FATAL_FAILURE(
        openFromPalette(*program, QStringLiteral("Exports"), QStringLiteral("kv\\.ui: workspace tab exports$")));
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("exportsImport"),
                                     QStringLiteral("kv\\.ui: route opened dossier-import$"), 120));

    const QSet<QString> earlier = filesNamed(QStringLiteral("modele-accounts*.csv"));
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("template/"),
                                     QStringLiteral("kv\\.ui: dossier import template saved accounts$"), 30));
    const QSet<QString> saved = filesNamed(QStringLiteral("modele-accounts*.csv")) - earlier;
    ASSERT_EQ(saved.size(), 1) << "no template under " << desktop.folder().toStdString();
    QFile templateFile(*saved.begin());
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(templateFile.readAll().startsWith("number;label;vat_code"));

    // The user fills a copy of it; one account number carries a letter.
    const QString folder = desktop.folder() + QStringLiteral("/plan");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString wrong = folder + QStringLiteral("/plan-errone.csv");
    const QString fixed = folder + QStringLiteral("/plan-corrige.csv");
    const auto write = [](const QString& file, const QByteArray& rows) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write("number;label;vat_code\n" + rows) > 0;
    };
    ASSERT_TRUE(write(wrong, "610100;Loyers atelier;\n61A200;Entretien machines;\n"));
    ASSERT_TRUE(write(fixed, "610100;Loyers atelier;\n612200;Entretien machines;\n"));
    ASSERT_NO_FATAL_FAILURE(pickAndCheck(*program, wrong, 1));
    desktop.screenshot(QStringLiteral("company-07-import-errors"));

    // The fixed file is checked again, then imported.
    ASSERT_NO_FATAL_FAILURE(pickAndCheck(*program, fixed, 0));
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("import/"),
                                     QStringLiteral("kv\\.ui: dossier import committed errors 0$"), 40));
    EXPECT_EQ(service.count("POST", imports + "$"), 3);
    desktop.screenshot(QStringLiteral("company-08-imported"));
}

} // namespace
} // namespace kv::e2e
