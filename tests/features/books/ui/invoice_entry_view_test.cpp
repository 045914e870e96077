// The invoice form against the in-process test service: the body it posts, a refused save and a
// failed one that keep what was typed, an unreadable amount that stops the save, minimising and
// taking the draft back (also after a restart), drafts of other dossiers, a draft whose party and
// account are gone, and a save that ends after the form went. With KV_SHOT_DIR set, pictures of
// the form with its summary and the retention warning in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "features/books/ui/invoice_entry_view.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/reachability.h"
#include "kit/dock/dock_taskbar.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "session/session_keeper.h"
#include "shell/session_parts.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/restyle_count.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Runs the invoice form inside a real navigator window, with a client and a session that talk to
// the in-process service. `open` puts a loaded form on the page, `fillLine` and `bookOne` work it
// as a user would, and `closeView` leaves it and waits until it is destroyed. The form reports
// back only through the `saved` and `minimised` counters, while drafts go through the dock of the
// current session. Preferences and secret store live as long as the fixture, so a test can drop
// window and session and start both again to act out a restart.
class InvoiceEntryViewTest : public kvtest::TestServiceTest {
protected:
    // Language and theme are set before a widget exists; the session comes before the window,
    // because the forms need its client and dock.
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        startSession();
        showWindow();
    }
    void showWindow()
    {
        // `nav` changes with each window, so this has to be called again after `window` is reset.
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 950));
        // The workspace stands below the form, as in the application.
        nav->open(RouteKind::page, new QWidget, {});
        nav->finishAnimations();
    }
    // The window goes first: its forms hold the client and a pointer to the session's dock, and
    // leaving a form can still write a draft. Draining the events lets pending deletions finish
    // before the session is dropped.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        sessions.reset();
    }
    // Also serves as the restart in the minimise test: client and session are new, but `prefs` and
    // `store` stay.
    void startSession()
    {
        // The old keeper was built on the old client, so it has to go before the assignment below
        // destroys that client.
        sessions.reset();
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        sessions = std::make_unique<SessionKeeper>(*api);
    }
    // Looked up at each call, so after a restart it gives the new session's dock; do not keep the
    // reference across `startSession`.
    SheetDock& dock() { return kv::sessionDock(*sessions->current()); }
    QString token(size_t dossier = 0) const { return QString::fromStdString(seed().dossiers.at(dossier).publicToken); }
    // Fetches the dossier's journals from the service, so a session must be running.
    Company company(size_t dossier = 0)
    {
        Company c;
        c.publicToken = token(dossier);
        c.name = u"Dossier"_s;
        c.countryPack = u"BE"_s;
        auto journals = kvtest::run(api->bookkeeping().journals(c.token()));
        // A failed fetch is not reported here; the company then simply has no journals.
        if (journals.value)
            c.journals = *journals.value;
        return c;
    }
    // A fresh form on the page, loaded.
    InvoiceEntryView* open(size_t dossier = 0)
    {
        // The counters start again with each form opened, but forms still open from before keep
        // counting into them.
        saved = 0;
        minimised = 0;
        // The last argument is a fixed moment, 14 March 2025 at 9:30, so the form does not depend
        // on the day the tests run.
        auto* view = new InvoiceEntryView(
            *api, company(dossier), &dock(), [this] { ++saved; }, [this] { ++minimised; },
            QDateTime(QDate(2025, 3, 14), QTime(9, 30)));
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        // A failed load ends the wait too and passes this check; a test that needs the data can
        // assert `isLoaded()` itself.
        EXPECT_TRUE(kvtest::runUntil([&] { return view->isLoaded() || view->loadFailure(); }));
        kvtest::drainEvents();
        return view;
    }
    void closeView(InvoiceEntryView* view)
    {
        // The pointer turns null once the form is destroyed. Waiting for that means whatever the
        // form stores on leaving is in the dock when this returns.
        QPointer<InvoiceEntryView> gone(view);
        nav->pop();
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return gone.isNull(); }));
    }
    // Used both to find the posted requests and to force or delay their answers, so the two cannot
    // drift apart.
    std::string invoicePath(size_t dossier = 0) const
    {
        return "/v1/companies/" + token(dossier).toStdString() + "/entries/invoice";
    }
    // Returns the bodies in the list order of the requests, refused ones included; a body that is
    // not JSON throws.
    std::vector<Json> invoiceBodies()
    {
        std::vector<Json> out;
        for (const auto& r : service().requestsTo(invoicePath()))
            out.push_back(Json::parse(r.body));
        return out;
    }

    // The reference points into the form's model: copy the party if it has to outlive the form or
    // be changed.
    static const ThirdParty& supplier(const InvoiceEntryView& view)
    {
        for (const ThirdParty& p : view.model().thirdParties())
            if (p.type == u"supplier")
                return p;
        throw std::runtime_error("no supplier seeded");
    }
    // Returns the first code with this rate among those the model offers for its current
    // direction. An empty result passed on to `fillLine` means "choose no code", so a test that
    // depends on the code has to check it first.
    static std::optional<VatCode> purchaseCode(const InvoiceEntryView& view, int rate)
    {
        for (const VatCode& c : view.model().vatCodesForDirection())
            if (c.rate.toDecimal() == Decimal(rate))
                return c;
        return std::nullopt;
    }
    // Types into a line as a user does: account by its number, amount, code through the select.
    void fillLine(InvoiceEntryView* view, int index, const QString& accountPrefix, const QString& amount,
                  std::optional<VatCode> code)
    {
        while (static_cast<int>(view->rows().size()) <= index)
            view->addLineButton()->click();
        InvoiceLineRow* row = view->rows()[static_cast<size_t>(index)];
        row->account->field()->setFocus();
        row->account->field()->clear();
        QTest::keyClicks(row->account->field(), accountPrefix);
        kvtest::drainEvents();
        // A fatal check in a helper leaves only the helper; the test goes on unless it wraps the
        // call in `ASSERT_NO_FATAL_FAILURE`.
        ASSERT_FALSE(row->account->panel()->options().empty()) << accountPrefix.toStdString();
        // Takes the first match for the typed prefix; which account that is does not matter to
        // these tests.
        row->account->choose(0);
        row->amount->setFocus();
        // Selecting first makes the typing replace an amount already there instead of adding
        // digits to it.
        row->amount->selectAll();
        QTest::keyClicks(row->amount, amount);
        // Asks for the code the way the select does, with the id as a 64-bit value. Without a code
        // the line's VAT choice is left as it is.
        if (code)
            Q_EMIT row->vatCode->changeRequested(QVariant::fromValue<qint64>(code->id));
        kvtest::drainEvents();
    }

    // A supplier and one line of 40 on the form, saved.
    void bookOne(InvoiceEntryView* view)
    {
        view->pickParty(supplier(*view));
        fillLine(view, 0, u"6"_s, u"40"_s, std::nullopt);
        // Compared with the count before the click, so this also works when `saved` is not zero.
        const int before = saved;
        view->saveButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return saved == before + 1; })) << view->errorLabel()->text().toStdString();
    }

    // These two outlast every session of a test; the draft that comes back after a restart comes
    // from here.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    int saved = 0;
    int minimised = 0;
};

TEST_F(InvoiceEntryViewTest, APurchaseAtSixAndTwentyOneBalancesAgainstThePaperTotalAndPostsWhatItShows)
{
    InvoiceEntryView* view = open();
    ASSERT_TRUE(view->isLoaded());
    view->pickParty(supplier(*view));
    const auto v6 = purchaseCode(*view, 6);
    const auto v21 = purchaseCode(*view, 21);
    ASSERT_TRUE(v6 && v21);
    // Amounts are rounded to cents: 100,004 counts and is posted as 100.00. The paper total of
    // 1316,004 likewise counts as 1316.00, which is why nothing remains.
    fillLine(view, 0, u"6"_s, u"100,004"_s, v6);
    // The blank is a thousands separator, so this line is posted as 1000.00.
    fillLine(view, 1, u"6"_s, u"1 000"_s, v21);
    QTest::keyClicks(view->totalField(), u"1316,004"_s);
    kvtest::drainEvents();

    // 100.00 + 6.00 + 1000.00 + 210.00: the paper total balances to the cent.
    EXPECT_TRUE(view->remainingBox()->text().contains(u"0,00"_s)) << view->remainingBox()->text().toStdString();
    EXPECT_TRUE(view->summaryText().contains(u"Soldé"_s)) << view->summaryText().toStdString();
    // Only the end of 1 316,00 is compared, which keeps the check free of the character that
    // separates the thousands.
    EXPECT_TRUE(view->totalInclLabel()->text().contains(u"316,00"_s)) << view->totalInclLabel()->text().toStdString();
    // A line added later offers the codes like the first one.
    EXPECT_EQ(view->rows()[1]->vatCode->items().size(), view->rows()[0]->vatCode->items().size());
    EXPECT_GT(view->rows()[1]->vatCode->items().size(), 1);

    view->saveButton()->click();
    // Save is off while the request runs, so its coming back on means a refusal. Waiting for
    // either outcome lets the next check print the error instead of running into the time limit.
    ASSERT_TRUE(kvtest::runUntil([&] { return saved == 1 || view->saveButton()->isEnabled(); }));
    ASSERT_EQ(saved, 1) << view->errorLabel()->text().toStdString() << " / "
                        << (service().requestsTo(invoicePath()).empty()
                                ? std::string("no request")
                                : service().requestsTo(invoicePath()).back().body);
    const auto bodies = invoiceBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const Json& lines = bodies[0]["lines"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["amount"], "100.00");
    EXPECT_EQ(lines[0]["vat_code_id"], v6->id);
    EXPECT_EQ(lines[1]["amount"], "1000.00");
    // The paper total serves the balance on screen and is not sent.
    EXPECT_FALSE(bodies[0].contains("total_incl"));
    auto* bar = MessageBar::current(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().startsWith(u"Facture enregistrée"_s)) << bar->text().toStdString();
    // The saved invoice must leave no draft that the next form would pick up.
    EXPECT_FALSE(dock().take(view->dockId()));
    // The form stays busy until the workspace replaces it.
    EXPECT_FALSE(view->saveButton()->isEnabled());
}

// The number the entry will take is asked again once it is spent: after this form's save, and
// when the service is back after entries were booked elsewhere meanwhile.
TEST_F(InvoiceEntryViewTest, TheNumberShownIsAskedAgainAfterASaveAndOnReconnection)
{
    // Guarded because the form is watched across several waits; each wait also ends if it is
    // destroyed.
    QPointer<InvoiceEntryView> first = open();
    const QString taken = first->model().documentNumber(u"auto"_s);
    const qsizetype blank = taken.indexOf(u' ');
    ASSERT_GT(blank, 0) << "no number to begin with: " << taken.toStdString();
    const QString code = taken.left(blank);
    const int number = taken.mid(blank + 1).toInt();
    // The number is a code, a blank and digits padded to six places: after `X 000009` come `X
    // 000010` and, two on, `X 000011`.
    const QString next = code + u' ' + QString::number(number + 1).rightJustified(6, u'0');
    const QString afterNext = code + u' ' + QString::number(number + 2).rightJustified(6, u'0');

    ASSERT_NO_FATAL_FAILURE(bookOne(first));
    // The new number arrives some time after the save. The form is still there because the test's
    // callback only counts and does not replace the page.
    ASSERT_TRUE(kvtest::runUntil([&] { return !first || first->model().documentNumber(u"auto"_s) == next; }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model().documentNumber(u"auto"_s), next);
    EXPECT_TRUE(first->factsLabel()->text().contains(next)) << first->factsLabel()->text().toStdString();

    // Another form books the next number while this one is offline; back online, this one asks.
    Reachability::instance().setOverride(false);
    InvoiceEntryView* second = open();
    ASSERT_EQ(second->model().documentNumber(u"auto"_s), next);
    ASSERT_NO_FATAL_FAILURE(bookOne(second));
    closeView(second);
    ASSERT_TRUE(first);
    // Still the number the second form has just used: the first one asked nothing while offline.
    EXPECT_EQ(first->model().documentNumber(u"auto"_s), next);
    // Going from offline to online is what makes the first form ask again.
    Reachability::instance().setOverride(true);
    EXPECT_TRUE(kvtest::runUntil([&] { return !first || first->model().documentNumber(u"auto"_s) == afterNext; }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model().documentNumber(u"auto"_s), afterNext);
    // The override sits in a shared instance, so it is lifted for the tests that follow.
    Reachability::instance().setOverride(std::nullopt);
}

TEST_F(InvoiceEntryViewTest, ARefusedOrFailedSaveKeepsEverythingAndCanBeSentAgain)
{
    struct Case {
        const char* name;
        kvts::ForcedAnswer answer;
        QString shown;
    };
    // The service's own message is shown word for word. The second answer has a success status, so
    // it also shows that a 201 alone does not count as saved.
    const std::vector<Case> cases = {
        {"service refusal", {.status = 422, .message = "Période clôturée."}, u"Période clôturée."_s},
        // An answer the client cannot read is no service exception: the generic words show.
        {"unreadable answer",
         {.status = 201, .body = Json::object({{"id", "x"}})},
         u"L'enregistrement a échoué. Réessayez."_s},
    };
    for (const Case& c : cases) {
        InvoiceEntryView* view = open();
        view->pickParty(supplier(*view));
        fillLine(view, 0, u"6"_s, u"50"_s, std::nullopt);
        QTest::keyClicks(view->referenceField(), u"F-9"_s);
        // Forced for one request only: the second press of Save reaches the real service and
        // succeeds with the same input.
        service().forceAnswer(invoicePath(), c.answer, 1);
        view->saveButton()->click();
        // The button comes back on once the answer has been dealt with, so the error text can be
        // read from here on.
        ASSERT_TRUE(kvtest::runUntil([&] { return view->saveButton()->isEnabled(); })) << c.name;
        EXPECT_EQ(view->errorLabel()->text(), c.shown) << c.name;
        EXPECT_EQ(view->rows()[0]->amount->text(), u"50"_s) << c.name;
        EXPECT_EQ(view->referenceField()->text(), u"F-9"_s) << c.name;
        EXPECT_EQ(saved, 0) << c.name;
        view->saveButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return saved == 1; })) << c.name;
        // The form is closed before the next case opens its own, and each case starts with no
        // faults left over.
        closeView(view);
        service().clearFaults();
    }
}

// Save, pressed from the keyboard, is off while the service answers: refused, the keyboard is
// back on it rather than on whatever followed it in the window.
TEST_F(InvoiceEntryViewTest, TheSaveButtonGetsTheKeyboardBackAfterARefusedSave)
{
    InvoiceEntryView* view = open();
    view->pickParty(supplier(*view));
    fillLine(view, 0, u"6"_s, u"50"_s, std::nullopt);
    QTest::keyClicks(view->referenceField(), u"F-9"_s);
    service().forceAnswer(invoicePath(), {.status = 422, .message = "Période clôturée."}, 1);
    ASSERT_TRUE(kvtest::pressFromKeyboard(view->saveButton()));
    // The error label is empty until the refusal arrives, so this wait cannot end before the
    // answer.
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->errorLabel()->text().isEmpty(); }));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->saveButton()->isEnabled(); }));
    // Lets focus changes that are still queued happen before the keyboard's place is checked.
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), view->saveButton()) << "the keyboard went to " << kvtest::keyboardPlace();
}

TEST_F(InvoiceEntryViewTest, AnUnreadableAmountIsMarkedAndStopsTheSave)
{
    InvoiceEntryView* view = open();
    view->pickParty(supplier(*view));
    fillLine(view, 0, u"6"_s, u"100"_s, std::nullopt);
    fillLine(view, 1, u"6"_s, u"1.234,50"_s, std::nullopt);
    EXPECT_TRUE(view->rows()[1]->amount->property("kvError").toBool());
    EXPECT_FALSE(view->rows()[0]->amount->property("kvError").toBool());
    view->saveButton()->click();
    kvtest::drainEvents();
    EXPECT_TRUE(view->errorLabel()->text().contains(u"ligne 2"_s)) << view->errorLabel()->text().toStdString();
    // The save stopped in the form: no request reached the service.
    EXPECT_TRUE(invoiceBodies().empty());
}

TEST_F(InvoiceEntryViewTest, TypingUpdatesTheRowsInPlace)
{
    InvoiceEntryView* view = open();
    fillLine(view, 0, u"6"_s, u"10"_s, purchaseCode(*view, 21));
    fillLine(view, 1, u"6"_s, u"20"_s, std::nullopt);
    // Kept to compare by address: equal pointers later prove that the rows were updated and not
    // built again.
    QLineEdit* first = view->rows()[0]->amount;
    QLineEdit* second = view->rows()[1]->amount;
    second->setFocus();
    // The 5 lands after the 20 already there, giving 205; with the 10 of the first line the base
    // is 215,00.
    QTest::keyClicks(second, u"5"_s);
    kvtest::drainEvents();
    EXPECT_EQ(view->rows()[0]->amount, first);
    EXPECT_EQ(view->rows()[1]->amount, second);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(view->totalBaseLabel()->text().contains(u"215,00"_s));
    // Removing the first line takes its own row; the second keeps its widgets.
    view->rows()[0]->remove->click();
    kvtest::drainEvents();
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_EQ(view->rows()[0]->amount, second);
    // The last line left cannot be removed, so the form keeps at least one.
    EXPECT_FALSE(view->rows()[0]->remove->isEnabled());
    // A line added is a line to fill: the keyboard goes to its account, the kept row stays.
    view->addLineButton()->click();
    kvtest::drainEvents();
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(view->rows()[0]->amount, second);
    EXPECT_TRUE(view->rows()[1]->account->field()->hasFocus());
}

// A keystroke in an amount refreshes the whole form: the VAT summary is made again only when one
// of its figures changed, and the other line takes the style sheet no second time (the summary
// was made anew and every line's side chip styled again at each keystroke).
TEST_F(InvoiceEntryViewTest, AKeystrokeRestylesOnlyWhatItChanged)
{
    InvoiceEntryView* view = open();
    fillLine(view, 0, u"6"_s, u"10"_s, purchaseCode(*view, 21));
    fillLine(view, 1, u"6"_s, u"20,5"_s, std::nullopt);
    struct Case {
        const char* name;
        QLineEdit* field;
        QString typed;
        bool summaryChanges;
    };
    // The cases run in order on the same field. 20,5 becomes 20,50, the same value; then 20,505,
    // which rounds to 20,51 and changes the summary.
    const std::vector<Case> cases{
        {"a zero after an amount's decimals", view->rows()[1]->amount, u"0"_s, false},
        {"a digit of an amount", view->rows()[1]->amount, u"5"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, since a changed summary may have new labels.
        const QList<QLabel*> figures = view->summaryCard()->findChildren<QLabel*>();
        ASSERT_FALSE(figures.isEmpty());
        // Turns null if the label is destroyed, which is how a rebuilt summary is noticed even
        // when its text is the same.
        const QPointer<QLabel> figure = figures.back();
        const QString before = view->summaryText();
        kvtest::RestyleCount summary(view->summaryCard());
        // Watches the line that is not typed into; it must stay untouched in both cases.
        kvtest::RestyleCount other(view->rows()[0]);
        c.field->setFocus();
        QTest::keyClicks(c.field, c.typed);
        kvtest::drainEvents();
        EXPECT_EQ(other.count(), 0) << "the other line took the style sheet again";
        EXPECT_EQ(view->summaryText() != before, c.summaryChanges);
        // When a figure did change, the summary may be rebuilt and styled again, so these two
        // checks apply only to the other case.
        if (!c.summaryChanges) {
            EXPECT_TRUE(figure) << "the summary was made again";
            EXPECT_EQ(summary.count(), 0) << "the summary took the style sheet again";
        }
        EXPECT_TRUE(c.field->hasFocus());
    }
}

TEST_F(InvoiceEntryViewTest, MinimisingDocksTheDraftAndTheNextFormTakesItBack)
{
    InvoiceEntryView* view = open();
    // An empty form has nothing to keep, so minimising is off until there is input.
    EXPECT_FALSE(view->minimizeButton()->isEnabled());
    // A copy, because the name is still needed after this form and its model are gone.
    const ThirdParty party = supplier(*view);
    view->pickParty(party);
    fillLine(view, 0, u"6"_s, u"12,5"_s, purchaseCode(*view, 6));
    QTest::keyClicks(view->referenceField(), u"F-12"_s);
    // 12,50 at 6 % gives 0,75 of VAT, so 13,25 balances; the restored form must come out as
    // balanced too.
    QTest::keyClicks(view->totalField(), u"13,25"_s);
    ASSERT_TRUE(view->minimizeButton()->isEnabled());
    // Taken before minimising, as the reference for both the docked sheet and the form restored
    // later.
    const Json draft = view->dockData();
    const QString id = view->dockId();
    view->minimizeButton()->click();
    kvtest::drainEvents();
    EXPECT_EQ(minimised, 1);
    bool stored = false;
    for (const DockedSheet& sheet : dock().sheets())
        if (sheet.id == id) {
            stored = true;
            EXPECT_EQ(sheet.title, u"Facture · "_s + party.name + u" F-12"_s);
            EXPECT_EQ(sheet.data, draft);
        }
    EXPECT_TRUE(stored);
    closeView(view); // finished: leaving stores nothing more

    // A restart reads the dock back from the preferences.
    window.reset();
    kvtest::drainEvents();
    // The window is already gone and its events drained, the same order as in `TearDown`.
    startSession();
    showWindow();
    InvoiceEntryView* back = open();
    // Equal data means that party, line, code, reference and total all came back, not just the
    // fields checked below.
    EXPECT_EQ(back->dockData(), draft);
    EXPECT_EQ(back->partyField()->text(), party.name);
    EXPECT_EQ(back->rows()[0]->amount->text(), u"12,5"_s);
    EXPECT_TRUE(back->summaryText().contains(u"Soldé"_s));
    for (const DockedSheet& sheet : dock().sheets())
        EXPECT_NE(sheet.id, id); // taken: the live form holds it now
}

TEST_F(InvoiceEntryViewTest, LeavingWithInputDocksItAndOtherDossiersKeepTheirs)
{
    DockedSheet other;
    // A draft's id is the kind followed by the dossier's token, so a dossier has one invoice draft
    // and two dossiers do not overwrite each other's.
    other.id = u"invoice_entry:"_s + token(1);
    other.kind = SheetKind::invoiceEntry();
    other.title = u"Facture · autre"_s;
    other.companyToken = token(1);
    other.data = Json::object({{"reference", "B-1"}});
    dock().minimize(other);

    InvoiceEntryView* view = open();
    QTest::keyClicks(view->labelField(), u" "_s); // a blank is input
    // Read before closing, which destroys the form.
    const QString id = view->dockId();
    closeView(view);
    std::vector<QString> ids;
    for (const DockedSheet& sheet : dock().sheets())
        ids.push_back(sheet.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), other.id), ids.end());

    // Untouched but for the journal: nothing to keep.
    dock().remove(id);
    // The draft was removed first: otherwise this form would take it back and dock it again on
    // leaving.
    InvoiceEntryView* clean = open();
    closeView(clean);
    for (const DockedSheet& sheet : dock().sheets())
        EXPECT_NE(sheet.id, id);
}

TEST_F(InvoiceEntryViewTest, ADraftWhosePartyAndAccountWentComesBackWithoutThem)
{
    DockedSheet sheet;
    sheet.id = u"invoice_entry:"_s + token();
    sheet.kind = SheetKind::invoiceEntry();
    sheet.companyToken = token();
    // No seeded party or account has the id 987654. The form must drop both references without an
    // error and keep the reference, amount and label typed around them.
    sheet.data = Json::parse(R"({"third_party_id": 987654, "reference": "R-7",
        "lines": [{"account_id": 987654, "vat_code_id": null, "vat_forced": false, "amount": "42", "label": "gone"}]})");
    dock().minimize(sheet);
    InvoiceEntryView* view = open();
    EXPECT_TRUE(view->partyField()->text().isEmpty());
    EXPECT_EQ(view->referenceField()->text(), u"R-7"_s);
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_TRUE(view->rows()[0]->account->field()->text().isEmpty());
    EXPECT_EQ(view->rows()[0]->amount->text(), u"42"_s);
    EXPECT_EQ(view->rows()[0]->label->text(), u"gone"_s);
}

TEST_F(InvoiceEntryViewTest, ASaveThatEndsAfterTheFormWentRemovesItsDraftAndSaysSo)
{
    InvoiceEntryView* view = open();
    view->pickParty(supplier(*view));
    fillLine(view, 0, u"6"_s, u"75"_s, std::nullopt);
    // The one-minute delay is not waited out: it holds the answer until `releaseDelays` below, so
    // the form can be left while the save is running.
    service().addDelay(invoicePath(), std::chrono::minutes(1), 1);
    view->saveButton()->click();
    // Makes sure the request has reached the service before the form is closed.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(invoicePath()).size() == 1; }));
    // While saving, minimising is off.
    EXPECT_FALSE(view->minimizeButton()->isEnabled());
    const QString id = view->dockId();
    closeView(view); // leaving while the save runs keeps the input, in case it fails
    bool docked = false;
    for (const DockedSheet& sheet : dock().sheets())
        docked = docked || sheet.id == id;
    EXPECT_TRUE(docked);

    service().releaseDelays();
    // The form is gone, so the message is looked for in the window; the save outlives the form
    // that started it.
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(window.get()) != nullptr; }));
    EXPECT_TRUE(MessageBar::current(window.get())->text().startsWith(u"Facture enregistrée"_s));
    for (const DockedSheet& sheet : dock().sheets())
        EXPECT_NE(sheet.id, id); // booked: its draft would only be saved twice
    // One request in all: leaving the form and docking its draft did not post the invoice again.
    EXPECT_EQ(invoiceBodies().size(), 1u);
}

TEST_F(InvoiceEntryViewTest, ClearingEmptiesTheFormAndItsDraft)
{
    InvoiceEntryView* view = open();
    view->pickParty(supplier(*view));
    fillLine(view, 0, u"6"_s, u"75"_s, std::nullopt);
    fillLine(view, 1, u"6"_s, u"5"_s, std::nullopt);
    view->clearButton()->click();
    kvtest::drainEvents();
    // Both filled lines give way to a single empty one, the least the form shows.
    EXPECT_EQ(view->rows().size(), 1u);
    EXPECT_TRUE(view->rows()[0]->amount->text().isEmpty());
    EXPECT_TRUE(view->partyField()->text().isEmpty());
    // Not dirty means that leaving the form now would dock nothing.
    EXPECT_FALSE(view->model().dockDirty());
}

TEST_F(InvoiceEntryViewTest, Pictures)
{
    // Writes pictures to look at and compares nothing, so it is skipped unless a folder is given.
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // Set before the form is built, so form and dock bar are both drawn in this theme.
        useTheme(theme);
        InvoiceEntryView* view = open();
        // A changed copy of a seeded supplier: the retention fields make the warning appear. The
        // invoice is never saved, so the service does not see these values.
        ThirdParty bouw = supplier(*view);
        bouw.name = u"Bouwwerken Peeters"_s;
        bouw.country = u"BE"_s;
        bouw.retainmentStatus = u"obligation"_s;
        bouw.retainmentSocialPct = 35;
        bouw.retainmentFiscalPct = 15;
        view->pickParty(bouw);
        fillLine(view, 0, u"6"_s, u"1 250"_s, purchaseCode(*view, 21));
        fillLine(view, 1, u"6"_s, u"80"_s, purchaseCode(*view, 6));
        QTest::keyClicks(view->referenceField(), u"2025-0142"_s);
        // 1 250 at 21 % is 1512,50 and 80 at 6 % is 84,80: together 1597,30, so the summary is
        // pictured balanced.
        QTest::keyClicks(view->totalField(), u"1597,30"_s);
        // Takes the keyboard away from the total field, so no field is pictured with the focus.
        window->setFocus();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/invoice-entry-"_s + theme + u".png"_s);

        // Puts the draft in the dock, which gives the bar pictured next a sheet to show.
        view->minimizeButton()->click();
        kvtest::drainEvents();
        closeView(view);
        auto* bar = new DockTaskbar(dock());
        bar->resize(900, DockTaskbar::kHeight);
        bar->show();
        kvtest::drainEvents();
        kvtest::savePicture(bar->grab(), dir + u"/invoice-dock-"_s + theme + u".png"_s);
        // The bar has no parent to delete it, and it goes before the dock's sheets are removed.
        delete bar;
        // An emptied dock lets the next theme start from a blank form instead of this draft.
        for (const DockedSheet& sheet : dock().sheets())
            dock().remove(sheet.id);
    }
}

} // namespace

// Text alone is input the dock keeps: typing into any one text field of an empty form offers
// the minimise button.
TEST_F(InvoiceEntryViewTest, TypingIntoAnyTextFieldAloneOffersMinimise)
{
    // These are the object names of the fields; each gets a new form, so no other input can be
    // what switches the button on.
    for (const QString& field : {u"invoiceReference"_s, u"invoiceCommunication"_s, u"invoiceLabel"_s,
                                 u"invoiceLineLabel"_s, u"invoiceTotal"_s}) {
        SCOPED_TRACE(field.toStdString());
        InvoiceEntryView* view = open();
        // Also proves that nothing typed in the previous round came back as a draft.
        ASSERT_FALSE(view->minimizeButton()->isEnabled());
        auto* edit = view->findChild<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, u"7"_s);
        EXPECT_TRUE(view->minimizeButton()->isEnabled());
        closeView(view);
        // Closing the form docked the typed 7, which would fill the next round's form.
        for (const DockedSheet& sheet : dock().sheets())
            dock().remove(sheet.id);
    }
}
