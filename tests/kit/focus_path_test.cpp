// Where the keyboard goes when a view makes its rows again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <vector>

#include "kit/controls/layout_clearing.h"
#include "kit/navigation/focus_path.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class FocusPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 300);
        auto* column = new QVBoxLayout(&window);
        outside = new QLineEdit;
        outside->setObjectName(u"outside"_s);
        box = new QWidget;
        box->setObjectName(u"box"_s);
        new QVBoxLayout(box);
        column->addWidget(outside);
        column->addWidget(box);
        build(2);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Cards of one name, each with two buttons, made afresh as a live panel does: the old
    // ones hidden (Qt moves the keyboard out of them) and thrown away.
    void build(int cards, bool keepEnabled = true)
    {
        for (QObject* child : box->children())
            if (auto* w = qobject_cast<QWidget*>(child)) {
                w->hide();
                w->deleteLater();
            }
        for (int i = 0; i < cards; ++i) {
            QWidget* card = makeCard(i, keepEnabled);
            box->layout()->addWidget(card);
            card->show();
        }
    }

    // The card at `i`, with its two buttons, in `box` but laid nowhere yet.
    QWidget* makeCard(int i, bool keepEnabled = true)
    {
        auto* card = new QWidget(box);
        card->setObjectName(u"card"_s);
        auto* row = new QVBoxLayout(card);
        for (const QString& name : {u"keep"_s, u"merge"_s}) {
            auto* b = new QPushButton(name, card);
            b->setObjectName(name);
            b->setProperty("card", i);
            b->setEnabled(keepEnabled || name != u"merge"_s);
            row->addWidget(b);
        }
        return card;
    }

    QPushButton* button(int card, const QString& name) const
    {
        for (auto* b : box->findChildren<QPushButton*>(name))
            if (b->property("card").toInt() == card && !b->isHidden() && !b->parentWidget()->isHidden())
                return b;
        return nullptr;
    }

    QWidget window;
    QLineEdit* outside = nullptr;
    QWidget* box = nullptr;
};

TEST_F(FocusPathTest, TheControlInTheSamePlaceOfTheRebuiltViewTakesTheKeyboard)
{
    button(1, u"merge"_s)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button(1, u"merge"_s));
    const FocusPath path = FocusPath::capture(box);
    ASSERT_FALSE(path.isEmpty());
    build(2);
    EXPECT_TRUE(path.restore(box));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), u"merge"_s);
    EXPECT_EQ(focused->property("card").toInt(), 1) << "the second card's button, not the first's";
}

TEST_F(FocusPathTest, NothingToRestoreLeavesTheKeyboardWhereQtPutIt)
{
    // The keyboard outside the view: nothing is captured.
    outside->setFocus();
    EXPECT_TRUE(FocusPath::capture(box).isEmpty());

    // The card it was in is gone, or its control no longer takes the keyboard.
    button(1, u"merge"_s)->setFocus();
    const FocusPath gone = FocusPath::capture(box);
    build(1);
    EXPECT_FALSE(gone.restore(box));

    button(0, u"merge"_s)->setFocus();
    const FocusPath disabled = FocusPath::capture(box);
    build(1, false);
    EXPECT_FALSE(disabled.restore(box));
}

// A card taken away: the keyboard goes to the same button of the card now in its place, or of
// the one now last when it was the last; with no card left there is nowhere to go.
TEST_F(FocusPathTest, NearTheKeyboardGoesToTheCardTakingThePlaceOfTheOneGone)
{
    struct Case {
        int before;
        int at;
        int after;
        std::optional<int> lands;
    };
    for (const Case c : {Case{3, 1, 2, 1}, Case{3, 2, 2, 1}, Case{2, 1, 1, 0}, Case{1, 0, 0, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.before << " cards, on the card " << c.at << ", " << c.after << " left");
        build(c.before);
        button(c.at, u"merge"_s)->setFocus();
        const FocusPath path = FocusPath::capture(box);
        ASSERT_FALSE(path.isEmpty());
        QApplication::focusWidget()->clearFocus();
        build(c.after);
        EXPECT_EQ(path.restoreNear(box), c.lands.has_value());
        QWidget* focused = QApplication::focusWidget();
        if (c.lands) {
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName(), u"merge"_s);
            EXPECT_EQ(focused->property("card").toInt(), *c.lands);
        } else {
            EXPECT_EQ(focused, nullptr);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A card made again in the middle of the list, laid in the old one's place, is its parent's last
// child: once stacked as laid out, the keyboard's place names it, not the card after it.
TEST_F(FocusPathTest, ACardMadeAgainInTheMiddleTakesTheKeyboardOnceStackedAsLaidOut)
{
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked as laid out" : "left last");
        build(3);
        QPushButton* pressed = button(1, u"merge"_s);
        pressed->setFocus();
        const FocusPath path = FocusPath::capture(box);
        ASSERT_FALSE(path.isEmpty());
        QApplication::focusWidget()->clearFocus();
        QWidget* old = pressed->parentWidget();
        QWidget* card = makeCard(1);
        auto* column = static_cast<QVBoxLayout*>(box->layout());
        column->replaceWidget(old, card);
        old->hide();
        old->deleteLater();
        card->show();
        if (stacked)
            stackAsLaidOut(column);
        ASSERT_TRUE(path.restore(box));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->property("card").toInt() == 1, stacked);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Cards made again in place join the window's Tab chain at its end: once stacked as laid out,
// Tab and Shift+Tab walk every control once, in the order shown, the new cards' between their
// neighbours' and before the field below the list. The new cards are all made before any of
// their buttons, so no card's chain lies in one piece.
TEST_F(FocusPathTest, TabWalksTheCardsInTheirShownOrderOnceStackedAsLaidOut)
{
    auto* below = new QLineEdit(&window);
    below->setObjectName(u"below"_s);
    window.layout()->addWidget(below);
    below->show();
    const auto walk = [](QWidget* from, Qt::Key key, int steps) {
        QStringList seen;
        from->setFocus();
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* at = QApplication::focusWidget();
            seen << (at ? at->objectName() + at->property("card").toString() : u"none"_s);
        }
        return seen;
    };
    const QStringList shown{u"keep0"_s, u"merge0"_s, u"keep1"_s, u"merge1"_s, u"keep2"_s, u"merge2"_s, u"below"_s};
    QStringList back(shown.rbegin() + 1, shown.rend());
    back << u"outside"_s;
    for (const std::vector<int>& again : {std::vector{0}, std::vector{1}, std::vector{2}, std::vector{0, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "made again: " << again.size() << " card(s) from " << again.front());
        build(3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* column = static_cast<QVBoxLayout*>(box->layout());
        std::vector<QWidget*> cards;
        for (const int at : again) {
            auto* card = new QWidget(box);
            card->setObjectName(u"card"_s);
            new QVBoxLayout(card);
            QWidget* old = column->itemAt(at)->widget();
            column->replaceWidget(old, card);
            discardWidget(old);
            cards.push_back(card);
        }
        for (std::size_t i = 0; i < cards.size(); ++i)
            for (const QString& name : {u"keep"_s, u"merge"_s}) {
                auto* b = new QPushButton(name, cards[i]);
                b->setObjectName(name);
                b->setProperty("card", again[i]);
                cards[i]->layout()->addWidget(b);
            }
        stackAsLaidOut(column);
        showAddedNow(column);
        EXPECT_EQ(walk(outside, Qt::Key_Tab, int(shown.size())), shown);
        EXPECT_EQ(walk(below, Qt::Key_Backtab, int(back.size())), back);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A busy card's button refuses the keyboard: the place is held and given back by the next
// rebuild, unless the user took the keyboard elsewhere in between.
TEST_F(FocusPathTest, APlaceRefusedByABusyControlIsHeldForTheNextRebuild)
{
    for (const bool movedAway : {false, true}) {
        SCOPED_TRACE(movedAway ? "the keyboard went elsewhere" : "the keyboard went nowhere");
        FocusHold hold;
        button(1, u"merge"_s)->setFocus();
        FocusPath path = hold.capture(box);
        ASSERT_FALSE(path.isEmpty());
        QApplication::focusWidget()->clearFocus();
        build(2, false); // busy: "merge" disabled
        hold.restore(std::move(path), box);
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
        if (movedAway)
            outside->setFocus();

        path = hold.capture(box);
        build(2); // the answer: enabled again
        hold.restore(std::move(path), box);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (movedAway) {
            EXPECT_EQ(focused, outside);
        } else {
            EXPECT_EQ(focused->objectName(), u"merge"_s);
            EXPECT_EQ(focused->property("card").toInt(), 1);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A view makes parts of itself again under a `FocusKeep`: the keyboard in a part made again goes
// to the control now in its place, the same control when the part kept it (a field moved into
// the new part), and a control outside the parts made again never lets go of it.
class FocusKeepTest : public FocusPathTest {
protected:
    // The search field stays across rebuilds: each build moves it into the new first card.
    void buildKeepingSearch(int cards, bool keepEnabled = true)
    {
        search->setParent(nullptr);
        build(cards, keepEnabled);
        button(0, u"keep"_s)->parentWidget()->layout()->addWidget(search);
        search->show();
    }
    void SetUp() override
    {
        FocusPathTest::SetUp();
        search = new QLineEdit;
        search->setObjectName(u"search"_s);
        buildKeepingSearch(2);
        QObject::connect(outside, &QLineEdit::editingFinished, outside, [this] { ++outsideLetGo; });
    }
    void TearDown() override { delete search; }

    QLineEdit* search = nullptr;
    int outsideLetGo = 0;
};

TEST_F(FocusKeepTest, TheKeyboardStaysInItsPlaceThroughOneMakingAgain)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> on;
        bool nested;
        std::function<bool(QWidget*)> lands;
    };
    const std::vector<Case> cases = {
        {"a card's button", [&] { return button(1, u"merge"_s); }, false,
         [&](QWidget* w) { return w == button(1, u"merge"_s); }},
        {"the field kept across", [&] { return search; }, false, [&](QWidget* w) { return w == search; }},
        {"inside a second keep", [&] { return button(1, u"keep"_s); }, true,
         [&](QWidget* w) { return w == button(1, u"keep"_s); }},
        {"outside the part made again", [&] { return outside; }, false, [&](QWidget* w) { return w == outside; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* on = c.on();
        ASSERT_NE(on, nullptr);
        on->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), on);
        FocusHold hold;
        {
            const FocusKeep keep(hold, &window, {box});
            if (c.nested) {
                const FocusKeep inner(hold, &window, {box});
                buildKeepingSearch(2);
            } else {
                buildKeepingSearch(2);
            }
        }
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(c.lands(now)) << "the keyboard went to "
                                  << (now ? now->objectName().toStdString() : std::string("nowhere"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(outsideLetGo, 0) << "the field outside the part let go of the keyboard";
}

// A busy turn: the button refuses the keyboard while its work runs, and the next making again
// gives it back; a last card taken away hands it to the one now last.
TEST_F(FocusKeepTest, APlaceRefusedWaitsAndARowGoneHandsItToItsNeighbour)
{
    FocusHold hold;
    button(1, u"merge"_s)->setFocus();
    {
        const FocusKeep keep(hold, box);
        buildKeepingSearch(2, false);
    }
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    {
        const FocusKeep keep(hold, box);
        buildKeepingSearch(2);
    }
    ASSERT_EQ(QApplication::focusWidget(), button(1, u"merge"_s));
    {
        const FocusKeep keep(hold, box);
        buildKeepingSearch(1);
    }
    EXPECT_EQ(QApplication::focusWidget(), button(0, u"merge"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A control turned off for its work waits for the keyboard; the rows made again once the work
// ends (or while it still runs, then once it ends) give it to the control now in its place.
TEST_F(FocusKeepTest, ARowMadeAgainGivesTheKeyboardToTheControlThatWaitedForIt)
{
    for (const bool busyRebuild : {false, true}) {
        SCOPED_TRACE(busyRebuild ? "made again while busy, then after" : "made again after");
        FocusHold hold;
        QPushButton* pressed = button(1, u"merge"_s);
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), pressed);
        setEnabledKeepingFocus(pressed, false);
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        if (busyRebuild) {
            const FocusKeep keep(hold, box);
            buildKeepingSearch(2, false);
        }
        {
            const FocusKeep keep(hold, box);
            buildKeepingSearch(2);
        }
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, button(1, u"merge"_s))
            << "the keyboard went to " << (now ? now->objectName().toStdString() : std::string("nowhere"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A control turned off for its work lets the keyboard go, rather than hand it to the next
// control of the window, and gets it back once on again, unless the user went elsewhere.
TEST_F(FocusPathTest, AControlTurnedOffForItsWorkGetsTheKeyboardBack)
{
    struct Case {
        const char* name;
        bool wholeCard; // the card holding the button is turned off, not the button
        bool movedAway;
    };
    for (const Case c : {Case{"the button", false, false}, Case{"the card around it", true, false},
                         Case{"the user went elsewhere", false, true}}) {
        SCOPED_TRACE(c.name);
        QPushButton* pressed = button(0, u"merge"_s);
        QWidget* control = c.wholeCard ? pressed->parentWidget() : pressed;
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), pressed);
        setEnabledKeepingFocus(control, false);
        EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the keyboard went on to the next control";
        if (c.movedAway)
            outside->setFocus();
        setEnabledKeepingFocus(control, true);
        EXPECT_EQ(QApplication::focusWidget(), c.movedAway ? static_cast<QWidget*>(outside) : pressed);
    }
    // Turned off while the keyboard is elsewhere, it leaves the keyboard alone.
    outside->setFocus();
    setEnabledKeepingFocus(button(1, u"keep"_s), false);
    setEnabledKeepingFocus(button(1, u"keep"_s), true);
    EXPECT_EQ(QApplication::focusWidget(), outside);
}

} // namespace
