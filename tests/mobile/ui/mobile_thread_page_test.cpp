// The phone's conversation page against the test service: a tapped conversation opens one page
// holding that dossier's messenger, and every way back leaves that page for the one it was
// opened from.
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "features/messenger/ui/messenger_bubble.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "mobile/ui/mobile_home.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/service_screen_test.h"
#include "util/async.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

class MobileThreadPageTest : public ServiceScreenTest {
protected:
    // The features as the application registers them, in a registry of the case's own: what
    // they keep goes with it, before the program ends.
    void SetUp() override
    {
        registerLinkedFeatures(registry);
        ShortcutDispatcher::instance().install();
    }
    void TearDown() override
    {
        ShortcutDispatcher::instance().uninstall();
        ServiceScreenTest::TearDown();
    }
    QWidget* topContent() const
    {
        Route* top = nav->topmost();
        return top ? top->content() : nullptr;
    }
    FeatureRegistry registry;

    static bool loaded(MessengerThreadView* view)
    {
        return view
               && (!view->findChildren<MessengerBubble*>().isEmpty()
                   || !view->findChild<QLabel*>(u"messengerError"_s)->text().isEmpty());
    }
};

TEST_F(MobileThreadPageTest, AConversationOpensOnOnePageThatEveryWayBackLeaves)
{
    ASSERT_NO_FATAL_FAILURE(signIn(seed().admin.email, {390, 844}));
    FeatureRegistry::attach(window.get(), &registry);
    auto* home = new QWidget;
    home->setObjectName(u"phoneHomeStandIn"_s);
    auto pushed = nav->pushPage(home, u"mobileHome"_s);
    Q_UNUSED(pushed);
    nav->finishAnimations();
    const QString token = QString::fromStdString(seed().dossiers.at(0).publicToken);

    const struct {
        const char* way;
        std::function<void(QWidget* page)> leave;
    } cases[] = {
        {"back arrow",
         [](QWidget* page) { QTest::mouseClick(page->findChild<QToolButton*>(u"back"_s), Qt::LeftButton); }},
        // Where the keyboard is, as the user presses it: the composer takes it on the phone.
        {"Escape",
         [this](QWidget* page) {
             QWidget* focus = window->focusWidget();
             QTest::keyClick(focus && page->isAncestorOf(focus) ? focus : page, Qt::Key_Escape);
         }},
        {"Alt+Left", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        launch(openMobileThread(home, api.get(), nullptr, token, u"Brasserie De Smet"_s), u"phone conversation"_s);
        ASSERT_TRUE(runUntil([&] { return topContent() && topContent()->objectName() == u"mobileThreadPage"_s; }));
        nav->finishAnimations();
        QWidget* page = topContent();
        auto* pane = page->findChild<MessengerDossierPane*>();
        ASSERT_NE(pane, nullptr) << "the page holds the dossier's messenger";
        ASSERT_TRUE(runUntil([&] { return loaded(pane->threadView()); }));
        settle();
        EXPECT_EQ(pane->threadView()->company(), token);
        EXPECT_EQ(page->findChild<MessengerInboxScreen*>(), nullptr) << "not the firm's inbox";
        EXPECT_EQ(topContent(), page) << "nothing opened over the conversation's page";
        EXPECT_EQ(nav->depth(), 2);
        c.leave(page);
        nav->finishAnimations();
        drainEvents();
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_EQ(topContent(), home);
    }
}

} // namespace
