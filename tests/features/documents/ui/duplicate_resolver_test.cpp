// The duplicate resolver and the duplicates of a document, against the test service: loading
// on open and refreshing, merging (and a refused merge that brings the service's options), the
// confirmation of replacing data, the two-press delete, not a duplicate, create anyway, swapping
// sides in document mode, the import candidate that a document path cannot merge; the badge
// with one and with three candidates, a dismissal and a merge from the section; and pictures of
// the resolver with its menu.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/documents_doors.h"
#include "features/documents/ui/duplicate_resolver.h"
#include "features/documents/ui/duplicate_section.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/documents.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each test runs a real ApiClient against the test service, with a navigator window whose bottom
// page is `view`. Import tests need only what SetUp builds. Tests about documents must call
// startTab first, because `state` and `actions` are null until then. A resolver is opened through
// openResolver, which leaves its outcome in `answer` and `answered`. The tests press widgets found
// by object name, then check both that outcome and the requests the service logged.
class DupResolverTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The tests compare visible texts in English, so the language is set before a widget is
        // built. TearDown puts French back, since AppLocale is one shared instance that outlives
        // the test.
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        view = new QWidget;
        view->setObjectName(u"documentsView"_s);
        nav->open(RouteKind::page, view, {});
        // The page has settled before a test starts. With nothing above it the navigator's depth
        // is 1, which the chooser tests use to tell that a dialog is gone.
        nav->finishAnimations();
        company.publicToken = token();
        company.name = u"Dossier"_s;
    }
    // The order matters. `actions` was built on `*state`, so it goes first. The state is disposed
    // early but freed last: requests still in flight and events still queued are worked off in
    // between, while the client and the state object both exist.
    void TearDown() override
    {
        actions.reset();
        if (state)
            state->dispose();
        window.reset();
        // Waits on the client, which is a member and so still alive here. Destroying the window
        // does not by itself end a request that one of its widgets started.
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        state.reset();
        AppLocale::instance().code.set(u"fr"_s);
    }

    // Index 2 is the third seeded dossier. companyPath uses the same index, and the two must stay
    // together: the client's calls go out with this token, while the log is searched under that
    // path.
    QString token() const { return QString::fromStdString(seed().dossiers.at(2).publicToken); }
    std::string companyPath() const { return "/v1/companies/" + seed().dossiers.at(2).publicToken; }

    // The documents tab of the third dossier, 2025, once its first page is in.
    void startTab()
    {
        FiscalYear fiscalYear;
        fiscalYear.id = 1;
        fiscalYear.code = u"2025"_s;
        fiscalYear.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        fiscalYear.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        DocumentsState::Dependencies deps;
        // The periodic refresh gets its ticker from the fake clock instead of a real timer, so the
        // passing of real time does not slip a reload into a test that counts requests.
        deps.refreshTicker = clock.factory();
        deps.loadReferenceLists = false;
        state = std::make_unique<DocumentsState>(*api, company, fiscalYear, deps);
        actions = std::make_unique<DocumentActions>(*state, view);
        ASSERT_TRUE(kvtest::runUntil(
            [this] { return state->documentsQuery().value().has_value() && !state->documentsQuery().loading(); }));
        // The first page being in does not mean that everything started with it has ended. Waiting
        // for zero requests in flight before clearing the log leaves a log that holds just what
        // the test itself causes.
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        service().clearRequests();
    }

    // The listed document with that number and status.
    ImportedDocument listedNumber(const QString& number, const QString& status = u"pending"_s) const
    {
        // The number alone is not enough: DUP-PAIR-7 is carried by a pending document and by its
        // booked twin. The status, pending by default, decides which of the two is returned. The
        // list must be loaded, since its value is dereferenced without a check.
        for (const ImportedDocument& d : state->documentsQuery().value()->data)
            if (d.number == number && d.status == status)
                return d;
        // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with a
        // default-constructed document.
        ADD_FAILURE() << "no " << number.toStdString() << " listed";
        return {};
    }

    // A seeded duplicate import by file name, as the service answers it.
    DocumentImport seededImport(const QString& name)
    {
        // This asks the service itself, so it adds a request to the log. Tests that count requests
        // clear the log after calling it.
        DocumentImportListOptions options;
        options.status = u"duplicate"_s;
        const auto page = kvtest::run(api->documentImports().documentImports(DossierToken{token()}, options));
        EXPECT_TRUE(page.value);
        if (page.value)
            for (const DocumentImport& i : page.value->data)
                if (i.originalName == name)
                    return i;
        ADD_FAILURE() << "no import " << name.toStdString();
        return {};
    }

    // Opens the resolver through `open` and answers its dialog once shown.
    DuplicateResolverDialog* openResolver(QCoro::Task<std::optional<DuplicateResolution>> open)
    {
        // Both are reset on every call, so one test can open several resolvers in a row and wait
        // for `answered` each time without seeing the previous outcome.
        answered = false;
        answer.reset();
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine's
        // frame, so launch is given the lambda itself and not a task made by calling it. It is
        // mutable because the captured task is moved out when awaited.
        launch(
            [this, task = std::move(open)]() mutable -> QCoro::Task<void> {
                std::optional<DuplicateResolution> got = co_await std::move(task);
                // The answer is stored before the flag is raised, so whoever waits for `answered`
                // finds `answer` complete. The flag is needed because an empty optional is a valid
                // outcome: the resolver was closed without a decision.
                answer = std::move(got);
                answered = true;
            },
            u"test resolver"_s);
        // Returns as soon as the resolver is the topmost route. In import mode its candidates may
        // still be loading then, so the callers wait for loading to end or for a chosen candidate.
        EXPECT_TRUE(kvtest::runUntil([this] { return resolver() != nullptr; }));
        return resolver();
    }
    // The resolver of the topmost route (a closed one may linger until it is deleted).
    DuplicateResolverDialog* resolver() const
    {
        // While the merge menu or the replace confirmation lies on top, this gives null although
        // the resolver is still open beneath it. named() and button() then find nothing either, so
        // a test has to close the upper route first or use the dialog pointer it kept.
        Route* top = nav->topmost();
        if (!top || top->name() != u"duplicateResolver" || !top->content())
            return nullptr;
        return top->content()->findChild<DuplicateResolverDialog*>();
    }

    // Gives null when the widget is missing and also when no resolver is on top. A check that
    // something is absent therefore means something only once the resolver is known to be showing.
    template <typename T = QWidget>
    T* named(const QString& name) const
    {
        QWidget* root = resolver();
        return root ? root->findChild<T*>(name) : nullptr;
    }
    QPushButton* button(const QString& name) const { return named<QPushButton>(name); }
    QString topRouteName() const { return nav->topmost() ? nav->topmost()->name() : QString(); }

    // Opens the merge menu and picks `strategy` (a disabled entry is not clicked).
    QPushButton* menuEntry(const QString& strategy)
    {
        // The resolver must be the topmost route, or the button is not found. The entry is
        // returned without being pressed, so the caller can look at its enabled state first. It
        // belongs to the menu's content and must not be used once the menu has closed.
        QPushButton* merge = button(u"merge-button"_s);
        EXPECT_TRUE(merge && merge->isEnabled());
        if (!merge)
            return nullptr;
        merge->click();
        EXPECT_TRUE(kvtest::runUntil([this] { return topRouteName() == u"mergeMenu"; }));
        // The object name is the prefix plus the strategy as the service spells it: "attach_file"
        // gives "merge-option-attach_file". The result is null if the menu does not offer that
        // strategy.
        return nav->topmost()->content()->findChild<QPushButton*>(u"merge-option-"_s + strategy);
    }

    // The writing requests to one path of the company, in the order of the log. Reads of the same
    // path are left out, so an empty result means that nothing was changed there, not that nothing
    // was asked. DELETE counts as well, because deleting an import uses that method.
    std::vector<kvts::LoggedRequest> posts(const std::string& tail)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requestsTo(companyPath() + tail))
            if (r.method == "POST" || r.method == "DELETE")
                out.push_back(r);
        return out;
    }

    // Empty when no bar shows, so a test can wait for the text to become non-empty without
    // checking for the bar itself.
    QString barText() const
    {
        MessageBar* bar = MessageBar::current(view);
        return bar ? bar->text() : QString();
    }

    // Does nothing unless a picture folder is set. Animations are finished and pending events
    // handled before the grab, so that no picture catches a half-open dialog. The name
    // "resolver-papier" ends up as "duplicates-resolver-papier.png".
    void shoot(QWidget* widget, const QString& name)
    {
        if (shotDir().isEmpty() || !widget)
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(widget->grab(), shotDir() + u"/duplicates-"_s + name + u".png"_s);
    }

    // The order of the members counts. `device` is initialised from `vault` and `prefs`, and the
    // client is built on all three, so they are declared first and destroyed last. For the same
    // reason `actions` comes after `state`.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    kvtest::FakeClock clock;
    std::unique_ptr<QWidget> window;
    // `nav` and `view` are plain pointers that the fixture does not delete. They must not be used
    // after `window` has been reset in TearDown.
    Navigator* nav = nullptr;
    QWidget* view = nullptr;
    Company company;
    std::unique_ptr<DocumentsState> state;
    std::unique_ptr<DocumentActions> actions;
    std::optional<DuplicateResolution> answer;
    bool answered = false;
};

// ---- import mode ---------------------------------------------------------------------------------

TEST_F(DupResolverTest, ImportModeLoadsOnOpenAndRefreshes)
{
    const DocumentImport exact = seededImport(u"dup-exact-scan.pdf"_s);
    // The import arrives from the list without candidates, so the four checked below can only come
    // from the resolver's own request.
    ASSERT_TRUE(exact.duplicates.empty());
    service().clearRequests();
    DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, exact));
    ASSERT_TRUE(dialog);
    const std::string path = companyPath() + "/document-imports/" + std::to_string(exact.id) + "/duplicates";
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->loading() && named(u"column-right"_s); }));
    ASSERT_EQ(service().requestsTo(path).size(), 1u);
    // Opening already asks for a fresh search, not just the refresh button.
    EXPECT_EQ(service().requestsTo(path)[0].queryValue("refresh"), std::optional<std::string>("1"));
    // Two exact copies and two of the same amount: the best first, a picker with the count.
    ASSERT_EQ(dialog->candidates().size(), 4u);
    EXPECT_EQ(dialog->candidates()[0].level, u"exact"_s);
    EXPECT_TRUE(named(u"candidatePicker"_s));
    EXPECT_EQ(named<QLabel>(u"candidateCount"_s)->text(), u"4 candidates"_s);
    EXPECT_EQ(named<QLabel>(u"resolverTitle"_s)->text(), u"Duplicate detected"_s);
    // The same number, amount and date: identical but for what only one side knows.
    EXPECT_TRUE(named(u"same-number"_s));
    EXPECT_TRUE(named(u"same-gross"_s));
    EXPECT_TRUE(named(u"diff-status"_s));

    named<QAbstractButton>(u"refresh"_s)->click();
    // Two conditions, because the service logs the request before the dialog has taken in the
    // answer. The count alone would let the test read the candidates too early.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path).size() == 2 && !dialog->loading(); }));
    EXPECT_EQ(dialog->candidates().size(), 4u);
}

// A theme chosen while the resolver shows paints the level's tile as a resolver opened in that
// theme does: it takes the theme in force, not the colour its level had when it opened.
TEST_F(DupResolverTest, AThemeChosenWhileOpenRepaintsTheLevelsTile)
{
    const DocumentImport exact = seededImport(u"dup-exact-scan.pdf"_s);
    // Opens a resolver in the first theme, switches to the second and returns a picture of the
    // tile, closing the resolver again so that the next call starts from the bare page. It checks
    // with EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
    // lambda that returns one.
    const auto tileIn = [&](const QString& opened, const QString& shown) {
        useTheme(opened);
        DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, exact));
        EXPECT_TRUE(dialog && kvtest::runUntil([&] { return !dialog->loading() && named(u"levelTile"_s); }));
        useTheme(shown);
        kvtest::drainEvents();
        QWidget* tile = named(u"levelTile"_s);
        // A missing tile gives a null image. Two null images compare equal, which is why the test
        // makes sure that `fresh` is not null before it compares.
        const QImage picture = tile ? tile->grab().toImage() : QImage();
        nav->pop();
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return answered; }));
        return picture;
    };
    // `followed` opens in papier and is switched to encre; `fresh` is in encre from the start.
    // Equal pictures mean that the tile repainted itself fully on the switch.
    const QImage followed = tileIn(u"papier"_s, u"encre"_s);
    const QImage fresh = tileIn(u"encre"_s, u"encre"_s);
    ASSERT_FALSE(fresh.isNull());
    EXPECT_TRUE(followed == fresh) << "the tile kept the colour of the theme it opened in";
    // The counter-check: if both themes painted the tile alike, the equality above would hold even
    // for a tile that ignores the switch.
    EXPECT_FALSE(fresh == tileIn(u"papier"_s, u"papier"_s)) << "the two themes must differ in the level's colour";
    useTheme(u"papier"_s);
}

TEST_F(DupResolverTest, MergeSendsTheChoicesAndAnswersTheResult)
{
    const DocumentImport exact = seededImport(u"dup-exact-scan.pdf"_s);
    DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, exact));
    // A chosen candidate means that loading is done and a merge has a target.
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->chosen().has_value(); }));
    ASSERT_TRUE(named(u"keepLines"_s));
    QPushButton* attach = menuEntry(u"attach_file"_s);
    ASSERT_TRUE(attach);
    service().clearRequests();
    attach->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    ASSERT_TRUE(answer && answer->result);
    ASSERT_TRUE(answer->result->document);
    // The merge went to the candidate chosen by default, as the test picked none itself.
    EXPECT_EQ(answer->result->document->number, u"DUP-2025-0001"_s);
    const auto sent = posts("/document-imports/" + std::to_string(exact.id) + "/merge");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body.value("strategy", ""), "attach_file");
    // The keep-lines setting is on screen, yet it is not sent for attach_file. The tests that fill
    // in or replace data find "existing" under the same key.
    EXPECT_FALSE(body.contains("keep_lines"));
    EXPECT_FALSE(body.contains("push_to_brevalund"));
}

TEST_F(DupResolverTest, ARefusedMergeBringsTheServicesOptions)
{
    const DocumentImport probable = seededImport(u"dup-probable-scan.pdf"_s);
    DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, probable));
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->candidates().size() == 2; }));
    // The booked twin keeps its data: filling it in is refused.
    const auto booked = std::find_if(dialog->candidates().begin(), dialog->candidates().end(),
                                     [](const DuplicateCandidate& c) { return c.booked; });
    ASSERT_NE(booked, dialog->candidates().end());
    // The candidate is chosen by its position in the list, which is what the iterator difference
    // gives: 1 if the booked one comes second.
    dialog->chooseCandidate(static_cast<int>(booked - dialog->candidates().begin()));
    QPushButton* fill = menuEntry(u"fill_missing"_s);
    // The entry is still enabled for a booked candidate here. It is the service's refusal that
    // greys it in the next menu.
    ASSERT_TRUE(fill && fill->isEnabled());
    fill->click();
    // The error alone is not enough: the merge button must be usable again before the menu is
    // opened a second time.
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->error().has_value() && !dialog->busy(); }));
    // A refused merge leaves the resolver open, so its opener has no answer yet.
    EXPECT_FALSE(answered);
    EXPECT_EQ(*dialog->error(), u"The document is booked: its data can no longer change."_s);
    EXPECT_TRUE(named(u"errorBox"_s));
    const Json body = Json::parse(posts("/document-imports/" + std::to_string(probable.id) + "/merge").at(0).body);
    EXPECT_EQ(body.value("keep_lines", ""), "existing");
    // The next menu lists the service's options, the refused ones greyed with their reason.
    QPushButton* again = menuEntry(u"fill_missing"_s);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_EQ(again->findChild<QLabel*>(u"optionReason"_s)->text(), u"The document is already booked"_s);
    // The refusal is per strategy: attaching the file to the same booked document stays possible.
    EXPECT_TRUE(nav->topmost()->content()->findChild<QPushButton*>(u"merge-option-attach_file"_s)->isEnabled());
    nav->pop();
}

TEST_F(DupResolverTest, ReplacingDataAsksFirst)
{
    const DocumentImport exact = seededImport(u"dup-exact-scan.pdf"_s);
    DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, exact));
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->chosen().has_value(); }));
    // From here on the log tells whether a merge was sent, first after cancelling and then after
    // confirming.
    service().clearRequests();
    menuEntry(u"replace_data"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"confirmReplace"; }));
    nav->topmost()->content()->findChild<QPushButton*>(u"cancel"_s)->click();
    // Cancelling leads back to the resolver, not to the menu, so the second round below has to
    // open the menu again.
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->name() == u"duplicateResolver"; }));
    // A request wrongly queued by the cancel button gets the chance to go out before the test
    // checks that there is none.
    kvtest::drainEvents();
    EXPECT_TRUE(posts("/document-imports/" + std::to_string(exact.id) + "/merge").empty());

    menuEntry(u"replace_data"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"confirmReplace"; }));
    nav->topmost()->content()->findChild<QPushButton*>(u"confirm"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    const Json body = Json::parse(posts("/document-imports/" + std::to_string(exact.id) + "/merge").at(0).body);
    EXPECT_EQ(body.value("strategy", ""), "replace_data");
    EXPECT_EQ(body.value("keep_lines", ""), "existing");
}

TEST_F(DupResolverTest, DeleteTakesTwoPresses)
{
    const DocumentImport possible = seededImport(u"dup-possible-scan.pdf"_s);
    DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, possible));
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->chosen().has_value(); }));
    EXPECT_EQ(named<QLabel>(u"resolverTitle"_s)->text(), u"Possible duplicate"_s);
    service().clearRequests();
    button(u"delete-import"_s)->click();
    // The first press only arms the button: a cancel button appears beside it and its text
    // changes, while its object name stays the same. The widgets are looked up again after every
    // press instead of being kept.
    ASSERT_TRUE(kvtest::runUntil([&] { return button(u"cancel-delete"_s) != nullptr; }));
    EXPECT_EQ(button(u"delete-import"_s)->text(), u"Confirm deletion"_s);
    button(u"cancel-delete"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return button(u"delete-import"_s)->text() == u"Delete the import"; }));
    EXPECT_TRUE(posts("/document-imports/" + std::to_string(possible.id)).empty());

    // Cancelling has disarmed the button, so it again takes two presses, and the log must then
    // show exactly one DELETE.
    button(u"delete-import"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return button(u"cancel-delete"_s) != nullptr; }));
    button(u"delete-import"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->deleted);
    EXPECT_EQ(posts("/document-imports/" + std::to_string(possible.id)).size(), 1u);
}

TEST_F(DupResolverTest, NotADuplicateAndCreateAnywaySendNothing)
{
    const DocumentImport exact = seededImport(u"dup-exact-scan.pdf"_s);
    DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, exact));
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->candidates().size() == 4; }));
    // A copy, because it is compared after the resolver has closed.
    const DuplicateCandidate first = *dialog->chosen();
    service().clearRequests();
    button(u"not-duplicate"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    ASSERT_TRUE(answer && answer->updatedImport);
    // Four candidates less the one set aside. The opener receives the changed import as the
    // answer.
    EXPECT_EQ(answer->updatedImport->duplicates.size(), 3u);
    for (const DuplicateCandidate& c : answer->updatedImport->duplicates)
        EXPECT_NE(c.id, first.id);
    EXPECT_EQ(answer->updatedImport->duplicateLevel, u"exact"_s); // the other exact copy is left
    EXPECT_TRUE(posts("/document-imports/" + std::to_string(exact.id) + "/merge").empty());

    // The same import object is used again, still without candidates of its own, since the first
    // answer was a changed copy.
    dialog = openResolver(showDuplicateResolver(view, *api, company, exact));
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->chosen().has_value(); }));
    button(u"create-anyway"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->createAnyway);
}

// ---- document mode -------------------------------------------------------------------------------

TEST_F(DupResolverTest, DocumentModeSwapsAndMergesEitherWay)
{
    startTab();
    const ImportedDocument pending = listedNumber(u"DUP-PAIR-7"_s);
    const auto found = kvtest::run(api->documents().documentDuplicates(DossierToken{token()}, pending.id));
    // The pair must be alone: with exactly one duplicate, the front of the list is certainly the
    // booked twin.
    ASSERT_TRUE(found.value && found.value->size() == 1);
    const DuplicateCandidate twin = found.value->front();
    DuplicateResolverDialog* dialog = openResolver(showDocumentDuplicateResolver(view, *api, company, pending, twin));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(named<QLabel>(u"resolverTitle"_s)->text(), u"Compare two documents"_s);
    // These controls belong to an import, and here both sides are documents. Dismissing the pair
    // takes their place.
    EXPECT_FALSE(named(u"refresh"_s));
    EXPECT_FALSE(named(u"delete-import"_s));
    EXPECT_FALSE(named(u"create-anyway"_s));
    EXPECT_FALSE(named(u"mergeSettings"_s));
    EXPECT_TRUE(named(u"dismiss-pair"_s));
    // Both documents carry this number, so the label cannot tell which way the merge goes. The
    // path of the request at the end does.
    EXPECT_EQ(button(u"merge-button"_s)->text(), u"Merge into DUP-PAIR-7  ▾"_s);
    // The booked twin and the pending one differ on their status only.
    EXPECT_TRUE(named(u"diff-status"_s));
    EXPECT_TRUE(named(u"same-number"_s));

    named<QAbstractButton>(u"swap"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->swapped(); }));
    EXPECT_EQ(named(u"column-left"_s)->findChild<QLabel*>(u"sideTitle"_s)->text(), u"DUP-PAIR-7"_s);
    QPushButton* attach = menuEntry(u"attach_file"_s);
    ASSERT_TRUE(attach);
    // Replacing data is not on offer between two documents, even after swapping.
    EXPECT_FALSE(nav->topmost()->content()->findChild<QPushButton*>(u"merge-option-replace_data"_s));
    service().clearRequests();
    attach->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    ASSERT_TRUE(answer && answer->result);
    // Swapped: the twin goes into the document.
    EXPECT_EQ(posts("/documents/" + std::to_string(twin.id) + "/merge-into/" + std::to_string(pending.id)).size(), 1u);
}

TEST_F(DupResolverTest, DocumentModeDismissesThePair)
{
    startTab();
    const ImportedDocument pending = listedNumber(u"DUP-PAIR-7"_s);
    const auto found = kvtest::run(api->documents().documentDuplicates(DossierToken{token()}, pending.id));
    ASSERT_TRUE(found.value && !found.value->empty());
    openResolver(showDocumentDuplicateResolver(view, *api, company, pending, found.value->front()));
    button(u"dismiss-pair"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->dismissed);
    // The document the resolver was opened for comes first in the path, the candidate second.
    EXPECT_EQ(posts("/documents/" + std::to_string(pending.id) + "/duplicates/"
                    + std::to_string(found.value->front().id) + "/dismiss")
                  .size(),
              1u);
}

TEST_F(DupResolverTest, AnImportCandidateCannotBeMergedThroughADocument)
{
    startTab();
    const ImportedDocument pending = listedNumber(u"DUP-PAIR-7"_s);
    const DocumentImport probable = seededImport(u"dup-probable-scan.pdf"_s);
    // Built by hand from a real import's id, because the case needs an import standing as
    // candidate opposite a document.
    const DuplicateCandidate asCandidate = DuplicateCandidate::fromJson(
        Json{{"type", "import"}, {"id", probable.id}, {"score", 80}, {"level", "probable"}, {"number", "DUP-PAIR-7"}});
    DuplicateResolverDialog* dialog =
        openResolver(showDocumentDuplicateResolver(view, *api, company, pending, asCandidate));
    QPushButton* merge = button(u"merge-button"_s);
    ASSERT_TRUE(merge);
    EXPECT_FALSE(merge->isEnabled());
    EXPECT_EQ(merge->toolTip(), u"No merge is possible with this candidate"_s);
    // An import can be neither merged nor dismissed from here, which leaves comparing and closing.
    EXPECT_FALSE(named(u"dismiss-pair"_s));
    // Comparing still works.
    EXPECT_TRUE(named(u"column-right"_s));
    EXPECT_TRUE(named(u"same-number"_s));
    QTest::keyClick(dialog, Qt::Key_Escape);
    // `answered` shows that Escape closed the resolver; the empty `answer` shows that nothing was
    // decided.
    ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    EXPECT_FALSE(answer);
}

// ---- the duplicates of a document ----------------------------------------------------------------

TEST_F(DupResolverTest, BadgeWithOneCandidateOpensTheResolver)
{
    startTab();
    const ImportedDocument pending = listedNumber(u"DUP-PAIR-7"_s);
    launch(showDocumentDuplicates(*actions, pending), u"test badge"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return resolver() != nullptr; }));
    // Opening by the badge also unfolds the document's row, and the row is no longer busy once the
    // resolver shows.
    EXPECT_EQ(state->expandedId(), pending.id);
    EXPECT_FALSE(state->busyId());
    // entry() gives a pointer to an optional, so both levels are checked before the list inside is
    // read.
    const auto* entry = DocumentDuplicates::of(*state).entry(pending.id);
    ASSERT_TRUE(entry && entry->has_value());
    EXPECT_EQ((*entry)->size(), 1u);
    // Declared distinct from the resolver: the candidate leaves the list, the message names it.
    service().clearRequests();
    button(u"dismiss-pair"_s)->click();
    // resolver() is null as soon as the resolver is no longer on top, so the message is awaited
    // too: it tells that the dismissal went through.
    ASSERT_TRUE(kvtest::runUntil([&] { return resolver() == nullptr && !barText().isEmpty(); }));
    EXPECT_EQ(barText(), u"Duplicate dismissed: DUP-PAIR-7 will no longer be flagged for this document."_s);
    // The list is still known and now empty, unlike after a merge, where the search itself is
    // forgotten.
    EXPECT_TRUE((*DocumentDuplicates::of(*state).entry(pending.id))->empty());
}

TEST_F(DupResolverTest, BadgeWithThreeCandidatesAsksWhichOne)
{
    startTab();
    const ImportedDocument first = listedNumber(u"DUP-2025-0001"_s);
    launch(showDocumentDuplicates(*actions, first), u"test badge"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"chooseDuplicate"; }));
    QWidget* chooser = nav->topmost()->content();
    const QList<QPushButton*> tiles = chooser->findChildren<QPushButton*>(u"candidateTile"_s);
    ASSERT_EQ(tiles.size(), 3);
    // The highest score first: the copy with the same number.
    EXPECT_TRUE(
        tiles[0]->findChildren<QWidget*>(u"candidateTitle"_s).at(0)->accessibleName().startsWith(u"DUP-2025-0001 ·"));
    // Each tile's "Compare" shows whole, inside the card.
    for (QPushButton* tile : tiles) {
        const QLabel* compare = tile->findChild<QLabel*>(u"candidateCompare"_s);
        ASSERT_TRUE(compare);
        // A label narrower than its size hint would be cut off. The next check maps its right edge
        // into the chooser's coordinates, to catch a label pushed out of the card.
        EXPECT_GE(compare->width(), compare->sizeHint().width());
        EXPECT_LE(compare->mapTo(chooser, compare->rect().topRight()).x(), chooser->width());
        // The title and the reasons below it keep apart.
        EXPECT_GE(tile->height(), tile->layout()->minimumSize().height());
    }
    // Closing opens nothing; the row stays unfolded with its list.
    chooser->findChild<QPushButton*>(u"close"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->depth() == 1; }));
    EXPECT_EQ(state->expandedId(), first.id);
    EXPECT_EQ((*DocumentDuplicates::of(*state).entry(first.id))->size(), 3u);

    launch(showDocumentDuplicates(*actions, first), u"test badge"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"chooseDuplicate"; }));
    // The third tile has the lowest score. Its number differs from the document's, which the
    // resolver then shows as a difference.
    nav->topmost()->content()->findChildren<QPushButton*>(u"candidateTile"_s).at(2)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return resolver() != nullptr; }));
    EXPECT_TRUE(named(u"diff-number"_s));
}

TEST_F(DupResolverTest, SectionSearchesMergesAndDismisses)
{
    startTab();
    const ImportedDocument first = listedNumber(u"DUP-2025-0001"_s);
    // Inside the tab's page, so that its menu finds the window's overlay.
    QWidget& host = *new QWidget(view);
    // `host` has `view` as its parent and is deleted along with it, so the test does not delete
    // it.
    auto* column = new QVBoxLayout(&host);
    column->addWidget(documentDuplicatesSection(*actions, first, &host));
    host.show();
    // Looks the button up on each call, because the section changes its content: the search button
    // is there before a search and again after a merge.
    auto sectionButton = [&](const QString& name) { return host.findChild<QPushButton*>(name); };
    ASSERT_TRUE(sectionButton(u"duplicatesSearch"_s));
    sectionButton(u"duplicatesSearch"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return host.findChildren<QWidget*>(u"duplicateRow"_s).size() == 3; }));
    EXPECT_TRUE(host.findChild<QWidget*>(u"duplicatesRefresh"_s));

    // Dismissing the last one leaves two, and names it.
    const DuplicateCandidate last = (*DocumentDuplicates::of(*state).entry(first.id))->back();
    service().clearRequests();
    host.findChildren<QPushButton*>(u"duplicateDismiss"_s).back()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return host.findChildren<QWidget*>(u"duplicateRow"_s).size() == 2; }));
    EXPECT_EQ(barText(),
              u"Duplicate dismissed: "_s + last.shortLabel() + u" will no longer be flagged for this document."_s);
    EXPECT_EQ(
        posts("/documents/" + std::to_string(first.id) + "/duplicates/" + std::to_string(last.id) + "/dismiss").size(),
        1u);

    // Merging from the menu: at once, the lists forgotten, the row folded, the list reloaded.
    state->setExpandedId(first.id);
    // Also a copy: the merge clears the stored list, and the message and path are compared with
    // this candidate afterwards.
    const DuplicateCandidate target = (*DocumentDuplicates::of(*state).entry(first.id))->front();
    host.findChildren<QPushButton*>(u"mergeMenuButton"_s).front()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"mergeMenu"; }));
    EXPECT_EQ(nav->topmost()->content()->findChildren<QPushButton*>().size(), 2);
    service().clearRequests();
    nav->topmost()->content()->findChild<QPushButton*>(u"merge-option-fill_missing"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return barText().startsWith(u"Document merged into"); }));
    EXPECT_EQ(barText(), u"Document merged into "_s + target.shortLabel() + u'.');
    const auto sent = posts("/documents/" + std::to_string(first.id) + "/merge-into/" + std::to_string(target.id));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0].body).value("strategy", ""), "fill_missing");
    // This shows a real folding, since the row was unfolded just before the menu was opened.
    EXPECT_FALSE(state->expandedId());
    // Forgotten, not emptied: after a merge the old candidates may no longer hold, so the section
    // goes back to offering a search.
    EXPECT_FALSE(DocumentDuplicates::of(*state).searched(first.id));
    EXPECT_TRUE(host.findChild<QPushButton*>(u"duplicatesSearch"_s));
}

TEST_F(DupResolverTest, SectionOfferNoMergeForImportsOrBookedTwins)
{
    startTab();
    const ImportedDocument pending = listedNumber(u"DUP-PAIR-7"_s);
    std::vector<DuplicateCandidate> list = DuplicateCandidate::listFromJson(Json::parse(R"([
        {"type": "document", "id": 900, "score": 90, "level": "exact", "number": "B-1", "booked": true},
        {"type": "import", "id": 901, "score": 70, "level": "probable", "label": "scan.pdf"}])"));
    // The list is put straight into the store, so the section shows its rows without a search. The
    // ids 900 and 901 need not exist in the service.
    DocumentDuplicates::of(*state).setList(pending.id, list);
    // No menu is opened here, so this host can stand outside the window and live on the stack. It
    // is gone before TearDown disposes of the state that the section reads.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->addWidget(documentDuplicatesSection(*actions, pending, &host));
    const QList<QWidget*> rows = host.findChildren<QWidget*>(u"duplicateRow"_s);
    ASSERT_EQ(rows.size(), 2);
    QPushButton* bookedMenu = rows[0]->findChild<QPushButton*>(u"mergeMenuButton"_s);
    ASSERT_TRUE(bookedMenu);
    // For a booked twin the merge button is shown but disabled, and the pair can still be
    // dismissed. The import's row below has neither button, just the comparison.
    EXPECT_FALSE(bookedMenu->isEnabled());
    EXPECT_TRUE(rows[0]->findChild<QPushButton*>(u"duplicateDismiss"_s));
    EXPECT_FALSE(rows[1]->findChild<QPushButton*>(u"mergeMenuButton"_s));
    EXPECT_FALSE(rows[1]->findChild<QPushButton*>(u"duplicateDismiss"_s));
    EXPECT_TRUE(rows[1]->findChild<QPushButton*>(u"duplicateCompare"_s));
}

// ---- pictures ------------------------------------------------------------------------------------

TEST_F(DupResolverTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    const DocumentImport probable = seededImport(u"dup-probable-scan.pdf"_s);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        DuplicateResolverDialog* dialog = openResolver(showDuplicateResolver(view, *api, company, probable));
        ASSERT_TRUE(kvtest::runUntil([&] { return dialog->chosen().has_value(); }));
        shoot(window.get(), u"resolver-"_s + theme);
        button(u"merge-button"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"mergeMenu"; }));
        shoot(window.get(), u"resolver-menu-"_s + theme);
        // Closes the menu alone. The test waits for the resolver to be on top again before closing
        // it, so that the round in the next theme opens a new one from the page.
        nav->pop();
        ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"duplicateResolver"; }));
        // Closing with no value is the outcome without a decision: nothing is merged or deleted,
        // and the same import serves the next theme.
        dialog->closeWith(std::nullopt);
        ASSERT_TRUE(kvtest::runUntil([&] { return answered; }));
    }
}

TEST_F(DupResolverTest, ChooserPictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    startTab();
    const ImportedDocument first = listedNumber(u"DUP-2025-0001"_s);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        launch(showDocumentDuplicates(*actions, first), u"test badge"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return topRouteName() == u"chooseDuplicate"; }));
        shoot(window.get(), u"chooser-"_s + theme);
        nav->topmost()->content()->findChild<QPushButton*>(u"close"_s)->click();
        // Back to the bare page before the next round. Otherwise the wait for "chooseDuplicate"
        // could be met by the chooser that is just closing.
        ASSERT_TRUE(kvtest::runUntil([&] { return nav->depth() == 1; }));
    }
}

} // namespace
