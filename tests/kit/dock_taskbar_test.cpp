// The task bar and its chips, the questions in the navigator, the pop guard, and screenshots.
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "fake_editor.h"
#include "kit/dock/dock_question.h"
#include "kit/dock/dock_taskbar.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace kv;

namespace {

DockedSheet sheet(const QString& id, const QString& kind, const QString& title, const QString& token,
                  const QString& code, bool dirty, bool recovered = false)
{
    DockedSheet s;
    s.id = id;
    s.kind = kind;
    s.title = title;
    s.companyToken = token;
    s.companyCode = code;
    s.dirty = dirty;
    s.recovered = recovered;
    return s;
}

// Three sheets: two of the open dossier (one dirty), one of another dossier, recovered.
void fillThree(SheetDock& dock)
{
    // With tokA open, the first two sheets belong to the open dossier and the third to another
    // one. That decides their order, their labels and what a click does.
    dock.setCurrentCompanyToken(QStringLiteral("tokA"));
    dock.minimize(sheet(QStringLiteral("invoice_entry:tokA"), SheetKind::invoiceEntry(),
                        QStringLiteral("Facture · Brasserie du Parc 2026-0147"), QStringLiteral("tokA"),
                        QStringLiteral("BDP"), true));
    dock.minimize(sheet(QStringLiteral("third_party:tokA:new-customer"), SheetKind::thirdParty(),
                        QStringLiteral("Nouveau client · Atelier Vermeulen"), QStringLiteral("tokA"),
                        QStringLiteral("BDP"), false));
    DockedSheet other = sheet(QStringLiteral("import_review:tokB:881"), SheetKind::importReview(),
                              QStringLiteral("Validation · Proximus SA F-2026-3391"), QStringLiteral("tokB"),
                              QStringLiteral("LUX12"), true);
    dock.minimize(other);
}

// The palette is shared by the whole program, so a test that changes it has to put it back before
// it ends.
void usePalette(const QString& id)
{
    Palette p;
    p.roles = ThemeSpec::byId(id);
    ThemeHub::instance().setPalette(p);
}

// A window: navigator content above, the task bar at the bottom.
struct Shell {
    // Owns the navigator and the task bar, which are its children, and destroys them with it. A
    // Shell is declared after its dock, so the widgets that refer to the dock go first.
    QWidget window;
    Navigator* navigator = nullptr;
    DockTaskbar* taskbar = nullptr;

    explicit Shell(SheetDock& dock)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        navigator = new Navigator(&window);
        // The stretch of 1 gives the navigator the height that the task bar does not ask for.
        column->addWidget(navigator, 1);
        taskbar = new DockTaskbar(dock, &window);
        column->addWidget(taskbar);
        window.resize(960, 420);
        window.show();
        // After this, chips restore with the navigator as context, their questions open inside it,
        // and a pop docks unsaved live editors first.
        connectDockToNavigator(navigator, &dock);
    }
};

// Finds a chip by its object name, which contains the sheet id. The result is null while the bar
// has no such chip, for instance before pending events have run.
DockChip* chip(DockTaskbar* bar, const QString& id)
{
    return bar->findChild<DockChip*>(QStringLiteral("dock-chip-") + id);
}

} // namespace

TEST(DockTaskbar, ShowsOneChipPerVisibleSheetAndNoRoomWhenEmpty)
{
    // Labels and tooltips are translated, so the language is fixed before any of them is compared.
    AppLocale::instance().code.set(QStringLiteral("en"));
    SheetDock dock;
    DockTaskbar bar(dock);
    kvtest::drainEvents();
    EXPECT_EQ(bar.height(), 0);
    fillThree(dock);
    // The bar rebuilds its chips on the dock's signal, which is delivered by the event loop.
    // Without this step it would still be empty.
    kvtest::drainEvents();
    EXPECT_EQ(bar.maximumHeight(), DockTaskbar::kHeight);
    const QList<DockChip*> chips = bar.bar()->chips();
    ASSERT_EQ(chips.size(), 3);
    DockChip* other = chip(&bar, QStringLiteral("import_review:tokB:881"));
    ASSERT_TRUE(other);
    // The code of another dossier goes in front of the title in the label, while the tooltip keeps
    // the bare title.
    EXPECT_EQ(other->label(), QStringLiteral("Company LUX12 · Validation · Proximus SA F-2026-3391"));
    EXPECT_EQ(other->toolTip(), QStringLiteral("Validation · Proximus SA F-2026-3391\nRestore"));
    EXPECT_TRUE(bar.findChild<QWidget*>(QStringLiteral("dock-close-import_review:tokB:881")));
    DockChip* own = chip(&bar, QStringLiteral("invoice_entry:tokA"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->label(), QStringLiteral("Facture · Brasserie du Parc 2026-0147"));
    // The parts add up to 332 pixels, the most a chip may take, however long its title is.
    EXPECT_LE(own->width(), 10 + 15 + 7 + 260 + 5 + 6 + 2 + 23 + 4);

    // A recovered sheet says so in its tooltip.
    DockedSheet recovered = dock.sheets().front();
    // The flag is set by hand on a copy, because minimize clears it on the sheets it docks. The
    // chip is then built directly, without the bar.
    recovered.recovered = true;
    DockChip lone(dock, recovered);
    EXPECT_EQ(lone.toolTip(), recovered.title + QStringLiteral("\nRestore · Recovered after restart"));

    // Another user's sheets leave the bar.
    dock.setCurrentUser(QStringLiteral("someone else"));
    kvtest::drainEvents();
    EXPECT_EQ(bar.maximumHeight(), 0);
    EXPECT_TRUE(bar.bar()->chips().isEmpty());
}

TEST(DockTaskbar, ClickingAChipRestoresItThroughTheNavigator)
{
    SheetDock dock;
    Shell shell(dock);
    fillThree(dock);
    kvtest::drainEvents();
    QObject* seenContext = nullptr;
    QString restored;
    dock.registerRestorer(SheetKind::invoiceEntry(), [&](QObject* context, DockedSheet s) -> QCoro::Task<void> {
        seenContext = context;
        restored = s.id;
        co_return;
    });
    DockChip* own = chip(shell.taskbar, QStringLiteral("invoice_entry:tokA"));
    ASSERT_TRUE(own);
    // The click starts a coroutine, so its effect is waited for instead of being checked on the
    // next line.
    own->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !restored.isEmpty(); }));
    EXPECT_EQ(seenContext, shell.navigator);

    // A chip of another dossier opens that dossier instead.
    QStringList opened;
    dock.setOnOpenCompany([&](const QString& token) { opened << token; });
    DockChip* other = chip(shell.taskbar, QStringLiteral("import_review:tokB:881"));
    other->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("tokB")});
    // Besides asking for the dossier, the dock keeps the sheet as pending, ready for the workspace
    // of tokB to take.
    ASSERT_TRUE(dock.pendingRestore());
}

TEST(DockTaskbar, ClosingACleanChipAsksNothingAndADirtyOneAsksFirst)
{
    AppLocale::instance().code.set(QStringLiteral("en"));
    SheetDock dock;
    Shell shell(dock);
    fillThree(dock);
    kvtest::drainEvents();

    chip(shell.taskbar, QStringLiteral("third_party:tokA:new-customer"))->closeButton()->click();
    kvtest::drainEvents();
    EXPECT_EQ(dock.sheets().size(), 2u);
    // A depth of 0 means that no question was opened: the clean sheet went straight away and three
    // sheets became two.
    EXPECT_EQ(shell.navigator->depth(), 0);

    chip(shell.taskbar, QStringLiteral("invoice_entry:tokA"))->closeButton()->click();
    DockQuestion* question = nullptr;
    // The condition also assigns question, so the pointer is set as soon as the widget exists and
    // the loop ends.
    ASSERT_TRUE(kvtest::runUntil([&] { return (question = shell.window.findChild<DockQuestion*>()) != nullptr; }));
    shell.navigator->finishAnimations();
    ASSERT_TRUE(question->button(QStringLiteral("no")));
    EXPECT_EQ(question->button(QStringLiteral("yes"))->text(), QStringLiteral("Close without saving"));
    question->button(QStringLiteral("no"))->click();
    // The first question has to be gone before the next click. Otherwise the search that follows
    // could find the old one and press a button that no longer counts.
    kvtest::runUntil([&] { return shell.window.findChild<DockQuestion*>() == nullptr; });
    EXPECT_EQ(dock.sheets().size(), 2u);

    chip(shell.taskbar, QStringLiteral("invoice_entry:tokA"))->closeButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return (question = shell.window.findChild<DockQuestion*>()) != nullptr; }));
    question->button(QStringLiteral("yes"))->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dock.sheets().size() == 1u; }));
}

TEST(DockTaskbar, AProgrammaticPopDocksEveryDirtyLiveEditorFirst)
{
    SheetDock dock;
    dock.setCurrentUser(QStringLiteral("me"));
    Shell shell(dock);
    shell.navigator->open(RouteKind::page, new QWidget(), {});
    shell.navigator->open(RouteKind::page, new QWidget(), {});

    auto* dirty = new kvtest::FakeEditor(dock, QStringLiteral("customer_invoice:tokA:new"));
    dirty->text = QStringLiteral("Brasserie");
    Route* dirtyRoute = shell.navigator->open(RouteKind::dialog, dirty, {});
    // Minimising closes the editor's own route. This is set before attachDock, so the callback is
    // in place when the dock can first ask the editor to minimise.
    dirty->whenMinimized = [dirtyRoute] { dirtyRoute->close(); };
    dirty->attachDock();
    auto* clean = new kvtest::FakeEditor(dock, QStringLiteral("third_party:tokA:4"));
    Route* cleanRoute = shell.navigator->open(RouteKind::sheet, clean, {});
    clean->whenMinimized = [cleanRoute] { cleanRoute->close(); };
    clean->attachDock();
    shell.navigator->finishAnimations();

    // Four routes are open: two pages, a dialog and a sheet. Going back to the first leaves a
    // depth of 1 and would destroy both editors, so the text of the dirty one must be docked
    // before its widget goes.
    shell.navigator->popToFirst();
    shell.navigator->finishAnimations();
    kvtest::runUntil([&] { return dock.liveIds().isEmpty(); });
    EXPECT_EQ(shell.navigator->depth(), 1);
    // The clean editor leaves no sheet behind, so the dirty one is the only entry.
    ASSERT_EQ(dock.sheets().size(), 1u);
    EXPECT_EQ(dock.sheets().front().id, QStringLiteral("customer_invoice:tokA:new"));
    EXPECT_EQ(dock.sheets().front().data, (Json{{"text", "Brasserie"}}));
    EXPECT_TRUE(dock.liveIds().isEmpty());
    dock.remove(QStringLiteral("customer_invoice:tokA:new"));
}

TEST(DockTaskbar, TheEditorsQuestionInTheNavigatorKeepsTheWork)
{
    AppLocale::instance().code.set(QStringLiteral("en"));
    SheetDock dock;
    dock.setCurrentUser(QStringLiteral("me"));
    Shell shell(dock);
    auto* editor = new kvtest::FakeEditor(dock, QStringLiteral("import_review:tokA:9"));
    // Shows the real DockQuestion in the navigator instead of returning a prepared answer.
    editor->useKitQuestion = true;
    editor->text = QStringLiteral("Proximus");
    Route* route = shell.navigator->open(RouteKind::dialog, editor, {});
    editor->whenMinimized = [route] { route->close(); };
    editor->attachDock();
    shell.navigator->finishAnimations();

    bool done = false;
    bool mayClose = true;
    // Becomes null by itself when the editor is deleted, which happens after its route closes and
    // outside the test's control.
    QPointer<kvtest::FakeEditor> alive(editor);
    launch(
        [&]() -> QCoro::Task<void> {
            // The lambda writes to locals of the test by reference, so the test must not return
            // before done is set.
            const bool answer = co_await alive->confirmDiscard();
            mayClose = answer;
            done = true;
        },
        QStringLiteral("test"));
    DockQuestion* question = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (question = shell.window.findChild<DockQuestion*>()) != nullptr; }));
    shell.navigator->finishAnimations();
    EXPECT_EQ(question->button(QStringLiteral("keep"))->text(), QStringLiteral("Minimise"));
    question->button(QStringLiteral("keep"))->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    // "keep" docks the work and closes the route through whenMinimized. The answer is still false,
    // since the caller has nothing left to close.
    EXPECT_FALSE(mayClose);
    ASSERT_EQ(dock.sheets().size(), 1u);
    EXPECT_FALSE(dock.sheets().front().recovered);
    // The deletion of the editor can come later than the answer, so events run until it is gone.
    kvtest::runUntil([&] { return alive.isNull(); });
    dock.remove(QStringLiteral("import_review:tokA:9"));
}

TEST(DockTaskbar, Screenshots)
{
    AppLocale::instance().code.set(QStringLiteral("fr"));
    QDir().mkpath(QStringLiteral("/tmp/kv-shots"));
    for (const QString& theme : {QStringLiteral("papier"), QStringLiteral("encre")}) {
        // Set before the widgets are built, so they are created with the colours of this theme.
        usePalette(theme);
        SheetDock dock;
        Shell shell(dock);
        fillThree(dock);
        kvtest::drainEvents();
        QPalette bg = shell.window.palette();
        bg.setColor(QPalette::Window, Palette::current().background());
        shell.window.setPalette(bg);
        shell.window.setAutoFillBackground(true);
        // Low and wide, so that the three chips fit side by side. Draining afterwards lets the
        // layout settle before the picture is taken.
        shell.window.resize(1200, 160);
        kvtest::drainEvents();
        const QImage image = shell.window.grab().toImage();
        EXPECT_TRUE(image.save(QStringLiteral("/tmp/kv-shots/dock-%1.png").arg(theme)));
        // The bar is painted in the surface role end to end, the chip row included, with the
        // border role along its top.
        const int barTop = image.height() - DockTaskbar::kHeight;
        const QList<DockChip*> chips = shell.taskbar->bar()->chips();
        ASSERT_EQ(chips.size(), 3);
        // A point 3 pixels to the right of the first chip, in the gap before the next one, where
        // the row behind the chips shows through.
        const int gapX = chips[0]->mapTo(&shell.window, QPoint(chips[0]->width() + 3, 0)).x();
        EXPECT_EQ(image.pixelColor(4, barTop + 20).rgb(), Palette::current().surface().rgb());
        EXPECT_EQ(image.pixelColor(gapX, barTop + 20).rgb(), Palette::current().surface().rgb());
        EXPECT_EQ(image.pixelColor(image.width() - 3, barTop + 20).rgb(), Palette::current().surface().rgb());
        // Row 0 of the bar is the border line; the checks 20 pixels further down see the surface
        // colour.
        EXPECT_EQ(image.pixelColor(4, barTop).rgb(), Palette::current().border().rgb());
        EXPECT_EQ(image.pixelColor(4, 20).rgb(), Palette::current().background().rgb());

        // The question over a dirty chip.
        shell.window.resize(960, 420);
        chip(shell.taskbar, QStringLiteral("invoice_entry:tokA"))->closeButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return shell.window.findChild<DockQuestion*>() != nullptr; }));
        shell.navigator->finishAnimations();
        kvtest::drainEvents();
        EXPECT_TRUE(
            shell.window.grab().toImage().save(QStringLiteral("/tmp/kv-shots/dock-question-%1.png").arg(theme)));
        // Dismisses the question without an answer. The events are then drained, so the waiting
        // close request can finish before this round's shell and dock are destroyed.
        shell.navigator->pop();
        shell.navigator->finishAnimations();
        kvtest::drainEvents();
    }
    // Keeps the second theme from leaking into tests that run later in the same process.
    usePalette(QStringLiteral("papier"));
}

TEST(DockTaskbar, MinimizeButtonTooltipCarriesTheShortcut)
{
    AppLocale::instance().code.set(QStringLiteral("en"));
    int pressed = 0;
    // The shortcut is passed as text and appears in the tooltip; the click below calls the
    // callback directly.
    MinimizeButton withShortcut([&] { ++pressed; }, QStringLiteral("Ctrl+Shift+M"));
    EXPECT_EQ(withShortcut.objectName(), QStringLiteral("dock-minimize"));
    EXPECT_EQ(withShortcut.toolTip(), QStringLiteral("Minimise (Ctrl+Shift+M)"));
    withShortcut.click();
    EXPECT_EQ(pressed, 1);
    // With no shortcut given, the tooltip drops the brackets as well.
    MinimizeButton plain(nullptr);
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Minimise"));
    AppLocale::instance().code.set(QStringLiteral("fr"));
    // The existing button follows the change of language at once, without being rebuilt and
    // without running the event loop.
    EXPECT_EQ(withShortcut.toolTip(), QStringLiteral("Réduire (Ctrl+Shift+M)"));
}
