// The editor's side: attach, minimise, discard, detach and the unsaved-work question.
#include <gtest/gtest.h>

#include "fake_editor.h"
#include "kit/dock/sheet_dock.h"
#include "support/run_task.h"
#include "support/wait.h"

using namespace kv;
using kvtest::FakeEditor;

namespace {

// The role works on a dock of the test's own, signed in as "me".
class EditorRole : public ::testing::Test {
protected:
    // The user is set before each test body, so a sheet that a test minimises is filed under "me"
    // and sheets() lists it for that same user.
    void SetUp() override { m_dock.setCurrentUser(QStringLiteral("me")); }
    SheetDock& dock() { return m_dock; }
    // Builds a docked copy that no editor produced. Its title differs from the one FakeEditor
    // makes, which lets a test tell the two apart.
    static DockedSheet stale(const QString& id)
    {
        DockedSheet s;
        s.id = id;
        s.kind = SheetKind::customerInvoice();
        s.title = QStringLiteral("older copy");
        return s;
    }

private:
    SheetDock m_dock;
};

} // namespace

TEST_F(EditorRole, AttachingTakesTheDockedCopyAndTheSnapshotCarriesTheEditor)
{
    dock().minimize(stale(QStringLiteral("customer_invoice:tokA:new")));
    FakeEditor editor(dock(), QStringLiteral("customer_invoice:tokA:new"));
    editor.text = QStringLiteral("Brasserie");
    editor.attachDock();
    // Attaching takes out the docked sheet with the same id, so one piece of work is never both
    // docked and live.
    EXPECT_TRUE(dock().sheets().empty());
    EXPECT_TRUE(dock().isLive(editor.dockId()));
    const DockedSheet snap = editor.dockSnapshot();
    EXPECT_EQ(snap.kind, SheetKind::customerInvoice());
    // The title comes from the text typed in the editor. If the snapshot had reused the docked
    // copy, "older copy" would show up here.
    EXPECT_EQ(snap.title, QStringLiteral("Sales invoice · Brasserie"));
    EXPECT_EQ(snap.companyToken, QStringLiteral("tokA"));
    EXPECT_EQ(snap.companyCode, QStringLiteral("ACME"));
    EXPECT_EQ(snap.data, (Json{{"text", "Brasserie"}}));
    EXPECT_TRUE(snap.dirty);
    EXPECT_FALSE(snap.recovered);
}

TEST_F(EditorRole, ClosingACleanEditorAsksNothingAndDropsAnOlderCopy)
{
    dock().minimize(stale(QStringLiteral("e1")));
    FakeEditor editor(dock(), QStringLiteral("e1"));
    // The editor was never attached, so the copy of e1 is still docked at this point. It is
    // confirmDiscard itself that removes it, even though there is nothing to ask.
    auto outcome = kvtest::run(editor.confirmDiscard());
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE(*outcome.value);
    EXPECT_EQ(editor.questions, 0);
    EXPECT_TRUE(dock().sheets().empty());
}

TEST_F(EditorRole, TheAnswersOfTheQuestion)
{
    struct Case {
        const char* answer;
        bool mayClose;
        bool docked;
        int minimized;
    };
    // Only "discard" lets the caller close. "keep" returns false as well, because by then the
    // editor has minimised itself into the dock, and an empty answer ends like "cancel".
    const std::vector<Case> cases{
        {"keep", false, true, 1},
        {"discard", true, false, 0},
        {"cancel", false, false, 0},
        {"", false, false, 0}, // dismissed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case on a dock of its own, empty.
        SheetDock caseDock;
        caseDock.setCurrentUser(QStringLiteral("me"));
        FakeEditor editor(caseDock, QStringLiteral("e2"));
        // Attached while still empty, then typed into: the question depends on the state at
        // closing time, not at attaching time.
        editor.attachDock();
        editor.text = QStringLiteral("half typed");
        editor.answer = QString::fromLatin1(c.answer);
        auto outcome = kvtest::run(editor.confirmDiscard());
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(editor.questions, 1);
        EXPECT_EQ(*outcome.value, c.mayClose);
        EXPECT_EQ(editor.minimizedCalls, c.minimized);
        // This has to be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_EQ(caseDock.sheets().size(), c.docked ? 1u : 0u);
        if (c.docked) {
            EXPECT_FALSE(caseDock.sheets().front().recovered);
            EXPECT_EQ(caseDock.sheets().front().data, (Json{{"text", "half typed"}}));
            EXPECT_EQ(caseDock.sheets().front().userId, QStringLiteral("me"));
        }
        editor.detachDock();
    }
}

TEST_F(EditorRole, AnEditorDisposedDuringTheQuestionOnlyDetaches)
{
    // The question waits on this gate, which holds confirmDiscard suspended long enough for the
    // editor to be deleted under it.
    auto gate = std::make_shared<Gate>();
    auto* editor = new FakeEditor(dock(), QStringLiteral("e3"));
    editor->attachDock();
    editor->text = QStringLiteral("typed");
    editor->answer = QStringLiteral("keep");
    editor->questionGate = gate;
    kvtest::Outcome<bool> result;
    bool done = false;
    launch(
        [&]() -> QCoro::Task<void> {
            const bool mayClose = co_await editor->confirmDiscard();
            result.value = mayClose;
            done = true;
        },
        QStringLiteral("test"));
    delete editor; // its destructor withdraws it from the live editors
    EXPECT_FALSE(dock().isLive(QStringLiteral("e3")));
    gate->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    // The prepared answer was "keep", yet nothing is docked: once the editor is gone there is no
    // snapshot to take, so the coroutine reports false and leaves the dock alone.
    EXPECT_FALSE(*result.value);
    EXPECT_TRUE(dock().sheets().empty());
}

TEST_F(EditorRole, LeavingADirtyEntryFormDocksItWithoutAsking)
{
    {
        // The inner scope destroys the form before another editor with the same id is created.
        FakeEditor form(dock(), QStringLiteral("invoice_entry:tokA"));
        form.attachDock();
        form.text = QStringLiteral("supplier");
        form.dockIfDirtyAndDetach();
        EXPECT_EQ(form.questions, 0);
    }
    ASSERT_EQ(dock().sheets().size(), 1u);
    EXPECT_EQ(dock().liveIds(), QStringList{});

    // Reopening takes the draft back and the chip goes.
    FakeEditor reopened(dock(), QStringLiteral("invoice_entry:tokA"));
    // The draft must be taken before attachDock. Attaching removes the docked copy, and its data
    // would be lost with it.
    const auto draft = dock().take(reopened.dockId());
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->data, (Json{{"text", "supplier"}}));
    EXPECT_TRUE(dock().sheets().empty());

    // A clean form, or one already minimised, docks nothing more.
    reopened.attachDock();
    // The draft was never put into this editor, so its text is empty and it counts as clean.
    reopened.dockIfDirtyAndDetach();
    EXPECT_TRUE(dock().sheets().empty());
    FakeEditor minimised(dock(), QStringLiteral("misc_entry:tokA"));
    minimised.attachDock();
    minimised.text = QStringLiteral("x");
    minimised.minimizeSheet();
    minimised.text = QStringLiteral("changed after");
    // Minimising already docked "x". The later text differs, but a minimised editor is not docked
    // a second time, so "x" stays.
    minimised.dockIfDirtyAndDetach();
    ASSERT_EQ(dock().sheets().size(), 1u);
    EXPECT_EQ(dock().sheets().front().data, (Json{{"text", "x"}}));
}

TEST_F(EditorRole, SavingDiscardsTheDraftAndTheMinimiseShortcutReachesTheEditor)
{
    FakeEditor editor(dock(), QStringLiteral("third_party:tokA:12"));
    editor.attachDock();
    editor.text = QStringLiteral("Dupont");
    EXPECT_TRUE(dock().minimizeCurrent());
    EXPECT_EQ(editor.minimizedCalls, 1);
    EXPECT_EQ(dock().sheets().size(), 1u);
    // The editor has already been minimised here; discardDraft still finds the docked copy by the
    // editor's id.
    editor.discardDraft();
    EXPECT_TRUE(dock().sheets().empty());
}
