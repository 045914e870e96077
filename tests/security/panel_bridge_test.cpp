// The application's side of the quick panel's channel, against a host side written here: what
// the panel is told and in which order, the answers read as booleans or nothing, and the
// host's "windowHidden" calls.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "l10n/app_locale.h"
#include "security/panel_bridge.h"
#include "security/signin_link_hub.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/method_channel.h"

using namespace Qt::StringLiterals;
using kv::ChannelMessenger;
using kv::ChannelResult;
using kv::ChannelSide;
using kv::MethodCall;
using kv::MethodChannel;

namespace {

// The host's panel: records every call and answers from a table (not implemented otherwise).
struct FakePanel {
    // The handler captures this object, so a FakePanel must stay where it was built, and the
    // messenger must outlive it. The handler is installed in the constructor's body, when the
    // members it uses exist.
    explicit FakePanel(ChannelMessenger* messenger) : channel(messenger, ChannelSide::Host, u"kestravon/panel"_s)
    {
        channel.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            // toMap() gives an empty map for a call without arguments.
            calls.push_back({call.method, call.arguments.toMap()});
            // Looked up at each call, so a test can change the answers between calls.
            const auto it = answers.find(call.method);
            return it == answers.end() ? ChannelResult::notImplemented() : it->second;
        }));
    }
    struct Call {
        QString method;
        QVariantMap arguments;
    };
    MethodChannel channel;
    std::vector<Call> calls;
    std::map<QString, ChannelResult> answers;
};

class PanelBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale and the hub are shared instances. French is the language the first expected
        // call carries, and the counter must start at zero for the counts to hold.
        kv::AppLocale::instance().code.set(u"fr"_s);
        kv::SignInLinkHub::instance().windowHidden.set(0);
    }
};

TEST_F(PanelBridgeTest, TellsTheLanguageTheSessionAndTheLockInOrder)
{
    ChannelMessenger messenger;
    FakePanel panel(&messenger);
    kv::QxPanelBridge bridge;
    bridge.attach(&messenger);
    bridge.start();
    // A second start that told the language again would make six calls instead of five.
    bridge.start(); // once only
    bridge.publishSession(true);
    // No publish call is made here: the bridge follows the locale itself and tells the panel about
    // the change.
    kv::AppLocale::instance().code.set(u"nl"_s);
    bridge.publishAppLock(true);
    bridge.publishSession(false);
    // Calls arrive through the event loop. The wait ends as soon as five are there, so the drain
    // gives a surplus one time to show up before the recount, which also protects the indexing
    // below.
    ASSERT_TRUE(kvtest::runUntil([&] { return panel.calls.size() == 5; }));
    kvtest::drainEvents();
    ASSERT_EQ(panel.calls.size(), 5u);

    // Each setContext carries only the entry it is about: the lock's call does not repeat the
    // language.
    const std::vector<std::pair<QString, QVariantMap>> expected{
        {u"setContext"_s, {{u"language"_s, u"fr"_s}}},        {u"sessionChanged"_s, {{u"authenticated"_s, true}}},
        {u"setContext"_s, {{u"language"_s, u"nl"_s}}},        {u"setContext"_s, {{u"appLock"_s, true}}},
        {u"sessionChanged"_s, {{u"authenticated"_s, false}}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(panel.calls[i].method, expected[i].first) << i;
        EXPECT_EQ(panel.calls[i].arguments, expected[i].second) << i;
    }
}

TEST_F(PanelBridgeTest, AnswersAreBooleansOrNothing)
{
    ChannelMessenger messenger;
    FakePanel panel(&messenger);
    kv::QxPanelBridge bridge;
    bridge.attach(&messenger);

    struct Case {
        const char* name;
        std::optional<ChannelResult> answer; // none: the host does not serve the method
        std::optional<bool> expected;
    };
    // Only a real boolean counts. The text "true" gives nothing, although QVariant itself would
    // convert it to true.
    const Case cases[] = {
        {"true", ChannelResult::success(true), true},
        {"false", ChannelResult::success(false), false},
        {"not served", std::nullopt, std::nullopt},
        {"error", ChannelResult::error(u"platform"_s), std::nullopt},
        {"a text", ChannelResult::success(u"true"_s), std::nullopt},
        {"null", ChannelResult::success(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Without this, the "not served" case would still find the answers of the case before it.
        panel.answers.clear();
        if (c.answer) {
            panel.answers[u"getEnabled"_s] = *c.answer;
            panel.answers[u"isSupported"_s] = *c.answer;
            panel.answers[u"setEnabled"_s] = *c.answer;
        }
        using Answer = std::optional<std::optional<bool>>;
        // Two layers of optional: the outer says that the run produced a value, the inner is the
        // bridge's answer. Wrapping c.expected keeps them apart, so an expected nothing means
        // "finished, with no answer" and a run that never finished does not match.
        EXPECT_EQ(kvtest::run(bridge.isEnabled()).value, Answer(c.expected)) << c.name;
        EXPECT_EQ(kvtest::run(bridge.isSupported()).value, Answer(c.expected)) << c.name;
        // The result is the host's answer, not the value asked for: in the "false" case,
        // setEnabled(true) gives false.
        EXPECT_EQ(kvtest::run(bridge.setEnabled(true)).value, Answer(c.expected)) << c.name;
    }
    ASSERT_FALSE(panel.calls.empty());
    // setEnabled is the last question of each round, so the last recorded call shows the
    // argument's name and value.
    EXPECT_EQ(panel.calls.back().method, u"setEnabled"_s);
    EXPECT_EQ(panel.calls.back().arguments, (QVariantMap{{u"enabled"_s, true}}));

    // Without a channel nothing is sent and every question answers nothing.
    kv::QxPanelBridge alone;
    EXPECT_EQ(kvtest::run(alone.isEnabled()).value, std::optional<std::optional<bool>>(std::optional<bool>()));
    // With no channel, publishing must simply return. The drain runs whatever it may have posted
    // while the bridge still exists.
    alone.publishSession(true);
    kvtest::drainEvents();
}

TEST_F(PanelBridgeTest, WindowHiddenCountsUpAndOtherCallsAreIgnored)
{
    ChannelMessenger messenger;
    kv::QxPanelBridge bridge;
    bridge.attach(&messenger);
    // Shares the messenger and the channel name with the bridge but takes the host's side, so its
    // calls reach the bridge's handler.
    MethodChannel host(&messenger, ChannelSide::Host, u"kestravon/panel"_s);

    // Before start() the application serves nothing on the channel.
    EXPECT_TRUE(kvtest::run(host.invokeMethod(u"windowHidden"_s)).value->isNotImplemented());
    // The refused call has not moved the counter.
    EXPECT_EQ(kv::SignInLinkHub::instance().windowHidden.value(), 0);

    // Serving begins here and not in attach(), which is why the same call is now answered.
    bridge.start();
    EXPECT_TRUE(kvtest::run(host.invokeMethod(u"windowHidden"_s)).value->isSuccess());
    EXPECT_TRUE(kvtest::run(host.invokeMethod(u"windowHidden"_s)).value->isSuccess());
    // Each call adds one, so two hides in a row give 2; a plain flag would not tell the second
    // from the first.
    EXPECT_EQ(kv::SignInLinkHub::instance().windowHidden.value(), 2);
    EXPECT_TRUE(kvtest::run(host.invokeMethod(u"somethingElse"_s)).value->isNotImplemented());
    EXPECT_EQ(kv::SignInLinkHub::instance().windowHidden.value(), 2);
}

} // namespace
