// The guard of controls that need the service, and the reachability it follows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "kit/controls/reachability.h"
#include "kit/controls/requires_connection.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "support/manual_time.h"
#include "support/offline_contracts.h"
#include "support/scoped_connection.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Gives each test a shown window with a line edit followed by a guarded button that counts its
// clicks and has a tooltip of its own. The guard goes into the row in the button's place.
class RequiresConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        window.resize(300, 120);
        auto* row = new QHBoxLayout(&window);
        button = new QPushButton(u"Book"_s);
        button->setToolTip(u"Book the document"_s);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        guard = new RequiresConnection(button);
        other = new QLineEdit;
        row->addWidget(other);
        row->addWidget(guard);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Reachability is one object for the whole process, so both the override and the followed
        // source are dropped here; an override left at false would block the guards of later
        // tests.
        Reachability::instance().setOverride(std::nullopt);
        Reachability::instance().stopFollowing();
    }

    // Whether a click and a key press on the button reached it.
    int pokes()
    {
        // Gives 2 when both inputs get through and 0 when both are held back. Space is the key
        // used because a push button answers it with a click.
        const int before = clicks;
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        return clicks - before;
    }
    double shownOpacity() const
    {
        // A missing or disabled effect counts as fully opaque, so the tests need not know whether
        // the guard removes its effect or only switches it off.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(guard->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    }

    QWidget window;
    QPushButton* button = nullptr;
    QLineEdit* other = nullptr;
    RequiresConnection* guard = nullptr;
    int clicks = 0;
};

TEST_F(RequiresConnectionTest, WithoutAnOfflineLayerTheChildIsUntouched)
{
    EXPECT_TRUE(serviceReachable());
    EXPECT_FALSE(Reachability::instance().hasOfflineLayer());
    EXPECT_FALSE(guard->blocked());
    EXPECT_EQ(pokes(), 2);
    EXPECT_DOUBLE_EQ(shownOpacity(), 1.0);
    EXPECT_TRUE(guard->toolTip().isEmpty());
}

TEST_F(RequiresConnectionTest, UnreachableDimsAndSilencesTheChildButLeavesItEnabled)
{
    Reachability::instance().setOverride(false);
    ASSERT_TRUE(guard->blocked());
    EXPECT_TRUE(button->isEnabled()) << "the child's own state is not the guard's to change";
    EXPECT_DOUBLE_EQ(shownOpacity(), RequiresConnection::kBlockedOpacity);
    EXPECT_EQ(guard->toolTip(), u"Requires a connection"_s);
    EXPECT_EQ(pokes(), 0);
    QTest::keyClick(button, Qt::Key_Return);
    // A double click has an event type of its own beside the plain press that pokes() sends, so a
    // guard that stopped only presses could miss it.
    QTest::mouseDClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);

    // Tab still moves through it, and on from it.
    other->setFocus();
    // The guard has to choose among keys: Space is swallowed, yet Tab must pass, or the keyboard
    // would be stuck on the blocked button.
    QTest::keyClick(other, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), button);

    // A widget the child gains later is silenced as well.
    auto* inner = new QPushButton(u"x"_s, button);
    int innerClicks = 0;
    // The inner button belongs to the fixture's window and outlives innerClicks, which the lambda
    // holds by reference, so the connection ends with the test body.
    const kvtest::ScopedConnection listening = QObject::connect(inner, &QPushButton::clicked, [&] { ++innerClicks; });
    inner->show();
    QTest::mouseClick(inner, Qt::LeftButton);
    EXPECT_EQ(innerClicks, 0);

    // Back in reach: everything as before, the child's own tooltip too.
    Reachability::instance().setOverride(true);
    EXPECT_FALSE(guard->blocked());
    EXPECT_EQ(pokes(), 2);
    QTest::mouseClick(inner, Qt::LeftButton);
    EXPECT_EQ(innerClicks, 1);
    EXPECT_DOUBLE_EQ(shownOpacity(), 1.0);
    EXPECT_TRUE(guard->toolTip().isEmpty());
    EXPECT_EQ(button->toolTip(), u"Book the document"_s);
}

TEST_F(RequiresConnectionTest, TheExplanationFollowsTheLanguage)
{
    Reachability::instance().setOverride(false);
    // The language changes while the guard stays blocked, so the tooltip has to be renewed without
    // any change in reachability.
    AppLocale::instance().code.set(u"fr"_s);
    EXPECT_EQ(guard->toolTip(), Strings::of(u"offline.requires_connection"_s));
    // The literal is needed beside the lookup: if the language had not changed, both sides of the
    // comparison above would still agree.
    EXPECT_EQ(guard->toolTip(), u"Nécessite une connexion"_s);
    AppLocale::instance().code.set(u"en"_s);
}

TEST_F(RequiresConnectionTest, FollowsTheOfflineLayersReachability)
{
    // Declared before the hub so that it outlives it, since the hub is given this object's clock
    // and sleeper.
    kvtest::ManualTime time;
    auto hub = std::make_unique<OfflineHub>(LocalStore::unavailable(), u"device"_s, kvtest::offlineContracts(),
                                            OfflineTime{time.clock(), time.sleeper()});
    // The lambda keeps a bare pointer to the hub, so it must not be called once the hub is gone;
    // the reset at the end of the test covers that moment.
    Reachability::instance().follow(hub.get(), &OfflineHub::statusChanged, [h = hub.get()] { return h->isOnline(); });
    EXPECT_TRUE(Reachability::instance().hasOfflineLayer());
    EXPECT_FALSE(guard->blocked());

    hub->engine().reportUnreachable();
    EXPECT_TRUE(guard->blocked());
    EXPECT_FALSE(serviceReachable());
    EXPECT_EQ(pokes(), 0);

    hub->engine().reportReachable();
    EXPECT_FALSE(guard->blocked());
    EXPECT_EQ(pokes(), 2);

    // A hub that goes away leaves the service reachable.
    hub->engine().reportUnreachable();
    // The guard must be blocked before the hub goes, or the reset would prove nothing.
    ASSERT_TRUE(guard->blocked());
    hub.reset();
    EXPECT_FALSE(guard->blocked());
}

} // namespace

namespace {

// A view that hides a guarded control must not leave an empty slot with its spacing behind.
TEST(RequiresConnectionVisibility, FollowsTheChildsVisibility)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* before = new QPushButton(u"A"_s);
    auto* hiddenFirst = new QPushButton(u"B"_s);
    // Neither B nor C is visible when it is wrapped, but only B was hidden by a call. The wrapper
    // has to tell the two apart, as isVisible() is false for both.
    hiddenFirst->hide();
    auto* shown = new QPushButton(u"C"_s);
    auto* wrappedHidden = new RequiresConnection(hiddenFirst);
    auto* wrappedShown = new RequiresConnection(shown);
    layout->addWidget(before);
    layout->addWidget(wrappedHidden);
    layout->addWidget(wrappedShown);
    row.show();
    kvtest::drainEvents();
    EXPECT_FALSE(wrappedHidden->isVisible()) << "hidden before it was wrapped";
    EXPECT_TRUE(wrappedShown->isVisible()) << "a fresh child is not a hidden one";

    shown->hide();
    EXPECT_FALSE(wrappedShown->isVisible());
    // This button sits in a hidden wrapper, so its own show() cannot bring it on screen; the
    // wrapper has to notice the request and show itself.
    hiddenFirst->show();
    shown->show();
    kvtest::drainEvents();
    EXPECT_TRUE(wrappedHidden->isVisible());
    EXPECT_TRUE(hiddenFirst->isVisible());
    EXPECT_TRUE(wrappedShown->isVisible());
}

} // namespace
