// The page that stands for a screen not yet available names it in the user's language and is
// left like every other page: its back arrow, Escape, Alt+Left or the mouse's back button.
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "kit/controls/segmented_control.h"

#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Opens placeholder pages on a real navigator above a plain home page and tries each way of
// leaving them. The fixture keeps home as the first route, so a pushed page stands at depth 2 and
// a successful return is depth 1. Keys go through the ShortcutDispatcher singleton, which SetUp
// installs once the window is shown and TearDown removes again. Transitions are finished by hand,
// so the tests read a settled stack.
class PlaceholderPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        navigator.resize(900, 600);
        navigator.show();
        auto* home = new QWidget;
        home->setObjectName(u"home"_s);
        navigator.open(RouteKind::page, home, {});
        navigator.finishAnimations();
        ShortcutDispatcher::instance().install();
    }
    void TearDown() override
    {
        ShortcutDispatcher::instance().uninstall();
        AppLocale::instance().code.set(u"en"_s);
    }

    QWidget* push(const QString& name)
    {
        QWidget* page = FeatureRegistry::placeholder(name);
        DialogOptions options;
        options.name = name;
        navigator.open(RouteKind::page, page, options);
        navigator.finishAnimations();
        kvtest::drainEvents();
        return page;
    }

    bool backHome()
    {
        navigator.finishAnimations();
        kvtest::drainEvents();
        return navigator.depth() == 1;
    }

    Navigator navigator;
};

TEST_F(PlaceholderPageTest, NamesTheScreenInTheUsersLanguageNeverItsInternalName)
{
    // Internal names the features open stand-ins under, and a text already translated.
    for (const QString& name : {u"CustomerInvoiceDialog"_s, u"ThirdPartySheet"_s, u"EntryZoomDialog"_s,
                                u"DocumentImportReview"_s, u"mail_report"_s, u"import_picker"_s, u"messenger"_s,
                                u"messenger_dossier"_s}) {
        // The placeholder comes without a parent, so the test owns it here; in push the navigator
        // receives it instead.
        std::unique_ptr<QWidget> page(FeatureRegistry::placeholder(name));
        const QString text = page->findChild<QLabel*>(u"placeholderText"_s)->text();
        EXPECT_FALSE(text.contains(name)) << text.toStdString();
        EXPECT_EQ(text, Strings::of(u"frame.screen_unavailable"_s,
                                    {{u"name"_s, Strings::of(u"frame.screen."_s + name)}}));
        // A text equal to its own key counts as untranslated, so a new internal name needs an
        // entry in each language.
        for (const QString& language : Strings::languages())
            EXPECT_NE(Strings::in(language, u"frame.screen."_s + name), u"frame.screen."_s + name)
                << language.toStdString() << " " << name.toStdString();
    }
    // A name that is already a readable text appears as it is, inside the French quotes of the
    // sentence.
    std::unique_ptr<QWidget> team(FeatureRegistry::placeholder(u"Équipe"_s));
    EXPECT_TRUE(team->findChild<QLabel*>(u"placeholderText"_s)->text().contains(u"« Équipe »"_s));
}

TEST_F(PlaceholderPageTest, EveryWayBackLeavesThePage)
{
    const struct {
        const char* way;
        std::function<void(QWidget*)> leave;
    } cases[] = {
        {"back arrow",
         [](QWidget* page) {
             auto* back = page->findChild<QToolButton*>(u"placeholderBack"_s);
             // ASSERT returns from this lambda only; the page then stays open and the caller's
             // check of the way back fails as well.
             ASSERT_TRUE(back && back->isVisible());
             QTest::mouseClick(back, Qt::LeftButton);
         }},
        {"Escape", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Escape); }},
        {"Alt+Left", [](QWidget* page) { QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier); }},
        {"Alt+Left on a control that takes arrow keys",
         [](QWidget* page) {
             auto* choice = new SegmentedControl(page);
             choice->setSegments({Segment{0, u"a"_s, {}, std::nullopt, {}}, Segment{1, u"b"_s, {}, std::nullopt, {}}});
             // The second segment is chosen, so a Left key kept by the control would have a
             // segment to move to. Leaving the page shows that Alt+Left is not swallowed there.
             choice->setValue(1);
             choice->show();
             choice->setFocus();
             QTest::keyClick(choice, Qt::Key_Left, Qt::AltModifier);
         }},
        {"mouse back button", [](QWidget* page) { QTest::mouseClick(page, Qt::BackButton); }},
        {"Ctrl+O", [](QWidget* page) { QTest::keyClick(page, Qt::Key_O, Qt::ControlModifier); }},
    };
    for (const auto& c : cases) {
        // Each way gets a fresh page. If one way fails, its page stays on the stack and the next
        // pass stops at the depth check.
        QWidget* page = push(u"ThirdPartySheet"_s);
        page->setFocus();
        ASSERT_EQ(navigator.depth(), 2) << c.way;
        c.leave(page);
        EXPECT_TRUE(backHome()) << c.way;
    }
}

TEST_F(PlaceholderPageTest, TheFirstPageHasNothingToGoBackTo)
{
    // A navigator of its own, without the fixture's home, makes the placeholder itself the first
    // route.
    Navigator alone;
    alone.resize(900, 600);
    alone.show();
    QWidget* home = FeatureRegistry::placeholder(u"login"_s);
    alone.open(RouteKind::page, home, {});
    alone.finishAnimations();
    kvtest::drainEvents();
    ASSERT_EQ(alone.depth(), 1);
    EXPECT_FALSE(home->findChild<QToolButton*>(u"placeholderBack"_s)->isVisible());
    home->setFocus();
    // Neither key may close the only route, which would leave an empty window; the depth must stay
    // 1.
    QTest::keyClick(home, Qt::Key_Escape);
    QTest::keyClick(home, Qt::Key_Left, Qt::AltModifier);
    kvtest::drainEvents();
    EXPECT_EQ(alone.depth(), 1);
}

} // namespace
