// Restoring docked sheets: the dossier rule, the pending sheet, restoreNext and its cycling.
#include <gtest/gtest.h>

#include "kit/dock/sheet_dock.h"
#include "support/run_task.h"
#include "support/wait.h"

using namespace kv;

namespace {

// The id doubles as the title, and the code is the token in upper case, so "tokA" gives "TOKA".
// The dirty flag is left at its default, which counts as dirty; a test that needs a clean sheet
// clears it.
DockedSheet sheet(const QString& id, const QString& kind, const QString& token)
{
    DockedSheet s;
    s.id = id;
    s.kind = kind;
    s.title = id;
    s.companyToken = token;
    s.companyCode = token.toUpper();
    return s;
}

QStringList ids(const std::vector<DockedSheet>& sheets)
{
    QStringList out;
    for (const DockedSheet& s : sheets)
        out << s.id;
    return out;
}

// A workspace with its restorers: restoring opens a fake editor that takes its draft back,
// attaches itself as live and minimises itself into the dock when asked.
struct FakeWorkspace {
    // The closures given to the dock capture this workspace, so it must stay in place and outlive
    // any call the dock makes to them. The tests declare the dock first, which also keeps this
    // reference valid until the workspace is gone.
    SheetDock& dock;
    // Ids that arrived through a restorer, in order. An editor opened directly with openEditor
    // appears in open but not here.
    QStringList restored;
    QStringList open;
    int pauses = 0;

    explicit FakeWorkspace(SheetDock& d) : dock(d)
    {
        // Replaces the dock's real pause with one that returns at once, so tests do not wait. It
        // checks the requested length of 60 ms and counts the calls, which shows whether an open
        // editor had to be minimised first.
        dock.setSleep([this](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            EXPECT_EQ(pause.count(), 60);
            ++pauses;
            co_return;
        });
    }

    SheetDock::RestorerHandle registerKind(const QString& kind)
    {
        // Ignoring the returned handle leaves the restorer registered; it goes away through
        // unregisterRestorer. The sheet is passed by value, so the coroutine has its own copy.
        return dock.registerRestorer(kind, [this](QObject*, DockedSheet s) -> QCoro::Task<void> {
            restored << s.id;
            openEditor(s);
            co_return;
        });
    }

    void openEditor(const DockedSheet& s)
    {
        // take comes before attachLive, because attaching drops the docked copy with this id. When
        // nothing is docked, as for a sheet opened directly, the sheet passed in serves as the
        // draft.
        const DockedSheet draft = dock.take(s.id).value_or(s);
        open << draft.id;
        dock.attachLive(
            draft.id, [draft] { return draft; },
            [this, draft] {
                // The draft is docked before the editor is withdrawn, so it is never missing from
                // both places. Minimising also puts it at the end of the dock, which is what makes
                // restoreNext cycle.
                dock.minimize(draft);
                open.removeAll(draft.id);
                dock.detachLive(draft.id);
            });
    }
};

} // namespace

TEST(DockRestore, VisibleSheetsPutTheOpenDossierFirst)
{
    SheetDock dock;
    dock.minimize(sheet(QStringLiteral("b1"), SheetKind::miscEntry(), QStringLiteral("B")));
    dock.minimize(sheet(QStringLiteral("a1"), SheetKind::miscEntry(), QStringLiteral("A")));
    dock.minimize(sheet(QStringLiteral("n1"), SheetKind::miscEntry(), QString()));
    dock.minimize(sheet(QStringLiteral("a2"), SheetKind::miscEntry(), QStringLiteral("A")));
    EXPECT_EQ(ids(dock.visibleSheets()),
              (QStringList{QStringLiteral("b1"), QStringLiteral("a1"), QStringLiteral("n1"), QStringLiteral("a2")}));
    // Sheets of the open dossier move to the front and each group keeps its docking order: b1, a1,
    // n1, a2 becomes a1, a2 followed by b1, n1.
    dock.setCurrentCompanyToken(QStringLiteral("A"));
    EXPECT_EQ(ids(dock.visibleSheets()),
              (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1"), QStringLiteral("n1")}));
    // Index 2 is b1, a sheet of dossier B, and index 3 is n1, which has no token.
    EXPECT_TRUE(dock.isOtherCompany(dock.visibleSheets()[2]));
    EXPECT_TRUE(dock.isOtherCompany(dock.visibleSheets()[3])); // no dossier is another dossier here
    EXPECT_FALSE(dock.isOtherCompany(dock.visibleSheets()[0]));
}

TEST(DockRestore, ASheetOfAnotherDossierWaitsForItsOwnWorkspace)
{
    SheetDock dock;
    FakeWorkspace workspace(dock);
    dock.setCurrentCompanyToken(QStringLiteral("A"));
    workspace.registerKind(SheetKind::invoiceEntry());
    const DockedSheet ofB = sheet(QStringLiteral("invoice_entry:B"), SheetKind::invoiceEntry(), QStringLiteral("B"));
    dock.minimize(ofB);
    QObject context;

    // No way to open B yet: the sheet must not land in A's restorer.
    kvtest::run(dock.restore(&context, ofB));
    // A restorer for this kind exists, but it belongs to the workspace of A. The sheet is
    // remembered as pending even though nobody can open B yet.
    EXPECT_TRUE(workspace.restored.isEmpty());
    ASSERT_TRUE(dock.pendingRestore());

    // With the dossier list around, B is opened.
    QStringList opened;
    dock.setOnOpenCompany([&](const QString& token) { opened << token; });
    // Restoring the same sheet again now passes its token to the callback. It still does not reach
    // the restorer, because A is the open dossier.
    kvtest::run(dock.restore(&context, ofB));
    EXPECT_EQ(opened, QStringList{QStringLiteral("B")});
    EXPECT_TRUE(workspace.restored.isEmpty());

    // A closes, B's workspace opens and takes the pending sheet once.
    dock.setCurrentCompanyToken(std::nullopt);
    // Asking with another dossier's token returns nothing and leaves the pending sheet in place
    // for B.
    EXPECT_FALSE(dock.takePendingRestore(kv::DossierToken{QStringLiteral("A")}));
    dock.setCurrentCompanyToken(QStringLiteral("B"));
    // Taking it also clears it, so the second call with the same token comes back empty and the
    // sheet cannot be opened twice.
    const auto pending = dock.takePendingRestore(kv::DossierToken{QStringLiteral("B")});
    ASSERT_TRUE(pending);
    EXPECT_FALSE(dock.takePendingRestore(kv::DossierToken{QStringLiteral("B")}));
    // The same call that was held back above now reaches the restorer, since the current token
    // matches the sheet's.
    kvtest::run(dock.restore(&context, *pending));
    EXPECT_EQ(workspace.restored, QStringList{QStringLiteral("invoice_entry:B")});
}

TEST(DockRestore, OutsideAnyDossierADossiersSheetGoesToNoRestorer)
{
    SheetDock dock;
    FakeWorkspace stale(dock);
    stale.registerKind(SheetKind::miscEntry()); // left behind by a workspace that is closing
    QStringList opened;
    dock.setOnOpenCompany([&](const QString& token) { opened << token; });
    QObject context;
    // No dossier is open, so the sheet of C is sent to the callback that opens dossiers, although
    // a restorer for its kind is registered.
    kvtest::run(dock.restore(&context, sheet(QStringLiteral("m"), SheetKind::miscEntry(), QStringLiteral("C"))));
    EXPECT_TRUE(stale.restored.isEmpty());
    EXPECT_EQ(opened, QStringList{QStringLiteral("C")});

    // A sheet without dossier is restored by its kind's restorer, or by no one.
    kvtest::run(dock.restore(&context, sheet(QStringLiteral("n"), SheetKind::miscEntry(), QString())));
    EXPECT_EQ(stale.restored, QStringList{QStringLiteral("n")});
    // Without a restorer for the kind, restore finishes without doing anything; the list still
    // holds just "n" from the step before.
    kvtest::run(dock.restore(&context, sheet(QStringLiteral("x"), QStringLiteral("unknown"), QString())));
    EXPECT_EQ(stale.restored, QStringList{QStringLiteral("n")});
}

TEST(DockRestore, UnregisteringAnotherRestorerLeavesTheRegisteredOne)
{
    SheetDock dock;
    FakeWorkspace first(dock);
    const auto oldHandle = first.registerKind(SheetKind::thirdParty());
    FakeWorkspace second(dock);
    // The second registration takes over the kind, and its handle is the one that counts from here
    // on.
    const auto newHandle = second.registerKind(SheetKind::thirdParty());
    // The old handle no longer matches, so this changes nothing. Otherwise a workspace that closes
    // late would remove the restorer of the one that replaced it.
    dock.unregisterRestorer(SheetKind::thirdParty(), oldHandle);
    EXPECT_TRUE(dock.hasRestorer(SheetKind::thirdParty()));
    dock.unregisterRestorer(SheetKind::thirdParty(), newHandle);
    EXPECT_FALSE(dock.hasRestorer(SheetKind::thirdParty()));
}

TEST(DockRestore, RestoreNextOnAnEmptyDockLeavesTheOpenEditorAlone)
{
    SheetDock dock;
    FakeWorkspace ws(dock);
    ws.registerKind(SheetKind::miscEntry());
    ws.openEditor(sheet(QStringLiteral("open"), SheetKind::miscEntry(), QString()));
    QObject context;
    // With nothing docked, restoreNext returns false before it touches the live editor. Minimising
    // first would dock "open" and then bring the same sheet straight back.
    auto outcome = kvtest::run(dock.restoreNext(&context));
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);
    EXPECT_EQ(ws.open, QStringList{QStringLiteral("open")});
    EXPECT_EQ(ws.pauses, 0);
}

TEST(DockRestore, RestoreNextWithoutAnOpenEditorRestoresAtOnce)
{
    SheetDock dock;
    FakeWorkspace ws(dock);
    ws.registerKind(SheetKind::miscEntry());
    dock.minimize(sheet(QStringLiteral("a"), SheetKind::miscEntry(), QString()));
    QObject context;
    auto outcome = kvtest::run(dock.restoreNext(&context));
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE(*outcome.value);
    // No editor is live, so there is nothing to minimise and no pause to wait for.
    EXPECT_EQ(ws.pauses, 0);
    EXPECT_EQ(ws.open, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(dock.sheets().empty());
}

TEST(DockRestore, RepeatedRestoreNextCyclesThroughTheSheets)
{
    SheetDock dock;
    FakeWorkspace ws(dock);
    ws.registerKind(SheetKind::miscEntry());
    dock.minimize(sheet(QStringLiteral("a"), SheetKind::miscEntry(), QString()));
    dock.minimize(sheet(QStringLiteral("b"), SheetKind::miscEntry(), QString()));
    dock.minimize(sheet(QStringLiteral("c"), SheetKind::miscEntry(), QString()));
    QObject context;
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        // The dock starts as a, b, c. The first call opens a and leaves b, c. The second docks a
        // behind them, giving b, c, a, and opens b. The third leaves a, b docked with c open, and
        // so on round.
        auto outcome = kvtest::run(dock.restoreNext(&context));
        ASSERT_TRUE(outcome.value && *outcome.value);
        // Exactly one open editor shows that the previous one had minimised itself before the next
        // was opened.
        ASSERT_EQ(ws.open.size(), 1);
        seen << ws.open.front();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"),
                                 QStringLiteral("b")}));
    EXPECT_EQ(ws.pauses, 4); // every call after the first minimised the open editor first
}

TEST(DockRestore, RestoreNextGivesUpWhenTheContextWentAwayDuringThePause)
{
    SheetDock dock;
    FakeWorkspace ws(dock);
    ws.registerKind(SheetKind::miscEntry());
    dock.minimize(sheet(QStringLiteral("a"), SheetKind::miscEntry(), QString()));
    ws.openEditor(sheet(QStringLiteral("b"), SheetKind::miscEntry(), QString()));
    auto* context = new QObject();
    // This takes the place of the sleep set by FakeWorkspace and deletes the context in the middle
    // of the pause. After the pause, restoreNext must check that the context still exists before
    // handing it to a restorer.
    dock.setSleep([context](std::chrono::milliseconds) -> QCoro::Task<void> {
        delete context;
        co_return;
    });
    auto outcome = kvtest::run(dock.restoreNext(context));
    ASSERT_TRUE(outcome.value);
    EXPECT_FALSE(*outcome.value);
    EXPECT_TRUE(ws.restored.isEmpty());
    // By then b had been minimised, so it stays docked behind a. Giving up loses neither sheet,
    // and the user can restore them later.
    EXPECT_EQ(ids(dock.sheets()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(DockRestore, MinimizeCurrentCallsTheLastAttachedEditor)
{
    SheetDock dock;
    EXPECT_FALSE(dock.minimizeCurrent());
    QStringList calls;
    dock.attachLive(
        QStringLiteral("one"), [] { return DockedSheet{}; }, [&] { calls << QStringLiteral("one"); });
    dock.attachLive(
        QStringLiteral("two"), [] { return DockedSheet{}; }, [&] { calls << QStringLiteral("two"); });
    // Attaching an id that is already live replaces its callbacks and makes it the most recent, so
    // "one again" is called rather than "two" or the first "one".
    dock.attachLive(
        QStringLiteral("one"), [] { return DockedSheet{}; }, [&] { calls << QStringLiteral("one again"); });
    EXPECT_TRUE(dock.minimizeCurrent());
    EXPECT_EQ(calls, QStringList{QStringLiteral("one again")});
}

TEST(DockRestore, MinimizeDirtyLiveDocksOnlyEditorsWithInput)
{
    SheetDock dock;
    FakeWorkspace ws(dock);
    DockedSheet dirty = sheet(QStringLiteral("dirty"), SheetKind::miscEntry(), QString());
    DockedSheet clean = sheet(QStringLiteral("clean"), SheetKind::miscEntry(), QString());
    clean.dirty = false;
    ws.openEditor(dirty);
    ws.openEditor(clean);
    // This editor has no minimise callback. The dock then has to store the snapshot itself, and
    // the default dirty flag makes it count as having input.
    dock.attachLive(
        QStringLiteral("no-minimise"),
        [] {
            DockedSheet s;
            s.id = QStringLiteral("no-minimise");
            s.kind = SheetKind::thirdParty();
            return s;
        },
        nullptr);
    // The callback of "dirty" detaches that editor while minimizeDirtyLive is at work, so the walk
    // over the live editors must cope with the list changing. The count covers both ways of
    // docking, by callback and by snapshot.
    EXPECT_EQ(dock.minimizeDirtyLive(), 2);
    EXPECT_EQ(ids(dock.sheets()), (QStringList{QStringLiteral("dirty"), QStringLiteral("no-minimise")}));
    EXPECT_EQ(ws.open, QStringList{QStringLiteral("clean")});
}

// A workspace that closes after a newer one opened the same dossier leaves the dossier open:
// only the view that opened it takes it back.
TEST(DockRestore, OnlyTheViewThatOpenedTheDossierClearsIt)
{
    SheetDock dock;
    QObject older, newer;
    dock.setCurrentCompanyToken(QStringLiteral("A"), &older);
    // The token is the same, but the owner changes to newer. Clearing with older therefore has no
    // effect in the next step.
    dock.setCurrentCompanyToken(QStringLiteral("A"), &newer);
    dock.clearCurrentCompanyToken(&older);
    EXPECT_EQ(dock.currentCompanyToken(), QStringLiteral("A"));
    dock.clearCurrentCompanyToken(&newer);
    EXPECT_EQ(dock.currentCompanyToken(), std::nullopt);
}
