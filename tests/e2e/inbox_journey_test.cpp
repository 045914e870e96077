// A new user sets the dossier's e-mail invoice inbox from the settings tab with the keyboard:
// switches it on, types a forwarding address and an allowed sender's domain, saves, and finds
// the settings on the service. What the card shows is read from its "kv.ui: invoice inbox"
// lines; what it sent, from the service.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class InboxJourney : public ProgramTest {};

TEST_F(InboxJourney, ANewUserSetsTheInvoiceInboxFromTheSettingsTab)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string inbox = "/companies/" + dossier.toStdString() + "/invoice-inbox";

    // The settings tab through the command palette (Ctrl+K, "Paramètres"), then its mailbox
    // section, where the card reads the inbox settings.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus paletteQuery"), before)) << "no command palette";
    desktop.type(QStringLiteral("Param"));
    desktop.screenshot(QStringLiteral("inbox-00-palette"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab settings$"), before))
        << "no settings tab; log in " << program->logFile().toStdString();
    // The settings open on the dossier's identity; the mailbox is a section of its own.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("section_5"), 40)) << "the mailbox section never took the keyboard";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice inbox shown: [1-9]\\d* journals, off"), before))
        << "the inbox card showed no journal addresses";
    desktop.screenshot(QStringLiteral("inbox-01-card"));

    // The switch, the forwarding address and the allowed senders, reached with Tab.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("inboxEnabled"), 40)) << "the switch never took the keyboard";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice inbox switch on"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("inboxForward"), 20));
    desktop.type(QStringLiteral("compta@vandamme.test"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("inboxAllowed"), 5));
    desktop.type(QStringLiteral("@fournisseur.test"));
    // Nothing is sent before the save.
    EXPECT_FALSE(service.saw("PUT", "^/v1" + inbox + "$"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("inboxSave"), 5));
    desktop.screenshot(QStringLiteral("inbox-02-typed"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: invoice inbox saved"), before))
        << "the save did not succeed; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("inbox-03-saved"));

    const nlohmann::json stored = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), inbox);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.value("enabled", false), true);
    EXPECT_EQ(stored.value("forward_to", ""), "compta@vandamme.test");
    EXPECT_EQ(stored["allowed_senders"], nlohmann::json::array({"@fournisseur.test"}));

    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
