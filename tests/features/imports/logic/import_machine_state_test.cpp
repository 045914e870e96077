// The import machine's feed scheduler and hum on a clock the test moves: which finished files
// are fed, in which order and at which pace, and how it catches up, stands still or starts over.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "features/imports/logic/import_machine_state.h"
#include "support/fake_clock.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class ImportMachineStateTest : public ::testing::Test {
protected:
    ImportMachineStateTest()
        : state(AnimationClock{clock.factory(), [this] { return clock.now; }}, [this] { return reduced; })
    {
        QObject::connect(&state, &ImportMachineState::frameChanged, [this] {
            const ImportBatchItemPtr& current = state.current();
            if (current && (fed.empty() || fed.back().first != current->name))
                fed.emplace_back(current->name, state.feedDurationMs());
        });
    }

    static std::vector<ImportBatchItemPtr> items(int count, const QString& prefix = u"f"_s)
    {
        std::vector<ImportBatchItemPtr> out;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<ImportBatchItem>();
            item->id = i + 1;
            item->name = prefix + QString::number(i);
            out.push_back(item);
        }
        return out;
    }

    // Moves time frame by frame until nothing is fed any more.
    void feedAll()
    {
        for (int frame = 0; frame < 2000 && (state.feeding() || state.fedCount() < int(finished.size())); ++frame)
            clock.advance(ImportMachineState::kFrame);
    }

    kvtest::FakeClock clock;
    bool reduced = false;
    ImportMachineState state;
    std::vector<ImportBatchItemPtr> finished;
    std::vector<std::pair<QString, int>> fed; // name and feed length, in feeding order
};

// How a burst of results is fed: at most the newest five, quicker while more than two wait.
TEST_F(ImportMachineStateTest, FeedsTheNewestFiveAtTheirPace)
{
    const struct {
        int finishing;
        std::vector<std::pair<QString, int>> fed;
    } cases[] = {
        {1, {{u"f0"_s, 600}}},
        {2, {{u"f0"_s, 600}, {u"f1"_s, 600}}},
        {3, {{u"f0"_s, 360}, {u"f1"_s, 600}, {u"f2"_s, 600}}},
        {5, {{u"f0"_s, 360}, {u"f1"_s, 360}, {u"f2"_s, 360}, {u"f3"_s, 600}, {u"f4"_s, 600}}},
        {8, {{u"f3"_s, 360}, {u"f4"_s, 360}, {u"f5"_s, 360}, {u"f6"_s, 600}, {u"f7"_s, 600}}},
    };
    for (const auto& c : cases) {
        state.update({}, 0);
        fed.clear();
        finished = items(c.finishing);
        state.update(finished, 0);
        feedAll();
        EXPECT_EQ(fed, c.fed) << c.finishing;
        EXPECT_EQ(state.fedCount(), c.finishing);
        EXPECT_FALSE(state.current());
    }
}

TEST_F(ImportMachineStateTest, OneFeedLastsItsLengthThenTheNextStarts)
{
    finished = items(2);
    state.update(finished, 0);
    ASSERT_EQ(state.current(), finished[0]);
    clock.advance(592ms);
    EXPECT_EQ(state.current(), finished[0]) << "still chewing";
    EXPECT_GT(state.feedValue(), 0.9);
    clock.advance(16ms);
    EXPECT_EQ(state.current(), finished[1]);
    EXPECT_EQ(state.fedCount(), 1);
    EXPECT_DOUBLE_EQ(state.feedValue(), 0.0);
}

TEST_F(ImportMachineStateTest, ReducedMotionCountsEverythingFedAndStandsStill)
{
    reduced = true;
    finished = items(8);
    state.update(finished, 2);
    EXPECT_EQ(state.fedCount(), 8);
    EXPECT_FALSE(state.current());
    EXPECT_FALSE(state.feeding());
    EXPECT_FALSE(state.humming());
    EXPECT_DOUBLE_EQ(state.humValue(), 0.0);
    EXPECT_EQ(state.waitingCards(), 2);
    EXPECT_TRUE(fed.empty());
    EXPECT_TRUE(clock.tickers.empty() || !clock.tickers.front()->isActive()) << "no frames while nothing moves";

    // Turning it on mid-feed stops the feed at once.
    reduced = false;
    finished = items(9);
    state.update(finished, 0);
    ASSERT_TRUE(state.current());
    reduced = true;
    state.sync();
    EXPECT_FALSE(state.current());
    EXPECT_EQ(state.fedCount(), 9);
}

// The batch cleared, an item retried, another batch: the count follows, nothing is fed twice
// except a retried item that ends again.
TEST_F(ImportMachineStateTest, FollowsAClearedRetriedOrNewBatch)
{
    finished = items(3);
    state.update(finished, 0);
    feedAll();
    ASSERT_EQ(state.fedCount(), 3);

    // f1 retried: out of the finished list, then back at its end.
    std::vector<ImportBatchItemPtr> retried{finished[0], finished[2]};
    state.update(retried, 1);
    EXPECT_EQ(state.fedCount(), 2);
    EXPECT_FALSE(state.current());
    fed.clear();
    retried.push_back(finished[1]);
    finished = retried;
    state.update(finished, 0);
    feedAll();
    EXPECT_EQ(fed, (std::vector<std::pair<QString, int>>{{u"f1"_s, 600}}));

    // Cleared while feeding: the count drops to nothing once the feed ends.
    state.update({}, 0);
    finished = items(2, u"g"_s);
    state.update(finished, 0);
    ASSERT_TRUE(state.current());
    finished.clear();
    state.update(finished, 0);
    feedAll();
    EXPECT_EQ(state.fedCount(), 0);
    EXPECT_FALSE(state.current());

    // Another controller: what it has finished is fed from the start.
    fed.clear();
    finished = items(2, u"h"_s);
    state.update(finished, 0);
    feedAll();
    state.restart();
    feedAll();
    EXPECT_EQ(fed,
              (std::vector<std::pair<QString, int>>{{u"h0"_s, 600}, {u"h1"_s, 600}, {u"h0"_s, 600}, {u"h1"_s, 600}}));
}

TEST_F(ImportMachineStateTest, HidingStopsFeedingUntilShownAgain)
{
    state.setShown(false);
    finished = items(2);
    state.update(finished, 0);
    clock.advance(2000ms);
    EXPECT_EQ(state.fedCount(), 0);
    EXPECT_FALSE(state.current());
    state.setShown(true);
    EXPECT_EQ(state.current(), finished[0]);
}

TEST_F(ImportMachineStateTest, HumsWhileFilesRunAndSettlesOnceAllIsFed)
{
    const struct {
        int running;
        int cards;
    } cards[] = {{0, 0}, {1, 1}, {3, 3}, {5, 3}};
    for (const auto& c : cards) {
        state.update({}, c.running);
        EXPECT_EQ(state.waitingCards(), c.cards) << c.running;
    }
    EXPECT_TRUE(state.humming());

    clock.advance(600ms);
    EXPECT_NEAR(state.humValue(), 0.5, 0.02);
    clock.advance(1200ms);
    EXPECT_NEAR(state.humValue(), 0.5, 0.02) << "on its way back";

    // The last file ends: the hum goes on while its result is fed, then settles.
    finished = items(1);
    state.update(finished, 0);
    EXPECT_TRUE(state.humming());
    feedAll();
    EXPECT_TRUE(state.humSettling());
    clock.advance(240ms);
    EXPECT_FALSE(state.humming());
    EXPECT_FALSE(state.humSettling());
    EXPECT_DOUBLE_EQ(state.humValue(), 0.0);
    EXPECT_FALSE(clock.tickers.front()->isActive()) << "no frames at rest";
}

// The cards on the belt move to their new places when the number of running files changes:
// a new card slides out from under the one behind it, a leaving one slides back under it.
TEST_F(ImportMachineStateTest, WaitingCardsSlideToTheirPlaces)
{
    using Card = ImportMachineState::Card;
    using Places = std::vector<std::array<double, 3>>;
    const auto places = [this] {
        Places out;
        for (const Card& c : state.waitingCardPlaces())
            out.push_back({c.left, c.bottom, c.opacity});
        return out;
    };
    const auto near = [](const Places& a, const Places& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(a[i][k] - b[i][k]) > 1e-9)
                    return false;
        return true;
    };
    const Places rest3{{4, 10, 0.55}, {10, 12, 0.70}, {16, 14, 0.85}};

    state.update({}, 1);
    EXPECT_TRUE(state.cardsSliding());
    EXPECT_TRUE(places().empty()) << "the first card has not come out yet";
    clock.advance(48ms);
    ASSERT_EQ(places().size(), 1u);
    EXPECT_LT(places()[0][0], 4.0) << "on its way from under the belt's start";
    EXPECT_GT(places()[0][0], -2.0);
    EXPECT_LT(places()[0][2], 0.55);
    clock.advance(192ms);
    EXPECT_FALSE(state.cardsSliding());
    EXPECT_TRUE(near(places(), {{4, 10, 0.55}}));

    // Up to three: the others come out one from under the other.
    state.update({}, 5);
    clock.advance(240ms);
    EXPECT_TRUE(near(places(), rest3));
    state.update({}, 4);
    EXPECT_FALSE(state.cardsSliding()) << "still three cards: nothing moves";

    // Going down to one: the front cards slide back; a change mid-way starts from where they are.
    state.update({}, 1);
    clock.advance(32ms);
    const double midway = state.waitingShown();
    EXPECT_GT(midway, 1.0);
    EXPECT_LT(midway, 3.0);
    state.update({}, 3);
    EXPECT_DOUBLE_EQ(state.waitingShown(), midway) << "no jump";
    clock.advance(240ms);
    EXPECT_TRUE(near(places(), rest3));

    // Under reduced motion the cards stand at their new places at once.
    reduced = true;
    state.update({}, 0);
    EXPECT_FALSE(state.cardsSliding());
    EXPECT_TRUE(places().empty());
    state.update({}, 2);
    EXPECT_TRUE(near(places(), {{4, 10, 0.55}, {10, 12, 0.70}}));
}

// The shape of one feed, read millisecond by millisecond: the sheet travels to the mouth, the
// machine chews once, the stamp comes in only once the sheet is there, overshoots and lands,
// then fades out entirely before the next sheet.
TEST_F(ImportMachineStateTest, OneFeedTravelsChewsStampsAndFades)
{
    finished = items(1);
    state.update(finished, 0);
    std::vector<ImportMachineState::Frame> frames;
    for (int ms = 0; ms < 2000 && state.current(); ++ms) {
        frames.push_back(state.frame());
        clock.advance(1ms);
    }
    ASSERT_GT(frames.size(), 100u);
    EXPECT_FALSE(state.current()) << "the feed ends";

    const auto& first = frames.front();
    EXPECT_EQ(first.travel, 0.0);
    EXPECT_EQ(first.chew, 0.0);
    EXPECT_EQ(first.stampIn, 0.0);
    double stampPeak = 0, chewPeak = 0;
    std::size_t arrived = frames.size(), chewTop = 0, landedAt = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        if (i > 0) {
            EXPECT_GE(f.travel, frames[i - 1].travel) << "the sheet never goes back, " << i << " ms";
            EXPECT_GE(f.stampOut, frames[i - 1].stampOut) << "the fade never goes back, " << i << " ms";
        }
        if (f.travel < 1.0)
            EXPECT_EQ(f.stampIn, 0.0) << "no stamp before the sheet is at the mouth, " << i << " ms";
        else
            arrived = std::min(arrived, i);
        if (f.chew > chewPeak) {
            chewPeak = f.chew;
            chewTop = i;
        }
        stampPeak = std::max(stampPeak, f.stampIn);
        if (f.stampOut > 0.0)
            landedAt = std::min(landedAt, i);
        if (f.stampOut > 0.0) {
            EXPECT_NEAR(f.stampIn, 1.0, 1e-9) << "the stamp fades where it landed, " << i << " ms";
        }
    }
    EXPECT_LT(arrived, frames.size()) << "the sheet reaches the mouth";
    EXPECT_NEAR(chewPeak, 1.0, 0.01) << "one full chew";
    EXPECT_GT(chewTop, arrived) << "the machine chews hardest once the sheet is in";
    EXPECT_GT(stampPeak, 1.02) << "the stamp overshoots before it lands";
    EXPECT_LT(landedAt, frames.size()) << "the stamp fades";

    const auto& last = frames.back();
    EXPECT_EQ(last.travel, 1.0);
    EXPECT_NEAR(last.chew, 0.0, 1e-9) << "the chewing has stopped";
    EXPECT_EQ(last.stampIn, 1.0);
    EXPECT_EQ(last.stampOut, 1.0) << "the stamp is gone (its opacity 1 - stampOut) when the feed ends";
}

} // namespace
