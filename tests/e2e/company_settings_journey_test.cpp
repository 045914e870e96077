// A new user edits the dossier's identity from the settings tab with the keyboard: a VAT
// number with wrong check digits is refused under its field; then the VAT administration
// section's office number is saved. What the view did is read from its
// "kv.ui: company ..." lines; what it sent, from the service.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class CompanySettingsJourney : public ProgramTest {};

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
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vat_number"), 40)) << "the VAT number never took the keyboard";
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
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("section_2"), 80)) << "the VAT section never took the keyboard";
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

} // namespace
} // namespace kv::e2e
