// The view of a live query: what it shows before, between and after answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "kit/controls/live_results.h"
#include "kit/controls/reachability.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "l10n/strings.h"
#include "support/fake_rows.h"
#include "support/manual_animations.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/async.h"

using namespace kv;

namespace {

using kvtest::FakeRows;

void setMotion(bool reduced)
{
    Palette p = Palette::current();
    p.reduceMotion = reduced;
    ThemeHub::instance().setPalette(p);
}

struct LiveResultsTest : ::testing::Test {
    void SetUp() override { setMotion(true); }
    void TearDown() override
    {
        view.reset();
        query.reset();
        setMotion(false);
    }
    void make()
    {
        query = std::make_unique<LiveQuery<int>>(rows.fetch());
        makeView();
    }
    // A view of the query as it stands.
    void makeView()
    {
        view = std::make_unique<LiveResults<int>>(
            query.get(),
            [this](const int& n) -> QWidget* {
                ++builds;
                return new QLabel(QString::number(n));
            },
            [this] { ++retries; });
        view->resize(400, 300);
        view->show();
    }
    QString shownRows() const
    {
        auto* label = qobject_cast<QLabel*>(view->bodyWidget());
        return label ? label->text() : QString();
    }

    FakeRows rows;
    std::unique_ptr<LiveQuery<int>> query;
    std::unique_ptr<LiveResults<int>> view;
    int builds = 0;
    int retries = 0;
};

} // namespace

TEST_F(LiveResultsTest, SpinnerThenRowsAndTheStripOnlyWhileRefreshingRows)
{
    make();
    EXPECT_EQ(view->body(), LiveResultsBase::Body::spinner);
    query->run();
    EXPECT_EQ(view->body(), LiveResultsBase::Body::spinner);
    EXPECT_FALSE(view->stripShown()) << "no strip before there are rows to refresh";
    EXPECT_NE(view->bodyWidget()->findChild<Spinner*>(), nullptr);

    rows.answer(0, 12);
    EXPECT_EQ(view->body(), LiveResultsBase::Body::rows);
    EXPECT_EQ(shownRows(), QStringLiteral("12"));

    // A refresh keeps the rows on screen (not rebuilt) and shows the strip.
    query->run();
    EXPECT_TRUE(view->stripShown());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(shownRows(), QStringLiteral("12"));

    rows.answer(1, 12);
    EXPECT_FALSE(view->stripShown());
    EXPECT_EQ(builds, 2) << "every accepted answer is a new body, even when the rows are equal";
}

TEST_F(LiveResultsTest, FirstFailureShowsTheErrorPanelWithRetry)
{
    make();
    query->run();
    rows.fail(0);
    ASSERT_EQ(view->body(), LiveResultsBase::Body::error);
    auto* panel = qobject_cast<ErrorMessage*>(view->bodyWidget());
    ASSERT_NE(panel, nullptr);
    // The fake's failure is not the service's: its words go to the log, the user reads the
    // generic failure and has the retry.
    EXPECT_EQ(panel->message(), Strings::of(QStringLiteral("error.generic")));
    ASSERT_NE(panel->retryButton(), nullptr);
    panel->retryButton()->click();
    EXPECT_EQ(retries, 1);
}

TEST_F(LiveResultsTest, FailedRefreshKeepsTheRowsAndHidesTheStrip)
{
    make();
    query->run();
    rows.answer(0, 3);
    query->run();
    rows.fail(1);
    EXPECT_EQ(view->body(), LiveResultsBase::Body::rows);
    EXPECT_EQ(shownRows(), QStringLiteral("3"));
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(view->stripShown());
}

TEST_F(LiveResultsTest, DirectSetReplacesTheRowsAtOnceAndTheLateAnswerIsIgnored)
{
    make();
    query->run();
    query->set(7);
    EXPECT_EQ(shownRows(), QStringLiteral("7"));
    rows.answer(0, 99);
    EXPECT_EQ(shownRows(), QStringLiteral("7"));
}

// A list made again while its query is on its way (another filter's list went in between)
// first shows the former answer, then the one it waits for.
TEST_F(LiveResultsTest, AViewMadeDuringARunShowsThatRunsAnswer)
{
    make();
    query->run();
    rows.answer(0, 5);
    query->run();
    view.reset();
    makeView();
    EXPECT_EQ(shownRows(), QStringLiteral("5"));
    rows.answer(1, 8);
    EXPECT_EQ(shownRows(), QStringLiteral("8")) << "the answer of the run under way never showed";
}

TEST_F(LiveResultsTest, CrossFadeStacksBothBodiesThenDropsTheOutgoingOne)
{
    kvtest::ManualAnimations animations;
    setMotion(false);
    make();
    query->run();
    rows.answer(0, 1);
    QPointer<QWidget> first = view->bodyWidget();
    query->run();
    rows.answer(1, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(shownRows(), QStringLiteral("2"));
    EXPECT_EQ(first->geometry(), view->bodyWidget()->geometry()) << "both bodies fill the area";
    // Through the fade both stay; at its end the outgoing one goes and the incoming one is
    // left without an effect.
    const auto fade = std::chrono::milliseconds(LiveResultsBase::kCrossFadeMs);
    animations.step(fade / 2);
    ASSERT_TRUE(first) << "the outgoing body went before the fade ended";
    EXPECT_NE(view->bodyWidget()->graphicsEffect(), nullptr);
    animations.step(fade / 2 - std::chrono::milliseconds(1));
    ASSERT_TRUE(first) << "the outgoing body went before the fade ended";
    animations.step(std::chrono::milliseconds(1));
    EXPECT_TRUE(first.isNull()) << "the outgoing body stayed after the fade";
    EXPECT_EQ(view->bodyWidget()->graphicsEffect(), nullptr);
}

// A control dimmed while the service is out of reach carries an opacity effect of its own, nested
// in the cross-fade's; Qt must draw it in every frame, the fade's first and last included.
TEST_F(LiveResultsTest, ACrossFadeDrawsTheDimmedControlsOfItsBodies)
{
    static QStringList painterWarnings;
    painterWarnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QLatin1String("QPainter")) || text.contains(QLatin1String("Painter not active")))
                painterWarnings << text;
        });
    Reachability::instance().setOverride(false);
    kvtest::ManualAnimations animations;
    setMotion(false);
    query = std::make_unique<LiveQuery<int>>(rows.fetch());
    view = std::make_unique<LiveResults<int>>(query.get(), [](const int& n) -> QWidget* {
        auto* body = new QLabel(QString::number(n));
        auto* guard = new RequiresConnection(new QPushButton(QStringLiteral("Book")), body);
        guard->setGeometry(10, 40, 120, 30);
        return body;
    });
    view->resize(400, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));

    query->run();
    rows.answer(0, 1);
    QPointer<QWidget> first = view->bodyWidget();
    query->run();
    rows.answer(1, 2);
    view->repaint(); // the fade's first frame: the outgoing body still fully opaque
    const auto fade = std::chrono::milliseconds(LiveResultsBase::kCrossFadeMs);
    animations.step(fade / 2);
    ASSERT_TRUE(first);
    view->repaint(); // half way: both bodies drawn through their effects
    animations.step(fade / 2);
    ASSERT_TRUE(first.isNull());
    view->repaint();

    qInstallMessageHandler(previous);
    Reachability::instance().setOverride(std::nullopt);
    EXPECT_TRUE(painterWarnings.isEmpty()) << painterWarnings.join(QLatin1Char('\n')).toStdString();
}
