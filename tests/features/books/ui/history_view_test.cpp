// The history view against the test service: the grouped history and its filters, the revert of
// an operation and a refused revert, the export under the served name, the trash's restore and
// purge (and a refused purge), the activity feed and the history dialog of one record. Pictures
// of the three tabs and the dialog in a light and a dark theme go to KV_SHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "features/books/logic/history_state.h"
#include "features/books/logic/trash_state.h"
#include "features/books/ui/activity_tab.h"
#include "features/books/ui/books_feature.h"
#include "features/books/ui/history_dialog.h"
#include "features/books/ui/history_revision_tile.h"
#include "features/books/ui/history_view.h"
#include "features/books/ui/history_widgets.h"
#include "features/books/ui/trash_tab.h"
#include "features/workspace/logic/workspace_rules.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/restyle_count.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/file_saver.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv;
using kvtest::runUntil;

namespace {

// Sets up a signed-in user, one dossier and a window for each test. A test opens the view with
// openView(), waits for what it needs with cards() or runUntil, presses buttons found by name, and
// checks both the shown texts and the requests the service received. openView() itself doesn't
// wait for the answer.
class HistoryViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        // The tests compare literal French texts, days and dates, so the locale has to be set
        // before a view is made.
        AppLocale::instance().code.set(u"fr"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        session = std::make_unique<Session>(*api);
        // A fixed zone keeps the expected times the same on any machine: 23:30 UTC on 15 July is
        // 01:30 on the 16th here.
        session->userTime().configure(u"Europe/Brussels"_s);
        // The user is loaded before a view opens. A failed assertion in SetUp keeps the test's
        // body from running.
        ASSERT_TRUE(kvtest::run(api->me()).value.has_value());
        auto company = kvtest::run(api->companies().company(DossierToken{token()}));
        ASSERT_TRUE(company.value.has_value());
        dossier = *company.value;
        nav = kvtest::showNavigatorWindow(window, QSize(1280, 900));
        kvtest::drainEvents();
    }
    // The message bar is hidden while its window still exists. The window then goes before the
    // client and the session that its views were given.
    void TearDown() override
    {
        MessageBar::hideCurrent(window.get());
        window.reset();
        kvtest::drainEvents();
    }

    // The seed's second dossier, the one whose history and trash the tests know; the ids and dates
    // they expect belong to it.
    QString token() const { return QString::fromStdString(seed().dossiers.at(1).publicToken); }
    // The full path under which the service records a request: for /history it is /v1/companies/,
    // the token, then /history.
    std::string path(const std::string& tail) const { return "/v1/companies/" + token().toStdString() + tail; }

    // The view is made without a parent and given to the navigator. The tab's first answer may
    // still be on its way when this returns.
    HistoryView* openView()
    {
        auto* view = new HistoryView(*api, dossier, session.get());
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        kvtest::drainEvents();
        return view;
    }

    // The operation cards the history tab shows once its answer is in.
    QList<QWidget*> cards(HistoryView* view)
    {
        QList<QWidget*> found;
        // Cards of an earlier answer can still be on show while a new one loads, so the wait asks
        // for a card and for an idle query. With no card at all it runs out and the list returned
        // is empty.
        kvtest::runUntil([&] {
            found = view->historyTab()->findChildren<QWidget*>(u"operationCard"_s);
            return !found.isEmpty() && !view->historyTab()->state().query().loading();
        });
        return view->historyTab()->findChildren<QWidget*>(u"operationCard"_s);
    }

    // Several questions can follow one another, so callers check the dialog's objectName before
    // they act on it.
    template <typename T>
    T* topDialog()
    {
        return kvtest::topmostOf<T>(window.get(), nav);
    }

    // Returns the text of whichever bar is up, waiting for one if needed, and an empty string if
    // none comes. A bar left from an earlier step would be returned at once, so hide it before the
    // next action.
    QString barText()
    {
        kvtest::runUntil([&] { return MessageBar::current(window.get()) != nullptr; });
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }

    // Does nothing when no picture folder is set, so ordinary tests can call it as well.
    void shoot(const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/"_s + name + u".png"_s);
    }

    // identity is built from store and prefs, so they come before it. Destruction runs in reverse,
    // which puts the session before the client it was built on.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    // The signed-in user's, whose time zone the history shows times in.
    std::unique_ptr<Session> session;
    Company dossier;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

// Needs no window: the feature registers its tabs, and the registry is asked for the one called
// "history" as the workspace would ask.
TEST_F(HistoryViewTest, TheWorkspaceTabOfTheHistoryShowsThisView)
{
    FeatureRegistry registry;
    registerBooksFeature(registry);
    DossierScope scope;
    scope.company = dossier;
    WorkspaceContext context(scope, &registry);
    // The tab comes back as a bare pointer and is put in no parent here, so the test owns it.
    std::unique_ptr<QWidget> view(registry.makeTabView(u"history"_s, *api, context));
    EXPECT_TRUE(qobject_cast<HistoryView*>(view.get()));
}

TEST_F(HistoryViewTest, TheGroupedHistoryFollowsItsFilters)
{
    HistoryView* view = openView();
    const QList<QWidget*> all = cards(view);
    // 16 July (23:30 UTC in summer), then the 15th (A, A then B), then the 14th (C, D, C, and one
    // without operation): only the operation of two revisions offers its whole revert.
    QStringList days;
    for (QLabel* title : view->historyTab()->findChildren<QLabel*>(u"historyDayTitle"_s))
        days << title->text();
    // The first page may reach further back, so only the first three days and the first seven
    // cards are fixed.
    ASSERT_GE(days.size(), 3);
    EXPECT_EQ(days.mid(0, 3),
              (QStringList{u"mercredi 16 juillet 2025"_s, u"mardi 15 juillet 2025"_s, u"lundi 14 juillet 2025"_s}));
    ASSERT_GE(all.size(), 7);
    // Both count inside one card, so a button or tile of another operation can't be mistaken for
    // this one's.
    const auto revertsIn = [](QWidget* card) { return card->findChildren<QPushButton*>(u"revertOperation"_s).size(); };
    const auto tilesIn = [](QWidget* card) { return card->findChildren<RevisionTile*>().size(); };
    // The second card is operation A, whose two revisions stand next to each other and so share
    // one card.
    EXPECT_EQ(tilesIn(all[1]), 2);
    EXPECT_EQ(revertsIn(all[1]), 1);
    for (int i : {0, 2, 3, 4, 5, 6}) {
        EXPECT_EQ(tilesIn(all[i]), 1) << i;
        EXPECT_EQ(revertsIn(all[i]), 0) << i;
    }
    // Recorded at 23:30 UTC, shown two hours later by summer time. This is also why the card
    // stands under the 16th and not the 15th.
    EXPECT_EQ(all[0]->findChild<QLabel*>(u"operationTime"_s)->text(), u"01:30"_s);
    shoot(u"history-light"_s);

    // Sends the field's own signal, as a choice in its menu would, without opening the menu.
    view->historyTab()->typeFilter()->field()->changeRequested(QVariant(u"third_parties"_s));
    // Looks at the latest request only, since the first load, sent without a filter, is recorded
    // as well.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return service().requestsTo(path("/history")).back().queryValue("subject_type") == "third_parties"; }));
    // Without the vat code between them, the two changes of operation C are neighbours now.
    ASSERT_TRUE(kvtest::runUntil([&] { return cards(view).size() == 2; }));
    const QList<QWidget*> parties = cards(view);
    // The sequence C, D, C becomes C, C once D is filtered out, and neighbours of one operation
    // share a card. It therefore has two tiles and offers to revert the whole operation.
    EXPECT_EQ(tilesIn(parties[1]), 2);
    EXPECT_EQ(revertsIn(parties[1]), 1);
    // The all-entry takes the key away again.
    view->historyTab()->typeFilter()->field()->changeRequested(QVariant());
    // The key must be absent from the request, not present with an empty value.
    ASSERT_TRUE(kvtest::runUntil([&] {
        const auto last = service().requestsTo(path("/history")).back();
        return !last.hasQueryKey("subject_type");
    }));
}

// A page loaded below the others adds its cards: those above stay the same widgets, take the
// style sheet no second time and keep their unfolded changes, the list keeps its scroll place and
// the keyboard stays on the button that loads the next page (the whole list was once made again,
// twice per page: when the page was asked for and when it came).
TEST_F(HistoryViewTest, ALoadedPageLeavesTheCardsAboveAsTheyWere)
{
    HistoryView* view = openView();
    HistoryTab* tab = view->historyTab();
    const QList<QWidget*> before = cards(view);
    // Without a second page there would be no button to press, and the rest would prove nothing.
    ASSERT_TRUE(tab->state().hasMore()) << "the dossier's history should take more than one page";
    auto* scroll = tab->findChild<QScrollArea*>(u"historyScroll"_s);
    ASSERT_NE(scroll, nullptr);
    RevisionTile* unfolded = nullptr;
    // Takes the first tile that has changes to unfold, in the topmost card.
    for (RevisionTile* tile : before.front()->findChildren<RevisionTile*>())
        if (tile->expandable() && !unfolded)
            unfolded = tile;
    ASSERT_NE(unfolded, nullptr);
    unfolded->setExpanded(true);
    // Guarded pointers: they turn null if the card or the tile is deleted, so a list made again is
    // noticed without touching freed widgets.
    QPointer<QWidget> first = before.front();
    QPointer<RevisionTile> tile = unfolded;
    // Loads up to two more pages, stopping early if the history ends.
    for (int page = 2; page <= 3 && tab->state().hasMore(); ++page) {
        SCOPED_TRACE(page);
        // Looked up in each round, as the button may be another widget after a page was added.
        auto* more = tab->findChild<QPushButton*>(u"historyLoadMore"_s);
        ASSERT_NE(more, nullptr);
        // Brought into view before the scroll place is noted, because this itself moves the list.
        scroll->ensureWidgetVisible(more);
        kvtest::drainEvents();
        const int place = scroll->verticalScrollBar()->value();
        const std::size_t shown = tab->state().revisions().size();
        more->setFocus();
        ASSERT_TRUE(runUntil([&] { return more->hasFocus(); }));
        // Counting starts just before the key press, so styling from the opening or an earlier
        // page isn't counted.
        kvtest::RestyleCount styled(first);
        QTest::keyClick(more, Qt::Key_Space);
        // More revisions than before are needed as well as an idle state, which also holds before
        // the request has started.
        ASSERT_TRUE(runUntil([&] { return !tab->state().loadingMore() && tab->state().revisions().size() > shown; }));
        kvtest::drainEvents();
        EXPECT_TRUE(first) << "a card above was made again";
        EXPECT_TRUE(tile && tile->expanded()) << "the unfolded changes folded";
        EXPECT_EQ(styled.count(), 0) << "a card above took the style sheet again";
        EXPECT_EQ(scroll->verticalScrollBar()->value(), place) << "the list lost its scroll place";
        // After the last page there is no next one to load, so where the keyboard goes isn't
        // checked.
        if (tab->state().hasMore()) {
            const QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, tab->findChild<QPushButton*>(u"historyLoadMore"_s))
                << "the keyboard went to " << (focused ? focused->objectName().toStdString() : "nothing");
        }
    }
    EXPECT_GT(cards(view).size(), before.size());
}

// Reverts the operation of two changes with a reason made of spaces only, and follows it from the
// dialog's text to the body sent and the reload.
TEST_F(HistoryViewTest, RevertingAnOperationSendsABlankReasonAsNothing)
{
    HistoryView* view = openView();
    const QList<QWidget*> all = cards(view);
    ASSERT_GE(all.size(), 2);
    auto* revert = all[1]->findChild<QPushButton*>(u"revertOperation"_s);
    ASSERT_TRUE(revert);
    // The number of history requests so far; a higher number at the end shows that the list was
    // asked for again.
    const std::size_t runs = service().requestsTo(path("/history")).size();
    revert->click();
    auto* dialog = topDialog<AlertDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->objectName(), u"historyRevertDialog"_s);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"revertExplanation"_s)->text(),
              u"Les 2 changements de cette opération seront annulés ensemble. Pour une écriture validée, une "
              u"extourne sera créée."_s);
    // Three spaces are typed, yet the body expected below is {}, with no reason key at all.
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"revertReason"_s), u"   "_s);
    dialog->findChild<QPushButton*>(u"confirm"_s)->click();
    EXPECT_EQ(barText(), u"Retour arrière effectué."_s);
    const auto sent = service().requestsTo(path("/history/operations/op-a1/revert"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().body, "{}");
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path("/history")).size() > runs; }));
}

TEST_F(HistoryViewTest, ARefusedRevertIsExplained)
{
    // One refused revert: the revision, the reason typed, the body the service must receive and
    // the text the user must read.
    struct Case {
        std::int64_t revision;
        QString reason;
        std::string body;
        QString explanation;
    };
    // The first reason is typed with spaces around it and sent trimmed: "  Doublon " becomes
    // "Doublon". In the second case nothing is typed and the body is an empty object.
    const std::vector<Case> cases = {
        {70003, u"  Doublon "_s, R"({"reason":"Doublon"})",
         u"L'élément a été modifié depuis ce changement : le retour arrière écraserait des données plus récentes.\n"
         u"Une modification plus récente existe."_s},
        {70006, QString(), "{}",
         u"La période comptable concernée est verrouillée ou clôturée.\nLa période 2025-07 est clôturée."_s},
    };
    HistoryView* view = openView();
    cards(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        // Tiles are told apart by the id of their revision, as several of them look alike.
        RevisionTile* tile = nullptr;
        for (RevisionTile* t : view->historyTab()->findChildren<RevisionTile*>())
            if (t->revision().id == c.revision)
                tile = t;
        ASSERT_TRUE(tile);
        // Taken anew for each case, so the count compared at the end belongs to this refusal
        // alone.
        const std::size_t runs = service().requestsTo(path("/history")).size();
        tile->revertButton()->click();
        auto* dialog = topDialog<AlertDialog>();
        ASSERT_TRUE(dialog);
        if (!c.reason.isEmpty())
            QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(u"revertReason"_s), c.reason);
        dialog->findChild<QPushButton*>(u"confirm"_s)->click();
        AlertDialog* refusal = nullptr;
        // The question may still be on top for a moment, and it is an AlertDialog too; the name
        // tells the refusal from it.
        ASSERT_TRUE(kvtest::runUntil([&] {
            refusal = topDialog<AlertDialog>();
            return refusal && refusal->objectName() == u"historyRevertFailed"_s;
        }));
        // The label with the explanation has no name the test relies on, so the texts of all the
        // labels are gathered and one must match in full.
        QStringList texts;
        for (QLabel* label : refusal->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(c.explanation)) << texts.join(u" | "_s).toStdString();
        if (c.revision == 70003)
            shoot(u"history-revert-refused"_s);
        refusal->findChild<QPushButton*>(u"close"_s)->click();
        // The closed dialogs must be gone before the next case looks for the topmost one.
        nav->finishAnimations();
        kvtest::drainEvents();
        const auto sent = service().requestsTo(path("/history/" + std::to_string(c.revision) + "/revert"));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().body, c.body);
        // A refusal does not reload the history.
        EXPECT_EQ(service().requestsTo(path("/history")).size(), runs);
    }
}

TEST_F(HistoryViewTest, TheExportKeepsTheServedName)
{
    HistoryView* view = openView();
    cards(view);
    QString savedName;
    QByteArray savedBytes;
    // Replaces the saving step by one that keeps the name and the bytes and reports success, so no
    // dialog opens and no file is written.
    view->historyTab()->setSaveFile([&](QWidget*, QString name, QByteArray bytes) -> QCoro::Task<bool> {
        savedName = name;
        savedBytes = bytes;
        co_return true;
    });
    // The filter is changed and the export pressed straight after, without waiting for the list.
    // The request for the file must carry the new filter even so.
    view->historyTab()->actionFilter()->field()->changeRequested(QVariant(u"updated"_s));
    view->historyTab()->exportButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !savedName.isEmpty(); }));
    EXPECT_EQ(savedName, u"historique-"_s + token() + u".csv"_s);
    // The start of the header line is enough to show that the served content reached the saving
    // step.
    EXPECT_TRUE(savedBytes.startsWith("id;action"));
    EXPECT_EQ(service().requestsTo(path("/history/export")).back().queryValue("action"), "updated");
    // The button is off during the export, so it must be usable again once the file was handed
    // over.
    EXPECT_TRUE(kvtest::runUntil([&] { return view->historyTab()->exportButton()->isEnabled(); }));
}

// The export, pressed from the keyboard, is off while the file is made: the keyboard is back on
// it once saved, rather than on the filters or the list.
TEST_F(HistoryViewTest, TheExportGetsTheKeyboardBackOnceTheFileIsSaved)
{
    HistoryView* view = openView();
    cards(view);
    bool saved = false;
    view->historyTab()->setSaveFile([&](QWidget*, QString, QByteArray) -> QCoro::Task<bool> {
        saved = true;
        co_return true;
    });
    QWidget* exportButton = view->historyTab()->exportButton();
    ASSERT_TRUE(kvtest::pressFromKeyboard(exportButton));
    // The button is also enabled before the key press takes effect, so the wait needs the saved
    // flag as well.
    ASSERT_TRUE(kvtest::runUntil([&] { return saved && exportButton->isEnabled(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), exportButton) << "the keyboard went to " << kvtest::keyboardPlace();
}

// Takes the trash from five rows to three, one restored and one purged, and then restores the
// rest. Each step starts from the rows the one before left.
TEST_F(HistoryViewTest, TheTrashRestoresAndPurges)
{
    HistoryView* view = openView();
    view->showTab(1);
    TrashTab* trash = view->trashTab();
    ASSERT_TRUE(kvtest::runUntil([&] { return trash->findChildren<QWidget*>(u"trashRow"_s).size() == 5; }));
    EXPECT_TRUE(trash->canPurge());
    // The blocked rule: disabled, its reason as tooltip.
    QPushButton* blocked = nullptr;
    QPushButton* journal = nullptr;
    // A row's key is the item's type and id joined by a dash, as in journals-9001. Keys are used
    // because the order of the rows isn't part of the test.
    for (QWidget* row : trash->findChildren<QWidget*>(u"trashRow"_s)) {
        if (row->property("itemKey") == u"journal_rules-9004"_s)
            blocked = row->findChild<QPushButton*>(u"trashRestore"_s);
        if (row->property("itemKey") == u"journals-9001"_s)
            journal = row->findChild<QPushButton*>(u"trashRestore"_s);
    }
    ASSERT_TRUE(blocked && journal);
    EXPECT_FALSE(blocked->isEnabled());
    EXPECT_EQ(blocked->toolTip(), u"Le journal de cette règle a été supprimé."_s);
    shoot(u"trash-light"_s);

    // The row goes once the item is back in the dossier: five rows become four.
    journal->click();
    EXPECT_EQ(barText(), u"« Journal Caisse 2 » restauré."_s);
    EXPECT_EQ(MessageBar::current(window.get())->colour(), QColor(0x15, 0x80, 0x3D));
    ASSERT_TRUE(kvtest::runUntil([&] { return trash->findChildren<QWidget*>(u"trashRow"_s).size() == 4; }));

    // Purging asks twice.
    QToolButton* purge = nullptr;
    for (QWidget* row : trash->findChildren<QWidget*>(u"trashRow"_s))
        if (row->property("itemKey") == u"documents-9005"_s)
            purge = row->findChild<QToolButton*>(u"trashPurge"_s);
    ASSERT_TRUE(purge);
    // The bar of the restore may still be up, and barText() would return its text instead of the
    // purge's.
    MessageBar::hideCurrent(window.get());
    purge->click();
    auto* first = topDialog<AlertDialog>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), u"trashPurgeConfirm"_s);
    first->findChild<QPushButton*>(u"confirm"_s)->click();
    AlertDialog* second = nullptr;
    // The final question follows the first one and is an AlertDialog as well, so the wait goes by
    // its name.
    ASSERT_TRUE(kvtest::runUntil([&] {
        second = topDialog<AlertDialog>();
        return second && second->objectName() == u"trashPurgeFinal"_s;
    }));
    second->findChild<QPushButton*>(u"confirm"_s)->click();
    EXPECT_EQ(barText(), u"Élément supprimé définitivement."_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return trash->findChildren<QWidget*>(u"trashRow"_s).size() == 3; }));

    // Restoring the rest: the recurring entry is refused, the others come back.
    MessageBar::hideCurrent(window.get());
    ASSERT_TRUE(trash->restoreAllButton()->isEnabled());
    trash->restoreAllButton()->click();
    auto* ask = topDialog<AlertDialog>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->objectName(), u"trashRestoreAllConfirm"_s);
    ask->findChild<QPushButton*>(u"confirm"_s)->click();
    // Waits for the exact text. Three rows are left, and the message accounts for two of them: one
    // restored, one refused.
    EXPECT_TRUE(kvtest::runUntil([&] {
        MessageBar* bar = MessageBar::current(window.get());
        return bar && bar->text() == u"1 élément restauré, échecs : 1."_s;
    }));
}

// The trash's controls, pressed from the keyboard, are off while their answer comes: a row's
// restore and purge the service refuses stay, as does "restore all" after a partial restore, and
// the keyboard is back on the one pressed rather than on the next row or the search field.
TEST_F(HistoryViewTest, TheTrashControlsGetTheKeyboardBackOnceAnswered)
{
    HistoryView* view = openView();
    view->showTab(1);
    TrashTab* trash = view->trashTab();
    ASSERT_TRUE(kvtest::runUntil([&] { return trash->findChildren<QWidget*>(u"trashRow"_s).size() == 5; }));
    // Finds a control by its row's key and its own name. The search goes by QAbstractButton
    // because a row's restore and purge buttons are of different classes. A missing row gives
    // null.
    const auto rowControl = [&](const QString& key, const QString& name) -> QWidget* {
        for (QWidget* row : trash->findChildren<QWidget*>(u"trashRow"_s))
            if (row->property("itemKey") == key)
                return row->findChild<QAbstractButton*>(name);
        return nullptr;
    };
    // One control to press and what has to happen around it before its answer comes.
    struct Case {
        const char* what;
        QString key;        // the row, none for the toolbar's button
        QString control;
        std::string refused; // the service's path refused once, none for none
        QStringList dialogs; // the questions confirmed first
    };
    // A refused restore or purge leaves its row in place, so the first two cases can run on the
    // same five rows. Restoring all comes last because it takes rows away.
    const Case cases[] = {
        {"a row's restore refused", u"journals-9001"_s, u"trashRestore"_s, "/trash/journals/9001/restore", {}},
        {"a row's purge refused", u"documents-9005"_s, u"trashPurge"_s, "/trash/documents/9005",
         {u"trashPurgeConfirm"_s, u"trashPurgeFinal"_s}},
        {"restore all, one of them refused", {}, u"trashRestoreAll"_s, "", {u"trashRestoreAllConfirm"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // barText() is used below to tell that the answer came, so a bar from the previous case
        // must not be there.
        MessageBar::hideCurrent(window.get());
        // Only the next request to that path is answered with 409. Restoring all needs no forced
        // answer, as one of its items is refused anyway.
        if (!c.refused.empty())
            service().forceStatus(path(c.refused), 409, 1);
        QWidget* control = c.key.isEmpty() ? trash->restoreAllButton() : rowControl(c.key, c.control);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(kvtest::pressFromKeyboard(control));
        // A purge asks two questions in turn. Each is awaited by name, so that the first isn't
        // confirmed in place of the second.
        for (const QString& name : c.dialogs) {
            AlertDialog* ask = nullptr;
            ASSERT_TRUE(kvtest::runUntil([&] {
                ask = topDialog<AlertDialog>();
                return ask && ask->objectName() == name;
            }));
            ask->findChild<QPushButton*>(u"confirm"_s)->click();
        }
        ASSERT_FALSE(barText().isEmpty());
        // Waits until no row is busy, no full restore is running and the list isn't reloading, as
        // the keyboard can go back to the control only once it is enabled.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return !trash->state().busyKey() && !trash->state().restoringAll() && !trash->state().query().loading() &&
                   control->isEnabled();
        }));
        kvtest::drainEvents();
        // The same widget as the one pressed is expected, not just a button with the same name.
        EXPECT_EQ(QApplication::focusWidget(), control) << "the keyboard went to " << kvtest::keyboardPlace();
    }
}

// The trash's chips are made again only when what they show changes: a row's restore running
// leaves them the same widgets, unstyled again, and a chip chosen with Space keeps the keyboard in
// its place, made once for its answer (they were made again at every change of the tab, and twice
// per answer, the keyboard sent on to the search field).
TEST_F(HistoryViewTest, TheTrashChipsStayAsTheyWereUntilWhatTheyShowChanges)
{
    HistoryView* view = openView();
    view->showTab(1);
    TrashTab* trash = view->trashTab();
    ASSERT_TRUE(runUntil([&] { return trash->findChildren<QWidget*>(u"trashRow"_s).size() == 5; }));
    kvtest::drainEvents();
    // The chips share one object name; the type each of them filters by is kept in its chipType
    // property.
    const auto chipOf = [&](const QString& type) -> QPushButton* {
        for (QPushButton* chip : trash->findChildren<QPushButton*>(u"trashChip"_s))
            if (chip->property("chipType").toString() == type)
                return chip;
        return nullptr;
    };
    // Guarded pointers to the chips as they are now, to be compared after the row's restore has
    // started.
    QList<QPointer<QPushButton>> chips;
    for (QPushButton* chip : trash->findChildren<QPushButton*>(u"trashChip"_s))
        chips << chip;
    ASSERT_GT(chips.size(), 2);
    {
        SCOPED_TRACE("a row's restore running");
        QWidget* row = trash->findChild<QWidget*>(u"trashChips"_s);
        ASSERT_NE(row, nullptr);
        kvtest::RestyleCount styled(row);
        // The answer is held back for far longer than the check takes, so the restore is sure to
        // be running while the chips are looked at. releaseDelays() below lets it through.
        service().addDelay(path("/trash/journals/9001/restore"), std::chrono::minutes(5), 1);
        QPushButton* restore = nullptr;
        for (QWidget* row : trash->findChildren<QWidget*>(u"trashRow"_s))
            if (row->property("itemKey") == u"journals-9001"_s)
                restore = row->findChild<QPushButton*>(u"trashRestore"_s);
        ASSERT_NE(restore, nullptr);
        restore->click();
        // The tab now shows a busy row, which is the change that must leave the chips alone.
        ASSERT_TRUE(runUntil([&] { return trash->state().busyKey() == u"journals-9001"_s; }));
        kvtest::drainEvents();
        // A chip due for deletion can still exist for a while, so being alive isn't enough: it
        // must also still be in the row's layout.
        for (const QPointer<QPushButton>& chip : chips)
            EXPECT_TRUE(chip && row->layout()->indexOf(chip) >= 0) << "a chip was made again";
        EXPECT_EQ(styled.count(), 0) << "the chips took the style sheet again";
        service().releaseDelays();
        // The restore and the reload after it must be over before the second part begins, or their
        // changes would mix with the chip's.
        ASSERT_TRUE(runUntil([&] { return !trash->state().busyKey() && !trash->state().query().loading(); }));
        MessageBar::hideCurrent(window.get());
    }
    {
        SCOPED_TRACE("a chip chosen with Space");
        // Looked up again, because the answer to the restore may have changed what the chips show
        // and so replaced them.
        const QPointer<QPushButton> chip = chipOf(u"documents"_s);
        ASSERT_TRUE(chip);
        chip->setFocus();
        ASSERT_TRUE(runUntil([&] { return chip && chip->hasFocus(); })) << "the chip was made again";
        QTest::keyClick(chip, Qt::Key_Space);
        // The chosen type is set before the answer is in, so the end of the loading is awaited
        // too.
        ASSERT_TRUE(runUntil(
            [&] { return trash->state().typeFilter() == u"documents"_s && !trash->state().query().loading(); }));
        kvtest::drainEvents();
        // The chip may be a new widget after the answer; the keyboard has to be on that one, in
        // the same place.
        const QPointer<QPushButton> shown = chipOf(u"documents"_s);
        ASSERT_TRUE(shown);
        const QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, shown.data()) << "the keyboard went to "
                                         << (focused ? focused->objectName().toStdString() : "nothing");
        // Drains once more and looks at the same chip again: a second rebuild for the same answer
        // would have taken it out of the layout.
        kvtest::drainEvents();
        EXPECT_TRUE(shown && shown->parentWidget()->layout()->indexOf(shown) >= 0)
            << "the chips were made twice for one answer";
    }
}

TEST_F(HistoryViewTest, APurgeIsRefusedToWhoDoesNotManageTheFirm)
{
    // The collaborator sees no purge button; the service refuses him anyway.
    auto collaborator = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                                    tokenFor(seed().collaborator.email));
    // A second client, signed in as the collaborator. The view's right to purge is judged by this
    // user and not by the administrator of the fixture.
    ASSERT_TRUE(kvtest::run(collaborator->me()).value.has_value());
    auto* view = new HistoryView(*collaborator, dossier, nullptr);
    nav->open(RouteKind::page, view, {});
    view->showTab(1);
    // The rows must be there first: on an empty list the missing purge buttons would prove
    // nothing.
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->trashTab()->findChildren<QWidget*>(u"trashRow"_s).isEmpty(); }));
    EXPECT_FALSE(view->trashTab()->canPurge());
    EXPECT_TRUE(view->trashTab()->findChildren<QToolButton*>(u"trashPurge"_s).isEmpty());
    // With no button to press, the item is made by hand and the state's purge called directly,
    // which brings the service's own refusal back as the message.
    TrashItem item;
    item.type = u"journals"_s;
    item.id = 9001;
    item.label = u"Journal Caisse 2"_s;
    auto refused = kvtest::run(view->trashTab()->state().purge(item));
    // The outer value says that the call finished; the outcome inside it says how.
    ASSERT_TRUE(refused.value);
    EXPECT_EQ(refused.value->message, u"Seul un gestionnaire du cabinet peut purger la corbeille."_s);
    EXPECT_EQ(refused.value->tone, TrashOutcome::Tone::failure);
}

TEST_F(HistoryViewTest, TheActivityFeed)
{
    HistoryView* view = openView();
    view->showTab(2);
    ActivityTab* activity = view->activityTab();
    ASSERT_TRUE(kvtest::runUntil([&] { return activity->findChildren<QWidget*>(u"activityRow"_s).size() >= 5; }));
    const QList<QWidget*> rows = activity->findChildren<QWidget*>(u"activityRow"_s);
    // The feed comes newest first: the entries' postings among the recorded lines by their time.
    const auto rowOf = [&](const QString& time) -> QWidget* {
        for (QWidget* row : rows)
            if (row->findChild<QLabel*>(u"activityTime"_s)->text() == time)
                return row;
        return nullptr;
    };
    QWidget* bridge = rowOf(u"16/07/2025 01:30"_s);
    QWidget* offline = rowOf(u"15/07/2025 16:05"_s);
    QWidget* online = rowOf(u"14/07/2025 11:12"_s);
    ASSERT_TRUE(bridge && offline && online);
    // Compares positions in pairs, so lines standing between these three don't matter.
    EXPECT_LT(rows.indexOf(bridge), rows.indexOf(offline));
    EXPECT_LT(rows.indexOf(offline), rows.indexOf(online));
    // A line whose user isn't known still gets a text in that place.
    EXPECT_EQ(bridge->findChild<ElidedLabel*>(u"activityUser"_s)->fullText(), u"Utilisateur inconnu"_s);
    EXPECT_EQ(bridge->findChild<StatusBadge*>(u"activityOrigin"_s)->label(), u"Pont Brevalund"_s);
    EXPECT_EQ(offline->findChild<StatusBadge*>(u"activityOrigin"_s)->label(), u"Saisi hors ligne puis synchronisé"_s);
    EXPECT_EQ(offline->findChild<ElidedLabel*>(u"activityDeviceName"_s)->fullText(), u"MacBook Air de Sophie"_s);
    // A line entered online in the ordinary way has no badge for its origin.
    EXPECT_FALSE(online->findChild<StatusBadge*>(u"activityOrigin"_s));
    // A line without a time goes last.
    EXPECT_EQ(rows.back()->findChild<QLabel*>(u"activityTime"_s)->text(), u"-"_s);
    shoot(u"activity-light"_s);
}

// Opens the dialog of one party from a bare page, unfolds its change of city and closes it. The
// call is a coroutine that goes on only when the dialog has closed.
TEST_F(HistoryViewTest, TheHistoryOfOneRecord)
{
    auto* host = new QWidget;
    nav->open(RouteKind::page, host, {});
    bool closed = false;
    // A named lambda: a coroutine started from a temporary one reads its captures after the
    // temporary is gone.
    const auto show = [&]() -> QCoro::Task<void> {
        co_await showSubjectHistory(host, *api, DossierToken{token()}, 302, u"third-parties"_s, u"Ancien client SA"_s,
                                    Session::zoneOf(session.get()));
        closed = true;
    };
    // The coroutine starts at once and stops at its first wait, with the dialog on its way. The
    // test goes on beside it, and the task is held until the end.
    auto running = show();
    RevisionTile* tile = nullptr;
    // The page behind the dialog is empty, so any tile in the window is the dialog's; this party
    // has two revisions.
    ASSERT_TRUE(kvtest::runUntil([&] {
        const auto tiles = window->findChildren<RevisionTile*>();
        tile = tiles.isEmpty() ? nullptr : tiles.front();
        return tiles.size() == 2;
    }));
    EXPECT_EQ(service().requestsTo(path("/third-parties/302/history")).size(), 1u);
    EXPECT_EQ(window->findChild<ElidedLabel*>(u"subjectHistoryTitle"_s)->fullText(),
              u"Historique de Ancien client SA"_s);
    // The deletion has no changes: nothing unfolds; the city change does.
    RevisionTile* city = nullptr;
    // Of the two tiles just one can unfold, so the last match is the change of city.
    for (RevisionTile* t : window->findChildren<RevisionTile*>())
        if (t->expandable())
            city = t;
    ASSERT_TRUE(city);
    // A click near the top of the tile, 12 pixels down, where its heading is.
    QTest::mouseClick(city, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_TRUE(city->expanded());
    kvtest::drainEvents();
    EXPECT_EQ(city->findChild<QLabel*>(u"newValue"_s)->text(), u"Liège"_s);
    // The former value is struck through, beside the new one.
    EXPECT_TRUE(city->findChild<QLabel*>(u"oldValue"_s)->font().strikeOut());
    EXPECT_EQ(city->findChild<QLabel*>(u"version"_s)->text(), u"Version 7"_s);
    shoot(u"history-dialog-light"_s);
    window->findChild<QToolButton*>(u"closeHistory"_s)->click();
    // The coroutine refers to locals of this test, so its end must be awaited before they go out
    // of scope.
    EXPECT_TRUE(kvtest::runUntil([&] { return closed; }));
}

// Four pictures in each of two themes, eight files in all, such as history-dark.png. Nothing is
// compared.
TEST_F(HistoryViewTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR is not set";
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        const QString suffix = theme == u"papier" ? u"light"_s : u"dark"_s;
        auto* view = new HistoryView(*api, dossier, session.get());
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        // Called for its wait alone: the picture is taken once the cards are in.
        cards(view);
        shoot(u"history-"_s + suffix);
        view->showTab(1);
        kvtest::runUntil([&] { return !view->trashTab()->findChildren<QWidget*>(u"trashRow"_s).isEmpty(); });
        shoot(u"trash-"_s + suffix);
        view->showTab(2);
        kvtest::runUntil([&] { return !view->activityTab()->findChildren<QWidget*>(u"activityRow"_s).isEmpty(); });
        shoot(u"activity-"_s + suffix);
        bool closed = false;
        const auto show = [&]() -> QCoro::Task<void> {
            co_await showSubjectHistory(view, *api, DossierToken{token()}, 302, u"third-parties"_s,
                                        u"Ancien client SA"_s, Session::zoneOf(session.get()));
            closed = true;
        };
        auto running = show();
        QWidget* dialog = nullptr;
        // The history tab behind has tiles of its own, so they are counted inside the dialog and
        // not in the whole window.
        kvtest::runUntil([&] {
            dialog = window->findChild<QWidget*>(u"subjectHistory"_s);
            return dialog && dialog->findChildren<RevisionTile*>().size() == 2;
        });
        ASSERT_TRUE(dialog);
        // Unfolds what can be unfolded, so the picture shows old and new values.
        for (RevisionTile* t : dialog->findChildren<RevisionTile*>())
            t->setExpanded(true);
        shoot(u"history-dialog-"_s + suffix);
        window->findChild<QToolButton*>(u"closeHistory"_s)->click();
        // The flag and the lambda belong to this round of the loop, so the coroutine has to finish
        // before the round ends.
        kvtest::runUntil([&] { return closed; });
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

} // namespace
