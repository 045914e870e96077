// The phone's conversation page against the test service: a tapped conversation opens one page
// holding that dossier's messenger, and every way back leaves that page for the one it was
// opened from.
#include <QDir>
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
    static bool loaded(MessengerThreadView* view)
    {
        return view
               && (!view->findChildren<MessengerBubble*>().isEmpty()
                   || !view->findChild<QLabel*>(u"messengerError"_s)->text().isEmpty());
    }
    // Signed in on a phone's window, a page standing for the phone's home at its foot.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(signIn(seed().admin.email, {390, 844}));
        FeatureRegistry::attach(window.get(), &registry);
        home = new QWidget;
        home->setObjectName(u"phoneHomeStandIn"_s);
        auto pushed = nav->pushPage(home, u"mobileHome"_s);
        Q_UNUSED(pushed);
        nav->finishAnimations();
    }
    // The conversation of the first dossier, tapped on the home, once it has loaded.
    void openThread()
    {
        const QString name = QString::fromStdString(seed().dossiers.at(0).name);
        launch(openMobileThread(home, api.get(), nullptr, token(), name), u"phone conversation"_s);
        ASSERT_TRUE(runUntil([&] { return topContent() && topContent()->objectName() == u"mobileThreadPage"_s; }));
        nav->finishAnimations();
        page = topContent();
        pane = page->findChild<MessengerDossierPane*>();
        ASSERT_NE(pane, nullptr) << "the page holds the dossier's messenger";
        ASSERT_TRUE(runUntil([&] { return loaded(pane->threadView()); }));
        settle();
    }
    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }

    FeatureRegistry registry;
    QWidget* home = nullptr;
    QWidget* page = nullptr;
    MessengerDossierPane* pane = nullptr;
};

TEST_F(MobileThreadPageTest, AConversationOpensOnOnePageThatEveryWayBackLeaves)
{
    ASSERT_NO_FATAL_FAILURE(start());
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
        ASSERT_NO_FATAL_FAILURE(openThread());
        EXPECT_EQ(pane->threadView()->company(), token());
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

// A line longer than the phone is wide wraps inside its bubble; a short one stays on one line.
TEST_F(MobileThreadPageTest, EveryMessageKeepsInsideThePhonesWidth)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openThread());
    MessengerThreadView* view = pane->threadView();
    int texts = 0;
    int wrapped = 0;
    for (auto* label : view->findChildren<QLabel*>(u"messengerText"_s)) {
        if (!label->isVisibleTo(view))
            continue;
        ++texts;
        // The text as tall as its lines need at the width it got, the bubble inside the thread:
        // nothing cut below or at the edge.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        const QWidget* bubble = label->parentWidget();
        EXPECT_LE(bubble->mapTo(view, QPoint(bubble->width(), 0)).x(), view->width()) << label->text().toStdString();
        const bool twoLines = label->height() >= 2 * label->fontMetrics().lineSpacing();
        wrapped += twoLines ? 1 : 0;
        // A plain text (nothing escaped in it) with room to spare in a bubble beside an avatar.
        const QString plain = label->text();
        if (!plain.contains(u'&') && !plain.contains(u'<')
            && label->fontMetrics().horizontalAdvance(plain) < view->width() / 2) {
            EXPECT_FALSE(twoLines) << plain.toStdString();
        }
    }
    EXPECT_GT(texts, 0);
    EXPECT_GT(wrapped, 0) << "the thread holds a line longer than the phone is wide";
}

// The page in each theme, made in it.
TEST_F(MobileThreadPageTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shotDir());
    ASSERT_NO_FATAL_FAILURE(start());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        ASSERT_NO_FATAL_FAILURE(openThread());
        EXPECT_TRUE(window->grab().save(shotDir() + u"/mobile_thread-page-"_s + theme + u".png"_s));
        page->findChild<QToolButton*>(u"back"_s)->click();
        nav->finishAnimations();
        drainEvents();
    }
    useTheme(u"papier"_s);
}

} // namespace
