#include <gtest/gtest.h>

#include "features/connector/logic/sending_poll.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::connector;

namespace {

Progress state(const QString& name)
{
    Progress out;
    out.state = name;
    return out;
}

} // namespace

TEST(SendingPoll, EveryEndStateEndsOnce)
{
    for (const QString& end : {u"done"_s, u"error"_s, u"idle"_s}) {
        SendingPoll poll;
        poll.start();
        const auto first = poll.tick();
        ASSERT_TRUE(first);
        EXPECT_EQ(poll.answer(*first, state(u"running"_s)), PollVerdict::show);
        const auto second = poll.tick();
        ASSERT_TRUE(second);
        EXPECT_EQ(poll.answer(*second, state(end)), PollVerdict::ended) << end.toStdString();
        EXPECT_FALSE(poll.following());
        EXPECT_FALSE(poll.tick());
    }
}

// The timer asks every second whether or not the last ask answered: with a slow service the
// asks overlap and their answers come back in any order.
TEST(SendingPoll, LateAnswersAfterTheEndOrOvertakenAreDropped)
{
    SendingPoll poll;
    poll.start();
    const auto slow = poll.tick();
    const auto quick = poll.tick();
    const auto later = poll.tick();
    ASSERT_TRUE(slow && quick && later);
    EXPECT_EQ(poll.answer(*quick, state(u"done"_s)), PollVerdict::ended);
    // A second "done" repeats nothing; a late "running" does not show the ended sending running.
    EXPECT_EQ(poll.answer(*later, state(u"done"_s)), PollVerdict::drop);
    EXPECT_EQ(poll.answer(*slow, state(u"running"_s)), PollVerdict::drop);

    SendingPoll overtaken;
    overtaken.start();
    const auto old = overtaken.tick();
    const auto fresh = overtaken.tick();
    EXPECT_EQ(overtaken.answer(*fresh, state(u"running"_s)), PollVerdict::show);
    EXPECT_EQ(overtaken.answer(*old, state(u"queued"_s)), PollVerdict::drop);
}

TEST(SendingPoll, AnEarlierSendingAFailureAndClosingChangeNothing)
{
    SendingPoll poll;
    poll.start();
    const auto ofFirst = poll.tick();
    poll.start();
    EXPECT_EQ(poll.answer(*ofFirst, state(u"done"_s)), PollVerdict::drop);
    EXPECT_TRUE(poll.following());

    const auto failed = poll.tick();
    EXPECT_EQ(poll.answer(*failed, std::nullopt), PollVerdict::drop);
    EXPECT_TRUE(poll.following()); // a failed ask: polling goes on
    const auto next = poll.tick();
    ASSERT_TRUE(next);
    EXPECT_EQ(poll.answer(*next, state(u"error"_s)), PollVerdict::ended);

    SendingPoll closing;
    closing.start();
    const auto inFlight = closing.tick();
    closing.stop();
    EXPECT_EQ(closing.answer(*inFlight, state(u"done"_s)), PollVerdict::drop);
    EXPECT_FALSE(closing.tick());
}
