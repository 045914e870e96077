// The phone's conversation page against the test service: a tapped conversation opens one page
// holding that dossier's messenger, and every way back leaves that page for the one it was
// opened from.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "features/messenger/logic/messenger_attachments.h"
#include "features/messenger/ui/messenger_bubble.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "kit/controls/message_bar.h"
#include "l10n/strings.h"
#include "mobile/ui/attach_sheet.h"
#include "mobile/ui/mobile_home.h"
#include "mobile/ui/mobile_kit.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/recording_desktop.h"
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
        FileSaver::instance().setSystem(nullptr);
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
        EXPECT_EQ(pane->threadView()->company().text(), token());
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

// The phone's attach sheet: its three sources in order, what each does, and none of it outside
// the phone layout.
class MobileAttachTest : public MobileThreadPageTest {
protected:
    void SetUp() override
    {
        MobileThreadPageTest::SetUp();
        FileSaver::instance().setSystem(&desktop);
    }
    // The sheet on screen (a closed one waits for its deletion a moment longer), else none.
    AttachSheet* shownSheet() const
    {
        for (AttachSheet* sheet : window->findChildren<AttachSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Presses the attach button; the sheet once it shows, none when it never does.
    AttachSheet* pressAttach()
    {
        pane->threadView()->findChild<QToolButton*>(u"messengerAttach"_s)->click();
        AttachSheet* sheet = nullptr;
        runUntil([&] { return (sheet = shownSheet()) != nullptr || !desktop.pickedWith.isEmpty(); });
        nav->finishAnimations();
        drainEvents();
        return sheet;
    }
    // Taps the sheet's row of `source`, then lets what it started settle.
    void choose(AttachSheet* sheet, const QString& source)
    {
        ASSERT_NE(sheet, nullptr);
        auto* row = sheet->findChild<MobileTile*>(u"mobileAttach_"_s + source);
        ASSERT_NE(row, nullptr) << source.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return shownSheet() == nullptr; }));
        nav->finishAnimations();
        settle();
    }
    // Pictures named photo-01.png ... in a folder of the case's own.
    QStringList pictures(int count)
    {
        QStringList paths;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 1; i <= count; ++i) {
            paths << folder.filePath(u"photo-%1.png"_s.arg(i, 2, 10, QChar(u'0')));
            picture.save(paths.back());
        }
        return paths;
    }
    QStringList pendingNames() const
    {
        QStringList names;
        for (const auto& f : pane->threadView()->attachments().pending())
            names << f.file.name;
        return names;
    }

    RecordingDesktop desktop;
    QTemporaryDir folder;
};

TEST_F(MobileAttachTest, ThePhonesSheetOffersTheCameraThePhotosAndTheFilesInThatOrder)
{
    provideAttachSheet(registry);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openThread());
    AttachSheet* sheet = pressAttach();
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    for (MobileTile* row : sheet->findChildren<MobileTile*>())
        titles << row->titleLabel()->text();
    EXPECT_EQ(titles, (QStringList{Strings::of(u"mob.attach_camera"_s), Strings::of(u"mob.attach_photos"_s),
                                   Strings::of(u"mob.attach_files"_s)}));
    // Closed without a choice: nothing is picked, nothing said.
    nav->pop();
    nav->finishAnimations();
    settle();
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        // The sheet in each theme, made in it.
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            ASSERT_NE(pressAttach(), nullptr);
            EXPECT_TRUE(
                kvtest::savePicture(window->grab(), dir + u"/mobile_thread-attach-sheet-"_s + theme + u".png"_s));
            nav->pop();
            nav->finishAnimations();
            settle();
        }
        useTheme(u"papier"_s);
    }
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_TRUE(desktop.pickedWith.isEmpty());
    EXPECT_EQ(MessageBar::current(pane->threadView()), nullptr);

    // The files: the same picking as without the sheet.
    desktop.picked = QStringList{pictures(1).front()};
    ASSERT_NO_FATAL_FAILURE(choose(pressAttach(), u"files"_s));
    EXPECT_EQ(desktop.pickedWith, QStringList{u":"_s + messenger::acceptedExtensions().join(u',')});
    EXPECT_EQ(desktop.pickedFrom, QStringList{QString()});
    EXPECT_EQ(pendingNames(), QStringList{u"photo-01.png"_s});
}

// The photos start in the user's pictures folder, show only pictures, take several at once and
// admit the first ten of twelve, without the conversation's word that it holds no more.
TEST_F(MobileAttachTest, ThePhotosAdmitTheFirstTenPicked)
{
    provideAttachSheet(registry);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openThread());
    const QStringList twelve = pictures(12);
    desktop.picked = twelve;
    ASSERT_NO_FATAL_FAILURE(choose(pressAttach(), u"photos"_s));
    ASSERT_TRUE(runUntil([&] { return pendingNames().size() == 10; }));
    EXPECT_EQ(desktop.pickedWith, QStringList{u":"_s + messenger::pictureExtensions().join(u',')});
    EXPECT_EQ(desktop.pickedFrom, QStringList{QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)});
    EXPECT_EQ(desktop.pickedMany, QList<bool>{true});
    QStringList first;
    for (int i = 0; i < 10; ++i)
        first << QFileInfo(twelve[i]).fileName();
    EXPECT_EQ(pendingNames(), first);
    EXPECT_EQ(MessageBar::current(pane->threadView()), nullptr);
}

// The camera has no interface on this desktop: the page says access was refused, as the phone
// does, and nothing is picked.
TEST_F(MobileAttachTest, TheCameraSaysAccessWasRefused)
{
    provideAttachSheet(registry);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openThread());
    ASSERT_NO_FATAL_FAILURE(choose(pressAttach(), u"camera"_s));
    ASSERT_TRUE(runUntil([&] { return MessageBar::current(pane->threadView()) != nullptr; }));
    EXPECT_EQ(MessageBar::current(pane->threadView())->text(), Strings::of(u"mob.attach_denied"_s));
    EXPECT_TRUE(desktop.pickedWith.isEmpty());
    EXPECT_TRUE(pendingNames().isEmpty());
}

// The sheet is the phone layout's, on the phone: the desktop's program in a window as narrow as a
// phone, and the phone layout's conversation in the desktop's form, pick files at once.
TEST_F(MobileAttachTest, TheDesktopPicksFilesWithoutASheet)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openThread());
    const struct {
        const char* what;
        bool phoneLayout;
        QSize window;
        bool phoneForm;
    } cases[] = {
        {"the desktop's program, narrow", false, {390, 844}, true},
        {"the phone layout, wide", true, {1100, 800}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.phoneLayout)
            provideAttachSheet(registry);
        window->resize(c.window);
        drainEvents();
        ASSERT_EQ(pane->threadView()->phoneForm(), c.phoneForm);
        desktop.pickedWith.clear();
        EXPECT_EQ(pressAttach(), nullptr);
        EXPECT_EQ(desktop.pickedWith, QStringList{u":"_s + messenger::acceptedExtensions().join(u',')});
    }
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
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shotDir() + u"/mobile_thread-page-"_s + theme + u".png"_s));
        page->findChild<QToolButton*>(u"back"_s)->click();
        nav->finishAnimations();
        drainEvents();
    }
    useTheme(u"papier"_s);
}

} // namespace
