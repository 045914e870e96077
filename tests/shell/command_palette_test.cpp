// The command palette over a navigator, with fake scopes, a dock of its own and the dossier list of
// the test service: what it lists, how the keys move and run, and that it closes before running.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "shell/command_palette.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Fixture for a palette opened over a real navigator holding one page. SetUp builds what each test
// needs without the network, and a test that wants the service's dossiers calls makeClient()
// before open(true). The page, the dispatcher and the dock are handed to showCommandPalette(), so
// a test shapes the list by registering scopes and docking sheets first.
class PaletteTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The expected labels below are the English ones, such as "Bank" and "No result", so the
        // language is fixed before any text is built.
        AppLocale::instance().code.set(u"en"_s);
        navigator.resize(900, 700);
        // The workspace tabs as the features register them: the palette lists their views.
        kvtest::registerTabsOnly();
        FeatureRegistry::attach(&navigator, &kvtest::testRegistry());
        page = new QWidget;
        // Launched, not awaited, so SetUp can go on while the page stays up. The route name "home"
        // is what the refresh handler later looks for to tell that the palette has gone.
        launch(navigator.pushPage(page, u"home"_s), u"page"_s);
        navigator.show();
        kvtest::drainEvents();
        navigator.finishAnimations();
        // The same user id that sheet() writes into its entries, so the docked sheets belong to
        // the current user.
        dock.setCurrentUser(u"u1"_s);
    }

    void makeClient()
    {
        client =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
    }

    // Opens the palette and waits until it shows (and, with a client, until the dossiers came).
    CommandPalette* open(bool withClient = false)
    {
        // A test may open the palette several times. Left true from an earlier round, the flag
        // would end the next wait for closing at once.
        closed = false;
        launch(
            [this, withClient]() -> QCoro::Task<void> {
                // The co_await lasts as long as the palette is open, so `closed` turns true only
                // after the whole call has ended, not merely when a key was pressed.
                co_await showCommandPalette(page, withClient ? client.get() : nullptr, &dispatcher, &dock);
                closed = true;
            },
            u"palette"_s);
        kvtest::runUntil([this] { return navigator.topmost() && navigator.topmost()->name() == u"command_palette"_s; });
        navigator.finishAnimations();
        // The cast gives null when the topmost content is not a palette, which is why callers
        // assert the pointer before using it.
        auto* palette = qobject_cast<CommandPalette*>(navigator.topmost()->content());
        // The dossiers arrive from the service after the palette shows. Without this wait, a test
        // counting them could read the list too early.
        if (palette && withClient)
            kvtest::runUntil([palette] { return palette->companiesLoaded(); });
        return palette;
    }

    // Labels in the order of the rows the current query leaves. This differs from items(), which
    // the tests read for the full list with sections and targets.
    static QStringList shown(const CommandPalette* palette)
    {
        QStringList out;
        for (int i = 0; i < int(palette->visible().size()); ++i)
            out << palette->visibleItem(i)->label;
        return out;
    }

    static void key(QWidget* target, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        // sendEvent() delivers before it returns and does not take the event over, so the event
        // may live on the stack and the caller can check the selection on the next line.
        QApplication::sendEvent(target, &press);
    }

    // The dossier token tells whether the sheet belongs to the open dossier; the code is what the
    // subtitle shows when it does not, as in "Company ELS".
    DockedSheet sheet(const QString& id, const QString& title, const QString& company, const QString& code)
    {
        DockedSheet s;
        s.id = id;
        s.kind = SheetKind::miscEntry();
        s.title = title;
        s.companyToken = company;
        s.companyCode = code;
        s.userId = u"u1"_s;
        return s;
    }

    Navigator navigator;
    QWidget* page = nullptr;
    ShortcutDispatcher dispatcher;
    SheetDock dock;
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Built from `vault` and `prefs`, so it must stay declared after them: members are initialised
    // in declaration order and destroyed in reverse.
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> client;
    bool closed = false;
};

TEST_F(PaletteTest, OnTheDossierListNoViewsAndEveryDossier)
{
    makeClient();
    // Neither handler leads to a view, hence the count of 0 below. "palette" is registered so that
    // its absence from the list can be seen: "switch_company" comes first instead.
    ShortcutScope global(page, {{u"palette"_s, [] {}}, {u"switch_company"_s, [] {}}}, true, &dispatcher);
    CommandPalette* palette = open(true);
    ASSERT_TRUE(palette);
    EXPECT_TRUE(palette->queryField()->hasFocus());
    int views = 0, companies = 0;
    for (const auto& item : palette->items()) {
        // Each comparison adds 1 or 0, so both sections are counted in one pass.
        views += item.section == PaletteSection::views;
        companies += item.section == PaletteSection::companies;
    }
    EXPECT_EQ(views, 0);
    // No dossier is set as current on the dock here, so none is held back and the count equals the
    // seed.
    EXPECT_EQ(companies, int(seed().dossiers.size()));
    EXPECT_EQ(palette->items().front().actionId, u"switch_company"_s) << "the palette never offers itself";

    // Another Ctrl+K while it is open opens nothing more.
    launch(showCommandPalette(page, nullptr, &dispatcher, &dock), u"second"_s);
    kvtest::drainEvents();
    int palettes = 0;
    // Counts through the whole stack of routes, since looking at the topmost alone would miss a
    // second palette lying beneath it.
    for (const Route* r : navigator.routes())
        palettes += r->name() == u"command_palette"_s;
    EXPECT_EQ(palettes, 1);
}

TEST_F(PaletteTest, OpenDossierIsLeftOutAndDockedSheetsNameTheirDossier)
{
    makeClient();
    const QString openToken = QString::fromStdString(seed().dossiers.front().publicToken);
    // Marks the first seeded dossier as the open one. It must then be missing from the dossier
    // section, and the sheet docked from it needs no dossier name.
    dock.setCurrentCompanyToken(openToken);
    dock.minimize(sheet(u"s1"_s, u"OD 12"_s, openToken, u"OPN"_s));
    dock.minimize(sheet(u"s2"_s, u"OD 40"_s, u"elsewhere"_s, u"ELS"_s));
    QString opened;
    dock.setOnOpenCompany([&](const QString& token) { opened = token; });

    CommandPalette* palette = open(true);
    ASSERT_TRUE(palette);
    QStringList sheets;
    for (const auto& item : palette->items()) {
        if (item.section == PaletteSection::sheets) {
            sheets << item.label + u'|' + item.subtitle.value_or(u"-"_s);
        }
        if (item.section == PaletteSection::companies) {
            EXPECT_NE(item.targetId, openToken);
        }
    }
    // "-" stands for a missing subtitle: "OD 12" comes from the open dossier and has none, while
    // "OD 40" comes from another one and names it.
    EXPECT_EQ(sheets, (QStringList{u"OD 12|-"_s, u"OD 40|Company ELS"_s}));

    // Choosing a dossier opens it through the dock once the palette is gone.
    const QString other = QString::fromStdString(seed().dossiers.back().publicToken);
    // The last seeded dossier, as the first is the open one and is not offered.
    const QString name = QString::fromStdString(seed().dossiers.back().name);
    palette->queryField()->setText(name);
    ASSERT_FALSE(palette->visible().empty());
    key(palette->queryField(), Qt::Key_Return);
    // Still empty right after the key: choosing only starts the closing, and the dock's callback
    // comes later through the event loop.
    EXPECT_TRUE(opened.isEmpty());
    kvtest::runUntil([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened, other);
    // Checked without a further wait, so it also shows that the showCommandPalette() call had
    // already ended when the dossier was opened.
    EXPECT_TRUE(closed);
}

TEST_F(PaletteTest, KeysMoveWrapRunAndClose)
{
    int refreshed = 0;
    bool paletteGoneWhenRun = false;
    // Four handlers but three rows expected: "next" has a handler and yet is not listed. The scope
    // is declared after the variables its handler captures, so it is destroyed before them.
    ShortcutScope view(page,
                       {{u"go_bank"_s, [] {}},
                        {u"refresh"_s,
                         [&] {
                             ++refreshed;
                             paletteGoneWhenRun = navigator.topmost() && navigator.topmost()->name() == u"home"_s;
                         }},
                        {u"find"_s, [] {}},
                        {u"next"_s, [] {}}},
                       false, &dispatcher);
    CommandPalette* palette = open();
    ASSERT_TRUE(palette);
    EXPECT_EQ(shown(palette), (QStringList{u"Bank"_s, u"Refresh the view"_s, u"Search in the list"_s}));
    QLineEdit* query = palette->queryField();

    EXPECT_EQ(palette->selectedIndex(), 0);
    // With three rows the selection runs 0, up to 2, down to 0, down to 1. It ends on 1 on
    // purpose, so that the reset to 0 after typing can be seen.
    key(query, Qt::Key_Up);
    EXPECT_EQ(palette->selectedIndex(), 2) << "up on the first selects the last";
    key(query, Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 0) << "down on the last selects the first";
    key(query, Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 1);

    // Typing resets the selection; a section title matches its rows.
    QTest::keyClicks(query, u"views"_s);
    // No label contains "views": "Refresh the view" lacks the final s and drops out, and "Bank"
    // stays only through the title of its section.
    EXPECT_EQ(shown(palette), QStringList{u"Bank"_s});
    EXPECT_EQ(palette->selectedIndex(), 0);

    // Enter with no result does nothing and keeps the palette open.
    query->setText(u"nothing like this"_s);
    EXPECT_TRUE(palette->visible().empty());
    EXPECT_TRUE(palette->emptyText()->isVisibleTo(palette));
    EXPECT_EQ(palette->emptyText()->text(), u"No result"_s);
    key(query, Qt::Key_Return);
    // Closing and running go through the event loop, so pending events are handled first;
    // otherwise a palette about to close would still pass the check.
    kvtest::drainEvents();
    EXPECT_EQ(navigator.topmost()->name(), u"command_palette"_s);

    // Choosing "refresh": the palette closes first, the view's handler runs afterwards.
    query->setText(u"refresh"_s);
    // Key_Enter is the keypad's key, while the other cases use Key_Return; both must choose the
    // row.
    key(query, Qt::Key_Enter);
    EXPECT_NE(navigator.topmost()->name(), u"command_palette"_s);
    // The palette is already off the top here, yet the handler has not run: this pins the order
    // between the two.
    EXPECT_EQ(refreshed, 0);
    kvtest::runUntil([&] { return refreshed > 0; });
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(paletteGoneWhenRun);

    // Escape closes.
    palette = open();
    ASSERT_TRUE(palette);
    key(palette->queryField(), Qt::Key_Escape);
    kvtest::runUntil([&] { return closed; });
    EXPECT_TRUE(closed);
    // Still 1 from the earlier choice: Escape runs nothing, although a row was selected.
    EXPECT_EQ(refreshed, 1);
}

TEST_F(PaletteTest, PlacementAndCaptionsOfThisDesktop)
{
    CommandPalette palette(PaletteContext{});
    // 1400 - 620 = 780 leaves 390 on each side. Vertically int(86.4) is 86, so the top lands at 24
    // + 86 = 110.
    const QRect big = palette.placeIn(QRect(0, 0, 1400, 1000));
    EXPECT_EQ(big.size(), QSize(620, 520));
    EXPECT_EQ(big.left(), (1400 - 620) / 2);
    // 1000 - 48 - 520 = 432 free; alignment -0.6 leaves 20 % of it above.
    EXPECT_EQ(big.top(), 24 + int(432 * 0.2));
    const QRect small = palette.placeIn(QRect(0, 0, 500, 400));
    // Too small for 620 by 520, so the palette shrinks to the area less 24 on each side: 500 - 48
    // = 452 and 400 - 48 = 352.
    EXPECT_EQ(small.size(), QSize(452, 352));

    for (const Shortcut& row : kvtest::testRegistry().shortcutRows()) {
        const QString caption = ShortcutKeycaps::captionFor(&navigator, row.id);
        EXPECT_FALSE(caption.contains(u"⌘"_s) || caption.contains(u"⌥"_s) || caption.contains(u"⌃"_s))
            << row.id.toStdString();
        // Checked both ways: a row with `command` must start with "Ctrl+", and one without it must
        // not.
        EXPECT_EQ(caption.startsWith(u"Ctrl+"_s), row.command) << row.id.toStdString();
    }
    EXPECT_EQ(ShortcutKeycaps::captionFor(&navigator, u"palette"_s), u"Ctrl+K"_s);
    EXPECT_EQ(ShortcutKeycaps::captionFor(&navigator, u"create_alt"_s), u"Ctrl+Shift+N"_s);
    EXPECT_EQ(ShortcutKeycaps::captionFor(&navigator, u"go_invoice"_s), u"Ctrl+Shift+I"_s);
    EXPECT_EQ(ShortcutKeycaps::captionFor(&navigator, u"go_bank"_s), u"Ctrl+4"_s);
    EXPECT_EQ(ShortcutKeycaps::captionFor(&navigator, u"no_such_id"_s), QString());
    // An unknown id gives an empty caption and a widget that takes no room in its row.
    EXPECT_EQ(ShortcutKeycaps(u"no_such_id"_s).sizeHint(), QSize(0, 0));
}

// Writes pictures of the palette in a light and a dark theme when KV_SHOT_DIR names a folder.
TEST_F(PaletteTest, PicturesForReview)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(dir);
    makeClient();
    auto* column = new QVBoxLayout(page);
    auto* heading = new QLabel(u"Grand livre — Atelier Lumière"_s, page);
    heading->setFont(TextStyles::titleLarge());
    column->addWidget(heading);
    column->addStretch();
    ShortcutHandlers handlers;
    // The handlers do nothing; they are there so that the palette has many rows to draw.
    for (const char* id : {"go_dashboard", "go_entries", "go_documents", "go_bank", "go_vat", "create", "save", "find",
                           "refresh", "export", "delete", "match", "minimize", "preferences", "switch_company"})
        handlers[QString::fromLatin1(id)] = [] {};
    ShortcutScope scope(page, handlers, false, &dispatcher);
    dock.setCurrentCompanyToken(u"current"_s);
    dock.minimize(sheet(u"s1"_s, u"Facture fournisseur Dupont"_s, u"current"_s, u"ATL"_s));
    dock.minimize(sheet(u"s2"_s, u"Opération diverse 2025-014"_s, u"other"_s, u"BDU"_s));
    for (const char* theme : {"papier", "encre"}) {
        AppPreferencesState state;
        state.themeId = QString::fromLatin1(theme);
        applyTheme(*qApp, state, false);
        CommandPalette* palette = open(true);
        ASSERT_TRUE(palette);
        kvtest::drainEvents();
        navigator.finishAnimations();
        // Two downs move the selection from 0 to 2 for the first picture. The three ups further on
        // go 1, 0 and then wrap to the last row, which gives the picture of the list's end.
        key(palette->queryField(), Qt::Key_Down);
        key(palette->queryField(), Qt::Key_Down);
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(navigator.grab(), dir + u"/palette-"_s + QString::fromLatin1(theme) + u".png"_s));
        for (int i = 0; i < 3; ++i)
            key(palette->queryField(), Qt::Key_Up);
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(navigator.grab(), dir + u"/palette-end-"_s + QString::fromLatin1(theme) + u".png"_s));
        palette->queryField()->setText(u"bank"_s);
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(navigator.grab(), dir + u"/palette-query-"_s + QString::fromLatin1(theme) + u".png"_s));
        key(palette->queryField(), Qt::Key_Escape);
        // The next round must wait for this: while one palette is open, a second call opens
        // nothing.
        kvtest::runUntil([&] { return closed; });
        navigator.finishAnimations();
    }
}

} // namespace
