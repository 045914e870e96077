// A new user works in the dossier linked to the sibling product: reads its stock at the last
// closed year's end by the other method, reads a year's payroll and opens a payslip, invites the
// client from the compliance view and withdraws the link; then changes a recipient of the
// document-sharing card in the settings and saves it. What the views did is
// read from the program's "kv.ui" lines, what they sent from the service.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class SiblingJourney : public ProgramTest {};

TEST_F(SiblingJourney, StockPayrollAndTheClientsInvitation)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string company = "^/v1/companies/" + dossier.toStdString();

    // The stock, valued at the end of the last closed year, by all warehouses.
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("inventory")));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", company + "/brevalund/inventory$"); }))
        << "the inventory was never asked for";
    desktop.screenshot(QStringLiteral("sibling-inventory"));
    // The other method is one press away, and asks again.
    const auto inventoryCount = [&] { return service.count("GET", company + "/brevalund/inventory$"); };
    const int before = inventoryCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("inventoryMethod"), 40)) << "Tab never reached the methods";
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(waitUntil([&] { return inventoryCount() > before; })) << "the other method sent nothing";

    // The payroll of this year; a payslip opens in the preview and closes again.
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("payroll")));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", company + "/brevalund/payroll$"); }));
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("open_payslip-\\d+"), QStringLiteral("kv\\.ui: route opened document_preview")));
    EXPECT_TRUE(service.saw("GET", company + "/brevalund/payroll/payslip/\\d+/file$"));
    desktop.screenshot(QStringLiteral("sibling-payslip"));
    qsizetype mark = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed document_preview"), mark));

    // The client's invitation from the compliance view, then its withdrawal.
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("compliance")));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", company + "/brevalund-activation$"); }))
        << "the compliance view shows no invitation group";
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("rqaSend"), QStringLiteral("kv\\.ui: route opened activation-send")));
    desktop.screenshot(QStringLiteral("sibling-invitation"));
    mark = program->logCount();
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("sendNow"), QStringLiteral("kv\\.ui: route closed activation-send"), 10));
    ASSERT_TRUE(service.saw("POST", company + "/brevalund-activation/send$"));
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("rqaRevoke"), QStringLiteral("kv\\.ui: route opened activation-revoke")));
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("confirm"), QStringLiteral("kv\\.ui: route closed activation-revoke"), 10));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", company + "/brevalund-activation/revoke$"); }))
        << "the withdrawal never reached the service";
    desktop.screenshot(QStringLiteral("sibling-revoked"));
}

TEST_F(SiblingJourney, TheSharingRecipientsAreChangedAndSavedFromTheSettings)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string sharing = "/companies/" + dossier.toStdString() + "/carrowby";

    // The settings' fifth section is the document-sharing card, which reads its settings.
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("settings")));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("section_4"), 40))
        << "the sends section never took the keyboard";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1" + sharing + "$"); })) << "the card read nothing";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("carrowbyEmail"), 40)) << "Tab never reached an address";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("compta@fiduciaire-martin.test"));
    EXPECT_FALSE(service.saw("PUT", "^/v1" + sharing + "$")) << "something left before Save";
    desktop.screenshot(QStringLiteral("sibling-sharing"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("carrowbySave"), 40)) << "Tab never reached Save";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("PUT", "^/v1" + sharing + "$"); })) << "the save never left";
    const nlohmann::json stored = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), sharing);
    ASSERT_TRUE(stored.is_object());
    ASSERT_EQ(stored.value("email_rules", nlohmann::json::array()).size(), 2u);
    EXPECT_EQ(stored["email_rules"][0].value("email", ""), "compta@fiduciaire-martin.test");
    EXPECT_EQ(stored.value("auto_send_days", 0), 14);
}

} // namespace
} // namespace kv::e2e
