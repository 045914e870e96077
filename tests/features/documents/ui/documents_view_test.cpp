// The documents tab against the test service: filtering, sorting and paging reach the
// service, grid and list follow the appearance choice, the header follows its width, the
// search field keeps Ctrl+A to itself, and the row shortcuts walk and unfold the list.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "features/documents/ui/documents_filters.h"
#include "features/documents/ui/documents_header.h"
#include "features/documents/ui/documents_page.h"
#include "features/documents/ui/documents_view.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/segmented_control.h"
#include "kit/grid/data_grid.h"
#include "kit/selection/document_selection_bar.h"
#include "kit/selection/selection_check.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/shortcut_dispatcher.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Opens a real DocumentsView in a navigator window and checks it from both ends: what the widgets
// show, and which query values the test service logged. A test acts on the view or its state,
// calls settle() until the requests are answered and the page is built, then reads lastSent() or
// the widgets. Language, appearance and the shortcut dispatcher are shared by the whole process,
// so SetUp puts them in a known state. A new answer can build a new page, so pageView() is asked
// for again after each settle().
class DocsViewFixture : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        // Set before a view exists, so every test starts from the list and turns the grid on
        // itself if it needs it.
        setGridMode(false);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        // Row shortcuts are sent through this singleton; TearDown uninstalls it once the window
        // and its views are gone.
        ShortcutDispatcher::instance().install();
    }
    void TearDown() override
    {
        // The window and its leftover events go while the client and the stores it uses are still
        // alive; the members themselves are destroyed only after TearDown.
        window.reset();
        kvtest::drainEvents();
        ShortcutDispatcher::instance().uninstall();
        setGridMode(false);
    }

    // Changes a copy of the current preferences and sets it back whole, so the other choices keep
    // their values. An open view follows the change, which the grid test relies on.
    static void setGridMode(bool on)
    {
        AppPreferencesState s = AppPreferences::instance().current();
        s.gridMode = on;
        AppPreferences::instance().state.set(s);
    }

    QString dossier() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    // The address of the list's requests, as the service logs it.
    std::string documentsPath() const { return "/v1/companies/" + dossier().toStdString() + "/documents"; }

    // `session`: the signed-in user's, as the workspace hands it (none: a view shown alone).
    DocumentsView* open(Session* session = nullptr)
    {
        // Token and code are enough to open the tab. The wide year keeps the period from hiding
        // seeded documents, and its first day is the "from" value the tests expect.
        Company company;
        company.publicToken = dossier();
        company.code = u"D0"_s;
        FiscalYear year;
        year.code = u"ALL"_s;
        year.startsOn = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
        DocumentsState::Dependencies deps;
        deps.session = session;
        auto* view = new DocumentsView(*api, company, year, {}, std::move(deps));
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        settle(view);
        return view;
    }

    // Every request answered and the page on screen.
    void settle(DocumentsView* view)
    {
        // Several rounds, since an answer handled while draining can send the next request. When
        // the state shows the pending documents there may be no page to wait for, so the page and
        // its query are awaited only otherwise.
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        if (!view->state().showPending()) {
            ASSERT_TRUE(kvtest::runUntil(
                [&] { return view->pageView() != nullptr && !view->state().documentsQuery().loading(); }));
        }
        kvtest::drainEvents();
    }

    // The last documents request's value of `key`, none when it was not sent.
    std::optional<std::string> lastSent(const char* key)
    {
        // None stands both for "no request at all" and for "sent without this key". A test that
        // expects a key to be absent should therefore also check one that is present.
        const auto logged = service().requestsTo(documentsPath());
        if (logged.empty())
            return std::nullopt;
        return logged.back().queryValue(key);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the focused widget as they would for a user, and to the window when nothing
        // has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
        kvtest::drainEvents();
    }

    // The order counts: identity needs store and prefs, and api needs all three, so api is
    // declared after them and destroyed before them.
    kv::Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

// Clicks the middle of the segment holding the value. A value that no segment has clicks nothing,
// and the test then notices at its next check.
void clickSegment(SegmentedControl* control, const QVariant& value)
{
    for (int i = 0; i < control->segments().size(); ++i)
        if (control->segments().at(i).value == value)
            QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(i).center());
    kvtest::drainEvents();
}

TEST_F(DocsViewFixture, FilterSortAndPageReachTheService)
{
    DocumentsView* view = open();
    ASSERT_FALSE(view->state().visibleDocs().empty()) << "the seed gives the dossier documents";
    // The defaults of an untouched tab: the year's first day, page 1, 50 rows a page, and no sort
    // key, which leaves the order to the service.
    EXPECT_EQ(lastSent("from"), "2000-01-01");
    EXPECT_EQ(lastSent("page"), "1");
    EXPECT_EQ(lastSent("per_page"), "50");
    EXPECT_FALSE(lastSent("sort"));

    // The control's value travels as "direction". The rows are checked as well as the request, so
    // the filter must also have worked on the answer.
    clickSegment(view->filterBar()->controls()->typeControl(), u"purchase"_s);
    settle(view);
    EXPECT_EQ(lastSent("direction"), "purchase");
    for (const ImportedDocument& d : view->state().visibleDocs())
        EXPECT_EQ(d.direction, u"purchase"_s);
    EXPECT_TRUE(view->filterBar()->activeLine()->isVisible());
    // One filter is set, so the line uses its wording for a single one.
    EXPECT_EQ(view->filterBar()->activeLine()->countLabel()->text(), Strings::of(u"flt.active_one"_s));

    // The first toggle of a column sorts it ascending.
    view->state().toggleSort(u"number"_s);
    settle(view);
    EXPECT_EQ(lastSent("sort"), "number");
    EXPECT_EQ(lastSent("dir"), "asc");

    QTest::mouseClick(view->filterBar()->activeLine()->resetButton(), Qt::LeftButton);
    settle(view);
    // The reset must drop the key from the request altogether, and the line of active filters
    // disappears with it.
    EXPECT_FALSE(lastSent("direction"));
    EXPECT_FALSE(view->filterBar()->activeLine()->isVisible());

    // A page beyond the last one moves back to the last page.
    view->state().goToPage(9);
    settle(view);
    // Two requests follow one another here: page 9, then the last page once the answer shows that
    // 9 is too far. settle() may return between them, hence the extra wait. The seeded documents
    // fit on one page of 50, so the last page is 1.
    ASSERT_TRUE(kvtest::runUntil([&] { return lastSent("page") == std::optional<std::string>("1"); }));
    settle(view);
    EXPECT_EQ(view->state().page(), 1);
}

// A new answer (the 20-second refresh) builds a new page, which takes the list's place back:
// for as long as the user's session lasts only, since the place's key holds the search text.
TEST_F(DocsViewFixture, TheListsPlaceStaysWithTheSession)
{
    // Held by pointer so that the test can end this session and start another while the view stays
    // open.
    auto session = std::make_unique<Session>(*api);
    DocumentsView* view = open(session.get());
    ASSERT_TRUE(view->state().documentsQuery().value());
    // A copy, so that each page below is built from the same answer whatever the view loads
    // meanwhile.
    const DocumentsPage answer = *view->state().documentsQuery().value();
    // A page for a new answer, low enough for the dossier's rows to overflow it.
    const auto newPage = [&] {
        // Built directly on the view's state and actions, outside the navigator, which allows a
        // height of 260 that the rows overflow. The event drain lets the page lay itself out and
        // take its place back before it is read.
        auto page = std::make_unique<DocumentsPageView>(view->state(), view->actions(), answer, false, false, [] {});
        page->resize(1000, 260);
        page->show();
        kvtest::drainEvents();
        return page;
    };
    const auto shown = newPage();
    QScrollBar* bar = shown->listArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << answer.data.size() << " rows";
    // The middle is neither the top, where a new list starts, nor the bottom, where too large a
    // value would be cut off. With a maximum of 300 the place is 150, and only a remembered value
    // can give that again.
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    ASSERT_GT(place, 0);
    EXPECT_EQ(newPage()->listArea()->verticalScrollBar()->value(), place);

    // The assignment ends the first session. The state, its search and the answer are unchanged,
    // so a place of 0 can only come from the change of session.
    session = std::make_unique<Session>(*api);
    EXPECT_EQ(newPage()->listArea()->verticalScrollBar()->value(), 0) << "the next user's list starts at the top";
}

TEST_F(DocsViewFixture, SmallPagesHaveWorkingButtons)
{
    DocumentsView* view = open();
    const std::int64_t total = view->state().total();
    ASSERT_GE(total, 2);
    // A page size other than the default 50, so the value in the request must come from this call.
    view->state().setPerPage(25);
    settle(view);
    EXPECT_EQ(lastSent("per_page"), "25");
    DocumentsPaginationBar* bar = view->pageView()->pagination();
    ASSERT_TRUE(bar);
    // On page 1 there is nothing before, so both buttons that lead backwards are disabled.
    EXPECT_FALSE(bar->button(u"first"_s)->isEnabled());
    EXPECT_FALSE(bar->button(u"previous"_s)->isEnabled());
    // The range ends at the smaller of total and page size: 12 documents read 1 to 12 of 12, while
    // 40 would read 1 to 25 of 40.
    EXPECT_EQ(bar->rangeLabel()->text(),
              Strings::of(u"documents.page_range"_s, {{u"from"_s, u"1"_s},
                                                      {u"to"_s, QString::number(std::min<std::int64_t>(total, 25))},
                                                      {u"total"_s, QString::number(total)}}));
}

TEST_F(DocsViewFixture, GridOrListFollowsTheAppearanceAndTheWidth)
{
    DocumentsView* view = open();
    EXPECT_FALSE(view->pageView()->showsGrid());
    // Changed while the view is open, to show that it follows the setting without being reopened.
    setGridMode(true);
    settle(view);
    ASSERT_TRUE(view->pageView());
    EXPECT_TRUE(view->pageView()->showsGrid());

    // Grid mode is still on here, so the list shown at this width is the compact layout's doing.
    window->resize(719, 900);
    settle(view);
    EXPECT_TRUE(view->compact());
    ASSERT_TRUE(view->pageView());
    EXPECT_FALSE(view->pageView()->showsGrid()) << "compact lists win over grid mode";
    EXPECT_TRUE(view->phoneHeader()->isVisible());
    EXPECT_FALSE(view->filterBar()->isVisible());
    // The pagination bar itself stays; only its choice of page size is gone.
    EXPECT_EQ(view->pageView()->pagination()->perPageSelect(), nullptr) << "no page size on phone-sized windows";
}

TEST_F(DocsViewFixture, CtrlAInTheSearchSelectsItsText)
{
    DocumentsView* view = open();
    QLineEdit* search = view->searchField();
    search->setFocus();
    QTest::keyClicks(search, u"acme"_s);
    // Whatever is selected afterwards must come from Ctrl+A and not from the typing.
    search->deselect();
    // press() sends the key to the search field, which has the focus. Were the shortcut to pass on
    // to the list, rows would be selected and the count below would not be 0.
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(search->selectedText(), u"acme"_s);
    EXPECT_EQ(view->state().selection().count(), 0) << "no rows selected";
    EXPECT_EQ(view->state().searchText(), u"acme"_s);
}

TEST_F(DocsViewFixture, HeaderFollowsItsWidth)
{
    DocumentsView* view = open();
    // The header follows the width of its own area, not of the window.
    auto header = std::make_unique<DocumentsHeader>(view->state(), view->actions(), DocumentsCommands{});
    header->show();
    // The width given to the header and what must follow: two rows or one, the "more" button or
    // the export button in its place, and the search field's width.
    struct Case {
        int width;
        bool twoRows;
        bool more;
        int search;
    };
    // The widths stand in pairs on either side of a limit: 899 and 900 for the second row, 1149
    // and 1150 for the "more" button. The search goes from 240 to 200 and back to 240, so it is
    // narrowest in the middle range.
    for (const Case& c : {Case{899, true, true, 240}, Case{900, false, true, 200}, Case{1149, false, true, 200},
                          Case{1150, false, false, 240}}) {
        SCOPED_TRACE(c.width);
        header->resize(c.width, header->height());
        kvtest::drainEvents();
        EXPECT_EQ(header->currentLayout().twoRows, c.twoRows);
        // The layout's width, widened only as far as the search's hint needs to show whole.
        EXPECT_EQ(header->searchField()->width(),
                  std::max(c.search, kv::widthShowingHint(header->searchField(), 0)));
        // The parent is asked because it is what gets hidden around the button. isVisibleTo()
        // judges within the header, whatever the state of the windows above it.
        EXPECT_EQ(header->moreButton()->parentWidget()->isVisibleTo(header.get()), c.more);
        EXPECT_EQ(header->exportButton()->parentWidget()->isVisibleTo(header.get()), !c.more);
        // Applies any layout still pending, so the positions compared next belong to this width.
        header->layout()->activate();
        // In two rows the select button starts below the search field's bottom edge; in one row it
        // does not.
        EXPECT_EQ(header->selectModeButton()->y() > header->searchField()->geometry().bottom(), c.twoRows);
    }
}

TEST_F(DocsViewFixture, RowShortcutsWalkAndUnfold)
{
    DocumentsView* view = open();
    ASSERT_GE(view->state().rowCount(), 2);
    // Takes the focus away from any text field before the shortcuts are sent.
    window->setFocus();
    kvtest::drainEvents();
    // -1 means that the cursor is on no row.
    EXPECT_EQ(view->state().cursor(), -1);
    ASSERT_TRUE(ShortcutDispatcher::instance().dispatch(u"previous"_s));
    EXPECT_EQ(view->state().cursor(), 0) << "from no row, both directions land on the first";
    ASSERT_TRUE(ShortcutDispatcher::instance().dispatch(u"next"_s));
    EXPECT_EQ(view->state().cursor(), 1);
    kvtest::drainEvents();
    // The row at index 1, where the cursor now stands; "open" acts on the cursor's row.
    const std::int64_t id = view->state().visibleDocs().at(1).id;
    ASSERT_TRUE(ShortcutDispatcher::instance().dispatch(u"open"_s));
    EXPECT_EQ(view->state().expandedId(), id);
    kvtest::drainEvents();
    ASSERT_TRUE(ShortcutDispatcher::instance().dispatch(u"open"_s));
    EXPECT_FALSE(view->state().expandedId()) << "a second open folds it";

    // This filter leads to a view of the tab without preview and export, so the dispatcher must
    // report both as unavailable.
    view->state().setFilter([](DocumentFilters& f) { f.status = u"to_validate"_s; });
    settle(view);
    EXPECT_FALSE(ShortcutDispatcher::instance().isAvailable(u"preview"_s));
    EXPECT_FALSE(ShortcutDispatcher::instance().isAvailable(u"export"_s));
}

TEST_F(DocsViewFixture, ThePhoneSheetFiltersTheListBehindIt)
{
    // Resized before the view is opened, so the tab starts out compact rather than switching to
    // it.
    window->resize(719, 900);
    DocumentsView* view = open();
    ASSERT_TRUE(view->compact());
    // No filter is set yet, so the badge has nothing to count.
    EXPECT_FALSE(view->phoneHeader()->filtersBadge()->isVisible());
    QTest::mouseClick(view->phoneHeader()->filtersButton(), Qt::LeftButton);
    nav->finishAnimations();
    ASSERT_TRUE(nav->topmost());
    EXPECT_EQ(nav->topmost()->name(), u"documentsFilters"_s);
    // The sheet lies on top of the tab in the same navigator; its controls are looked up by object
    // name.
    auto* sheet = nav->topmost()->content();
    auto* type = sheet->findChild<SegmentedControl*>(u"typeFilter"_s);
    ASSERT_TRUE(type);
    // Sends the control's signal as a click on "sale" would. The control's own value must then
    // come back through the state, which is what the check on the open sheet proves.
    type->changeRequested(u"sale"_s);
    settle(view);
    EXPECT_EQ(lastSent("direction"), "sale");
    EXPECT_EQ(type->value(), QVariant(u"sale"_s)) << "the open sheet shows the new value";
    EXPECT_TRUE(view->phoneHeader()->filtersBadge()->isVisible());
    // One filter set, so the badge counts 1.
    EXPECT_EQ(view->phoneHeader()->filtersBadge()->text(), u"1"_s);
    EXPECT_TRUE(view->compactActiveLine()->isVisible());
}

// ---- pictures ------------------------------------------------------------------------------------

TEST_F(DocsViewFixture, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR names no folder";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        setGridMode(true);
        DocumentsView* view = open();
        kvtest::savePicture(window->grab(), dir + u"/documents_grid_"_s + theme + u".png"_s);

        // The appearance is switched on the open view, then its first row is unfolded for the
        // list's picture.
        setGridMode(false);
        settle(view);
        if (!view->state().visibleDocs().empty())
            view->state().setExpandedId(view->state().visibleDocs().front().id);
        settle(view);
        kvtest::savePicture(window->grab(), dir + u"/documents_list_"_s + theme + u".png"_s);

        // Three filters and a search together, so the picture shows the header and the active line
        // well filled. The list may be empty under them.
        view->state().setFilter([](DocumentFilters& f) {
            f.type = u"purchase"_s;
            f.status = u"pending"_s;
            f.amountMin = Decimal(100);
        });
        view->state().setSearchText(u"a"_s);
        settle(view);
        kvtest::savePicture(window->grab(), dir + u"/documents_filters_"_s + theme + u".png"_s);
        window->resize(719, 900);
        settle(view);
        kvtest::savePicture(window->grab(), dir + u"/documents_compact_"_s + theme + u".png"_s);
        // Back to the full width before the next theme. Its new view brings its own state, so the
        // filters set here do not reach it.
        window->resize(1400, 900);
        nav->pop();
        kvtest::drainEvents();
    }
}

} // namespace

// Ticking a row opens the selection bar above the list; the list scrolls by what the bar takes,
// so a second click aimed at the next row's box, where it was, ticks that row.
TEST_F(DocsViewFixture, TheNextRowsBoxStaysUnderThePointerWhenTheSelectionBarOpens)
{
    // The view is opened at the window's full width, with nothing selected and the list at its
    // top.
    DocumentsView* view = open();
    ASSERT_NE(view->pageView(), nullptr);
    // The boxes a user can see, from top to bottom. findChildren() follows the widget tree and not
    // the screen, hence the sort by global position. It looks in the current page each time, so it
    // stays right after a rebuild.
    const auto boxes = [&] {
        QList<SelectionCheck*> shown;
        for (SelectionCheck* box : view->pageView()->findChildren<SelectionCheck*>())
            if (box->isVisible() && box->shown())
                shown.append(box);
        std::sort(shown.begin(), shown.end(), [](SelectionCheck* a, SelectionCheck* b) {
            return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
        });
        return shown;
    };
    auto* bar = view->findChild<DocumentSelectionBar*>(u"documentsSelectionBar"_s);
    ASSERT_NE(bar, nullptr);
    // With nothing selected the bar takes no height at all.
    ASSERT_EQ(bar->height(), 0);
    QList<SelectionCheck*> before = boxes();
    ASSERT_GE(before.size(), 2);
    SelectionCheck* first = before.at(0);
    SelectionCheck* second = before.at(1);
    // The row is remembered by its key and the target by its point on the screen, as the widgets
    // may move or be replaced once the bar opens.
    const QString secondKey = second->key();
    const QPoint aimed = second->mapToGlobal(second->rect().center());

    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    // Waits for the bar's full height. While it is still growing, the rows are on the move and the
    // point would be tested too early.
    ASSERT_TRUE(kvtest::runUntil([&] { return bar->height() > 0 && bar->height() == bar->activeHeight(); }));
    kvtest::drainEvents();

    // Whatever is under the pointer now gets the click, as it would for a user.
    QWidget* under = QApplication::widgetAt(aimed);
    auto* box = qobject_cast<SelectionCheck*>(under);
    // widgetAt() gives the innermost widget, which may be a child of the box, so the search climbs
    // through the parents. It ends with no box when the point lies elsewhere.
    for (QWidget* w = under; !box && w; w = w->parentWidget())
        box = qobject_cast<SelectionCheck*>(w);
    ASSERT_NE(box, nullptr) << "no selection box under the pointer any more; under it: "
                            << (under ? under->metaObject()->className() : "nothing") << " "
                            << (under ? under->objectName().toStdString() : "") << ", the box aimed at now at "
                            << [&] {
                                   // Evaluated only for the failure's text: where the wanted box
                                   // is now, or -1 when it is not shown.
                                   for (SelectionCheck* b : boxes())
                                       if (b->key() == secondKey)
                                           return b->mapToGlobal(b->rect().center()).y();
                                   return -1;
                               }() << " against " << aimed.y();
    EXPECT_EQ(box->key(), secondKey) << "another row moved under the pointer";
    // Clicks the very point aimed at, translated into the box, and not the box's centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->mapFromGlobal(aimed));
    kvtest::drainEvents();
    // Two selected means that the second click added its row and did not untick the first.
    EXPECT_EQ(view->state().selection().count(), 2);
    EXPECT_TRUE(view->state().selection().selectedKeys().contains(secondKey));

    // Closing the bar gives the rows their place back.
    view->state().selection().clear();
    ASSERT_TRUE(kvtest::runUntil([&] { return bar->height() == 0; }));
    kvtest::drainEvents();
    for (SelectionCheck* b : boxes())
        if (b->key() == secondKey) {
            // The same point as before the bar opened, so the scrolling must undo exactly what the
            // bar took.
            EXPECT_EQ(b->mapToGlobal(b->rect().center()), aimed);
        }
    // The list began at its top and must be back there, with no scrolling left over from the bar.
    EXPECT_EQ(view->pageView()->listArea()->verticalScrollBar()->value(), 0);
}
