// A new user opens the new customer invoice from the documents tab of a dossier with its
// shortcut, closes it untouched (nothing asked, nothing docked), opens it again, types a subject
// and minimises it into the dock, then brings it back from its dock chip. In the drafts tab, the
// user opens a draft from the keyboard, sees its PDF, edits it under its lock, saves, sends it
// after confirming. In the documents tab's grid, the user opens an inbox document in the editor,
// changes a line's price, saves, then saves and books another. The user selects the drafts for
// the inbox's ZIP batch; and docks an invoice, quits, starts again, restores it from its chip,
// completes and issues it. The route lines of the program's "kv.ui" log and the service's log
// tell what happened.
#include "program_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace kv::e2e {
namespace {

class SalesJourney : public ProgramTest {
protected:
    // The body of the last request with this method whose path matches `pattern`; null when none.
    nlohmann::json lastBody(const std::string& method, const std::string& pattern) const
    {
        const auto sent = service.requests();
        const auto last = std::find_if(sent.rbegin(), sent.rend(), [&](const LoggedRequest& r) {
            return r.method == method && std::regex_search(r.path, std::regex(pattern));
        });
        if (last == sent.rend())
            return nullptr;
        return nlohmann::json::parse(last->raw.value("body", std::string("{}")), nullptr, false);
    }
};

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

TEST_F(SalesJourney, ANewUserOpensADraftEditsItUnderItsLockAndSendsIt)
{
    auto program = start({}, QStringLiteral("sales-drafts"));
    // A dossier linked to the sibling product, whose shop hands over its drafts.
    const QString dossier = signInAndOpen(*program, QStringLiteral("De Smet"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString();
    qsizetype before = program->logCount();
    openSidebarTab(*program, QStringLiteral("drafts"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab drafts$"), before))
        << "the sidebar did not open the drafts; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: drafts loaded 2$"), before)) << "the drafts never came";
    screenshotOnceSettled(QStringLiteral("sales-drafts-01-list"));

    // A draft opens from the keyboard; its PDF comes from its signed address.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-card-"), 80)) << "Tab never reached a draft";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: draftDialog loaded ok"), before))
        << "the draft did not open; log in " << program->logFile().toStdString();
    const QString token = lastLogCapture(*program, QStringLiteral("kv\\.ui: focus draft-card-([^/\\s]+)/"), 0);
    ASSERT_FALSE(token.isEmpty());
    const std::string draft = base + "/drafts/" + token.toStdString();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-pdf"), 40)) << "Tab never reached the PDF";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/draft-files/"); })) << "the PDF was never fetched";
    EXPECT_TRUE(service.saw("GET", draft + "/pdf-url$"));
    screenshotOnceSettled(QStringLiteral("sales-drafts-02-pdf"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before)) << "the PDF stayed";

    // Edited under its lock: a quantity, saved; the lock is given back.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-edit/"), 40)) << "Tab never reached the edit button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened draftEdit"), before));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", draft + "/lock$"); })) << "no lock was asked for";
    // The fields open once the lock is held and the customers are in.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: draftEdit ready held"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-edit-quantity"), 40))
        << "Tab never reached the quantity";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("3"));
    screenshotOnceSettled(QStringLiteral("sales-drafts-03-edit"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-edit-save"), 40)) << "Tab never reached Save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("PUT", draft + "$"); })) << "the draft was not saved";
    ASSERT_TRUE(waitUntil([&] { return service.saw("DELETE", draft + "/lock$"); })) << "the lock was kept";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed draftEdit"), before));

    // Sent after the confirmation.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: draftDialog loaded ok"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-send/"), 40)) << "Tab never reached Send";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-send-confirm"), 20)) << "no confirmation was asked";
    screenshotOnceSettled(QStringLiteral("sales-drafts-04-confirm"));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", draft + "/send$"); })) << "the draft was not sent";
    desktop.screenshot(QStringLiteral("sales-drafts-05-sent"));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

TEST_F(SalesJourney, ANewUserEditsAnInboxDocumentInTheEditorSavesItThenSavesAndBooksIt)
{
    // The documents tab in its grid, as the user's appearance says: Return there opens the editor.
    ASSERT_EQ(service.putAs(kAdmin.toStdString(), kPassword.toStdString(), "/me/ui-preferences",
                            {{"preferences", {{"grid_mode", true}}}}),
              200);
    auto program = start({}, QStringLiteral("sales-editor"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string documents = "^/v1/companies/" + dossier.toStdString() + "/documents/\\d+/editor$";
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown [1-9]\\d* .* mode grid ready"), before))
        << "the documents never showed in the grid; log in " << program->logFile().toStdString();

    // Saved once, then saved and booked, each time from the grid's Return.
    qsizetype saved = 0;
    for (const bool book : {false, true}) {
        SCOPED_TRACE(book ? "save and book" : "save");
        ASSERT_TRUE(tabUntil(
            *program, [](const QString& names) { return names.contains(QStringLiteral("documentsGrid")); }, 0, 80))
            << "Tab never reached the grid";
        // The grid reloads after a save and may still be loading as the keyboard reaches it; Down
        // then moves from wherever it stands, onto a booked document as often as not. The
        // keyboard goes down until the current document is one still to book.
        static const QString current = QStringLiteral("kv\\.ui: documents shown .* current (\\S+) (\\S+) .* ready$");
        ASSERT_TRUE(program->waitForLog(current, book ? saved : 0)) << "the grid never settled";
        bool pending = false;
        for (int step = 0; step < 8 && !pending; ++step) {
            before = program->logCount();
            desktop.key(QStringLiteral("Down"));
            ASSERT_TRUE(program->waitForLog(current, before)) << "Down moved nothing in the grid";
            pending = lastMatch(*program, current, before).value(2) == QStringLiteral("pending");
        }
        ASSERT_TRUE(pending) << "no document to book under the first rows";
        before = program->logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documentEditor loaded ok"), before))
            << "the editor did not open; log in " << program->logFile().toStdString();
        EXPECT_TRUE(service.saw("GET", documents));
        // A new unit price on the first line; the totals follow it.
        ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("editor-price/"), 80)) << "Tab never reached a price";
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(book ? QStringLiteral("125") : QStringLiteral("99,5"));
        screenshotOnceSettled(book ? QStringLiteral("sales-editor-02-book") : QStringLiteral("sales-editor-01-edit"));
        const int saves = service.count("PUT", documents);
        ASSERT_TRUE(
            tabUntilFocused(*program, book ? QStringLiteral("editor-save-book/") : QStringLiteral("editor-save/"), 300))
            << "Tab never reached the save button";
        before = program->logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(waitUntil([&] { return service.count("PUT", documents) == saves + 1; })) << "nothing was saved";
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed documentEditor"), before))
            << "the editor stayed after saving";
        saved = before; // the grid reloads from the save on
        const auto body = lastBody("PUT", documents);
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body.value("book", !book), book);
        desktop.screenshot(book ? QStringLiteral("sales-editor-04-booked") : QStringLiteral("sales-editor-03-saved"));
    }
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

TEST_F(SalesJourney, ANewUserZipsSelectedDraftsThroughTheInboxsBatch)
{
    auto program = start({}, QStringLiteral("sales-drafts-zip"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("De Smet"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string batches = "^/v1/companies/" + dossier.toStdString() + "/document-batches";
    qsizetype before = program->logCount();
    openSidebarTab(*program, QStringLiteral("drafts"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: drafts loaded 2$"), before)) << "the drafts never came";

    // Ctrl+Space on a draft selects it (a plain Space would open it); Ctrl+A then takes them all.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("draft-card-"), 80)) << "Tab never reached a draft";
    desktop.key(QStringLiteral("ctrl+space"));
    desktop.key(QStringLiteral("ctrl+a"));
    // The selection bar's ZIP button asks the inbox's batch for the drafts' files.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("batch-zip"), 200)) << "Tab never reached the ZIP button";
    screenshotOnceSettled(QStringLiteral("sales-drafts-zip-01-selected"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened .*DocumentBatchDialog"), before))
        << "no batch dialog; log in " << program->logFile().toStdString();
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", batches + "$"); })) << "no batch was asked for";
    const auto body = lastBody("POST", batches + "$");
    ASSERT_TRUE(body.is_object());
    int drafts = 0;
    for (const auto& key : body.value("items", nlohmann::json::array()))
        drafts += key.is_string() && key.get<std::string>().rfind("draft:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(drafts, 2) << body.dump();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: batch dialog: progress"), before));
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", batches + "/[0-9a-f]+$") > 0; })) << "not followed";
    desktop.screenshot(QStringLiteral("sales-drafts-zip-02-batch"));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

TEST_F(SalesJourney, ANewUserDocksAnInvoiceRestartsRestoresItAndIssuesIt)
{
    auto program = start({}, QStringLiteral("sales-invoice-first"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string invoices = "^/v1/companies/" + dossier.toStdString() + "/customer-invoices$";
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+n"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: customerInvoice loaded ok"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoice-subject"), 40)) << "Tab never reached the subject";
    desktop.type(QStringLiteral("Conseil d'avril"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("dock-question-keep"), 20)) << "the close asked nothing";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed customerInvoice"), before));
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);

    // Started again: the session and the docked invoice come back; its chip restores it.
    program = start({}, QStringLiteral("sales-invoice-second"));
    ASSERT_GT(waitForDossierList(*program), 0);
    program->focus();
    ASSERT_EQ(openFirstMatch(*program, QStringLiteral("Vandamme")), dossier);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("dock-chip-"), 200)) << "Tab never reached the dock chip";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened customerInvoice"), before))
        << "the dock chip did not bring the invoice back; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: customerInvoice loaded ok"), before));

    // Completed and issued: a customer from the list, one line, then Create.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoice-customer"), 40)) << "Tab never reached the customer";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened "), before)) << "no customer list";
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before)) << "no customer was picked";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoice-description"), 40)) << "Tab never reached a line";
    desktop.type(QStringLiteral("Conseil"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoice-amount"), 10)) << "Tab never reached the amount";
    desktop.type(QStringLiteral("250"));
    screenshotOnceSettled(QStringLiteral("sales-invoice-01-restored"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("invoice-create"), 80)) << "Tab never reached Create";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", invoices); })) << "the invoice was not issued";
    const auto body = lastBody("POST", invoices);
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.value("subject", std::string()), "Conseil d'avril") << "the docked text was lost";
    desktop.screenshot(QStringLiteral("sales-invoice-02-issued"));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
