// The documents grid and list rows on a fixed page of documents: row marks and actions of the
// grid, a shift-click range in the grid's own order, the unfolding and the selection of list
// rows, their badges and link, and the header's server sort. With KV_SHOT_DIR set it also
// takes pictures of the grid, the list and the compact rows in a light and a dark theme.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "features/documents/logic/document_row_rules.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_rows.h"
#include "kit/grid/grid_layout_store.h"
#include "kit/navigation/quick_open.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The "today" of every case.
const QDate kRowsUiToday(2025, 3, 14);

// Midnight local time on the given day, for fields that hold a date and time where the cases care
// only for the day.
QDateTime rowsUiDay(QDate d) { return QDateTime(d, QTime(0, 0)); }

// The few traits of a document that the cases vary. Callers use designated initializers, so the
// fields must stay in this order and a field left out keeps its default: {.id = 3} is an unpaid
// booked document of 100 gross with no due date.
struct RowsUiDoc {
    std::int64_t id;
    QString status = u"booked"_s;
    double gross = 100;
    std::optional<QDate> due;
    bool paid = false;
    bool duplicate = false;
    QString name = u"Brasserie du Parc"_s;
    std::optional<std::int64_t> partyId = 5;
};

// Fills a whole document from the few traits, deriving the rest from the id. Id 3 gives number
// F-2025-003, date 4 February 2025 and subject "Fournitures 3".
ImportedDocument rowsUiDocument(const RowsUiDoc& s)
{
    ImportedDocument d;
    d.id = s.id;
    d.type = u"purchases"_s;
    d.direction = u"purchase"_s;
    d.number = u"F-2025-%1"_s.arg(s.id, 3, 10, QChar(u'0'));
    // A higher id means a later date, so newest first is the same as descending id, which the
    // keyboard case counts on. Ids 1 to 16 fall on 2 to 17 February, clear of the locked month of
    // January.
    d.documentDate = rowsUiDay(QDate(2025, 2, 1).addDays(int(s.id)));
    if (s.due)
        d.dueDate = rowsUiDay(*s.due);
    d.subject = u"Fournitures %1"_s.arg(s.id);
    d.amountGross = s.gross;
    // The gross amount is the given one. Net is gross divided by 1.21 and VAT is the remainder, so
    // the two add up to gross again: 121 gives 100 and 21.
    d.amountNet = s.gross / 1.21;
    d.amountVat = s.gross - s.gross / 1.21;
    d.isPaid = s.paid;
    d.status = s.status;
    d.hasProbableDuplicate = s.duplicate;
    d.thirdPartyName = s.name;
    d.thirdPartyId = s.partyId;
    d.pdfUrl = u"https://files.example/%1.pdf"_s.arg(s.id);
    return d;
}

// The calendar year 2025 cut into twelve monthly periods, with kRowsUiToday inside it.
FiscalYear rowsUiYear()
{
    FiscalYear y;
    y.id = 1;
    y.code = u"2025"_s;
    y.startsOn = rowsUiDay(QDate(2025, 1, 1));
    y.endsOn = rowsUiDay(QDate(2025, 12, 31));
    for (int m = 1; m <= 12; ++m) {
        Period p;
        p.startsOn = rowsUiDay(QDate(2025, m, 1));
        // The last day comes from the calendar, so February ends on the 28th and April on the
        // 30th.
        p.endsOn = rowsUiDay(QDate(2025, m, QDate(2025, m, 1).daysInMonth()));
        // January alone is locked. A document has to be dated there on purpose to show a locked
        // period, as the fifth picture document is.
        p.isLocked = m == 1;
        y.periods.push_back(p);
    }
    return y;
}

// Holds one real DocumentsState over canned answers, and a host widget in which a case shows
// either a grid or a list. A case calls showGrid or showList once per host; to show something else
// it replaces both host and actions first.
class DocumentRowsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        // The layout store is a single shared instance, so it gets a backend built on this case's
        // own preferences. TearDown takes it out again before those preferences are destroyed.
        GridLayoutStore::instance().setBackend(std::make_shared<PreferencesGridStateBackend>(prefs));
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        Company company;
        company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
        company.name = u"Dossier"_s;
        DocumentsState::Dependencies deps;
        deps.loadReferenceLists = false;
        // The state's clock stands on the same day that the grid case passes to documentGridRows,
        // so what is overdue doesn't depend on the day the tests run.
        deps.now = [] { return QDateTime(kRowsUiToday, QTime(10, 0)); };
        // The lists answer with the page the case shows, never with the service's.
        deps.fetchPage = [this](DocumentsQueryArgs) -> QCoro::Task<DocumentsPage> { co_return DocumentsPage(shown); };
        deps.fetchImports = [](QString) -> QCoro::Task<std::vector<DocumentImport>> {
            co_return std::vector<DocumentImport>{};
        };
        // The state comes before the actions and the widgets, which are built on a reference to
        // it.
        state = std::make_unique<DocumentsState>(*api, company, rowsUiYear(), deps);
        host = std::make_unique<QWidget>();
        actions = new DocumentActions(*state, host.get());
    }
    void TearDown() override
    {
        // The widgets go first because they were built on the state. The state is then disposed
        // of, and pending events run while the object still exists; the second drain handles what
        // its destruction leaves in the queue.
        host.reset();
        state->dispose();
        kvtest::drainEvents();
        state.reset();
        kvtest::drainEvents();
        GridLayoutStore::instance().setBackend(nullptr);
    }

    // Makes the documents the one and only page, both for the state now and for later fetches. An
    // empty list gives a total of 0 but still one page.
    DocumentsPage page(const std::vector<ImportedDocument>& docs)
    {
        DocumentsPage p;
        p.data = docs;
        p.total = std::int64_t(docs.size());
        p.currentPage = 1;
        p.lastPage = 1;
        // Two copies are needed: the fake fetch answers from shown, while setVisibleDocs tells the
        // state at once, without waiting for a fetch.
        shown = p;
        state->setVisibleDocs(docs, p.total);
        return p;
    }

    // Shows a grid that fills the host. The host must not have a layout yet, since Qt doesn't
    // install a second one on the same widget. Events are drained before returning so that callers
    // can read cell and row positions.
    DataGrid* showGrid(const std::vector<ImportedDocument>& docs, QSize size = {1400, 420})
    {
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // page(docs) runs as an argument, so the state already knows the documents when the grid
        // is built.
        DataGrid* grid = makeDocumentsGrid(*state, *actions, page(docs), nullptr, host.get());
        layout->addWidget(grid);
        host->resize(size);
        host->show();
        kvtest::drainEvents();
        return grid;
    }

    // The rows of a list, one under the other, as the view lays them out.
    QList<QWidget*> showList(const std::vector<ImportedDocument>& docs, bool phone = false, int width = 1280)
    {
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        if (!phone)
            layout->addWidget(makeDocumentListHeader(*state, host.get()));
        QList<QWidget*> rows;
        // The state learns of the documents before the rows are made from them.
        page(docs);
        for (const ImportedDocument& d : docs) {
            // The desktop row is told whether it is the first, found by comparing ids, so ids in a
            // list should be unique. With no documents the loop body never runs and front() is not
            // reached.
            QWidget* row = phone ? makeDocumentPhoneRow(*state, *actions, d, host.get())
                                 : makeDocumentRow(*state, *actions, d, d.id == docs.front().id, host.get());
            layout->addWidget(row);
            rows << row;
        }
        // The stretch takes the spare height, so the rows keep their own height at the top instead
        // of being spread over the 600 pixels.
        layout->addStretch(1);
        host->resize(width, 600);
        host->show();
        kvtest::drainEvents();
        return rows;
    }

    // A click on a row's line, away from its links and buttons (on the subject).
    void clickRow(QWidget* row, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* line = row->findChild<QWidget*>(u"documentRowLine"_s);
        // A failed ASSERT leaves only this helper, not the case that called it, so the case goes
        // on without the click.
        ASSERT_NE(line, nullptr);
        auto* subject = row->findChild<QWidget*>(u"subject"_s);
        // The click position is relative to the line, so the centre of the subject is mapped into
        // the line's coordinates. A row without a subject is clicked at half its width, 8 pixels
        // from the top.
        const QPoint at = subject ? subject->mapTo(line, subject->rect().center()) : QPoint(line->width() / 2, 8);
        QTest::mouseClick(line, Qt::LeftButton, modifiers, at);
        kvtest::drainEvents();
    }

    // Null when the row has no details widget, which the cases take to mean that it is folded.
    QWidget* detailsOf(QWidget* row) { return row->findChild<QWidget*>(u"documentDetails"_s); }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    // Built from store and prefs, so it must be declared after them: members are constructed in
    // order of declaration and destroyed in reverse.
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    // The answer of the fake fetch. It ignores the query, so sorting or fetching again brings back
    // the same documents in the same order.
    DocumentsPage shown;
    std::unique_ptr<DocumentsState> state;
    std::unique_ptr<QWidget> host;
    // Belongs to the current host and is made again whenever a case replaces the host.
    DocumentActions* actions = nullptr;
};

// ---- grid ----------------------------------------------------------------------------------

TEST_F(DocumentRowsTest, GridMarksRowsAndDisablesTheirActions)
{
    const QDate yesterday = kRowsUiToday.addDays(-1);
    // The documents differ by one trait at a time. 2 and 3 are both past due but only 3 is paid; 1
    // and 4 are both probable duplicates but only 1 is merged; 5 has nothing to mark.
    const std::vector<ImportedDocument> docs{
        rowsUiDocument({.id = 1, .status = u"merged"_s, .duplicate = true}),
        rowsUiDocument({.id = 2, .status = u"pending"_s, .due = yesterday}),
        rowsUiDocument({.id = 3, .status = u"pending"_s, .due = yesterday, .paid = true}),
        rowsUiDocument({.id = 4, .status = u"pending"_s, .duplicate = true}),
        rowsUiDocument({.id = 5, .status = u"booked"_s}),
    };
    const auto rows = documentGridRows(docs, kRowsUiToday);
    ASSERT_EQ(rows->count(), 5);
    // Keys carry the document's id, not its row: row 1 holds document 2.
    EXPECT_EQ(rows->key(1), u"document:2"_s);

    // Merged wins over duplicate: the row is struck through and muted, and the duplicate mark is
    // left out.
    const auto merged = rows->style(0);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->strike);
    EXPECT_TRUE(merged->muted);
    EXPECT_TRUE(merged->icon.isNull());

    // Document 2 is both pending and overdue. A row has a single icon, and overdue takes it.
    const auto overdue = rows->style(1);
    ASSERT_TRUE(overdue);
    EXPECT_EQ(overdue->foreground, Palette::current().error());
    EXPECT_FALSE(overdue->icon.isNull());
    EXPECT_EQ(overdue->iconTooltip, Strings::of(u"grid.overdue"_s));

    const auto paid = rows->style(2); // paid: only the pending mark
    ASSERT_TRUE(paid);
    EXPECT_FALSE(paid->foreground);
    EXPECT_EQ(paid->iconTooltip, Strings::of(u"grid.to_validate"_s));

    // Document 4 is pending too, but the duplicate mark takes the icon.
    const auto duplicate = rows->style(3);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->iconTooltip, Strings::of(u"documents.duplicates.badge_tooltip"_s));
    EXPECT_FALSE(rows->style(4));

    // The merged document cannot be edited; booking waits for a pending document that no
    // action holds.
    DataGrid* grid = showGrid(docs);
    // Asks the grid afresh on every call, so the result follows the state of the moment. The row
    // is the index in docs, not the place on screen: row 0 is document 1, although the grid shows
    // the newest first.
    const auto actionsOf = [&](int row) { return grid->callbacks().actions(row); };
    ASSERT_EQ(actionsOf(0).size(), 5);
    EXPECT_FALSE(actionsOf(0)[kDocActEdit].trigger);
    EXPECT_TRUE(actionsOf(4)[kDocActEdit].trigger);
    EXPECT_FALSE(actionsOf(4)[kDocActBook].trigger); // booked already
    EXPECT_TRUE(actionsOf(1)[kDocActBook].trigger);
    // Takes a document id, not a row. Document 2 sits in row 1, which loses its booking action
    // while row 3, document 4, keeps its own.
    state->setBusyId(2);
    EXPECT_FALSE(actionsOf(1)[kDocActBook].trigger);
    EXPECT_TRUE(actionsOf(3)[kDocActBook].trigger);
    EXPECT_EQ(actionsOf(1)[kDocActBook].tooltip, Strings::of(u"documents.book"_s));
}

TEST_F(DocumentRowsTest, ShiftClickInAGridSortedByAmountSelectsTheDisplayedRange)
{
    // Service order 1..5; by gross amount the order is 3, 5, 1, 4, 2.
    const double gross[] = {300, 900, 100, 400, 200};
    std::vector<ImportedDocument> docs;
    for (int i = 0; i < 5; ++i)
        docs.push_back(rowsUiDocument({.id = i + 1, .gross = gross[i]}));
    DataGrid* grid = showGrid(docs);
    // Finds the point to click for a displayed row and a column id. The column's place among the
    // visible columns is looked up first, as it need not equal the id; the column must be visible,
    // or the place stays at -1.
    const auto at = [&](int displayIndex, int column) {
        int visible = -1;
        for (int i = 0; i < grid->visibleColumns().size(); ++i)
            if (grid->visibleColumns().at(i) == column)
                visible = i;
        return QPoint(grid->headerCellRect(visible).center().x(), grid->rowRect(displayIndex).center().y());
    };
    // The header of the gross amount: ascending.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(at(0, kDocColGross).x(), grid->headerCellRect(0).center().y()));
    kvtest::drainEvents();
    const QStringList shown{u"document:3"_s, u"document:5"_s, u"document:1"_s, u"document:4"_s, u"document:2"_s};
    EXPECT_EQ(state->selection().visibleKeys(), shown);

    // Control-click the second displayed row (anchor), shift-click the fourth.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at(1, kDocColNumber));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(3, kDocColNumber));
    kvtest::drainEvents();
    // Displayed rows 1 to 3 hold documents 5, 1 and 4. A range taken in page order between the
    // same two ends would hold only 4 and 5.
    EXPECT_EQ(state->selection().selectedKeys(), (QStringList{u"document:5"_s, u"document:1"_s, u"document:4"_s}));
    // The selection took both clicks: the highlighted row did not move.
    EXPECT_EQ(grid->cursor(), -1);

    // A plain click moves the highlighted row, and the state's cursor follows by document.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(4, kDocColNumber));
    kvtest::drainEvents();
    EXPECT_EQ(state->cursor(), 1); // document 2 is second in the page
}

TEST_F(DocumentRowsTest, AGridMadeAgainForANewAnswerKeepsTheKeyboardsRow)
{
    // Shown newest first: documents 5, 4, 3, 2, 1.
    std::vector<ImportedDocument> docs;
    for (int i = 0; i < 5; ++i)
        docs.push_back(rowsUiDocument({.id = i + 1}));
    // The grid's current row is an index into docs, whatever the display order. With no current
    // row the result is -1, which no document has.
    const auto currentId = [&](const DataGrid* grid) {
        return grid->currentRow() ? docs[std::size_t(*grid->currentRow())].id : std::int64_t(-1);
    };
    DataGrid* grid = showGrid(docs);
    grid->setFocus();
    // The first press lands on the first displayed row, document 5, and the next two move on to 4
    // and 3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(currentId(grid), 3);

    // The answer after a save: the same page, a new grid in place of the old one.
    delete grid;
    // The host still has its layout, so the new grid is made directly and added to it; showGrid
    // would try to install a second layout.
    grid = makeDocumentsGrid(*state, *actions, page(docs), nullptr, host.get());
    host->layout()->addWidget(grid);
    kvtest::drainEvents();
    // No key has reached the new grid yet, so its current row can only come from what outlived the
    // old grid.
    EXPECT_EQ(currentId(grid), 3);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(currentId(grid), 2) << "Down started again from the first row";
    ASSERT_TRUE(state->currentDoc());
    EXPECT_EQ(state->currentDoc()->id, 2);
}

// ---- list ----------------------------------------------------------------------------------

TEST_F(DocumentRowsTest, ListClickUnfoldsOneRowAtATime)
{
    // The same row widgets are used to the end, so rows must fold and unfold in place rather than
    // be replaced.
    const auto rows = showList({rowsUiDocument({.id = 1}), rowsUiDocument({.id = 2})});
    clickRow(rows[0]);
    EXPECT_EQ(state->expandedId(), std::optional<std::int64_t>(1));
    ASSERT_NE(detailsOf(rows[0]), nullptr);
    EXPECT_TRUE(detailsOf(rows[0])->isVisible());

    clickRow(rows[0]);
    EXPECT_FALSE(state->expandedId());
    kvtest::drainEvents();
    EXPECT_EQ(detailsOf(rows[0]), nullptr);

    clickRow(rows[0]);
    clickRow(rows[1]);
    kvtest::drainEvents();
    // The state holds a single expanded id, so unfolding document 2 folds document 1.
    EXPECT_EQ(state->expandedId(), std::optional<std::int64_t>(2));
    EXPECT_EQ(detailsOf(rows[0]), nullptr);
    EXPECT_NE(detailsOf(rows[1]), nullptr);
}

TEST_F(DocumentRowsTest, ListClickTogglesWhileSelectingAndControlClickSelects)
{
    const auto rows = showList({rowsUiDocument({.id = 1}), rowsUiDocument({.id = 2})});
    // Control-click with nothing selected: selected, nothing unfolds.
    clickRow(rows[1], Qt::ControlModifier);
    EXPECT_EQ(state->selection().selectedKeys(), QStringList{u"document:2"_s});
    EXPECT_FALSE(state->expandedId());

    // Something is selected: a plain click toggles.
    clickRow(rows[0]);
    // The keys stand in the order they were selected, not in page order.
    EXPECT_EQ(state->selection().selectedKeys(), (QStringList{u"document:2"_s, u"document:1"_s}));
    EXPECT_FALSE(state->expandedId());

    // Selection mode on with nothing selected: a plain click still toggles.
    state->selection().clear();
    state->selection().enter();
    clickRow(rows[0]);
    EXPECT_EQ(state->selection().selectedKeys(), QStringList{u"document:1"_s});
    EXPECT_FALSE(state->expandedId());
}

TEST_F(DocumentRowsTest, DuplicatesBadgeShowsUnlessMergedAndRestsWhileBusy)
{
    const auto rows = showList({
        rowsUiDocument({.id = 1, .status = u"merged"_s, .duplicate = true}),
        rowsUiDocument({.id = 2, .status = u"pending"_s, .duplicate = true}),
    });
    // A merged probable duplicate shows no badge.
    EXPECT_EQ(rows[0]->findChild<QWidget*>(u"duplicatesBadge"_s), nullptr);
    QWidget* badge = rows[1]->findChild<QWidget*>(u"duplicatesBadge"_s);
    ASSERT_NE(badge, nullptr);
    // A property that doesn't exist also reads as false. Finding true here shows that it does
    // exist, which gives the false check further down its meaning.
    EXPECT_TRUE(badge->property("clickable").toBool());
    EXPECT_EQ(badge->toolTip(), Strings::of(u"documents.duplicates.badge_tooltip"_s));

    // While an action runs on the document, the badge ignores clicks (and the row stays folded).
    host = std::make_unique<QWidget>();
    actions = new DocumentActions(*state, host.get());
    // Set before the rows are made, so the badge is built while its document is already busy.
    state->setBusyId(2);
    const auto busyRows = showList({rowsUiDocument({.id = 2, .status = u"pending"_s, .duplicate = true})});
    QWidget* busyBadge = busyRows[0]->findChild<QWidget*>(u"duplicatesBadge"_s);
    ASSERT_NE(busyBadge, nullptr);
    EXPECT_FALSE(busyBadge->property("clickable").toBool());
    QTest::mouseClick(busyBadge, Qt::LeftButton, {}, busyBadge->rect().center());
    kvtest::drainEvents();
    EXPECT_FALSE(state->expandedId());
}

TEST_F(DocumentRowsTest, NameWithoutThirdPartyIdIsNoLink)
{
    RowsUiDoc unnamed{.id = 4};
    unnamed.partyId = std::nullopt;
    const auto rows = showList({rowsUiDocument(unnamed), rowsUiDocument({.id = 5})});
    // With an id the name is a link to the party's sheet.
    auto* working = rows[1]->findChild<QuickLink*>(u"thirdPartyLink"_s);
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->cursor().shape(), Qt::PointingHandCursor);
    auto* link = rows[0]->findChild<QuickLink*>(u"thirdPartyLink"_s);
    // The name widget is there even without an id; what differs is the cursor and the missing tip.
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->tip(), nullptr);
    // A click on the name is a click on the row: it unfolds.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    kvtest::drainEvents();
    EXPECT_EQ(state->expandedId(), std::optional<std::int64_t>(4));
}

TEST_F(DocumentRowsTest, HeaderSortCyclesThroughTheServerSort)
{
    showList({rowsUiDocument({.id = 1})});
    // Looked up from the host because showList returns only the rows, not the header.
    auto* date = host->findChild<QAbstractButton*>(u"sort_date"_s);
    auto* number = host->findChild<QAbstractButton*>(u"sort_number"_s);
    ASSERT_NE(date, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(host->findChild<QAbstractButton*>(u"sort_type"_s), nullptr); // the type is not sortable
    // One click and the sort expected after it. An empty key means that no sort is set.
    struct Step {
        QAbstractButton* button;
        std::optional<QString> key;
        bool ascending;
    };
    // Three clicks on a column go through its first direction, the opposite one and no sort. Date
    // starts descending and number ascending. The last two steps leave date after one click:
    // number then begins its own cycle instead of taking over date's direction.
    const Step steps[] = {
        {date, u"date"_s, false},    {date, u"date"_s, true},      {date, std::nullopt, false},
        {number, u"number"_s, true}, {number, u"number"_s, false}, {number, std::nullopt, false},
        {date, u"date"_s, false},    {number, u"number"_s, true},
    };
    int i = 0;
    for (const Step& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        kvtest::drainEvents();
        EXPECT_EQ(state->sortKey(), s.key) << "step " << i;
        EXPECT_EQ(state->ascending(), s.ascending) << "step " << i;
        EXPECT_EQ(state->page(), 1);
        ++i;
    }
}

// ---- pictures ------------------------------------------------------------------------------

std::vector<ImportedDocument> rowsUiPictureDocs()
{
    const QDate yesterday = kRowsUiToday.addDays(-1);
    // Ids start at 11, so docs[0] is document 11 and docs[5] is document 16. The lines below the
    // list add by index the traits that RowsUiDoc has no field for, so a new document belongs at
    // the end.
    std::vector<ImportedDocument> docs{
        rowsUiDocument(
            {.id = 11, .status = u"pending"_s, .gross = 1250.4, .due = yesterday, .name = u"Brasserie du Parc"_s}),
        rowsUiDocument(
            {.id = 12, .status = u"pending"_s, .gross = 86.9, .duplicate = true, .name = u"Imprimerie Lenoir"_s}),
        rowsUiDocument({.id = 13, .status = u"pending"_s, .gross = 412, .name = u"Garage Delvaux"_s}),
        rowsUiDocument(
            {.id = 14, .status = u"booked"_s, .gross = -120.5, .paid = true, .name = u"Fiduciaire Meunier"_s}),
        rowsUiDocument(
            {.id = 15, .status = u"merged"_s, .gross = 86.9, .duplicate = true, .name = u"Imprimerie Lenoir"_s}),
        rowsUiDocument({.id = 16, .status = u"ignored"_s, .gross = 19.99, .name = u"Parking Central"_s}),
    };
    docs[0].subject = u"AB12 / CD-3"_s;
    docs[0].communication = u"+++090/9337/55493+++"_s;
    docs[1].thirdPartyWarning = ThirdPartyWarning{u"source_deleted"_s, std::nullopt};
    docs[2].origin = u"kestravon"_s;
    docs[2].accountantLocked = true;
    docs[3].direction = u"sale"_s;
    docs[3].type = u"invoices"_s;
    docs[3].isCreditNote = true;
    // The field gets a value first because the next two lines write through it.
    docs[3].accountingSoftware = AccountingSoftwareRef{};
    docs[3].accountingSoftware->ref = u"WA-2211"_s;
    docs[3].accountingSoftware->syncedAt = rowsUiDay(QDate(2025, 3, 2));
    docs[3].accountantSends = {AccountantSend{u"compta@example.be"_s, rowsUiDay(QDate(2025, 3, 3))}};
    docs[3].links = {DocumentLink{u"credit_note"_s, u"F-2025-009"_s, std::nullopt}};
    docs[4].documentDate = rowsUiDay(QDate(2025, 1, 20)); // a locked period
    docs[5].pdfUrl.reset();
    return docs;
}

TEST_F(DocumentRowsTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        const auto docs = rowsUiPictureDocs();
        // Saves the host as it stands, under a name made of view and theme, such as
        // documents-grid-papier.png. Events are drained before the grab so that pending layout and
        // painting are done.
        const auto shoot = [&](const QString& name) {
            paintAsScreen(*host, Palette::current());
            kvtest::drainEvents();
            EXPECT_TRUE(kvtest::savePicture(host->grab(), dir + u"/documents-"_s + name + u"-"_s + theme + u".png"_s));
        };
        // Every picture needs a host without a layout. The selection and the unfolded row live in
        // the state and outlast the host, so they are reset here as well.
        const auto fresh = [&] {
            host = std::make_unique<QWidget>();
            actions = new DocumentActions(*state, host.get());
            state->selection().clear();
            state->setExpandedId(std::nullopt);
        };

        fresh();
        DataGrid* grid = showGrid(docs, {1500, 330});
        state->selection().toggle(u"document:13"_s);
        grid->viewport()->update();
        shoot(u"grid"_s);

        fresh();
        // Set before showList so that the row of document 12 is already unfolded when it is made.
        state->setExpandedId(12);
        showList(docs, false, 1400);
        shoot(u"list"_s);

        fresh();
        state->selection().enter(u"document:12"_s);
        state->setExpandedId(13);
        showList(docs, true, 719);
        // showList sets a height of 600, so the greater height for the compact rows has to be set
        // after it.
        host->resize(719, 900);
        shoot(u"compact"_s);
    }
    state->selection().clear();
}

} // namespace
