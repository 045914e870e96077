// The host's sign-on link channel: which links are accepted, what waits until the
// application asks "getInitial", and what is sent at once afterwards.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <memory>

#include "sso_link_channel.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/method_channel.h"

using kv::ChannelMessenger;
using kv::ChannelResult;
using kv::ChannelSide;
using kv::MethodCall;
using kv::MethodChannel;
using kv::host::SsoLinkChannel;

namespace {

// The two links differ in host and path, so a test that gets one back can tell which of them it
// was.
const QString kSsoLink = QStringLiteral("kestravon://sso/#t=ab1.1.abcdefghijklmnopqrst.2.x");
const QString kOpenLink = QStringLiteral("kestravon://open/company/abc123");

// Both ends of the channel run in this process and meet in one messenger: `channel` is the host's
// side, `app` plays the application. The messenger is declared first, so it is built before the
// two that use it and destroyed after them.
class SsoLinkChannelTest : public ::testing::Test {
protected:
    SsoLinkChannelTest()
    {
        channel.attach(&messenger);
        // Counts accepted links whether or not they are sent, so `raised` and `sent` can be
        // checked apart.
        QObject::connect(&channel, &SsoLinkChannel::linkAccepted, &channel, [this]() { ++raised; });
        app.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            sent << call.method + QLatin1Char(' ') + call.arguments.toString();
            return ChannelResult::success();
        }));
    }

    ChannelResult ask(const QString& method)
    {
        // The answer's place is shared with the coroutine, so one that comes after the wait has
        // given up still has somewhere to land. A wait that runs out fails the expectation and
        // returns a "no_answer" error instead of reading an empty optional.
        auto result = std::make_shared<std::optional<ChannelResult>>();
        kv::launch([this, method, result]() -> QCoro::Task<> { *result = co_await app.invokeMethod(method); },
                   QStringLiteral("ask"));
        EXPECT_TRUE(kvtest::runUntil([&] { return result->has_value(); }));
        return result->value_or(ChannelResult::error(QStringLiteral("no_answer")));
    }

    ChannelMessenger messenger;
    SsoLinkChannel channel;
    MethodChannel app{&messenger, ChannelSide::Application, QStringLiteral("kestravon/sso_link")};
    QStringList sent;
    int raised = 0;
};

} // namespace

TEST_F(SsoLinkChannelTest, LinkBeforeGetInitialWaitsForIt)
{
    EXPECT_TRUE(channel.deliver(kSsoLink));
    // Lets anything queued arrive first; otherwise the empty `sent` below would prove nothing.
    kvtest::drainEvents();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(raised, 1);

    const ChannelResult initial = ask(QStringLiteral("getInitial"));
    ASSERT_TRUE(initial.isSuccess());
    EXPECT_EQ(initial.value().toString(), kSsoLink);
    EXPECT_TRUE(sent.isEmpty()); // answered, not sent again
}

TEST_F(SsoLinkChannelTest, OnlyTheLatestLinkWaits)
{
    // Both links are accepted, but the second takes the place of the first: there is one waiting
    // place, not a queue.
    EXPECT_TRUE(channel.deliver(kSsoLink));
    EXPECT_TRUE(channel.deliver(kOpenLink));
    EXPECT_EQ(ask(QStringLiteral("getInitial")).value().toString(), kOpenLink);

    // Asked once: the second answer is null.
    const ChannelResult again = ask(QStringLiteral("getInitial"));
    // Having nothing to give is a success with an invalid value, not an error.
    ASSERT_TRUE(again.isSuccess());
    EXPECT_FALSE(again.value().isValid());
}

TEST_F(SsoLinkChannelTest, AfterGetInitialLinksAreSentAtOnceInOrder)
{
    // With no link waiting the answer is empty, yet the question itself is what makes the channel
    // ready.
    const ChannelResult initial = ask(QStringLiteral("getInitial"));
    ASSERT_TRUE(initial.isSuccess());
    EXPECT_FALSE(initial.value().isValid());
    EXPECT_TRUE(channel.isReady());

    EXPECT_TRUE(channel.deliver(kOpenLink));
    EXPECT_TRUE(channel.deliver(kSsoLink));
    EXPECT_FALSE(channel.hasPending());
    ASSERT_TRUE(kvtest::runUntil([&] { return sent.size() == 2; }));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("link ") + kOpenLink, QStringLiteral("link ") + kSsoLink}));
    EXPECT_EQ(raised, 2);
}

TEST_F(SsoLinkChannelTest, OtherMethodsAreNotImplemented)
{
    // "link" is the call the host makes to the application; asked the other way round it is
    // unknown. Neither question counts as "getInitial", so the channel stays unready.
    EXPECT_TRUE(ask(QStringLiteral("link")).isNotImplemented());
    EXPECT_TRUE(ask(QStringLiteral("state")).isNotImplemented());
    EXPECT_FALSE(channel.isReady());
}

TEST_F(SsoLinkChannelTest, LinksOfOtherHostsOrSchemesAreIgnored)
{
    const char* refused[] = {
        "kestravon://settings/x",
        "kestravon://ssox/",
        "kestravon://open.example/x",
        "kestravon:///company/x",
        "kestravon:open/company/x",
        "kestravon:",
        "KESTRAVON://sso/#t=1",
        "kestravon://SSO/#t=1",
        "kestravonx://sso/",
        "https://sso/",
        "https://app.example/sso#t=1",
        "not a link at all",
        "",
        "kestravon://open /x",
    };
    for (const char* link : refused) {
        EXPECT_FALSE(channel.deliver(QString::fromUtf8(link))) << link;
        EXPECT_FALSE(SsoLinkChannel::isAccepted(QString::fromUtf8(link))) << link;
    }
    // A refused link leaves no trace: no signal, and nothing kept for "getInitial".
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(channel.hasPending());

    // After the host the link may end, or go on with a path, a query or a port.
    const char* accepted[] = {
        "kestravon://sso",
        "kestravon://sso/#t=ab1.2.x",
        "kestravon://open/company/abc?tab=3",
        "kestravon://open?qx_open=messenger&company=abc",
        "kestravon://open:1/x",
    };
    for (const char* link : accepted)
        EXPECT_TRUE(SsoLinkChannel::isAccepted(QString::fromUtf8(link))) << link;
}

TEST_F(SsoLinkChannelTest, LinksPassUnchanged)
{
    // Parsing this link and writing it out again could turn %7E into ~ or change the case of %2f,
    // so it must travel as the text it came in.
    const QString link = QStringLiteral("kestravon://open/company/A%2fb?search=caf%C3%A9&x=%7E#frag");
    // The answer doesn't matter here; asking makes the channel ready, so the link is sent and not
    // kept.
    ask(QStringLiteral("getInitial"));
    EXPECT_TRUE(channel.deliver(link));
    ASSERT_TRUE(kvtest::runUntil([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent.first(), QStringLiteral("link ") + link);
}

TEST(SsoLinkChannel, LinkKeptBeforeAttachmentSurvivesIt)
{
    SsoLinkChannel channel;
    // There is no messenger yet, so the link has to be kept in the channel itself, and attach must
    // not clear it.
    EXPECT_TRUE(channel.deliver(kOpenLink));

    ChannelMessenger messenger;
    channel.attach(&messenger);
    MethodChannel app(&messenger, ChannelSide::Application, QStringLiteral("kestravon/sso_link"));
    auto result = std::make_shared<std::optional<ChannelResult>>();
    kv::launch([&app, result]() -> QCoro::Task<> { *result = co_await app.invokeMethod(QStringLiteral("getInitial")); },
               QStringLiteral("ask"));
    ASSERT_TRUE(kvtest::runUntil([&] { return result->has_value(); }));
    EXPECT_EQ((*result)->value().toString(), kOpenLink);
}

TEST(SsoLinkChannel, ReadyWithoutAnApplicationStillAccepts)
{
    SsoLinkChannel channel;
    {
        // The messenger lives only in this block while the channel outlives it, as when the window
        // closes before the host does.
        ChannelMessenger messenger;
        channel.attach(&messenger);
        MethodChannel app(&messenger, ChannelSide::Application, QStringLiteral("kestravon/sso_link"));
        auto result = std::make_shared<std::optional<ChannelResult>>();
        kv::launch(
            [&app, result]() -> QCoro::Task<> { *result = co_await app.invokeMethod(QStringLiteral("getInitial")); },
            QStringLiteral("ask"));
        // The answer must be in before the block ends, so that the channel is ready when it loses
        // its messenger.
        ASSERT_TRUE(kvtest::runUntil([&] { return result->has_value(); }));
    }
    // The window and its messenger are gone: the link is still taken (and goes nowhere).
    EXPECT_TRUE(channel.deliver(kSsoLink));
    // Runs whatever the delivery queued, so that a late use of the destroyed messenger would show
    // within this test.
    kvtest::drainEvents();
}
