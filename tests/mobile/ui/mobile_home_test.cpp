// The phone's home over a fake hub source: the tabs as a user sees and drives them, the tab
// bar's badge, the dossier page, and pictures of each at phone sizes.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "mobile/logic/mobile_haptics.h"
#include "mobile/logic/mobile_search.h"
#include "mobile/mobile_fake_source.h"
#include "mobile/ui/mobile_dossier_page.h"
#include "mobile/ui/mobile_home.h"
#include "mobile/ui/mobile_home_parts.h"
#include "mobile/ui/mobile_kit.h"
#include "mobile/ui/mobile_tab_bar.h"
#include "mobile/ui/mobile_tabs.h"
#include "support/navigator_window.h"
#include "support/scoped_connection.h"
#include "support/theme_pictures.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// Seeds four dossiers, three inbox conversations and one firm. The tests address these by
// position, so the order is part of the contract: companyList[0] is t1, companyList[1] is t2, and
// the inbox items run t2, t4, t1. Adding or reordering entries shifts what the indexed tests
// change and expect.
void seedHome(MobileFakeSource& s)
{
    s.companyList = {mobileCompany("t1", "Vandamme Ateliers SRL", u"0412.345.678"_s, u"f1"_s),
                     mobileCompany("t2", "Boulangerie Martin", u"BE0798765432"_s, u"f1"_s),
                     mobileCompany("t3", "Société Générale de Gestion", std::nullopt, u"f1"_s),
                     mobileCompany("t4", "Garage Lemaire", u"0555.111.222"_s, u"f1"_s)};
    // t2 is the one dossier whose source is changed here. The chip test expects it alone behind
    // mobileChip1, and the page test expects a conversation button for it but not for t1, although
    // t1 has an inbox item too.
    s.companyList[1].source = u"brevalund"_s;
    s.companyList[1].city = u"Liège"_s;
    s.companyList[1].postalCode = u"4000"_s;
    s.overviewBody = Json{{"companies",
                           {{{"company", "t1"},
                             {"pending_documents", 7},
                             {"peppol", "active"},
                             {"coda", true},
                             {"coda_pending", 3},
                             {"coda_last_at", "2026-01-12T06:30:00Z"}},
                            {{"company", "t2"}, {"pending_documents", 0}, {"peppol", "none"}, {"coda", true}}}}};
    // The unread total the tests rely on is 2, all of it from t2. t4's last message has files and
    // no text, t1 has a conversation without any message, and t3 has no conversation, which is why
    // the messages tab shows three tiles for four dossiers.
    s.inboxBody =
        Json{{"items",
              {mobileItem("t2", {{"name", "Boulangerie Martin"},
                                 {"unread", 2},
                                 {"last_message",
                                  {{"message", "Voici les factures de mars"},
                                   {"sender_name", "Sophie Martin"},
                                   {"created_at", "2026-03-02T08:15:00Z"}}}}),
               mobileItem("t4", {{"name", "Garage Lemaire"},
                                 {"last_message",
                                  {{"message", ""}, {"has_files", true}, {"created_at", "2026-02-20T10:00:00Z"}}}}),
               mobileItem("t1", {{"name", "Vandamme Ateliers SRL"}})}},
             {"enabled", true}};
    // The token f1 ties the seed together: the dossiers carry it, the user's firm refers to it,
    // and firmsByToken is keyed by it.
    s.userFirms = {mobileFirmRef("f1", "Fiduciaire Delvaux")};
    Firm f;
    f.name = u"Fiduciaire Delvaux"_s;
    FirmMember a;
    a.name = u"Claire Delvaux"_s;
    a.email = u"claire@fidu.test"_s;
    FirmMember b;
    b.name = u"Jan Peeters"_s;
    b.email = u"jan@fidu.test"_s;
    // Order matters here as well: the long-text test rewrites members[0], and the search for "jan"
    // expects exactly one contact, the second member.
    f.members = {a, b};
    s.firmsByToken = {{u"f1"_s, f}};
}

// Counts selection clicks and drops the other kinds of feedback, so a test can tell a real change
// of tab from a request that changed nothing.
struct RecordingHaptics : MobileHaptics {
    int clicks = 0;
    void feedback(Kind kind) override { clicks += kind == Kind::selectionClick; }
};

// Builds a MobileHome over a fake source, a fake clock and recorders for badge and haptics. nav,
// home and fake are plain pointers that open() sets afresh, so they are valid only between an
// open() and the next reset of the window.
class MobileHomeTest : public ::testing::Test {
protected:
    // Shows the window, seeds the source, builds the home and returns once its first load is over.
    // A test that needs other data passes its own setUp, which replaces seedHome rather than
    // adding to it, so it calls seedHome itself when it wants the usual data.
    void open(QSize size = {390, 844}, std::function<void(MobileFakeSource&)> setUp = seedHome)
    {
        nav = showNavigatorWindow(window, size);
        auto source = std::make_unique<MobileFakeSource>();
        // Kept before the source is moved into the home, so a test can still alter the answers and
        // read the call counts afterwards.
        fake = source.get();
        // Has to run before the home is built, so that the first load already meets the seeded
        // answers.
        setUp(*source);
        MobileHomeDeps deps;
        deps.prefs = &prefs;
        deps.zone = [] { return u"Europe/Brussels"_s; };
        deps.badge = [this](std::int64_t n) { badges.push_back(n); };
        // Timers run on the fake clock: the inbox's poll comes when a test advances it, not when
        // real time passes.
        deps.ticker = clock.factory();
        deps.haptics = &haptics;
        deps.source = std::move(source);
        // A fixed noon UTC on the day of t2's last message, which was sent at 08:15 UTC, 3 h 45
        // min earlier. What the home derives from the present moment is thus the same on every
        // run.
        deps.now = [] { return QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC); };
        home = new MobileHome(std::move(deps));
        launchPage();
        ASSERT_TRUE(runUntil([&] { return !home->data().loading(); }));
        drainEvents();
    }
    void launchPage()
    {
        auto task = nav->pushPage(home, u"mobileHome"_s);
        Q_UNUSED(task);
        nav->finishAnimations();
    }
    // The window goes first, while the preferences, clock, badge list and haptics that the home
    // was given still exist. Left to the destructor it would go last, since members are destroyed
    // in reverse order and the window is declared first.
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }
    // Visibility is judged relative to the home, so widgets on a hidden tab are left out while a
    // page pushed over the home makes no difference. The order is that of findChildren, which the
    // tests on card order and the first tile depend on.
    template <typename T>
    std::vector<T*> shown(const QString& name) const
    {
        // Rows made again show once the layout has placed them.
        drainEvents();
        std::vector<T*> out;
        for (T* w : home->findChildren<T*>(name))
            if (w->isVisibleTo(home))
                out.push_back(w);
        return out;
    }
    // Reads the dossier's token from each visible card's kvToken property, so a test compares both
    // which dossiers are listed and in what order.
    QStringList cardTokens(const QString& name = u"mobileDossierCard"_s) const
    {
        QStringList out;
        for (QWidget* w : shown<QWidget>(name))
            out.append(w->property("kvToken").toString());
        return out;
    }
    void shoot(const QString& name)
    {
        shootInThemes(window.get(), u"mobile_home"_s, name, [this] { nav->finishAnimations(); });
    }

    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    MobileHome* home = nullptr;
    MobileFakeSource* fake = nullptr;
    Preferences prefs;
    FakeClock clock;
    std::vector<std::int64_t> badges;
    RecordingHaptics haptics;
};

TEST_F(MobileHomeTest, DossiersTabFiltersByTextAndChips)
{
    open();
    // The list is not in seeding order: t1, t2, t3, t4 is expected as t2, t1, t4, t3.
    EXPECT_EQ(cardTokens(), (QStringList{u"t2"_s, u"t1"_s, u"t4"_s, u"t3"_s}));
    auto* field = home->findChild<QLineEdit*>(u"mobileDossiersFilter"_s);
    // The digits are typed without punctuation and must still find t1, whose number is written
    // 0412.345.678.
    QTest::keyClicks(field, u"0412345"_s);
    EXPECT_EQ(cardTokens(), QStringList{u"t1"_s});
    // The text goes before the chip is pressed, so the next expectation tests the chip alone;
    // "0412345" would otherwise still be asking for t1.
    field->clear();
    QTest::mouseClick(home->findChild<QWidget*>(u"mobileDossiersChips"_s)->findChild<QPushButton*>(u"mobileChip1"_s),
                      Qt::LeftButton);
    EXPECT_EQ(cardTokens(), QStringList{u"t2"_s});
    // The chip is still on, so this also covers a text and a chip combined that leave nothing to
    // show.
    QTest::keyClicks(field, u"zzz"_s);
    ASSERT_EQ(shown<QLabel>(u"mobileEmptyText"_s).size(), 1u);
    EXPECT_EQ(shown<QLabel>(u"mobileEmptyText"_s)[0]->text(), Strings::of(u"mob.dossiers_none_match"_s));
}

TEST_F(MobileHomeTest, TabBarBadgeFollowsTheUnreadTotalAndOpeningAConversationLowersItAtOnce)
{
    open();
    EXPECT_EQ(home->tabBar()->unread(), 2);
    auto* headerBadge = home->findChild<MobileCountBadge*>(u"mobileDossiersMessagesBadge"_s);
    ASSERT_NE(headerBadge, nullptr);
    EXPECT_EQ(headerBadge->count(), 2);
    home->select(MobileHome::messages);
    auto tiles = shown<MobilePressCard>(u"mobileConversationTile"_s);
    ASSERT_EQ(tiles.size(), 3u);
    // The first tile is t2's, which holds both unread messages, so the total falls from 2 to 0.
    // The expectations follow without waiting for any answer from the source: the count must
    // already be down when the click returns.
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    EXPECT_EQ(home->tabBar()->unread(), 0);
    EXPECT_EQ(headerBadge->count(), 0);
    // Calling back() on an empty vector is undefined, hence the assertion before it.
    ASSERT_FALSE(badges.empty());
    EXPECT_EQ(badges.back(), 0);
}

TEST_F(MobileHomeTest, AMessagesRequestForTheShownTabIsTakenAndReset)
{
    open();
    home->requestedTab.set(MobileHome::messages);
    EXPECT_EQ(home->currentTab(), MobileHome::messages);
    // The request is emptied once taken, so asking for the same tab again is once more a change
    // from nothing to a value.
    EXPECT_FALSE(home->requestedTab.value().has_value());
    EXPECT_EQ(haptics.clicks, 1);
    home->requestedTab.set(MobileHome::messages);
    EXPECT_EQ(home->currentTab(), MobileHome::messages);
    EXPECT_FALSE(home->requestedTab.value().has_value());
    EXPECT_EQ(haptics.clicks, 1) << "the tab already shown: nothing happens";
}

TEST_F(MobileHomeTest, SelectingTheSearchTabFocusesItsField)
{
    open();
    // The window's focus child, whether or not the offscreen window is the active one.
    const auto focused = [&] { return window->focusWidget() == home->searchField(); };
    // Coming from another tab, the focus is only due later, so the test first checks that it is
    // absent and then waits for it.
    home->select(MobileHome::search);
    EXPECT_FALSE(focused()) << "from another tab: once the tab is shown";
    ASSERT_TRUE(runUntil(focused));
    // Without this the last check would pass on the focus left over from the first selection.
    home->searchField()->clearFocus();
    ASSERT_FALSE(focused());
    home->select(MobileHome::search);
    EXPECT_TRUE(focused()) << "again on the shown tab: at once";
}

TEST_F(MobileHomeTest, SearchShowsSectionsAndRemembersSubmittedQueries)
{
    open();
    home->select(MobileHome::search);
    QLineEdit* field = home->searchField();
    // Two word beginnings, without accents and in the reverse order of the name, must still find
    // "Société Générale de Gestion": "gen" for Générale, "soc" for Société.
    QTest::keyClicks(field, u"gen soc"_s);
    EXPECT_EQ(cardTokens(), QStringList{u"t3"_s});
    // Return is what stores the query; the field is then emptied so that the recent searches show
    // in place of results. The list is read back from the same Preferences object the home was
    // given.
    QTest::keyClick(field, Qt::Key_Return);
    field->clear();
    EXPECT_EQ(RecentSearches::load(prefs), QStringList{u"gen soc"_s});
    EXPECT_EQ(shown<QPushButton>(u"mobileRecentChip"_s).size(), 1u);
    QTest::keyClicks(field, u"jan"_s);
    EXPECT_EQ(shown<QWidget>(u"mobileContactTile"_s).size(), 1u);
}

TEST_F(MobileHomeTest, MessengerOffReplacesTheListButKeepsTheField)
{
    // Seeds as usual and then changes only the enabled flag, so the conversations are still in the
    // answer and their absence from the screen comes from the flag.
    open({390, 844}, [](MobileFakeSource& s) {
        seedHome(s);
        s.inboxBody["enabled"] = false;
    });
    home->select(MobileHome::messages);
    ASSERT_EQ(shown<QLabel>(u"mobileEmptyText"_s).size(), 1u);
    EXPECT_EQ(shown<QLabel>(u"mobileEmptyText"_s)[0]->text(), Strings::of(u"mob.messenger_disabled"_s));
    EXPECT_EQ(shown<QLineEdit>(u"mobileMessagesFilter"_s).size(), 1u);
}

// One drag: the tab it happens on, how many pixels down it goes, and how many inbox requests it
// must cause.
struct PullCase {
    const char* name;
    int tab;
    int distance;
    int inboxCalls; // added by the pull
};

// Counts the moves and resizes a widget goes through.
class GeometryWatch : public QObject {
public:
    // The watched widget is the parent, so the watch goes away with it and needs no deleting.
    explicit GeometryWatch(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int changes = 0;

protected:
    // Returns false so that the widget still receives each event; the watch only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        changes += event->type() == QEvent::Move || event->type() == QEvent::Resize;
        return false;
    }
};

struct RefreshCase {
    const char* name;
    bool poll; // the inbox's poll, else a full reload
};

class MobileDossiersRefresh : public MobileHomeTest, public ::testing::WithParamInterface<RefreshCase> {};

// The statistics above the chips take new figures in place: the chips neither move nor change
// size while the hub's answer comes again, with other figures or the same.
TEST_P(MobileDossiersRefresh, TheChipsStayPutWhenTheHubAnswersAgain)
{
    open();
    auto* chips = home->findChild<QWidget*>(u"mobileDossiersChips"_s);
    ASSERT_NE(chips, nullptr);
    const QRect before = chips->geometry();
    // Installed after open() has settled, so the layout work of the first load is not counted.
    auto* watch = new GeometryWatch(chips);
    // Raises t2's unread count from 2 to 5 in the answer the source will give next. The new figure
    // is what proves, at the end of the test, that the second answer reached the statistics.
    fake->inboxBody["items"][0]["unread"] = 5;
    int changed = 0;
    // Connected before the refresh starts so that no signal is missed, and cut on leaving the test
    // because the lambda writes to a local variable.
    const kvtest::ScopedConnection listening =
        QObject::connect(&home->data(), &MobileData::changed, watch, [&changed] { ++changed; });
    if (GetParam().poll)
        clock.advance(MobileData::kPollInterval);
    else
        launch(home->data().refresh(), u"test refresh"_s);
    ASSERT_TRUE(runUntil([&] { return changed > 0; }));
    drainEvents();
    // The counter catches what the comparison of geometry below cannot: chips that move away and
    // come back end at the same rectangle but leave a count of two.
    EXPECT_EQ(watch->changes, 0);
    EXPECT_EQ(chips->geometry(), before);
    const auto stats = shown<MobileStat>(u"mobileStat"_s);
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[1]->value(), u"5"_s);
}

INSTANTIATE_TEST_SUITE_P(Answers, MobileDossiersRefresh,
                         ::testing::Values(RefreshCase{"reload", false}, RefreshCase{"poll", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class MobileHomePull : public MobileHomeTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(MobileHomePull, PullingAShortListDownReloads)
{
    open();
    const auto& c = GetParam();
    home->select(c.tab);
    drainEvents();
    QWidget* column = home->findChild<QWidget*>(c.tab == 0 ? u"mobileDossiersTab"_s : u"mobileMessagesTab"_s);
    // The mouse events of a scroll area arrive at its viewport, so the drag is sent there. The
    // cast is unchecked and relies on both tabs being scroll areas.
    auto* viewport = static_cast<QAbstractScrollArea*>(column)->viewport();
    const int before = fake->inboxCalls;
    const QPoint from(viewport->width() / 2, 8);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A move is caused by no button, so the first button argument is NoButton; the held left
    // button goes in the second, which makes this a drag. With a distance of 80 it runs from y = 8
    // to y = 88.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, c.distance),
                     viewport->mapToGlobal(from + QPoint(0, c.distance)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, c.distance));
    // For the short drag the expected count is 0, so this holds at once and proves little.
    // Draining the events and comparing again below is what catches a request that comes late, or
    // a second one after the first.
    ASSERT_TRUE(runUntil([&] { return fake->inboxCalls - before == c.inboxCalls; }));
    drainEvents();
    EXPECT_EQ(fake->inboxCalls - before, c.inboxCalls);
}

// The pair 80 and 20 brackets the threshold: a pull of 80 pixels reloads, one of 20 does not.
INSTANTIATE_TEST_SUITE_P(Tabs, MobileHomePull,
                         ::testing::Values(PullCase{"dossiers", 0, 80, 1}, PullCase{"messages", 1, 80, 1},
                                           PullCase{"short_drag", 0, 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dossier is an index into the seeded companyList: 1 is t2, 0 is t1.
struct PageCase {
    const char* name;
    int dossier;
    bool conversationButton;
};

class MobileDossiersPage : public MobileHomeTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MobileDossiersPage, ConversationOnlyForLinkedDossiers)
{
    open();
    const auto& c = GetParam();
    auto* page = new MobileDossierPage(*home, fake->companyList[std::size_t(c.dossier)]);
    auto task = nav->pushPage(page, u"mobileDossier"_s);
    nav->finishAnimations();
    drainEvents();
    // Button and notice exclude each other: each case checks that one is there and that the other
    // is not.
    EXPECT_EQ(page->findChild<QPushButton*>(u"mobileOpenConversation"_s) != nullptr, c.conversationButton);
    EXPECT_EQ(page->findChild<QWidget*>(u"mobileNoConversation"_s) != nullptr, !c.conversationButton);
    nav->pop();
}

INSTANTIATE_TEST_SUITE_P(Dossiers, MobileDossiersPage,
                         ::testing::Values(PageCase{"linked", 1, true}, PageCase{"manual", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every answer of the hub makes the search's recent searches and the dossier page again: the
// keyboard stays on the button it was on (the one standing in its place); a recent search chosen
// or the recent searches cleared hand it to the search field above them.
TEST_F(MobileHomeTest, TheKeyboardStaysWhereItWasThroughTheHubsAnswers)
{
    open();
    // QApplication::focusWidget() and hasFocus() answer only for the active window, so it has to
    // be active before the keyboard can be followed.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));
    // The second shown widget of that name, on the page on top.
    const auto second = [this](const QString& name) {
        return [this, name]() -> QWidget* {
            drainEvents();
            QWidget* top = nav->topmost() ? nav->topmost()->content() : nullptr;
            QList<QWidget*> out;
            for (QWidget* w : top ? top->findChildren<QWidget*>(name) : QList<QWidget*>())
                if (w->isVisibleTo(top))
                    out.append(w);
            return out.value(std::min<qsizetype>(1, out.size() - 1));
        };
    };
    // Reloads and waits for both the changed signal and the end of loading, since loading() alone
    // could still be false from before the refresh had begun.
    const auto answerAgain = [this] {
        int changed = 0;
        const kvtest::ScopedConnection listening =
            QObject::connect(&home->data(), &MobileData::changed, home, [&changed] { ++changed; });
        launch(home->data().refresh(), u"test refresh"_s);
        ASSERT_TRUE(runUntil([&] { return changed > 0 && !home->data().loading(); }));
    };
    // Makes a step that stores one recent search and leaves the field empty, so that the recent
    // searches show. The text is captured by value because the step runs long after this call has
    // returned.
    const auto searched = [this](const QString& text) {
        return [this, text] {
            home->select(2);
            // The field takes the keyboard a moment after its tab shows: not later, amid a case.
            auto* field = home->findChild<QLineEdit*>(u"mobileSearchField"_s);
            ASSERT_TRUE(runUntil([&] { return field->hasFocus(); }));
            field->setText(text);
            QTest::keyClick(field, Qt::Key_Return);
            field->clear();
            drainEvents();
        };
    };
    const auto press = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); };
    // A case prepares the screen, finds a control, acts on it and says where the keyboard must
    // land. The cases share one home and its preferences, so searches add up: the chosen-chip case
    // runs with at least "Martin" and "Garage" stored, and second() then takes the second chip.
    const struct Case {
        const char* name;
        std::function<void()> before;
        std::function<QWidget*()> control;
        std::function<void(QWidget*)> act;
        std::function<QWidget*()> lands; // none: the control in the place of the one used
    } cases[] = {
        {"a recent search as the hub answers again",
         searched(u"Martin"_s),
         second(u"mobileRecentChip"_s),
         [&](QWidget*) { answerAgain(); },
         {}},
        {"the recent searches' clearing as the hub answers again",
         searched(u"Garage"_s),
         second(u"mobileRecentClear"_s),
         [&](QWidget*) { answerAgain(); },
         {}},
        {"a recent search chosen", searched(u"Martin"_s), second(u"mobileRecentChip"_s), press,
         second(u"mobileSearchField"_s)},
        {"the recent searches cleared", searched(u"Garage"_s), second(u"mobileRecentClear"_s), press,
         second(u"mobileSearchField"_s)},
        {"the dossier page's conversation",
         [this] {
             auto task = nav->pushPage(new MobileDossierPage(*home, fake->companyList[1]), u"mobileDossier"_s);
             nav->finishAnimations();
         },
         second(u"mobileOpenConversation"_s),
         [&](QWidget*) { answerAgain(); },
         {}},
        {"the dossier page's web address",
         [this] {
             auto task = nav->pushPage(new MobileDossierPage(*home, fake->companyList[1]), u"mobileDossier"_s);
             nav->finishAnimations();
         },
         second(u"mobileCopyWebAddress"_s),
         [&](QWidget*) { answerAgain(); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        drainEvents();
        // Acting on the control can delete it, since its part of the page is made again; a
        // QPointer turns null instead of dangling.
        QPointer<QWidget> used = c.control();
        ASSERT_TRUE(used && used->isVisible());
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == used; }));
        c.act(used);
        drainEvents();
        // Read before the expected widget is looked up, because that lookup drains events, which
        // could still move the focus.
        QWidget* now = QApplication::focusWidget();
        // With no landing place given, control() is called a second time and finds the widget that
        // now stands where the used one stood.
        QWidget* expected = c.lands ? c.lands() : c.control();
        ASSERT_TRUE(expected);
        EXPECT_EQ(now, expected) << "the keyboard went to "
                                 << (now ? now->metaObject()->className() + std::string(" ")
                                               + now->objectName().toStdString()
                                         : std::string("nowhere"));
        // Back down to the home alone, so the next case does not start under a dossier page.
        while (nav->depth() > 1) {
            nav->pop();
            nav->finishAnimations();
        }
    }
}

// Names, the firm, a contact's line and a city come from the service: each stays on its one line
// inside the phone's width, cut with an ellipsis and whole in its tooltip; a short one shows whole.
TEST_F(MobileHomeTest, LongTextsFromTheServiceEndWithAnEllipsisInsideTheirRows)
{
    const QString longDossier = u"Vandenbroucke-Van Oudenhove Constructions Métalliques et Chaudronnerie SRL"_s;
    const QString longFirm = u"Fiduciaire Vanden Bossche, Van Oudenhove, Delvaux et Associés SRL"_s;
    const QString longMember = u"Marie-Christine Vanden Bossche-Van Oudenhove de Lichtervelde"_s;
    const QString longEmail = u"marie-christine.vandenbossche@comptabilite-generale-et-fiscale.example.be"_s;
    const QString longLink =
        u"https://documents.comptabilite-generale.example.be/dossiers/vandenbroucke/2026/factures/premier-trimestre/releves-bancaires-et-notes-de-frais.pdf"_s;
    const QString longCity = u"Sint-Pieters-Woluwe-sur-le-Ruisseau-de-la-Vallée-du-Roodkloosterbeek"_s;
    // Builds on seedHome, then lengthens t1 in both places it appears, companyList[0] and inbox
    // item 2, so the list, the conversation and the dossier page show the same name. Item 2 had no
    // last message; it gets the long link here.
    const auto seedLong = [&](MobileFakeSource& s) {
        seedHome(s);
        s.companyList[0].name = longDossier;
        s.companyList[0].city = longCity;
        s.companyList[0].postalCode = u"1150"_s;
        s.inboxBody["items"][2]["name"] = longDossier.toStdString();
        s.inboxBody["items"][2]["last_message"] = {{"message", longLink.toStdString()},
                                                   {"created_at", "2026-03-01T08:15:00Z"}};
        s.userFirms = {mobileFirmRef("f1", longFirm.toStdString().c_str())};
        s.firmsByToken[u"f1"_s].name = longFirm;
        s.firmsByToken[u"f1"_s].members[0].name = longMember;
        s.firmsByToken[u"f1"_s].members[0].email = longEmail;
    };
    // One label to check: where it is, the full text it stands for, and whether that text must be
    // cut at phone width. The query is typed only for the search tab.
    struct Line {
        const char* name;
        int tab;
        const char* query; // typed in the tab's field first
        const char* label;
        QString whole;
        bool cut;
    };
    const Line lines[] = {
        {"long dossier name", MobileHome::dossiers, "", "mobileDossierName", longDossier, true},
        {"short dossier name", MobileHome::dossiers, "", "mobileDossierName", u"Garage Lemaire"_s, false},
        {"firm under the title", MobileHome::dossiers, "", "mobileTabSubtitle", longFirm, true},
        {"long conversation name", MobileHome::messages, "", "mobileConversationName", longDossier, true},
        {"short conversation name", MobileHome::messages, "", "mobileConversationName", u"Garage Lemaire"_s, false},
        {"a link as the last message", MobileHome::messages, "", "mobileConversationLine", longLink, true},
        {"long contact name", MobileHome::search, "marie", "mobileContactName", longMember, true},
        {"contact's firm and address", MobileHome::search, "marie", "mobileContactSub", longFirm + u" · "_s + longEmail,
         true},
    };
    for (const QSize size : {QSize(390, 844), QSize(360, 640)}) {
        const int width = size.width();
        const QString at = u"_%1x%2"_s.arg(width).arg(size.height());
        open(size, seedLong);
        for (const Line& l : lines) {
            home->select(l.tab);
            if (l.tab == MobileHome::search) {
                // The lines for the search tab share one field; without clearing, the second would
                // search for "mariemarie".
                home->searchField()->clear();
                QTest::keyClicks(home->searchField(), QString::fromLatin1(l.query));
            }
            QLabel* found = nullptr;
            // Several labels share a name, so the right one is found by its full text: a label
            // showing it whole has it as its text, a cut one has it in its tooltip.
            for (QLabel* label : shown<QLabel>(QString::fromLatin1(l.label)))
                if (label->text() == l.whole || label->toolTip() == l.whole)
                    found = label;
            ASSERT_NE(found, nullptr) << l.name << " at " << width;
            EXPECT_FALSE(found->wordWrap()) << l.name;
            // Checked both ways: a long text must end in the ellipsis character U+2026 and a short
            // one must not, so cutting everything would fail as well.
            EXPECT_EQ(found->text().endsWith(QChar(0x2026)), l.cut)
                << l.name << " at " << width << ": " << found->text().toStdString();
            // Maps the label's right edge to window coordinates. On the 360 pixel screen, a label
            // starting at x = 16 may thus be at most 344 wide.
            EXPECT_LE(found->mapTo(window.get(), QPoint(found->width(), 0)).x(), width)
                << l.name << " leaves the screen at " << width;
        }
        auto* page = new MobileDossierPage(*home, fake->companyList[0]);
        auto task = nav->pushPage(page, u"mobileDossier"_s);
        nav->finishAnimations();
        drainEvents();
        // The page's bar names the dossier, and the page its city.
        const struct {
            const char* label;
            QString whole;
        } onThePage[] = {{"title", longDossier},
                         {"mobileDossierPageCity", u"1150 "_s + longCity},
                         {"mobileDossierLastMessage", longLink}};
        for (const auto& l : onThePage) {
            // Found by name in the whole page, hidden or not; each of these three must be cut,
            // with its full text in the tooltip.
            const auto* label = page->findChild<QLabel*>(QString::fromLatin1(l.label));
            ASSERT_NE(label, nullptr) << l.label;
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << l.label << ": " << label->text().toStdString();
            EXPECT_EQ(label->toolTip(), l.whole) << l.label;
            EXPECT_LE(label->mapTo(window.get(), QPoint(label->width(), 0)).x(), width)
                << l.label << " leaves the screen at " << width;
        }
        shoot(u"dossier_page_long"_s + at);
        // The page is popped and its animation finished before the tabs are pictured, since the
        // pictures are of the window and not of the home alone.
        nav->pop();
        nav->finishAnimations();
        home->select(MobileHome::dossiers);
        shoot(u"dossiers_long"_s + at);
        home->select(MobileHome::messages);
        shoot(u"messages_long"_s + at);
        // TearDown runs once per test, not per size, so each round drops its own window before
        // open() builds the next one.
        window.reset();
        drainEvents();
    }
}

TEST_F(MobileHomeTest, Pictures)
{
    for (const QSize size : {QSize(390, 844), QSize(360, 640)}) {
        open(size);
        const QString at = u"_%1x%2"_s.arg(size.width()).arg(size.height());
        shoot(u"dossiers"_s + at);
        home->select(MobileHome::messages);
        shoot(u"messages"_s + at);
        home->select(MobileHome::search);
        // Each size opens a new home, so the field starts empty. Return is not pressed, so this
        // query is not submitted as a recent search.
        QTest::keyClicks(home->searchField(), u"ma"_s);
        shoot(u"search"_s + at);
        // Uses t2, the dossier with a city and a conversation button, so the picture shows both.
        auto* page = new MobileDossierPage(*home, fake->companyList[1]);
        auto task = nav->pushPage(page, u"mobileDossier"_s);
        nav->finishAnimations();
        drainEvents();
        shoot(u"dossier_page"_s + at);
        nav->pop();
        nav->finishAnimations();
        window.reset();
        drainEvents();
    }
}

} // namespace
