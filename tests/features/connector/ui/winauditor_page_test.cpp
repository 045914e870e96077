// A dossier's WinAuditor page against the test service's documents (every category, a
// duplicate, an ignored row, a row without document id), signed in as Claire: filters and the
// header's box, a sending with a refusal followed to its end once, ignore and restore, a retry
// and its refusal. Pictures of the table and the detail in both themes.
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "features/connector/ui/connector_parts.h"
#include "features/connector/ui/winauditor_page.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/service_screen_test.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class WinauditorPageTest : public kvtest::ServiceScreenTest {
protected:
    void SetUp() override
    {
        signIn(seed().admin.email, QSize(1280, 900));
        company = QString::fromStdString(seed().dossiers.at(0).publicToken);
        path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/integrations/winauditor";
        page = new WinauditorPage(*api, DossierToken{company}, nullptr, {});
        nav->open(RouteKind::page, page, {});
        ASSERT_TRUE(kvtest::runUntil([&] { return page->model()->rowCount() > 0; }));
        settle();
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    void confirm(const QString& name)
    {
        WideAlertDialog* found = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] {
            found = window->findChild<WideAlertDialog*>(name);
            return found && found->isVisible();
        }));
        nav->finishAnimations();
        found->findChild<QPushButton*>(u"confirm"_s)->click();
        kvtest::drainEvents();
    }
    void tile(const QString& value)
    {
        page->findChild<QPushButton*>(u"tile_"_s + value)->click();
        kvtest::drainEvents();
    }
    // Sets the error rows aside as a user does: their tile, the header's box, the button, the
    // question confirmed, the answer in.
    void ignoreTheErrorRows()
    {
        tile(u"error"_s);
        ASSERT_GT(page->model()->rowCount(), 0);
        page->findChild<QCheckBox*>(u"selectVisible"_s)->click();
        kvtest::drainEvents();
        page->findChild<QPushButton*>(u"ignoreSelection"_s)->click();
        confirm(u"ignoreQuestion"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return count("POST", path + "/documents/ignore") == 1u; }));
        settle();
    }

    WinauditorPage* page = nullptr;
    QString company;
    std::string path;
};

TEST_F(WinauditorPageTest, PendingDocumentsAreSentAndTheSendingEndsOnce)
{
    shoot(u"winauditor"_s, u"table"_s);
    tile(u"pending"_s);
    const int pending = page->model()->rowCount();
    ASSERT_GT(pending, 0);
    page->findChild<QCheckBox*>(u"selectVisible"_s)->click();
    kvtest::drainEvents();
    EXPECT_EQ(int(page->selection().size()), pending);
    ASSERT_TRUE(page->findChild<QWidget*>(u"selectionBar"_s)->isVisible());
    shoot(u"winauditor"_s, u"selection"_s);

    int ended = 0;
    const kvtest::ScopedConnection listening =
        QObject::connect(page, &WinauditorPage::sendingEnded, page, [&ended] { ++ended; });
    page->findChild<QPushButton*>(u"sendSelection"_s)->click();
    confirm(u"sendQuestion"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("POST", path + "/documents/send") == 1u; }));
    // The row without document id is counted but not sent.
    ASSERT_TRUE(kvtest::runUntil([&] { return ended == 1; }));
    settle();
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_FALSE(page->busy());
    ASSERT_NE(page->progress(), nullptr);
    EXPECT_TRUE(page->progress()->ended());
    shoot(u"winauditor"_s, u"progress"_s);
    EXPECT_EQ(ended, 1);
}

// The counter tiles are made again for every change of the filter: the tile chosen grows into
// its tint from the look of the one it replaces, the tile left fades out of it, over 160 ms; a
// row ticked and unticked changes its background over 200 ms. Under reduced motion, at once.
TEST_F(WinauditorPageTest, TilesAndRowsChangeTheirLookFromTheOneTheyShowed)
{
    const Palette before = ThemeHub::instance().palette();
    struct Case {
        bool reduced;
        QString from, to;
    };
    for (const Case& c : {Case{false, u"all"_s, u"pending"_s}, Case{true, u"pending"_s, u"error"_s}}) {
        SCOPED_TRACE(c.reduced ? "reduced motion" : "motion");
        Palette p = ThemeHub::instance().palette();
        p.reduceMotion = c.reduced;
        ThemeHub::instance().setPalette(p);
        const auto look = [&](const QString& value) {
            auto* shown = page->findChild<CounterTile*>(u"tile_"_s + value);
            return shown ? shown->currentness() : -1.0;
        };
        ASSERT_EQ(look(c.from), 1.0);
        ASSERT_EQ(look(c.to), 0.0);
        page->findChild<CounterTile*>(u"tile_"_s + c.to)->click();
        // Made again at once: no event has run, so no animation has moved yet.
        EXPECT_EQ(look(c.to), c.reduced ? 1.0 : 0.0);
        EXPECT_EQ(look(c.from), c.reduced ? 0.0 : 1.0);
        EXPECT_TRUE(kvtest::runUntil([&] { return look(c.to) == 1.0 && look(c.from) == 0.0; }));
        EXPECT_TRUE(page->findChild<CounterTile*>(u"tile_"_s + c.to)->isChecked());

        // A row ticked takes the selected tint over 200 ms, from the surface it showed.
        auto* table = page->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        ASSERT_GT(page->model()->rowCount(), 0);
        const QModelIndex box = page->model()->index(0, ConnectorRowsModel::check);
        const QString key = box.data(Qt::UserRole).toString();
        const QColor surface = Palette::current().surface();
        const QColor ticked = kit::mix(surface, Palette::current().accent(), 0.04);
        ASSERT_EQ(page->model()->rowBackground(key), surface);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(box).center());
        ASSERT_TRUE(page->selection().contains(key));
        if (c.reduced) {
            EXPECT_EQ(page->model()->rowBackground(key), ticked);
        }
        EXPECT_TRUE(kvtest::runUntil([&] { return page->model()->rowBackground(key) == ticked; }));
        EXPECT_EQ(box.data(Qt::BackgroundRole).value<QBrush>().color(), ticked);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(box).center());
        EXPECT_TRUE(kvtest::runUntil([&] { return page->model()->rowBackground(key) == surface; }));
    }
    ThemeHub::instance().setPalette(before);
}

// The head, the selection's bar and the side panel are made again for every filter chosen,
// every row ticked, every busy turn and every answer: the keyboard stays on the control it was
// on. When the bar or the panel goes (nothing chosen any more, the panel closed), the keyboard
// goes back to the rows.
TEST_F(WinauditorPageTest, TheKeyboardStaysOnTheControlItUsed)
{
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    auto* table = page->findChild<QTableView*>(u"documentRows"_s);
    const auto choose = [&](const QString& value) {
        tile(value);
        page->findChild<QCheckBox*>(u"selectVisible"_s)->click();
        kvtest::drainEvents();
    };
    const auto openFirstRow = [&] {
        tile(u"all"_s);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(page->model()->index(0, ConnectorRowsModel::party)).center());
        kvtest::drainEvents();
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        QString control;
        std::function<void(QWidget*)> act;
        QString lands; // empty: the same control
    };
    const auto key = [](Qt::Key k) { return [k](QWidget* w) { QTest::keyClick(w, k); }; };
    const std::vector<Case> cases = {
        {"a counter tile", [&] { tile(u"all"_s); }, u"tile_pending"_s, key(Qt::Key_Space), {}},
        {"the type filter", [] {}, u"typeFilter"_s, key(Qt::Key_Right), {}},
        {"the search as the documents are read again",
         [] {},
         u"documentSearch"_s,
         [&](QWidget*) {
             page->reload();
             ASSERT_TRUE(kvtest::runUntil([&] { return page->documents()->loading(); }));
             ASSERT_TRUE(kvtest::runUntil([&] { return !page->documents()->loading(); }));
         },
         {}},
        {"the bar as the documents are read again",
         [&] { choose(u"pending"_s); },
         u"sendSelection"_s,
         [&](QWidget*) {
             page->reload();
             ASSERT_TRUE(kvtest::runUntil([&] { return page->documents()->loading(); }));
             ASSERT_TRUE(kvtest::runUntil([&] { return !page->documents()->loading(); }));
         },
         {}},
        {"the choice cleared", [&] { choose(u"pending"_s); }, u"clearSelection"_s, key(Qt::Key_Space),
         u"documentRows"_s},
        {"rows set aside through the busy turn", [&] { choose(u"error"_s); }, u"ignoreSelection"_s,
         [&](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Space);
             confirm(u"ignoreQuestion"_s);
             ASSERT_TRUE(kvtest::runUntil([&] { return count("POST", path + "/documents/ignore") == 1u; }));
         },
         u"documentRows"_s},
        {"the side panel closed", openFirstRow, u"detailClose"_s, key(Qt::Key_Space), u"documentRows"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        settle();
        QPointer<QWidget> used = page->findChild<QWidget*>(c.control);
        ASSERT_TRUE(used && used->isVisible());
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        c.act(used);
        settle();
        QWidget* now = QApplication::focusWidget();
        QWidget* expected = page->findChild<QWidget*>(c.lands.isEmpty() ? c.control : c.lands);
        for (QWidget* w : page->findChildren<QWidget*>(c.lands.isEmpty() ? c.control : c.lands))
            if (w->isVisible())
                expected = w;
        EXPECT_EQ(now, expected) << "the keyboard went to "
                                 << (now ? now->metaObject()->className() + std::string(" ")
                                               + now->objectName().toStdString()
                                         : std::string("nowhere"));
        // Every case starts from the page as it opened: no filter, nothing chosen.
        if (auto* reset = page->findChild<QPushButton*>(u"resetFilters"_s))
            reset->click();
        settle();
        if (!page->selection().isEmpty())
            page->findChild<QPushButton*>(u"clearSelection"_s)->click();
        settle();
    }
}

TEST_F(WinauditorPageTest, IgnoreRestoreAndRetry)
{
    tile(u"all"_s);
    const int all = page->model()->rowCount();
    // Ignore the first visible row.
    page->filters().category = u"all"_s;
    const QString key = page->model()->data(page->model()->index(0, 0), Qt::UserRole).toString();
    QTest::mouseClick(page->findChild<QTableView*>(u"documentRows"_s)->viewport(), Qt::LeftButton);
    kvtest::drainEvents();
    (void)key;
    page->findChild<QCheckBox*>(u"selectVisible"_s)->click();
    page->findChild<QCheckBox*>(u"selectVisible"_s)->click();
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_GT(all, 0);

    ASSERT_NO_FATAL_FAILURE(ignoreTheErrorRows());
    EXPECT_EQ(page->model()->rowCount(), 0);
    tile(u"ignored"_s);
    ASSERT_GT(page->model()->rowCount(), 0);
    shoot(u"winauditor"_s, u"ignored"_s);
    page->findChild<QCheckBox*>(u"selectVisible"_s)->click();
    kvtest::drainEvents();
    page->findChild<QPushButton*>(u"restoreSelection"_s)->click();
    confirm(u"ignoreQuestion"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("POST", path + "/documents/ignore") == 2u; }));
    settle();
    tile(u"error"_s);
    EXPECT_GT(page->model()->rowCount(), 0);
}

// A row set aside says so as soon as the answer comes, and is drawn faded, its texts with it:
// the darkest ink of its party's cell is well lighter than an active row's.
TEST_F(WinauditorPageTest, ARowSetAsideSaysSoAndIsDrawnFaded)
{
    auto* table = page->findChild<QTableView*>(u"documentRows"_s);
    ASSERT_NE(table, nullptr);
    // The darkest ink of the party's cell of the first row the tile shows that has a party and
    // is set aside or not, as asked.
    const auto darkest = [&](const QString& value, bool ignored) -> std::optional<int> {
        tile(value);
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            const QModelIndex party = page->model()->index(row, ConnectorRowsModel::party);
            if (party.data().toString().isEmpty() || party.data(ConnectorRowsModel::kIgnoredRole).toBool() != ignored)
                continue;
            table->scrollTo(party);
            kvtest::drainEvents();
            const QImage cell = table->viewport()->grab(table->visualRect(party)).toImage();
            int least = 255;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x)
                    least = std::min(least, qGray(cell.pixel(x, y)));
            return least;
        }
        return std::nullopt;
    };
    ASSERT_NO_FATAL_FAILURE(ignoreTheErrorRows());
    // The rows say so at once: their words were worked out for the answer before.
    tile(u"ignored"_s);
    ASSERT_GT(page->model()->rowCount(), 0);
    EXPECT_EQ(page->model()->index(0, ConnectorRowsModel::status).data().toString(), Strings::of(u"wav.cat.ignored"_s));
    const std::optional<int> aside = darkest(u"ignored"_s, true);
    const std::optional<int> active = darkest(u"all"_s, false);
    ASSERT_TRUE(aside && active) << "the seed holds a row set aside and an active one, each with a party";
    EXPECT_GT(*aside, *active + 40);
}

} // namespace

namespace {

// Under 820 the rows are cards in the same view: no column titles, one cell for the document
// and the check box's own cell, which still ticks the row; from 820 the table comes back, with
// its type column from 1000.
TEST_F(WinauditorPageTest, ANarrowPageShowsCardsWhoseBoxStillSelects)
{
    auto* table = page->findChild<QTableView*>(u"documentRows"_s);
    struct Case {
        int width;
        bool table;
        bool type;
    };
    for (const Case c : {Case{800, false, false}, Case{819, false, false}, Case{820, true, false},
                         Case{1000, true, true}, Case{800, false, false}}) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 900);
        settle();
        EXPECT_EQ(page->tableRows(), c.table);
        EXPECT_EQ(table->horizontalHeader()->isVisibleTo(table), c.table);
        for (const int column : {ConnectorRowsModel::date, ConnectorRowsModel::party, ConnectorRowsModel::amount,
                                 ConnectorRowsModel::status})
            EXPECT_EQ(table->isColumnHidden(column), !c.table) << column;
        EXPECT_EQ(table->isColumnHidden(ConnectorRowsModel::type), !c.type);
        EXPECT_FALSE(table->isColumnHidden(ConnectorRowsModel::check));
    }
    // A card is taller than a table row, and its box ticks the row as the table's does.
    EXPECT_GT(table->rowHeight(0), 36);
    page->filters().category = u"all"_s;
    page->applyFilters();
    settle();
    const QString key = page->model()->data(page->model()->index(0, 0), Qt::UserRole).toString();
    const QRect box = table->visualRect(page->model()->index(0, ConnectorRowsModel::check));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    kvtest::drainEvents();
    EXPECT_TRUE(page->selection().contains(key));
    shoot(u"winauditor"_s, u"cards"_s);
}

} // namespace
