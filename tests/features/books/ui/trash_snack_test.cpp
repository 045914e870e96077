// The trash bar: its undo awaits the restore, then refreshes the view and says so, or says why
// it failed.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <memory>

#include "features/books/ui/trash_snack.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "l10n/app_locale.h"
#include "services/api_exception.h"
#include "support/wait.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The bar needs only a shown parent window here: the restore is a coroutine written in the test,
// so no service runs.
class TrashSnackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts below are French, so the language is set before any bar is made.
        AppLocale::instance().code.set(u"fr"_s);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, so that the events drained next include the deferred deletes it
        // leaves behind.
        window.reset();
        kvtest::drainEvents();
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(TrashSnackTest, TheUndoRestoresThenRefreshesOrSaysWhyNot)
{
    struct Case {
        const char* name;
        // An empty function tests false in the undo, which then ends normally.
        std::function<void()> failWith; // none: the restore succeeds
        QString shown;
        QColor colour;
        int refreshes;
    };
    // The service's words are expected trimmed after the fixed sentence; with an empty message
    // that sentence stands alone, with no trailing space.
    const std::vector<Case> cases = {
        {"accepted", {}, u"Élément restauré."_s, kSavedBarColour, 1},
        {"refused by the service", [] { throw ApiException(u"  Journal déjà utilisé. "_s, 409); },
         u"Restauration impossible. Journal déjà utilisé."_s, kErrorBarColour, 0},
        {"refused without a word", [] { throw ApiException(QString(), 500); }, u"Restauration impossible."_s,
         kErrorBarColour, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int undos = 0;
        int refreshes = 0;
        // Both callbacks hold this turn's counters by reference, so the outcome is awaited before
        // the turn ends.
        MessageBar* bar = showTrashSnack(
            window.get(), [&] { ++refreshes; },
            [&, fail = c.failWith]() -> QCoro::Task<void> {
                ++undos;
                // Suspending first makes a failure arrive after the click has returned, as a real
                // answer would.
                co_await kv::yieldToEventLoop();
                if (fail)
                    fail();
            });
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->text(), u"Déplacé dans la corbeille"_s);
        EXPECT_EQ(bar->timer().interval(), 8000);
        ASSERT_TRUE(bar->actionButton());
        EXPECT_EQ(bar->actionButton()->text(), u"Annuler"_s);
        EXPECT_EQ(refreshes, 0);
        bar->actionButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] {
            // The current bar is looked up at each poll, since the outcome may be shown by another
            // bar than the one clicked.
            MessageBar* now = MessageBar::current(window.get());
            return now && now->text() == c.shown;
        }));
        EXPECT_EQ(MessageBar::current(window.get())->colour(), c.colour);
        EXPECT_EQ(undos, 1);
        // Counted without a further wait: the refresh must have run by the time the success text
        // shows.
        EXPECT_EQ(refreshes, c.refreshes);
        MessageBar::hideCurrent(window.get());
        kvtest::drainEvents();
    }
}

TEST_F(TrashSnackTest, NothingWithoutAWindow)
{
    EXPECT_EQ(showTrashSnack(nullptr, {}, []() -> QCoro::Task<void> { co_return; }), nullptr);
}

} // namespace
