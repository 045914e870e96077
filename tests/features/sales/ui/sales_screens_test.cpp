// The sales screens against the test service: the document editor's load, edits and save with
// booking, its Save held back after a failed load; the new customer invoice issued and docked;
// the drafts list with its selection, a draft edited under its lock and sent; the mandate card
// alone. Pictures of each in a light and a dark theme when KV_SHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/routes_documents.h"
#include "documents/sales_switches.h"
#include "features/sales/ui/customer_invoice_dialog.h"
#include "features/sales/ui/document_editor_dialog.h"
#include "features/sales/ui/draft_mandate_card.h"
#include "features/sales/ui/drafts_view.h"
#include "kit/controls/message_bar.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/documents.h"
#include "services/http/http_client.h"
#include "session/session.h"
#include "session/sign_out_work.h"
#include "support/fake_clock.h"
#include "support/keyboard_place.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

Json jsonBody(const kvts::LoggedRequest& r) { return Json::parse(r.body); }

// Gives each test a client on the test service, a navigator window with a bare page at the bottom,
// and a scope set to the first seeded dossier. Tests act through the widgets, then read the
// service's request log to see what was really sent.
class SalesScreens : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // English texts are expected in these tests; TearDown puts French back, because the locale
        // is shared by the whole process.
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        page = new QWidget;
        // The bare page stays at the bottom of the navigator; the editor and invoice dialogs are
        // opened over it.
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
        scope.company.publicToken = QString::fromStdString(seed().dossiers.front().publicToken);
        scope.company.name = u"Boulangerie Dupont"_s;
        scope.token = DossierToken{scope.company.publicToken};
        scope.dock = &dock;
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so scope and dock would go before
        // window. Dropping the window here takes the screens away while all they refer to is
        // alive; then requests still under way are waited for, so no answer arrives during the
        // teardown.
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        AppLocale::instance().code.set(u"fr"_s);
    }
    std::string companyPath() const { return "/v1/companies/" + scope.company.publicToken.toStdString(); }
    // The path must match in full, so "/drafts/x" does not pick up "/drafts/x/lock". Results keep
    // the order of the service's log, which tests clear when earlier requests would blur a count.
    std::vector<kvts::LoggedRequest> sent(const std::string& method, const std::string& tail)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path == companyPath() + tail)
                out.push_back(r);
        return out;
    }
    // Written into the service's database, so a test calls it before opening the screen whose
    // answers should change.
    void switches(const Json& value)
    {
        service().withDatabase([&](kvts::Database& db) { kvts::setSalesSwitches(db, value); });
    }
    template <class W>
    W* top(const char* route) const
    {
        // Null while another route is on top or the content is not there yet, which lets callers
        // poll this in runUntil as a dialog opens.
        Route* r = nav->topmost();
        if (!r || r->name() != QString::fromLatin1(route) || !r->content())
            return nullptr;
        // The content itself is tried first, because findChild looks at descendants only.
        if (auto* self = qobject_cast<W*>(r->content()))
            return self;
        return r->content()->findChild<W*>();
    }
    // The customer invoice on top once it has loaded; none when it never does.
    CustomerInvoiceDialog* loadedInvoice() const
    {
        CustomerInvoiceDialog* invoice = nullptr;
        // Each poll looks the dialog up again. After a timeout the pointer may still name a dialog
        // that is loading, so the result is null in that case.
        const bool loaded = kvtest::runUntil([&] {
            invoice = top<CustomerInvoiceDialog>("customerInvoice");
            return invoice && !invoice->loading();
        });
        return loaded ? invoice : nullptr;
    }
    // The invoice's first customer chosen and its line typed.
    static void fillInvoice(CustomerInvoiceDialog* invoice, const QString& description, const QString& amount)
    {
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        auto* customer = invoice->findChild<SelectField*>(u"invoice-customer"_s);
        ASSERT_TRUE(customer && !customer->items().isEmpty());
        // The field's own signal is emitted in place of opening its list, so the dialog reacts as
        // to a choice made by the user.
        Q_EMIT customer->changeRequested(customer->items().front().value);
        QTest::keyClicks(invoice->findChild<QLineEdit*>(u"invoice-description"_s), description);
        QTest::keyClicks(invoice->findChild<QLineEdit*>(u"invoice-amount"_s), amount);
    }
    // A named widget of the route on top when it is `route`, or none.
    template <class W>
    W* onTop(const char* route, const QString& name) const
    {
        // Searches the descendants by object name, so it never returns the route's content itself;
        // top() covers that case.
        Route* r = nav->topmost();
        return r && r->name() == QString::fromLatin1(route) && r->content() ? r->content()->findChild<W*>(name)
                                                                            : nullptr;
    }
    // Opens the draft's dialog over `view`, presses its send button and confirms.
    void sendConfirmed(QWidget* view, const QString& token)
    {
        // Launched without waiting, since the dialog has to stay open while the test presses its
        // buttons.
        launch(showDraftDialog(view, *api, scope, token), u"test draft"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return onTop<QPushButton>("draftDialog", u"draft-send"_s) != nullptr; }));
        // The button is looked up again rather than kept from the wait: the dialog can rebuild its
        // card, and an old pointer would then be stale.
        onTop<QPushButton>("draftDialog", u"draft-send"_s)->click();
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return onTop<QPushButton>("draftSendConfirm", u"draft-send-confirm"_s) != nullptr; }));
        nav->finishAnimations();
        onTop<QPushButton>("draftSendConfirm", u"draft-send-confirm"_s)->click();
    }
    ImportedDocument firstDocument()
    {
        const auto page = kvtest::run(
            api->documents().documents(scope.company.token(), std::nullopt, {}, 20, u"pending"_s, {}, std::nullopt));
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. On failure the
        // caller gets a default document.
        EXPECT_TRUE(page.value && !page.value->data.empty());
        return page.value ? page.value->data.front() : ImportedDocument{};
    }
    void signOutWhileTheReleaseTravels(bool answers);
    void shoot(const QString& name)
    {
        // Without a picture folder this does nothing, so tests call it freely between their
        // checks.
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        // Animations are ended and pending events handled before the grab, so the picture shows a
        // settled screen. The name "editor-1400-papier" gives the file
        // sales-editor-1400-papier.png.
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/sales-"_s + name + u".png"_s);
    }

    // The order matters: device is built from vault and prefs, and api is made with all three, so
    // they are declared before it and outlive it.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    // nav and page are plain pointers, not used once window has been reset.
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    // One dock for the whole test, so an invoice minimised into it can be found by a second
    // showCustomerInvoice call.
    SheetDock dock;
    DossierScope scope;
};

TEST_F(SalesScreens, EditorLoadsFollowsTheTotalsAndSavesWithBooking)
{
    const ImportedDocument document = firstDocument();
    // Empty while the dialog is open; once its task returns, the value tells whether the document
    // was saved.
    std::optional<bool> saved;
    launch(
        [&]() -> QCoro::Task<void> {
            saved = co_await showDocumentEditorDialog(page, *api, scope.company, {}, document);
        },
        u"test editor"_s);
    DocumentEditorDialog* editor = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        editor = top<DocumentEditorDialog>("documentEditor");
        return editor && !editor->loading();
    }));
    ASSERT_TRUE(editor->form().filled);
    auto* price = editor->findChild<QLineEdit*>(u"editor-price"_s);
    ASSERT_TRUE(price);
    // keyClicks adds to the text already there, so the loaded price is selected first and
    // replaced.
    price->selectAll();
    QTest::keyClicks(price, u"1,005"_s);
    auto* net = editor->findChild<QLabel*>(u"editor-total-net"_s);
    ASSERT_TRUE(net);
    const QString quantity = editor->form().lines.front().quantity;
    EXPECT_EQ(editor->form().lines.front().unitPrice, u"1,005"_s);
    // The net is checked only for a quantity of 1, where 1.005 must round up to 1.01; another
    // seeded quantity would give another total.
    if (quantity == u"1") {
        EXPECT_EQ(net->text(), u"1.01"_s);
    }
    auto* book = editor->findChild<QPushButton*>(u"editor-save-book"_s);
    ASSERT_TRUE(book && book->isEnabled());
    // Empties the log, so the PUT counted below can come from this click alone.
    service().clearRequests();
    book->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    const auto puts = sent("PUT", "/documents/" + std::to_string(document.id) + "/editor");
    ASSERT_EQ(puts.size(), 1u);
    const Json body = jsonBody(puts.front());
    EXPECT_EQ(body["book"], true);
    // The price goes out with its third decimal: the rounding to 1.01 belongs to the total, not to
    // the value sent.
    EXPECT_EQ(body["lines"][0]["unit_price"], 1.005);
    // The message is looked for on the window, as the dialog has already returned by now.
    MessageBar* bar = MessageBar::current(window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), u"Document saved · Brevalund updated · Document booked"_s);
}

TEST_F(SalesScreens, EditorKeepsSaveOffAfterAFailedLoad)
{
    const ImportedDocument document = firstDocument();
    const std::string editorPath = companyPath() + "/documents/" + std::to_string(document.id) + "/editor";
    // One answer is forced to 500, and the load uses it up. The save goes to the same path, so a
    // PUT sent by mistake would show in the log.
    service().forceStatus(editorPath, 500, 1);
    launch(showDocumentEditorDialog(page, *api, scope.company, {}, document), u"test editor"_s);
    DocumentEditorDialog* editor = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        editor = top<DocumentEditorDialog>("documentEditor");
        return editor && !editor->loading();
    }));
    EXPECT_TRUE(editor->findChild<QWidget*>(u"editor-error"_s));
    EXPECT_FALSE(editor->findChild<QPushButton*>(u"editor-save"_s)->isEnabled());
    // Ctrl+S is tried as well as the button, because a disabled button alone does not prove the
    // shortcut is held back.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // Pending events are handled before the check that nothing was sent; checking earlier could
    // pass too soon.
    kvtest::drainEvents();
    EXPECT_TRUE(sent("PUT", "/documents/" + std::to_string(document.id) + "/editor").empty());
}

TEST_F(SalesScreens, EditorPictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    const ImportedDocument document = firstDocument();
    // The three lines differ on purpose: 21% with category S, 9% without a category, and 0% with
    // category G, on a document already booked.
    switches(Json::parse(R"({"editor": {"document": {"number": "F-2025-0042", "document_date": "2025-03-05",
        "vat_regime": "vat_applicable", "third_party_name": "Acme SA", "third_party_vat": "BE0417497106"},
        "booked": true, "lines_source": "ubl",
        "lines": [{"description": "Conseil", "quantity": 2, "unit_price": 150, "vat_rate": 21, "vat_category": "S"},
                  {"description": "Livraison intracommunautaire", "quantity": 1, "unit_price": 80, "vat_rate": 9},
                  {"description": "Export", "quantity": 1, "unit_price": 40, "vat_rate": 0, "vat_category": "G"}]}})"));
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const int width : {1400, 1099, 719}) {
            // The window gets its width before the dialog opens, so each picture shows a dialog
            // laid out for that width from the start.
            window->resize(width, 860);
            launch(showDocumentEditorDialog(page, *api, scope.company, {}, document), u"test editor"_s);
            DocumentEditorDialog* editor = nullptr;
            ASSERT_TRUE(kvtest::runUntil([&] {
                editor = top<DocumentEditorDialog>("documentEditor");
                return editor && !editor->loading();
            }));
            shoot(u"editor-%1-%2"_s.arg(width).arg(theme));
            // Each editor is closed again, so the next one opens over the page and not over its
            // predecessor.
            nav->topmost()->close();
            nav->finishAnimations();
            kvtest::drainEvents();
        }
    }
    useTheme(u"papier"_s);
}

TEST_F(SalesScreens, InvoiceIssuesItsBodyAndDocksWithItsCustomersName)
{
    // Two levels: the outer one is empty while the dialog is open, the inner one is empty when it
    // closed without issuing. An invoice issued without a number gives an empty string, a third
    // case.
    std::optional<std::optional<QString>> number;
    launch([&]() -> QCoro::Task<void> { number = co_await showCustomerInvoice(page, *api, scope.company, &dock); },
           u"test invoice"_s);
    CustomerInvoiceDialog* invoice = loadedInvoice();
    ASSERT_NE(invoice, nullptr);
    ASSERT_NO_FATAL_FAILURE(fillInvoice(invoice, u"Conseil"_s, u"10.05"_s));
    ASSERT_NE(invoice->form().customer(), nullptr);
    const QString name = invoice->form().customer()->name;
    EXPECT_EQ(invoice->dockTitle(), u"Sales invoice · "_s + name);
    // Minimised, it waits in the dock; opened again it carries on with the same content.
    invoice->minimizeSheet();
    // Minimising ends the dialog's task as well, so the outer value arrives, with no number
    // inside.
    ASSERT_TRUE(kvtest::runUntil([&] { return number.has_value(); }));
    EXPECT_FALSE(number->has_value());
    ASSERT_EQ(dock.sheets().size(), 1u);
    EXPECT_EQ(dock.sheets().front().title, u"Sales invoice · "_s + name);
    // Cleared, or the wait after the second opening would be met at once by the first result.
    number.reset();
    nav->finishAnimations();
    launch([&]() -> QCoro::Task<void> { number = co_await showCustomerInvoice(page, *api, scope.company, &dock); },
           u"test invoice again"_s);
    // The pointer is fetched again, since the first one belonged to the route that was minimised
    // away.
    invoice = loadedInvoice();
    ASSERT_NE(invoice, nullptr);
    ASSERT_NE(invoice->form().customer(), nullptr);
    // The typed amount came back from the dock; nothing was typed a second time.
    EXPECT_EQ(invoice->form().lines.front().amount, u"10.05"_s);
    service().clearRequests();
    auto* create = invoice->findChild<QPushButton*>(u"invoice-create"_s);
    ASSERT_TRUE(create && create->isEnabled());
    create->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return number.has_value(); }));
    ASSERT_TRUE(number->has_value());
    EXPECT_FALSE((*number)->isEmpty());
    const auto posts = sent("POST", "/customer-invoices");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = jsonBody(posts.front());
    EXPECT_EQ(body["lines"][0]["amount_net"], 10.05);
    // Compared as text, because the JSON numbers 21 and 21.0 compare equal and the check is about
    // the ".0" being sent.
    EXPECT_EQ(body["lines"][0]["vat_rate"].dump(), "21.0");
    // No subject was typed, so the key is left out instead of being sent empty.
    EXPECT_FALSE(body.contains("subject"));
    // Issuing the invoice also removes its entry from the dock.
    EXPECT_TRUE(dock.sheets().empty());
}

// The invoice's lines are made again as one is added or removed, while the keyboard is on a
// field of another line: it stays on that line's field, and a Tab goes on to the next one.
TEST_F(SalesScreens, InvoiceLinesMadeAgainKeepTheKeyboardAtItsPlace)
{
    launch(showCustomerInvoice(page, *api, scope.company, &dock), u"test invoice"_s);
    CustomerInvoiceDialog* invoice = loadedInvoice();
    ASSERT_NE(invoice, nullptr);
    nav->finishAnimations();
    // Counts only the widgets visible inside the invoice: findChildren also returns hidden ones of
    // the same name, which would spoil the line counts.
    const auto shown = [&](const QString& name) {
        std::vector<QWidget*> out;
        for (QWidget* w : invoice->findChildren<QWidget*>(name))
            if (w->isVisibleTo(invoice))
                out.push_back(w);
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::size_t lines;
    };
    // The cases build on each other: the second removes the line the first one added, so the count
    // goes to 2 and back to 1, and they cannot be reordered.
    const std::vector<Case> cases{
        {"a line added", [&] { invoice->findChild<QPushButton*>(u"invoice-add-line"_s)->click(); }, 2},
        {"the other line removed", [&] { static_cast<QToolButton*>(shown(u"invoice-remove-line"_s).back())->click(); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus is put on the first line, while the act changes the other one.
        shown(u"invoice-description"_s).front()->setFocus();
        c.act();
        // Lets the rebuild finish before the lines are counted and the focus is read.
        kvtest::drainEvents();
        ASSERT_EQ(shown(u"invoice-description"_s).size(), c.lines);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now) << "the keyboard went nowhere";
        // Compared with a fresh lookup, because the field that had the focus may have been
        // replaced by a new one of the same name.
        EXPECT_EQ(now, shown(u"invoice-description"_s).front()) << now->objectName().toStdString();
        // The Tab shows that the new field also has its place in the focus order: next comes the
        // amount of the same line.
        QTest::keyClick(now, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), shown(u"invoice-amount"_s).front());
    }
}

TEST_F(SalesScreens, InvoiceWithoutNumberAndAFailurePicture)
{
    // The service will issue the invoice but give no number for it.
    switches(Json::parse(R"({"invoice_number": null})"));
    std::optional<std::optional<QString>> number;
    launch([&]() -> QCoro::Task<void> { number = co_await showCustomerInvoice(page, *api, scope.company, &dock); },
           u"test invoice"_s);
    CustomerInvoiceDialog* invoice = loadedInvoice();
    ASSERT_NE(invoice, nullptr);
    // The amount has a grouping space and a decimal comma; the invoice is issued with it further
    // down, under the English locale too.
    ASSERT_NO_FATAL_FAILURE(fillInvoice(invoice, u"Heures de conseil"_s, u"1 234,5"_s));
    // One refusal: the first press of the button fails and the second goes through.
    service().forceStatus(companyPath() + "/customer-invoices", 422, 1);
    invoice->findChild<QPushButton*>(u"invoice-create"_s)->click();
    // Both conditions are needed: not busy is also true before the request starts, and the error
    // shows that the answer came.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return !invoice->busy() && invoice->findChild<QLabel*>(u"invoice-error"_s)->isVisible(); }));
    EXPECT_TRUE(invoice->findChild<QPushButton*>(u"invoice-create"_s)->isEnabled());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        shoot(u"invoice-error-"_s + theme);
    }
    useTheme(u"papier"_s);
    // Pressed again in the same dialog without typing anything, so the refusal must have left the
    // form usable.
    invoice->findChild<QPushButton*>(u"invoice-create"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return number.has_value(); }));
    ASSERT_TRUE(number->has_value());
    // Issued but unnumbered: the inner value is there and holds an empty string, unlike the
    // minimised invoice, which has none.
    EXPECT_TRUE((*number)->isEmpty());
}

// The button pressed from the keyboard is off while the service answers: refused, the keyboard
// is back on it rather than on the dialog's next control.
TEST_F(SalesScreens, TheButtonPressedFromTheKeyboardGetsItBackAfterARefusal)
{
    {
        SCOPED_TRACE("a document's save refused");
        const ImportedDocument document = firstDocument();
        launch(
            [&]() -> QCoro::Task<void> { co_await showDocumentEditorDialog(page, *api, scope.company, {}, document); },
            u"test editor"_s);
        DocumentEditorDialog* editor = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] {
            editor = top<DocumentEditorDialog>("documentEditor");
            return editor && !editor->loading();
        }));
        auto* book = editor->findChild<QPushButton*>(u"editor-save-book"_s);
        ASSERT_TRUE(book && book->isEnabled());
        const std::string path = companyPath() + "/documents/" + std::to_string(document.id) + "/editor";
        // Forced after the load, which uses the same path and would otherwise take the refusal
        // meant for the save.
        service().forceStatus(path, 422, 1);
        const std::size_t before = sent("PUT", "/documents/" + std::to_string(document.id) + "/editor").size();
        ASSERT_TRUE(kvtest::pressFromKeyboard(book));
        // The button is enabled before the press too, so the wait also asks for a new PUT in the
        // log; together they mean sent and answered.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return sent("PUT", "/documents/" + std::to_string(document.id) + "/editor").size() > before
                   && book->isEnabled();
        }));
        kvtest::drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), book) << "the keyboard went to " << kvtest::keyboardPlace();
        // The refused editor is still open, so it is cancelled and seen gone before the invoice
        // part starts.
        editor->findChild<QPushButton*>(u"editor-cancel"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return top<DocumentEditorDialog>("documentEditor") == nullptr; }));
    }
    {
        SCOPED_TRACE("an invoice refused");
        launch([&]() -> QCoro::Task<void> { co_await showCustomerInvoice(page, *api, scope.company, &dock); },
               u"test invoice"_s);
        CustomerInvoiceDialog* invoice = loadedInvoice();
        ASSERT_NE(invoice, nullptr);
        ASSERT_NO_FATAL_FAILURE(fillInvoice(invoice, u"Conseil"_s, u"100"_s));
        service().forceStatus(companyPath() + "/customer-invoices", 422, 1);
        auto* create = invoice->findChild<QPushButton*>(u"invoice-create"_s);
        // Pressed by keyboard and not with click(), because the test is about where the focus
        // returns.
        ASSERT_TRUE(kvtest::pressFromKeyboard(create));
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return !invoice->busy() && invoice->findChild<QLabel*>(u"invoice-error"_s)->isVisible(); }));
        kvtest::drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), create) << "the keyboard went to " << kvtest::keyboardPlace();
    }
}

TEST_F(SalesScreens, DraftsListSelectsOpensEditsUnderTheLockAndSends)
{
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    // The seeded dossier holds two drafts; waiting for both keeps the test from reading a list
    // that is still filling.
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && view->drafts().size() == 2u; }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    // Selection keys carry the "draft:" prefix, and the batch request below must send them in that
    // same form.
    view->selection().enter(u"draft:"_s + token);
    kvtest::drainEvents();
    EXPECT_TRUE(view->findChild<QWidget*>(u"drafts-selection-bar"_s)->isVisible());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        shoot(u"drafts-selection-"_s + theme);
    }
    useTheme(u"papier"_s);
    // The inbox's ZIP batch takes the drafts' keys as they are.
    auto* zip = view->findChild<QPushButton*>(u"batch-zip"_s);
    ASSERT_TRUE(zip);
    zip->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !sent("POST", "/document-batches").empty(); }));
    EXPECT_EQ(jsonBody(sent("POST", "/document-batches").front())["items"],
              Json::array({"draft:" + token.toStdString()}));
    // The batch may have opened a route of its own. It is closed only if the top route is not the
    // drafts view, which the rest of the test needs.
    if (Route* batch = nav->topmost(); batch && batch->content() && !batch->content()->inherits("kv::DraftsView"))
        batch->close();
    nav->finishAnimations();
    kvtest::drainEvents();
    // The selection is cleared before a card is pressed to open its draft.
    view->selection().clear();
    kvtest::drainEvents();

    // A draft opens from the keyboard as from a tap.
    auto* card = view->findChild<QWidget*>(u"draft-card-"_s + token);
    ASSERT_TRUE(card);
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Space);
    ASSERT_TRUE(kvtest::runUntil([&] { return onTop<QAbstractButton>("draftDialog", u"draft-close"_s) != nullptr; }));
    nav->finishAnimations();
    onTop<QAbstractButton>("draftDialog", u"draft-close"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->name() != u"draftDialog"; }));
    nav->finishAnimations();

    // The draft's edit dialog: lock, a change, save, release.
    launch(showDraftEditDialog(view, *api, scope, view->drafts().front()), u"test edit"_s);
    QPushButton* save = nullptr;
    // Save is enabled only with the lock held, so this waits for the lock's answer as well as for
    // the dialog.
    ASSERT_TRUE(kvtest::runUntil([&] {
        Route* r = nav->topmost();
        save = r && r->name() == u"draftEdit" ? r->content()->findChild<QPushButton*>(u"draft-edit-save"_s) : nullptr;
        return save && save->isEnabled();
    }));
    auto* quantity = nav->topmost()->content()->findChild<QLineEdit*>(u"draft-edit-quantity"_s);
    quantity->selectAll();
    // Letters switch Save off while typing, and the number "1,5" switches it on again, without a
    // request in between.
    QTest::keyClicks(quantity, u"abc"_s);
    EXPECT_FALSE(save->isEnabled());
    quantity->selectAll();
    QTest::keyClicks(quantity, u"1,5"_s);
    EXPECT_TRUE(save->isEnabled());
    save->click();
    const std::string draftTail = "/drafts/" + token.toStdString();
    // The release is the last request of a save, so once it is logged the lock and the PUT are in
    // the log too and can be counted.
    ASSERT_TRUE(kvtest::runUntil([&] { return sent("DELETE", draftTail + "/lock").size() == 1u; }));
    ASSERT_EQ(sent("POST", draftTail + "/lock").size(), 1u);
    const auto puts = sent("PUT", draftTail);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(jsonBody(puts.front())["lines"][0]["quantity"], 1.5);
    // The timestamp is the one the draft was read with, sent back unchanged.
    EXPECT_EQ(jsonBody(puts.front())["expected_updated_at"], "2025-03-20T10:00:00Z");

    // The draft dialog sends after the confirmation.
    nav->finishAnimations();
    // Waits for the confirmation step on its own; the request then has to carry confirmed as true.
    sendConfirmed(view, token);
    ASSERT_TRUE(kvtest::runUntil([&] { return sent("POST", draftTail + "/send").size() == 1u; }));
    EXPECT_EQ(jsonBody(sent("POST", draftTail + "/send").front())["confirmed"], true);
}

// Both draft dialogs make their card again as answers come (the draft read again once its edit
// closes, the customers in once the lock is held), often while the keyboard is on one of its
// controls. The keyboard stays at its place, in the card: a Tab then goes to the next control
// and a Space there acts, rather than walking the page under the dialog.
TEST_F(SalesScreens, ADraftCardMadeAgainKeepsTheKeyboardAtItsPlace)
{
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && !view->drafts().empty(); }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    const std::string options = companyPath() + "/drafts/options";
    // Each case leaves its dialog waiting on a held answer, so the test can place the focus first
    // and let the card be rebuilt afterwards.
    struct Case {
        const char* what;
        const char* route;
        // Opens the dialog up to the moment before its card is made again.
        std::function<void()> open;
        QString focused;
        // Brings the answer that makes the card again; true once it came.
        std::function<bool()> remade;
        QString next;
        // The route the Space on `next` opens.
        const char* opened;
    };
    const std::vector<Case> cases{
        {"the draft read again as its edit closes", "draftDialog",
         [&] {
             launch(showDraftDialog(view, *api, scope, token), u"test draft"_s);
             ASSERT_TRUE(kvtest::runUntil([&] { return onTop<QPushButton>("draftDialog", u"draft-edit"_s); }));
             nav->finishAnimations();
             onTop<QPushButton>("draftDialog", u"draft-edit"_s)->click();
             ASSERT_TRUE(kvtest::runUntil([&] {
                 QPushButton* cancel = onTop<QPushButton>("draftEdit", u"draft-edit-cancel"_s);
                 return cancel && cancel->isEnabled();
             }));
             nav->finishAnimations();
             // One answer for the draft is held for up to a minute, so the read that follows the
             // cancelled edit stays open until releaseDelays().
             service().holdAnswers(companyPath() + "/drafts/" + token.toStdString(), std::chrono::minutes(1), 1);
             // Cancelled: the keyboard goes back to Edit, and the draft is read again.
             onTop<QPushButton>("draftEdit", u"draft-edit-cancel"_s)->click();
             nav->finishAnimations();
             // The first request came when the dialog opened, the second is the read after the
             // edit closed. At two, the rebuild is waiting only for its answer.
             ASSERT_TRUE(kvtest::runUntil(
                 [&] { return service().requestsTo(companyPath() + "/drafts/" + token.toStdString()).size() == 2u; }));
         },
         u"draft-edit"_s,
         [&] {
             // The old button's address is kept for comparison only. The lookup giving a different
             // widget is the sign that the card was made again.
             const auto before = onTop<QPushButton>("draftDialog", u"draft-edit"_s);
             service().releaseDelays();
             return kvtest::runUntil([&] { return onTop<QPushButton>("draftDialog", u"draft-edit"_s) != before; });
         },
         u"draft-send"_s, "draftSendConfirm"},
        {"the customers in once the lock is held", "draftEdit",
         [&] {
             // Holds back the customers alone, so the lock can be granted and the inputs enabled
             // while the customer field is still empty.
             service().holdAnswers(options, std::chrono::minutes(1), 1);
             launch(showDraftEditDialog(view, *api, scope, view->drafts().front()), u"test edit"_s);
             ASSERT_TRUE(kvtest::runUntil([&] {
                 // An enabled quantity means the lock is held, and the logged request means the
                 // customers have been asked for.
                 QLineEdit* quantity = onTop<QLineEdit>("draftEdit", u"draft-edit-quantity"_s);
                 return quantity && quantity->isEnabled() && service().requestsTo(options).size() == 1u;
             }));
             nav->finishAnimations();
         },
         u"draft-edit-date"_s,
         [&] {
             service().releaseDelays();
             return kvtest::runUntil([&] {
                 // Customers appearing in the field show that the held answer came and was taken
                 // in.
                 auto* customer = onTop<SelectField>("draftEdit", u"draft-edit-customer"_s);
                 return customer && !customer->items().isEmpty();
             });
         },
         u"draft-edit-due-date"_s, "date_picker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // open() contains ASSERTs, which leave just the lambda; this wrapper makes them stop the
        // test.
        ASSERT_NO_FATAL_FAILURE(c.open());
        // A QPointer turns null if its widget is deleted, so the check below cannot pass on a
        // dangling address.
        QPointer<QWidget> focused = onTop<QWidget>(c.route, c.focused);
        ASSERT_TRUE(focused);
        focused->setFocus();
        ASSERT_TRUE(c.remade());
        kvtest::drainEvents();
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now) << "the keyboard went nowhere";
        // The control is looked up again by name: the focus must be on the one in the new card,
        // not on the one focused earlier.
        EXPECT_EQ(now, onTop<QWidget>(c.route, c.focused)) << now->objectName().toStdString();
        QTest::keyClick(now, Qt::Key_Tab);
        now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        // The Tab must reach the control after it in the same card, not a widget of the page under
        // the dialog.
        ASSERT_EQ(now, onTop<QWidget>(c.route, c.next)) << now->objectName().toStdString();
        QTest::keyClick(now, Qt::Key_Space);
        // A route opening shows that the control did act on the Space; focus alone would not prove
        // that.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return nav->topmost() && nav->topmost()->name() == QString::fromLatin1(c.opened);
        })) << "the Space did nothing";
        // Closes whatever lies over the drafts view, so the next case starts from the list. The
        // depth check keeps the bottom page open.
        while (nav->depth() > 1 && nav->topmost()->content() != view) {
            nav->topmost()->close();
            nav->finishAnimations();
            kvtest::drainEvents();
        }
    }
}

TEST_F(SalesScreens, ManyDraftsShowTheFirstHundredAndABlockedOneSaysWhy)
{
    switches(Json::parse(R"({"extra_drafts": 250, "blocked": "no_email"})"));
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading(); }));
    // The service holds more than 250 drafts, and the view keeps the first hundred.
    EXPECT_EQ(view->drafts().size(), 100u);
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    launch(showDraftDialog(view, *api, scope, token), u"test draft"_s);
    QLabel* blocked = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        Route* r = nav->topmost();
        blocked = r && r->name() == u"draftDialog" ? r->content()->findChild<QLabel*>(u"draft-blocked"_s) : nullptr;
        return blocked != nullptr;
    }));
    EXPECT_EQ(blocked->text(), u"Cannot send: the customer has no e-mail address."_s);
    // The button is still there but disabled, next to the text that gives the reason.
    EXPECT_FALSE(nav->topmost()->content()->findChild<QPushButton*>(u"draft-send"_s)->isEnabled());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        shoot(u"draft-blocked-"_s + theme);
    }
    useTheme(u"papier"_s);
}

TEST_F(SalesScreens, AShopHeldLockLeavesTheEditReadOnlyAndReleasesNothing)
{
    // The shop holds the lock on the service's side, so the dialog's own request for it is
    // refused.
    switches(Json::parse(R"({"shop_lock": true})"));
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && !view->drafts().empty(); }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    std::optional<bool> saved;
    launch(
        [&]() -> QCoro::Task<void> { saved = co_await showDraftEditDialog(view, *api, scope, view->drafts().front()); },
        u"test edit"_s);
    QLabel* error = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        Route* r = nav->topmost();
        error = r && r->name() == u"draftEdit" ? r->content()->findChild<QLabel*>(u"draft-edit-error"_s) : nullptr;
        // The label can exist before the refusal arrives, so the wait asks for it to be visible
        // and to have a text.
        return error && error->isVisible() && !error->text().isEmpty();
    }));
    EXPECT_EQ(error->text(), u"The shop is editing this draft."_s);
    QWidget* dialog = nav->topmost()->content();
    // Save and the inputs are both off: with the first lock refused, nothing typed could be saved.
    EXPECT_FALSE(dialog->findChild<QPushButton*>(u"draft-edit-save"_s)->isEnabled());
    EXPECT_FALSE(dialog->findChild<QLineEdit*>(u"draft-edit-quantity"_s)->isEnabled());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        shoot(u"draft-edit-refused-"_s + theme);
    }
    useTheme(u"papier"_s);
    dialog->findChild<QPushButton*>(u"draft-edit-cancel"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return saved.has_value(); }));
    // Closing by Cancel returns false; the optional tells this apart from a dialog still open.
    EXPECT_FALSE(*saved);
    kvtest::drainEvents();
    // This dialog never held the lock, so it must not send a release, which would concern the
    // shop's lock.
    EXPECT_TRUE(sent("DELETE", "/drafts/" + token.toStdString() + "/lock").empty());
}

TEST_F(SalesScreens, AFailedRenewalSaysTheLockIsLostAndEditingGoesOn)
{
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && !view->drafts().empty(); }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    // Renewals follow this clock, so they happen when the test advances it and not in real time.
    kvtest::FakeClock clock;
    launch(showDraftEditDialog(view, *api, scope, view->drafts().front(), clock.factory()), u"test edit"_s);
    // The lock must be held before the refusal is set up; otherwise the first request would take
    // the 423 and the dialog would be read-only.
    ASSERT_TRUE(kvtest::runUntil([&] {
        QPushButton* save = onTop<QPushButton>("draftEdit", u"draft-edit-save"_s);
        return save && save->isEnabled();
    }));
    const std::string lockPath = companyPath() + "/drafts/" + token.toStdString() + "/lock";
    service().forceStatus(lockPath, 423, 1);
    clock.advance(std::chrono::seconds(60));
    QLabel* error = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        error = onTop<QLabel>("draftEdit", u"draft-edit-error"_s);
        return error && error->isVisible();
    }));
    EXPECT_EQ(error->text(), u"The document is no longer reserved. Close and reopen it."_s);
    // The next renewal goes through; the warning stays, and so do the inputs.
    clock.advance(std::chrono::seconds(60));
    // Three requests: the first lock, the refused renewal at 60 seconds and the accepted one at
    // 120.
    ASSERT_TRUE(
        kvtest::runUntil([&] { return sent("POST", "/drafts/" + token.toStdString() + "/lock").size() == 3u; }));
    kvtest::drainEvents();
    EXPECT_TRUE(onTop<QLabel>("draftEdit", u"draft-edit-error"_s)->isVisible());
    EXPECT_TRUE(onTop<QPushButton>("draftEdit", u"draft-edit-save"_s)->isEnabled());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        shoot(u"draft-edit-lock-lost-"_s + theme);
    }
    useTheme(u"papier"_s);
    // A lock reported as lost is still released on closing, with one DELETE.
    onTop<QPushButton>("draftEdit", u"draft-edit-cancel"_s)->click();
    ASSERT_TRUE(
        kvtest::runUntil([&] { return sent("DELETE", "/drafts/" + token.toStdString() + "/lock").size() == 1u; }));
}

// A draft closed under its lock, its release held back by the service, then a sign-out: the
// sign-out waits for the release (`answers`) or for its bound alone, on the session's clock.
void SalesScreens::signOutWhileTheReleaseTravels(bool answers)
{
    // Two clocks are in play: this one drives the sign-out's limited wait, and the FakeClock below
    // drives the lock's renewals.
    kvtest::ManualTime time;
    auto session = std::make_unique<Session>(*api);
    SignOutWork::of(*session).setSleep(time.sleeper());
    // With a session in the scope, the dialog's lock release is counted in that session's
    // SignOutWork, which is what a sign-out waits for.
    scope.session = session.get();
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && !view->drafts().empty(); }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    kvtest::FakeClock clock;
    launch(showDraftEditDialog(view, *api, scope, view->drafts().front(), clock.factory()), u"test edit"_s);
    ASSERT_TRUE(kvtest::runUntil([&] {
        QPushButton* save = onTop<QPushButton>("draftEdit", u"draft-edit-save"_s);
        return save && save->isEnabled();
    }));
    const std::string lockTail = "/drafts/" + token.toStdString() + "/lock";
    // Added once the lock is held. The path is the same for taking and releasing, so the delay
    // meets the DELETE and not the first lock.
    service().addDelay(companyPath() + lockTail, std::chrono::minutes(1), 1);
    onTop<QPushButton>("draftEdit", u"draft-edit-cancel"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return sent("DELETE", lockTail).size() == 1u; }));
    // The dialog is closed but its release has no answer yet, so it counts as one piece of pending
    // work.
    EXPECT_EQ(SignOutWork::of(*session).pending(), 1);

    bool signedOut = false;
    launch(
        [this, &signedOut, &session]() -> QCoro::Task<void> {
            co_await signOut(*api, session.get());
            signedOut = true;
        },
        u"test sign-out"_s);
    const auto logoutSent = [this] {
        for (const auto& r : service().requests())
            if (r.method == "POST" && r.path == "/v1/auth/logout")
                return true;
        return false;
    };
    // One millisecond short of the bound nothing may have moved: no sign-out, no logout request,
    // and the client still logged in.
    time.advance(SignOutWork::kBound - std::chrono::milliseconds(1));
    EXPECT_FALSE(signedOut);
    EXPECT_FALSE(logoutSent()) << "the token went before the release was answered";
    EXPECT_TRUE(api->loggedIn().value());
    if (answers) {
        service().releaseDelays();
        ASSERT_TRUE(kvtest::runUntil([&] { return SignOutWork::of(*session).pending() == 0; }));
    } else {
        // The last millisecond reaches the bound, and the sign-out goes on with the release still
        // unanswered.
        time.advance(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(kvtest::runUntil([&] { return signedOut; }));
    EXPECT_TRUE(logoutSent());
    EXPECT_FALSE(api->loggedIn().value());
    // A release answered in time was made with a token still valid: the lock is given back.
    const bool unlocked = service().withDatabase([&](kvts::Database& db) {
        const auto draft = kvts::findKeptByKey(db, "draft", token.toStdString());
        return draft && draft->body.value("lock", Json()).is_null();
    });
    EXPECT_EQ(unlocked, answers);
    service().releaseDelays();
    // In the bounded case the release is still open here. It is let through and waited for, so no
    // pending work is left when the session goes.
    ASSERT_TRUE(kvtest::runUntil([&] { return SignOutWork::of(*session).pending() == 0; }));
    // Runs out any sleep still waiting on this clock before the clock itself is destroyed.
    time.advance(std::chrono::hours(1));
    // The window is dropped here and not left to TearDown: its screens refer to the session and
    // the clocks, which are locals of this function.
    window.reset();
    scope.session = nullptr;
}

TEST_F(SalesScreens, SignOutWaitsForTheLockReleaseItSent) { signOutWhileTheReleaseTravels(true); }

TEST_F(SalesScreens, SignOutWaitsNoLongerThanItsBoundForAHangingRelease) { signOutWhileTheReleaseTravels(false); }

TEST_F(SalesScreens, SignOutGivesBackTheLockOfADraftStillOpenBeforeTheTokenGoes)
{
    auto session = std::make_unique<Session>(*api);
    // The session must be in the scope before the view is built, because the dialogs opened from
    // it find the session there.
    scope.session = session.get();
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && !view->drafts().empty(); }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    kvtest::FakeClock clock;
    launch(showDraftEditDialog(view, *api, scope, view->drafts().front(), clock.factory()), u"test edit"_s);
    ASSERT_TRUE(kvtest::runUntil([&] {
        QPushButton* save = onTop<QPushButton>("draftEdit", u"draft-edit-save"_s);
        return save && save->isEnabled();
    }));
    // Cleared after the lock was taken, so the log holds what the sign-out causes.
    service().clearRequests();
    bool signedOut = false;
    launch(
        [this, &signedOut, &session]() -> QCoro::Task<void> {
            co_await signOut(*api, session.get());
            signedOut = true;
        },
        u"test sign-out"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return signedOut; }));
    // The release went first, answered while the token held: the draft is free for the next.
    std::vector<std::string> order;
    // Keeps just the lock's release and the logout, in the order they reached the service; any
    // other request in between does not matter.
    for (const auto& r : service().requests())
        if ((r.method == "DELETE" && r.path.ends_with("/drafts/" + token.toStdString() + "/lock"))
            || (r.method == "POST" && r.path == "/v1/auth/logout"))
            order.push_back(r.method);
    // The DELETE has to come first, because the logout ends the token that the release is sent
    // with.
    EXPECT_EQ(order, (std::vector<std::string>{"DELETE", "POST"}));
    const bool unlocked = service().withDatabase([&](kvts::Database& db) {
        const auto draft = kvts::findKeptByKey(db, "draft", token.toStdString());
        return draft && draft->body.value("lock", Json()).is_null();
    });
    EXPECT_TRUE(unlocked);
    // As in the other sign-out tests, the screens must go before the local session and clock they
    // refer to.
    window.reset();
    scope.session = nullptr;
}

TEST_F(SalesScreens, AnUnreadableSendAnswerLeavesTheButtonWorking)
{
    auto* view = new DraftsView(*api, scope, {});
    nav->open(RouteKind::page, view, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->loading() && !view->drafts().empty(); }));
    const QString token = QString::fromStdString(json::toUtf8(json::textOr(view->drafts().front(), "token")));
    // The status says success but the body is an array and not an object, so the failure lies in
    // reading the answer. It applies to one request.
    service().forceAnswer(companyPath() + "/drafts/" + token.toStdString() + "/send",
                          {.status = 200, .body = Json::array()}, 1);
    sendConfirmed(view, token);
    // The message and the enabled button are awaited together: an answer that cannot be read must
    // still end the busy state.
    ASSERT_TRUE(kvtest::runUntil([&] {
        Route* r = nav->topmost();
        QPushButton* again =
            r && r->name() == u"draftDialog" ? r->content()->findChild<QPushButton*>(u"draft-send"_s) : nullptr;
        return again && again->isEnabled() && MessageBar::current(window.get());
    }));
}

TEST_F(SalesScreens, ARevokedMandateLeavesTheTab)
{
    switches(Json::parse(R"({"mandate_revoked": true})"));
    bool lost = false;
    // The third argument is called when the drafts turn out to be no longer accessible; other
    // tests pass an empty one.
    auto* view = new DraftsView(*api, scope, [&lost] { lost = true; });
    nav->open(RouteKind::page, view, {});
    ASSERT_TRUE(kvtest::runUntil([&] { return lost; }));
}

TEST_F(SalesScreens, MandateCardAloneOffersTheRequest)
{
    // No mandate but a pending request: the card must show the waiting text and keep offering the
    // request.
    service().forceAnswer(
        companyPath() + "/drafts/mandate",
        {.status = 200,
         .body = Json::parse(R"({"linked": true, "mandate": null, "request": {"levels": {"edit": true}}})")});
    auto* holder = new QWidget;
    auto* card = new DraftMandateCardView(*api, scope.company.token(), holder);
    auto* column = new QVBoxLayout(holder);
    column->addWidget(card);
    column->addStretch(1);
    nav->open(RouteKind::page, holder, {});
    nav->finishAnimations();
    QLabel* state = card->findChild<QLabel*>(u"mandate-state"_s);
    // The label exists as soon as the card is built, so the wait is for the text that comes with
    // the answer.
    ASSERT_TRUE(kvtest::runUntil([&] { return state->isVisible() && !state->text().isEmpty(); }));
    EXPECT_EQ(state->text(), u"Request awaiting a reply."_s);
    EXPECT_TRUE(card->findChild<QPushButton*>(u"mandate-request"_s)->isVisible());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        shoot(u"mandate-pending-"_s + theme);
    }
    useTheme(u"papier"_s);
}

} // namespace
