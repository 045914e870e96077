// The application's link inbox: launch links, the host's starting link and later links
// all come out of one signal, in arrival order; host failures count as no link.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <memory>

#include "security/link_inbox.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/method_channel.h"

using kv::ChannelMessenger;
using kv::ChannelResult;
using kv::ChannelSide;
using kv::LinkInbox;
using kv::MethodCall;
using kv::MethodChannel;

namespace {

// Plays the host at the far end of an in-process messenger and collects what LinkInbox publishes
// in `received`. Starting the inbox publishes the accepted launch links, asks the host once for
// its starting link through "getInitial", and then lets the host's "link" calls through the same
// signal. A test that wants a starting link must install the host's handler before start(), since
// the question is asked during start-up. The helpers launch the coroutines and turn the event loop
// until they finish.
const QString kSso = QStringLiteral("kestravon://sso/#t=ab1.1.abcdefghijklmnopqrst.2.x");
const QString kOpen = QStringLiteral("kestravon://open/company/abc123");

class LinkInboxTest : public ::testing::Test {
protected:
    LinkInboxTest()
    {
        // Connected before any start, because launch links are published during the call to
        // start() and a later connection would miss them.
        QObject::connect(&inbox, &LinkInbox::linkReceived, &inbox, [this](const QString& link) { received << link; });
    }

    // Starts the inbox and waits until its start-up has finished.
    void start(const QStringList& launchLinks)
    {
        // Shared with the coroutine, which may still write it after a wait that gave up has ended
        // this function.
        auto done = std::make_shared<bool>(false);
        kv::launch(
            [this, launchLinks, done]() -> QCoro::Task<> {
                co_await inbox.start(launchLinks, &messenger);
                *done = true;
            },
            QStringLiteral("inbox start"));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(kvtest::runUntil([&] { return *done; }));
    }

    void serveGetInitial(ChannelResult answer)
    {
        // Gives the same answer whatever the method; the names asked for are kept in `asked`.
        // Calling this again replaces the answer for the next start.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this, answer](MethodCall call) {
            asked << call.method;
            return answer;
        }));
    }

    ChannelResult sendFromHost(const QString& method, const QVariant& argument)
    {
        auto result = std::make_shared<std::optional<ChannelResult>>();
        kv::launch([this, method, argument,
                    result]() -> QCoro::Task<> { *result = co_await host.invokeMethod(method, argument); },
                   QStringLiteral("host call"));
        EXPECT_TRUE(kvtest::runUntil([&] { return result->has_value(); }));
        return result->value_or(ChannelResult::error(QStringLiteral("no_answer")));
    }

    // Comes first because the host channel holds a pointer to it and must be destroyed before it.
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QStringLiteral("kestravon/sso_link")};
    LinkInbox inbox;
    QStringList received;
    QStringList asked;
};

} // namespace

TEST_F(LinkInboxTest, LaunchLinksThenStartingLinkThenLaterLinks)
{
    serveGetInitial(ChannelResult::success(kSso));
    // The option and the https address are dropped, and the two links of the application's own
    // scheme keep their order. The host's link follows them.
    start({kOpen, QStringLiteral("--verbose"), QStringLiteral("https://example.com"),
           QStringLiteral("kestravon://open/x")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("getInitial")});
    EXPECT_EQ(received, (QStringList{kOpen, QStringLiteral("kestravon://open/x"), kSso}));

    EXPECT_TRUE(sendFromHost(QStringLiteral("link"), QStringLiteral("kestravon://open/later")).isSuccess());
    EXPECT_TRUE(sendFromHost(QStringLiteral("link"), QStringLiteral("kestravon://sso/#t=2")).isSuccess());
    // Skips the three links received during start-up.
    EXPECT_EQ(received.mid(3),
              (QStringList{QStringLiteral("kestravon://open/later"), QStringLiteral("kestravon://sso/#t=2")}));
}

TEST_F(LinkInboxTest, LaunchLinksArePublishedBeforeStartSuspends)
{
    serveGetInitial(ChannelResult::success());
    // The task is kept without being awaited, so only the part of start() before its first
    // suspension has run when the next line checks.
    auto task = inbox.start({kOpen}, &messenger);
    EXPECT_EQ(received, QStringList{kOpen}); // before the event loop ran
    kv::launch(std::move(task), QStringLiteral("inbox start"));
    kvtest::drainEvents();
}

TEST_F(LinkInboxTest, NoOrFailedStartingLinkCountsAsNone)
{
    const ChannelResult answers[] = {
        ChannelResult::success(),          // nothing waits
        ChannelResult::success(QString()), // empty text
        ChannelResult::success(42),        // not a text
        ChannelResult::notImplemented(),   // a host that does not serve it
        ChannelResult::error(QStringLiteral("boom"), QStringLiteral("failed")),
    };
    // One inbox is started again for each answer, so `received` is emptied first; the launch link
    // must appear once per start.
    for (const ChannelResult& answer : answers) {
        received.clear();
        serveGetInitial(answer);
        start({kOpen});
        EXPECT_EQ(received, QStringList{kOpen});
    }

    // No host handler at all.
    host.clearMethodCallHandler();
    // With nobody to answer, start-up must still finish: the helper fails if it does not.
    received.clear();
    start({});
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(LinkInboxTest, OnlyTextLinkCallsArePublished)
{
    serveGetInitial(ChannelResult::success());
    start({});
    // A "link" call without a text is answered with success yet publishes nothing, while an
    // unknown method is reported as not implemented.
    EXPECT_TRUE(sendFromHost(QStringLiteral("link"), 12).isSuccess());
    EXPECT_TRUE(sendFromHost(QStringLiteral("link"), QVariant()).isSuccess());
    EXPECT_TRUE(sendFromHost(QStringLiteral("somethingElse"), kOpen).isNotImplemented());
    EXPECT_TRUE(received.isEmpty());
}
