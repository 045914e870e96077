// The tour's invitation: its actions beside or under its texts, resuming where a run stopped,
// and postponing or declining hiding it.
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "features/help/logic/help_controller.h"
#include "features/help/ui/tour_offer.h"
#include "features/help/ui/tour_resume_button.h"
#include "features/help/ui/window_tour.h"
#include "kit/navigation/sidebar.h"
#include "support/screen_theme.h"
#include "util/app_preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Writes tour states into the AppPreferences singleton and reads back what the invitation card and
// the sidebar's resume button make of them. The fixture puts a real card in a shown window, and
// both widgets are built on the same WindowTour. The preferences outlive each test, so the stored
// state is reset before the card is built and again at teardown. The tests check the layout by
// width, then the texts and visibility that follow each state, and save pictures when a folder is
// set for them.
class TourOfferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        AppPreferences::instance().setTourState(TourState{});
        window.resize(1300, 300);
        card = new TourOfferCard(tour, &window);
        window.show();
        // A widget counts as visible only while its window is shown, so the visibility checks
        // depend on this. A failure here keeps the test's body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { AppPreferences::instance().setTourState(TourState{}); }
    QPushButton* button(const char* name) const { return card->findChild<QPushButton*>(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order: the window takes its child card with it before the
    // tour goes, and the tour goes before its controller.
    HelpController help;
    WindowTour tour{help};
    QWidget window;
    TourOfferCard* card = nullptr;
};

TEST_F(TourOfferTest, ActionsStandBesideTheTextsFrom860)
{
    const struct {
        int inner;
        bool beside;
    } cases[] = {{859, false}, {860, true}, {500, false}};
    for (const auto& c : cases) {
        // 28 px of the card's width are not available to its content: 860 inside needs a card of
        // 888, while 887 leaves 859 and puts the actions under the texts.
        card->resize(c.inner + 16 + 12, 120);
        QCoreApplication::processEvents();
        EXPECT_EQ(card->actionsBeside(), c.beside) << c.inner;
    }
}

TEST_F(TourOfferTest, ResumesWhereARunStoppedAndHidesWhenPostponedOrDeclined)
{
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(button("tour-offer-start")->text(), u"Commencer la visite"_s);
    // The stored step counts from zero and the text from one, so 6 reads as 7/18.
    AppPreferences::instance().setTourState(TourState{TourStatus::pending, 6, {}});
    EXPECT_EQ(button("tour-offer-start")->text(), u"Reprendre la visite (7/18)"_s);
    button("tour-offer-later")->click();
    EXPECT_FALSE(card->isVisible()); // postponed in this run
    // A fresh state brings the same card back: it follows the stored state and is not built again.
    AppPreferences::instance().setTourState(TourState{});
    EXPECT_TRUE(card->isVisible());
    button("tour-offer-decline")->click();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(AppPreferences::instance().tourState().status, TourStatus::declined);
    // Lifts the refusal first, so that only the narrow window can explain the hidden card below.
    AppPreferences::instance().setTourState(TourState{});
    window.resize(700, 300); // narrow
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->isVisible());
}

// The sidebar's button follows the stored run: hidden when none is unfinished or while a tour
// runs, the step reached otherwise, even the day a "later" hid the card.
TEST_F(TourOfferTest, TheSidebarOffersToResumeAnUnfinishedRun)
{
    auto* sidebar = new Sidebar(&window);
    sidebar->setGeometry(0, 0, Sidebar::expandedWidth, 300);
    auto* resume = new TourResumeButton(tour, sidebar);
    sidebar->setBottomWidget(resume);
    sidebar->show();
    QCoreApplication::processEvents();
    // The label is compared only when the button is shown; hidden cases leave it empty.
    struct Case {
        TourState state;
        bool running;
        bool shown;
        QString label;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Case cases[] = {
        {TourState{}, false, false, {}},
        {TourState{TourStatus::pending, 6, {}}, false, true, u"Reprendre la visite (7/18)"_s},
        {TourState{TourStatus::later, 4, now}, false, true, u"Reprendre la visite (5/18)"_s},
        {TourState{TourStatus::pending, 6, {}}, true, false, {}},
        {TourState{TourStatus::done, 0, now}, false, false, {}},
        {TourState{TourStatus::declined, 3, now}, false, false, {}},
    };
    for (const Case& c : cases) {
        // Both inputs are set before events run. The fourth case differs from the second only in
        // this flag, and that alone must hide the button.
        tour.runner().running.set(c.running);
        AppPreferences::instance().setTourState(c.state);
        QCoreApplication::processEvents();
        EXPECT_EQ(resume->isVisible(), c.shown) << c.state.step;
        if (c.shown) {
            EXPECT_EQ(resume->button()->text(), c.label) << c.state.step;
        }
    }
    tour.runner().running.set(false);

    // Collapsed: the compass alone, the words as its tooltip.
    AppPreferences::instance().setTourState(TourState{TourStatus::pending, 6, {}});
    // No layout places the sidebar here, so the test gives it both the collapsed mode and the
    // matching width.
    sidebar->setLayoutInputs(true, 1300);
    sidebar->resize(Sidebar::collapsedWidth, 300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(resume->showsLabel());
    EXPECT_TRUE(resume->button()->text().isEmpty());
    EXPECT_EQ(resume->button()->toolTip(), u"Reprendre la visite (7/18)"_s);
    sidebar->setLayoutInputs(false, 1300);
    sidebar->resize(Sidebar::expandedWidth, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(resume->showsLabel());
    EXPECT_EQ(resume->button()->text(), u"Reprendre la visite (7/18)"_s);
}

TEST_F(TourOfferTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shotDir());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        paintAsScreen(window, Palette::current());
        // One width on each side of the limit: 1200 leaves 1172 inside and 760 leaves 732, so both
        // arrangements are pictured.
        for (const int width : {1200, 760}) {
            window.resize(width + 40, 200);
            card->setGeometry(20, 20, width, 100); // arranged for its width first
            QCoreApplication::processEvents();
            // The height of 100 was provisional; the layout is asked for the real one once the
            // card has arranged itself for this width.
            card->setGeometry(20, 20, width, card->layout()->totalHeightForWidth(width));
            QCoreApplication::processEvents();
            kvtest::savePicture(window.grab(), shotDir() + u"/tour_offer_%1_%2.png"_s.arg(width).arg(theme));
        }
        // The sidebar's way back, expanded and collapsed.
        AppPreferences::instance().setTourState(TourState{TourStatus::later, 6, QDateTime::currentDateTimeUtc()});
        for (const bool collapsed : {false, true}) {
            // Owns the sidebar and its button, which go with it at the end of each round.
            QWidget host;
            host.resize(Sidebar::expandedWidth, 420);
            auto* sidebar = new Sidebar(&host);
            sidebar->setLayoutInputs(collapsed, 1300);
            sidebar->setGeometry(0, 0, collapsed ? Sidebar::collapsedWidth : Sidebar::expandedWidth, 420);
            sidebar->setBottomWidget(new TourResumeButton(tour, sidebar));
            host.show();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            kvtest::savePicture(
                sidebar->grab(),
                shotDir() + u"/tour_resume_%1_%2.png"_s.arg(collapsed ? u"collapsed"_s : u"expanded"_s, theme));
        }
        // Keeps the postponed state out of the next theme's pictures of the card.
        AppPreferences::instance().setTourState(TourState{});
    }
}

} // namespace
