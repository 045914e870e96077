// Which of the widgets marked under an id the guided tour finds: the one marked last that is
// shown, none on a hidden page.
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/navigation/tour_anchor.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(TourAnchor, TheLastMarkedThatIsShownWins)
{
    QWidget window;
    auto* pages = new QStackedWidget(&window);
    auto* first = new QPushButton(u"a"_s);
    auto* second = new QPushButton(u"b"_s);
    pages->addWidget(first);
    pages->addWidget(second);
    auto* beside = new QPushButton(u"c"_s, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    setTourAnchor(beside, u"x"_s);
    setTourAnchor(first, u"x"_s);
    EXPECT_EQ(findTourAnchor(&window, u"x"_s), first); // marked last
    pages->setCurrentWidget(second);                   // its page hidden: the earlier one again
    EXPECT_EQ(findTourAnchor(&window, u"x"_s), beside);
    setTourAnchor(beside, u"y"_s); // its id changed
    EXPECT_EQ(findTourAnchor(&window, u"x"_s), nullptr);
    EXPECT_EQ(findTourAnchor(&window, u"y"_s), beside);
    delete beside;
    EXPECT_EQ(findTourAnchor(&window, u"y"_s), nullptr);
    EXPECT_EQ(findTourAnchor(nullptr, u"y"_s), nullptr);
}

} // namespace
