// The parts a session carries (its dock, its background work) belong to that session
// alone: one each per session, the dock keyed by the session's owner, and the next session
// starts from none of them.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "frame_fixture.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "services/client_access.h"
#include "session/session.h"
#include "shell/session_parts.h"
#include "support/navigator_window.h"
#include "support/wait.h"
#include "util/background_work.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace {

TEST(SessionPartsTest, EachSessionHasItsOwnDockAndWork)
{
    frametest::OfflineClient env;
    kv::ApiClientTestAccess::setLoggedIn(*env.client, true);
    kv::CurrentUser owner;
    owner.id = 41;
    auto first = std::make_unique<kv::Session>(*env.client, owner);
    QPointer<kv::SheetDock> dock = &kv::sessionDock(*first);
    QPointer<kv::BackgroundWork> work = &kv::sessionWork(*env.client, first.get());
    EXPECT_EQ(&kv::sessionDock(*first), dock.data());
    EXPECT_EQ(&kv::sessionWork(*env.client, first.get()), work.data());
    EXPECT_EQ(dock->currentUser(), u"41"_s);

    first.reset();
    EXPECT_FALSE(dock) << "the dock goes with its session";
    EXPECT_FALSE(work) << "the background work goes with its session";

    kv::Session next(*env.client);
    EXPECT_TRUE(kv::sessionDock(next).currentUser().isEmpty()) << "a restored token's owner is not known yet";
    owner.id = 42;
    next.setUser(owner);
    EXPECT_EQ(kv::sessionDock(next).currentUser(), u"42"_s);
}

// A view shown without a session still sends batches away: to background work the client holds.
TEST(SessionPartsTest, WithoutASessionTheClientHoldsTheWork)
{
    frametest::OfflineClient env;
    kv::BackgroundWork& held = kv::sessionWork(*env.client, nullptr);
    EXPECT_EQ(held.parent(), env.client.get());
    EXPECT_EQ(&kv::sessionWork(*env.client, nullptr), &held);
}

// A selection bar's batch opens the batch dialog over the view's window with the selected rows;
// nothing is done to the selection until a batch is.
TEST(SessionPartsTest, TheOpenerShowsTheBatchDialogWithTheSelection)
{
    frametest::OfflineClient env(u"http://127.0.0.1:9"_s);
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = kvtest::showNavigatorWindow(window, QSize(1000, 700));
    kv::DocSelection selection;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    kv::Company company;
    company.publicToken = u"dossier-1"_s;
    auto* bar = new kv::DocumentSelectionBar(selection,
                                             kv::documentBatchOpener(page, *env.client, nullptr, company, &selection));
    layout->addWidget(bar);
    layout->addStretch(1);
    nav->open(kv::RouteKind::page, page, {});
    kvtest::drainEvents();
    selection.setVisibleKeys({kv::documentKey(1), kv::documentKey(2), kv::documentKey(3)});
    selection.toggle(kv::documentKey(3));
    kvtest::drainEvents();
    QTest::mouseClick(bar->findChild<QPushButton*>(u"batch-zip"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->name() == u"DocumentBatchDialog"_s; }));
    EXPECT_TRUE(selection.contains(kv::documentKey(3)));
    nav->pop();
    kvtest::drainEvents();
}

} // namespace
