// A new user opens the new customer invoice from the documents tab of a dossier with its
// shortcut, closes it untouched (nothing asked, nothing docked), opens it again, types a subject
// and minimises it into the dock, then brings it back from its dock chip; the route lines of the program's "kv.ui" log and the
// service's log tell what happened.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class SalesJourney : public ProgramTest {};

TEST_F(SalesJourney, ANewUserOpensTheCustomerInvoiceFromTheDocumentsTabAndDocksIt)
{
    auto program = start({}, QStringLiteral("sales"));
    expectSignInScreen(*program);
    signIn(*program, kAdmin);
    ASSERT_GT(waitForDossierList(*program), 0);
    declineTheExportFolderQuestion(*program, 0);
    const QString dossier = openFirstMatch(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));

    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+n"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened customerInvoice"), before))
        << "the shortcut opened no invoice; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: customerInvoice loaded ok"), before));
    ASSERT_TRUE(
        waitUntil([&] { return service.saw("GET", "^/v1/companies/" + dossier.toStdString() + "/third-parties"); }));
    desktop.screenshot(QStringLiteral("sales-01-invoice"));
    // Untouched, Escape closes it at once.
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed customerInvoice"), before))
        << "an untouched invoice did not close on Escape";

    // Typed into, it goes to the dock with its content.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+n"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: customerInvoice loaded ok"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoice-subject"), 40)) << "Tab never reached the subject";
    desktop.type(QStringLiteral("Conseil de mars"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    // The unsaved question: its "keep" answer docks the invoice.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("dock-question-keep"), 20)) << "the close asked nothing";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed customerInvoice"), before));
    EXPECT_FALSE(service.saw("POST", "^/v1/companies/" + dossier.toStdString() + "/customer-invoices"));

    // Its dock chip brings it back, through the workspace's reopener, with what was typed.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("dock-chip-"), 200)) << "Tab never reached the dock chip";
    desktop.screenshot(QStringLiteral("sales-02-docked"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened customerInvoice"), before))
        << "the dock chip did not bring the invoice back; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: customerInvoice loaded ok"), before));
    desktop.screenshot(QStringLiteral("sales-03-restored"));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
