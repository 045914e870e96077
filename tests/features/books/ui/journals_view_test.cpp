// The journals view against the in-process test service: a journal created, edited, switched
// off and deleted with its undo; a refused deletion turned into a deactivation; a refused save
// that keeps the editor open with what was typed; a series routed to a journal made on the spot;
// and, with KV_SHOT_DIR set, pictures of the view, the series dialog and the editor in a light
// and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/books/ui/journal_editor.h"
#include "features/books/ui/journals_view.h"
#include "features/books/ui/series_assign_dialog.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each test starts with the view opened as a page in a navigator window and its first load
// finished. From there a test clicks widgets or launches one of the view's tasks, waits with
// reloadedUntil(), then checks two sides: the data the view now holds and the request body the
// service received.
class JournalsViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The locale comes before the view is built, because the tests compare exact French texts
        // such as "Journal enregistré."
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        Company company;
        company.publicToken = token();
        view = new JournalsView(*api, company, nullptr);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        // journals() dereferences the query's value, so the first load has to be there before a
        // test body runs. A failed ASSERT in SetUp makes GoogleTest skip that body.
        ASSERT_TRUE(kvtest::runUntil([&] { return view->query().value().has_value(); }));
        kvtest::drainEvents();
    }
    void TearDown() override
    {
        // The window goes while the client, preferences and store still exist; draining afterwards
        // lets pending events run before those members are destroyed too.
        window.reset();
        kvtest::drainEvents();
    }
    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    // Gives the key under which the service's requests are looked up, delayed or answered:
    // "/journals" becomes "/v1/companies/<token>/journals".
    std::string path(const std::string& tail) const { return "/v1/companies/" + token().toStdString() + tail; }
    // Needs a loaded value. The query is read on each call, so a call after a reload sees the new
    // list.
    const std::vector<Journal>& journals() const { return view->query().value()->journals; }
    // Returns a copy, which stays usable after a reload replaces the list. The match is exact and
    // case-sensitive: "OD2X" is found, "od2x" is not. An absent journal gives nullopt, which is
    // how the tests notice a deletion.
    std::optional<Journal> journalCoded(const QString& code) const
    {
        for (const Journal& j : journals())
            if (j.code == code)
                return j;
        return std::nullopt;
    }
    // Waits for a reload that satisfies `done`.
    bool reloadedUntil(const std::function<bool()>& done)
    {
        // The order matters: `done` runs after the value is known to exist, so it may call
        // journals() freely. If the view is idle and `done` already holds, this returns at once,
        // so a caller passes a condition that is false before its action.
        return kvtest::runUntil([&] { return !view->query().loading() && view->query().value() && done(); });
    }
    template <typename T>
    T* dialog()
    {
        // Callers check the result for null before using it.
        return kvtest::topmostOf<T>(window.get(), nav);
    }
    // Finds the button by object name, not by its translated text. The series dialog and the
    // journal editor are passed here as well, so both have to remain kinds of AlertDialog. A
    // failed ASSERT leaves this helper but not the test that called it.
    void answer(AlertDialog* dialog, const QString& button)
    {
        auto* b = dialog->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        kvtest::drainEvents();
    }
    // Searches from the newest request back, so after an edit and a switch-off on the same
    // journal, both PATCH, the switch-off is returned. An empty body is read as JSON null, since
    // an empty string does not parse. Null is also the answer when no request matches, and then a
    // comparison with an expected object fails.
    kv::Json lastBody(const std::string& method, const std::string& tail)
    {
        const auto sent = service().requestsTo(path(tail));
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->method == method)
                return kv::Json::parse(it->body.empty() ? "null" : it->body);
        return nullptr;
    }
    // Finds the row by its journalId property. The rows are made again after work on a journal, so
    // the switch is looked up when needed rather than kept. Null means no row carries that id, as
    // in grid mode, where there are no rows.
    KvSwitch* switchOf(std::int64_t journalId)
    {
        for (QWidget* row : view->findChildren<QWidget*>(u"journalRow"_s))
            if (row->property("journalId").toLongLong() == journalId)
                return row->findChild<KvSwitch*>(u"journalSwitch"_s);
        return nullptr;
    }

    // Members are destroyed in reverse order: the window before the client, the client before the
    // identity, preferences and store it was built from. The identity takes the store and
    // preferences in its initializer, so it has to stay declared after them.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    JournalsView* view = nullptr;
};

// One journal goes through all the steps, each relying on the one before. Its id, copied after
// creation, ties the later requests and the final undo to the same record.
TEST_F(JournalsViewTest, CreateEditSwitchOffAndDeleteWithUndo)
{
    // Create: a hyphen is dropped, lower case is sent in capitals.
    view->findChild<QPushButton*>(u"journalsNew"_s)->click();
    auto* editor = dialog<JournalEditor>();
    ASSERT_NE(editor, nullptr);
    // Typing key by key puts the hyphen through the field's input handling. The field keeps lower
    // case, "od2x"; the capitals appear in the request body.
    QTest::keyClicks(editor->codeField(), u"od-2x"_s);
    EXPECT_EQ(editor->codeField()->text(), u"od2x"_s);
    editor->labelField()->setText(u"Opérations diverses 2"_s);
    editor->saveButton()->click();
    ASSERT_TRUE(reloadedUntil([&] { return journalCoded(u"OD2X"_s).has_value(); }));
    const kv::Json created = lastBody("POST", "/journals");
    EXPECT_EQ(created.value("code", ""), "OD2X");
    // The test picks no type, so "sale" is the editor's own starting choice.
    EXPECT_EQ(created.value("type", ""), "sale");
    EXPECT_FALSE(created.contains("is_default"));
    ASSERT_NE(MessageBar::current(view), nullptr);
    EXPECT_EQ(MessageBar::current(view)->text(), u"Journal enregistré."_s);

    // Edit: the label changes; the code and type are never sent.
    const Journal journal = *journalCoded(u"OD2X"_s);
    launch(view->editJournal(journal), u"test edit"_s);
    editor = dialog<JournalEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->codeField()->isEnabled());
    editor->labelField()->setText(u"Opérations diverses bis"_s);
    editor->descriptionField()->setText(u"Notes"_s);
    editor->saveButton()->click();
    // The label was "Opérations diverses 2" until now, so the wait cannot end on the data from
    // before the edit.
    ASSERT_TRUE(reloadedUntil([&] { return journalCoded(u"OD2X"_s)->label == u"Opérations diverses bis"_s; }));
    const kv::Json edited = lastBody("PATCH", "/journals/" + std::to_string(journal.id));
    // Unlike the creation above, an edit does send is_default.
    EXPECT_TRUE(edited.contains("is_default"));
    EXPECT_FALSE(edited.contains("code"));
    EXPECT_FALSE(edited.contains("type"));
    EXPECT_EQ(edited.value("description", ""), "Notes");

    // Switch off from its row.
    KvSwitch* toggle = switchOf(journal.id);
    ASSERT_NE(toggle, nullptr);
    toggle->toggle();
    ASSERT_TRUE(reloadedUntil([&] { return !journalCoded(u"OD2X"_s)->isActive; }));
    // The whole body is compared, so a switch that also sent the label or another field would fail
    // here.
    EXPECT_EQ(lastBody("PATCH", "/journals/" + std::to_string(journal.id)), (kv::Json{{"is_active", false}}));
    // The row's busy mark has to be lifted once the reload is in, otherwise the journal would stay
    // held.
    EXPECT_FALSE(view->busy().id().has_value());

    // Delete, then undo from the trash bar.
    launch(view->deleteJournal(*journalCoded(u"OD2X"_s)), u"test delete"_s);
    auto* question = dialog<AlertDialog>();
    ASSERT_NE(question, nullptr);
    answer(question, u"confirm"_s);
    ASSERT_TRUE(reloadedUntil([&] { return !journalCoded(u"OD2X"_s).has_value(); }));
    MessageBar* bar = MessageBar::current(view);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->actionButton(), nullptr);
    bar->actionButton()->click();
    ASSERT_TRUE(reloadedUntil([&] { return journalCoded(u"OD2X"_s).has_value(); }));
    // Waiting on the code alone would also accept a new journal with the same code; the equal id
    // shows that the deleted one was restored.
    EXPECT_EQ(journalCoded(u"OD2X"_s)->id, journal.id) << "the same journal came back";
    EXPECT_EQ(service().requestsTo(path("/trash/journals/" + std::to_string(journal.id) + "/restore")).size(), 1u);
}

TEST_F(JournalsViewTest, RuleSwitchedOffThenDeletedAndBroughtBack)
{
    const auto& rules = view->query().value()->rules;
    ASSERT_FALSE(rules.empty());
    // A copy, because `rules` refers to the query's present value, while the rule's id is needed
    // after several reloads.
    const JournalRule rule = journals::ruleOrder(rules).front();
    // Looks the rule up again by id in the current data; nullopt means it is no longer listed.
    auto ruleOf = [&]() -> std::optional<JournalRule> {
        for (const JournalRule& r : view->query().value()->rules)
            if (r.id == rule.id)
                return r;
        return std::nullopt;
    };
    launch(view->toggleRule(rule, false), u"test rule toggle"_s);
    // Checked with no wait in between: the row has to be marked busy by the time launch() returns.
    EXPECT_TRUE(view->busy().rowBusy(rule.id));
    ASSERT_TRUE(reloadedUntil([&] { return ruleOf() && !ruleOf()->isActive; }));
    EXPECT_EQ(lastBody("PATCH", "/journal-rules/" + std::to_string(rule.id)), (kv::Json{{"is_active", false}}));

    launch(view->deleteRule(rule), u"test rule delete"_s);
    auto* question = dialog<AlertDialog>();
    ASSERT_NE(question, nullptr);
    answer(question, u"confirm"_s);
    ASSERT_TRUE(reloadedUntil([&] { return !ruleOf().has_value(); }));
    MessageBar* bar = MessageBar::current(view);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->actionButton(), nullptr);
    bar->actionButton()->click();
    ASSERT_TRUE(reloadedUntil([&] { return ruleOf().has_value(); }));
    // The trash path spells the kind with an underscore, journal_rules, whereas the rule's own
    // path uses a hyphen, journal-rules.
    EXPECT_EQ(service().requestsTo(path("/trash/journal_rules/" + std::to_string(rule.id) + "/restore")).size(), 1u);
}

TEST_F(JournalsViewTest, RefusedDeleteOffersToDeactivateTheJournal)
{
    std::optional<Journal> busy;
    // Entries are what makes the service refuse the deletion, and the journal has to be active for
    // the later deactivation to be a visible change. With several candidates the last one is used.
    for (const Journal& j : journals())
        if (j.entriesCount > 0 && j.isActive)
            busy = j;
    ASSERT_TRUE(busy) << "the seed books entries in some journal";
    launch(view->deleteJournal(*busy), u"test delete"_s);
    auto* question = dialog<AlertDialog>();
    ASSERT_NE(question, nullptr);
    answer(question, u"confirm"_s);
    AlertDialog* refusal = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        // Looked up by object name because the first question is an AlertDialog too, and the type
        // alone would not tell them apart.
        refusal = window->findChild<AlertDialog*>(u"journalCannotDelete"_s);
        return refusal != nullptr;
    }));
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_EQ(refusal->tone(), DialogTone::danger);
    bool messageShown = false;
    // Any label in the dialog may carry the sentence, but its text has to match in full.
    for (QLabel* label : refusal->findChildren<QLabel*>())
        messageShown |= label->text() == u"Ce journal contient des écritures et ne peut pas être supprimé."_s;
    EXPECT_TRUE(messageShown) << "the service's own words";
    EXPECT_TRUE(view->busy().rowBusy(busy->id)) << "the row stays held while the question is open";
    answer(refusal, u"deactivate"_s);
    // The refused journal has to be still listed under its code, now inactive.
    ASSERT_TRUE(reloadedUntil([&] { return !journalCoded(busy->code)->isActive; }));
    EXPECT_EQ(lastBody("PATCH", "/journals/" + std::to_string(busy->id)), (kv::Json{{"is_active", false}}));
    EXPECT_FALSE(view->busy().id().has_value());
}

TEST_F(JournalsViewTest, RefusedSaveKeepsTheEditorOpenWithItsValues)
{
    // A copy of a code already in use, kept because it is compared with the field after the
    // refusal.
    const QString taken = journals().front().code;
    launch(view->editJournal(std::nullopt), u"test new"_s);
    auto* editor = dialog<JournalEditor>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->codeField(), taken);
    QTest::keyClicks(editor->labelField(), u"Doublon"_s);
    editor->descriptionField()->setText(u"à garder"_s);
    // The answer is held back: the editor is busy meanwhile, not closed.
    service().addDelay(path("/journals"), std::chrono::minutes(1), 1);
    // The same sentence stands in the message and under the code field's errors, so the error
    // label reads the same whichever of them is shown. The refusal is for one request; the second
    // save further down gets the service's real answer.
    kv::Json refusal = {{"message", "Ce code est déjà pris."}, {"errors", {{"code", {"Ce code est déjà pris."}}}}};
    service().forceAnswer(path("/journals"), {.status = 422, .body = refusal}, 1);
    editor->saveButton()->click();
    // Once the POST has been recorded its answer is still held, which is the moment to look at the
    // busy state.
    ASSERT_TRUE(kvtest::runUntil([&] {
        for (const auto& r : service().requestsTo(path("/journals")))
            if (r.method == "POST")
                return true;
        return false;
    }));
    QWidget* ring = editor->findChild<QWidget*>(u"journalEditorBusy"_s);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(editor->saving());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // A journal not yet created has no id, so its work is held under the kNewJournal mark instead.
    EXPECT_TRUE(view->busy().rowBusy(journals::BusyMark::kNewJournal));
    // Ends the one-minute delay now, so the test does not sit through it.
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return !editor->saving(); }));
    kvtest::drainEvents();
    // Comparing pointers shows that this is the same dialog, not a second one opened with the
    // values copied over.
    ASSERT_EQ(dialog<JournalEditor>(), editor) << "still open";
    EXPECT_EQ(editor->errorLabel()->text(), u"Ce code est déjà pris."_s);
    EXPECT_TRUE(editor->errorLabel()->isVisible());
    EXPECT_FALSE(ring->isVisible());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->codeField()->text(), taken);
    EXPECT_EQ(editor->labelField()->text(), u"Doublon"_s);
    EXPECT_EQ(editor->descriptionField()->text(), u"à garder"_s);
    EXPECT_FALSE(view->busy().id().has_value());

    // Mended, the same dialog saves and closes.
    editor->codeField()->selectAll();
    QTest::keyClicks(editor->codeField(), u"DBL"_s);
    editor->saveButton()->click();
    ASSERT_TRUE(reloadedUntil([&] { return journalCoded(u"DBL"_s).has_value(); }));
    // The description was typed before the refusal and not touched since, so it reached the
    // service with the second save.
    EXPECT_EQ(journalCoded(u"DBL"_s)->description, u"à garder"_s);
    kvtest::drainEvents();
    EXPECT_EQ(window->findChild<JournalEditor*>(), nullptr);
}

// The editor's Save, pressed from the keyboard, is off while the service answers: refused, the
// keyboard is back on it rather than on the editor's next control.
TEST_F(JournalsViewTest, TheEditorsSaveGetsTheKeyboardBackAfterARefusal)
{
    launch(view->editJournal(std::nullopt), u"test new"_s);
    auto* editor = dialog<JournalEditor>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->codeField(), journals().front().code);
    QTest::keyClicks(editor->labelField(), u"Doublon"_s);
    service().forceAnswer(path("/journals"), {.status = 422, .message = "Ce code est déjà pris."}, 1);
    ASSERT_TRUE(kvtest::pressFromKeyboard(editor->saveButton()));
    // The editor is also not saving before the save starts, so the error text is needed to show
    // that the refusal has arrived.
    ASSERT_TRUE(kvtest::runUntil([&] { return !editor->errorLabel()->text().isEmpty() && !editor->saving(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor->saveButton()) << "the keyboard went to " << kvtest::keyboardPlace();
}

// A journal's switch, pressed from the keyboard, is off while its row's work runs, and the rows
// are made again once it ends: the keyboard goes to the switch of the same journal.
TEST_F(JournalsViewTest, AJournalsSwitchKeepsTheKeyboardThroughItsWork)
{
    // Climbs from a control to the row around it and reads that row's label. A null control, or
    // one outside a row, gives an empty string.
    const auto labelOf = [](QWidget* control) {
        for (QWidget* w = control; w; w = w->parentWidget())
            if (w->objectName() == u"journalRow"_s)
                if (auto* label = w->findChild<QLabel*>(u"journalLabel"_s))
                    return label->text();
        return QString();
    };
    KvSwitch* pressed = nullptr;
    // The switch has to be visible to be pressed and on, so that pressing it turns the journal
    // off.
    for (KvSwitch* each : view->findChildren<KvSwitch*>(u"journalSwitch"_s))
        if (each->isVisible() && each->value()) {
            pressed = each;
            break;
        }
    ASSERT_NE(pressed, nullptr);
    // The label stands in for the journal from here on, since `pressed` belongs to a row that will
    // be replaced.
    const QString label = labelOf(pressed);
    ASSERT_FALSE(label.isEmpty());
    // A missing journal counts as active, so the wait below cannot succeed on a list that lacks
    // it.
    const auto active = [&] {
        for (const Journal& journal : journals())
            if (journal.label == label)
                return journal.isActive;
        return true;
    };
    ASSERT_TRUE(kvtest::pressFromKeyboard(pressed));
    // Waits for the busy mark to go as well: until the work ends the switch is off and cannot hold
    // the keyboard.
    ASSERT_TRUE(reloadedUntil([&] { return !active() && !view->busy().id().has_value(); }));
    kvtest::drainEvents();
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr) << "the keyboard went nowhere";
    EXPECT_EQ(now->objectName(), u"journalSwitch"_s) << "the keyboard went to " << kvtest::keyboardPlace();
    EXPECT_EQ(labelOf(now), label);
}

TEST_F(JournalsViewTest, RouteASeriesToANewJournal)
{
    std::optional<DocumentSeries> stripe;
    for (const DocumentSeries& s : view->query().value()->series)
        if (s.paymentProvider == u"stripe"_s)
            stripe = s;
    ASSERT_TRUE(stripe);
    launch(view->assignSeries(*stripe), u"test assign"_s);
    auto* choice = dialog<SeriesAssignDialog>();
    ASSERT_NE(choice, nullptr);
    // The existing-journal choice is preselected, so the test has to pick creation itself.
    EXPECT_TRUE(choice->existingChoice()->isChecked()) << "the dossier has an active sales journal";
    choice->createChoice()->click();
    // Creating takes a second dialog, the journal editor, and the button's text changes to say so.
    EXPECT_EQ(choice->submitButton()->text(), u"Continuer"_s);
    choice->submitButton()->click();
    auto* editor = dialog<JournalEditor>();
    ASSERT_NE(editor, nullptr);
    // The editor arrives filled with a proposal for this series and with its type locked; it is
    // saved as proposed.
    EXPECT_EQ(editor->codeField()->text(), u"VST"_s);
    EXPECT_EQ(editor->labelField()->text(), u"Ventes Stripe"_s);
    EXPECT_FALSE(editor->model().typeEditable());
    editor->saveButton()->click();
    // A series without a journal is skipped before its code is read. The wait ends when the series
    // itself points to VST, which takes both the new journal and its rule.
    ASSERT_TRUE(reloadedUntil([&] {
        for (const DocumentSeries& s : view->query().value()->series)
            if (s.paymentProvider == u"stripe"_s && s.journal && s.journal->code == u"VST"_s)
                return true;
        return false;
    }));
    const auto vst = journalCoded(u"VST"_s);
    ASSERT_TRUE(vst);
    // The rule carries the id of the journal just made, so the journal has to be created first.
    // The full comparison also fixes the priority at 50 and leaves no room for extra fields.
    EXPECT_EQ(lastBody("POST", "/journal-rules"), (kv::Json{{"journal_id", vst->id},
                                                            {"direction", "sale"},
                                                            {"match_field", "payment_provider"},
                                                            {"match_value", "stripe"},
                                                            {"priority", 50},
                                                            {"is_active", true}}));
    ASSERT_NE(MessageBar::current(view), nullptr);
    EXPECT_EQ(MessageBar::current(view)->text(), u"Règle enregistrée : les documents iront dans le journal VST."_s);
}

TEST_F(JournalsViewTest, ASevenCharacterProposalReachesTheCodeFieldWhole)
{
    journals::JournalEditorModel::Presets presets;
    presets.type = u"sale"_s;
    presets.code = u"VFACT10"_s;
    presets.label = u"Ventes FACT"_s;
    presets.typeFixed = true;
    // Built directly, outside the navigator, to test the field alone. Save is not pressed here, so
    // the callback is just a stub that finishes at once.
    JournalEditor editor(std::nullopt, {}, presets,
                         [](Json) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    // The six-character limit applies to typing; a preset of seven is shown uncut.
    EXPECT_EQ(editor.codeField()->text(), u"VFACT10"_s);
    editor.codeField()->setFocus();
    // Moves the cursor to the end without selecting, so that X would be appended and Backspace
    // removes the last character: "VFACT10" becomes "VFACT1".
    editor.codeField()->end(false);
    QTest::keyClicks(editor.codeField(), u"X"_s);
    EXPECT_EQ(editor.codeField()->text(), u"VFACT10"_s) << "typing past six is refused";
    QTest::keyClick(editor.codeField(), Qt::Key_Backspace);
    EXPECT_EQ(editor.codeField()->text(), u"VFACT1"_s);
    // The model follows what was typed, so the body carries the shortened code and not the preset.
    EXPECT_EQ(editor.model().body().value_or(Json()).value("code", ""), "VFACT1");
}

TEST_F(JournalsViewTest, GridModeListsEveryJournalInTypeThenCodeOrder)
{
    // The preferences are shared by the whole process, so the earlier state is kept and put back
    // at the end for the tests that follow.
    const AppPreferencesState before = AppPreferences::instance().current();
    AppPreferencesState grid = before;
    grid.gridMode = true;
    auto* results = view->findChild<LiveResultsBase*>(u"journalsResults"_s);
    ASSERT_NE(results, nullptr);
    AppPreferences::instance().state.set(grid);
    DataGrid* table = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        // The switch to grid mode replaces the results' body, so the grid is searched for in the
        // current body on each try, and a missing body counts as not ready.
        table = results->bodyWidget() ? results->bodyWidget()->findChild<DataGrid*>(u"journalsGrid"_s) : nullptr;
        return table != nullptr;
    })) << "the preference is read at every build";
    EXPECT_TRUE(results->bodyWidget()->findChildren<QWidget*>(u"journalRow"_s).isEmpty());
    // The grid is as tall as all its rows together need.
    EXPECT_EQ(table->height(), table->naturalHeight(int(journals().size())));
    const auto& shown = table->displayedRows();
    ASSERT_EQ(shown.size(), journals().size());
    // Starts low enough for the first row to pass with any position from -2 up.
    int lastPosition = -2;
    for (int row : shown) {
        // A displayed row is an index into gridOrder(), not into journals() itself. Positions may
        // repeat, as journals can share a type: 0, 0, 2 passes, while 0, 2, 1 fails at the last
        // row.
        const int position = journals::typePosition(journals::gridOrder(journals())[size_t(row)].type);
        EXPECT_GE(position, lastPosition);
        lastPosition = position;
    }
    AppPreferences::instance().state.set(before);
    // Waits until the list is back, which also shows that the change works in both directions.
    EXPECT_TRUE(kvtest::runUntil([&] {
        return results->bodyWidget() && results->bodyWidget()->findChild<DataGrid*>(u"journalsGrid"_s) == nullptr;
    }));
    EXPECT_FALSE(results->bodyWidget()->findChildren<QWidget*>(u"journalRow"_s).isEmpty());
}

TEST_F(JournalsViewTest, Pictures)
{
    const QString dir = shotDir();
    // Without a picture directory there is nothing to write, so the test counts as skipped rather
    // than passed.
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    DocumentSeries stripe;
    for (const DocumentSeries& s : view->query().value()->series)
        if (s.paymentProvider == u"stripe"_s)
            stripe = s;
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Loads the data again after the theme change; the condition below is true at once, so
        // that wait lasts as long as the load does.
        view->query().run();
        ASSERT_TRUE(reloadedUntil([] { return true; }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/journals-view-"_s + theme + u".png"_s);
        if (auto* scroll = view->findChild<QScrollArea*>(u"journalsScroll"_s)) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/journals-view-sections-"_s + theme + u".png"_s);
            // Back to the top, so the dialog pictures show the same part of the view behind them
            // in both themes.
            scroll->verticalScrollBar()->setValue(0);
        }

        launch(view->assignSeries(stripe), u"picture assign"_s);
        auto* choice = dialog<SeriesAssignDialog>();
        ASSERT_NE(choice, nullptr);
        kvtest::savePicture(window->grab(), dir + u"/journals-series-dialog-"_s + theme + u".png"_s);
        answer(choice, u"cancel"_s);
        // The cancelled dialog has to leave the window first, or it could still appear in the next
        // picture.
        kvtest::runUntil([&] { return window->findChild<SeriesAssignDialog*>() == nullptr; });

        launch(view->editJournal(journals().front()), u"picture edit"_s);
        auto* editor = dialog<JournalEditor>();
        ASSERT_NE(editor, nullptr);
        kvtest::savePicture(window->grab(), dir + u"/journals-editor-"_s + theme + u".png"_s);
        answer(editor, u"cancel"_s);
        // The same wait for the editor, before the next theme starts with a picture of the view
        // alone.
        kvtest::runUntil([&] { return window->findChild<JournalEditor*>() == nullptr; });
    }
}

} // namespace
