// Turning pushes on from the phone's settings: what each answer of the phone's push channel and
// of the service leaves the row showing, and what the service is told.
#include <gtest/gtest.h>

#include "mobile/logic/mobile_push.h"
#include "models/json_read.h"
#include "services/api_exception.h"
#include "support/run_task.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// What the service was told about the device. An empty `environment` here still means a
// registration took place, only without one.
struct Registered {
    std::optional<QString> environment, provider, token;
};

// One row of the table: the first three members after the name are what the fakes answer or throw,
// the last three what must come of it. Rows are filled by position, so a member added or moved
// shifts every `PushCase` below.
struct PushCase {
    const char* name;
    ChannelResult token;
    ChannelResult environment;
    std::exception_ptr serviceFailure;
    // Three-valued: true is on, false is off, and empty means the outcome carries no new state.
    std::optional<bool> state;
    bool failureShown;
    std::optional<Registered> registered; // none: the service is not told
};

class MobileSettingsPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(MobileSettingsPush, EachAnswerLeavesTheRowInItsState)
{
    const PushCase& c = GetParam();
    QStringList asked;
    std::optional<Registered> registered;
    // Both lambdas are coroutines that reach their captures through the closure object, so the
    // closures and the locals they refer to have to live until the task has ended. `method` is
    // taken by value, which puts it in the coroutine's own frame.
    MobilePushServices services{.call = [&](QString method) -> QCoro::Task<ChannelResult> {
                                    asked.append(method);
                                    // Only "register" gets the token's answer; every other method
                                    // name gets the environment's.
                                    co_return method == u"register" ? c.token : c.environment;
                                },
                                .registerDevice = [&](std::optional<QString> environment,
                                                      std::optional<QString> provider,
                                                      std::optional<QString> token) -> QCoro::Task<void> {
                                    // Recorded before the failure is thrown, so a row with a
                                    // refusing service can still check what was sent.
                                    registered = Registered{environment, provider, token};
                                    if (c.serviceFailure)
                                        std::rethrow_exception(c.serviceFailure);
                                    // Makes the lambda a coroutine, so the rethrow above ends up
                                    // in the task and reaches whoever awaits it, instead of
                                    // leaving the call itself.
                                    co_return;
                                }};
    const auto outcome = run(registerMobilePush(std::move(services)));
    ASSERT_TRUE(outcome.done);
    // A refusal by the service has to come back inside the outcome as `failure`; an exception that
    // leaves the task fails here.
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.value->state, c.state);
    EXPECT_EQ(outcome.value->failure.has_value(), c.failureShown);
    // Has to be an ASSERT: the block below dereferences both optionals after testing just one.
    ASSERT_EQ(registered.has_value(), c.registered.has_value());
    if (registered) {
        EXPECT_EQ(registered->environment, c.registered->environment);
        EXPECT_EQ(registered->provider, c.registered->provider);
        EXPECT_EQ(registered->token, c.registered->token);
    }
    // A phone that cannot give a token is not asked for its environment.
    EXPECT_EQ(asked.contains(u"environment"_s), c.token.isSuccess());
}

// Off is an optional that holds false and unchanged is an empty one; they compare as different,
// which a plain truth test would miss.
const std::optional<bool> pushOn = true, pushOff = false, pushUnchanged = std::nullopt;
// A call that succeeded but brought no value. As a token it turns the row off, as an environment
// it merely leaves that field out.
const ChannelResult noAnswer = ChannelResult::success();
ChannelResult answerText(const QString& t) { return ChannelResult::success(QVariant(t)); }

// The environment's two ways of being absent differ: with "tok-1" and no answer the device is
// registered without an environment and the row is on, while an error from the same call registers
// nothing and turns it off. The test names come from `name`, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, MobileSettingsPush,
    ::testing::Values(
        PushCase{"token_and_environment", answerText(u"tok-1"_s), answerText(u"production"_s), nullptr, pushOn, false,
                 Registered{u"production"_s, u"apns"_s, u"tok-1"_s}},
        PushCase{"token_without_environment", answerText(u"tok-1"_s), noAnswer, nullptr, pushOn, false,
                 Registered{std::nullopt, u"apns"_s, u"tok-1"_s}},
        PushCase{"no_token", noAnswer, answerText(u"production"_s), nullptr, pushOff, false, std::nullopt},
        PushCase{"empty_token", answerText(QString()), answerText(u"production"_s), nullptr, pushOff, false,
                 std::nullopt},
        PushCase{"token_not_text", ChannelResult::success(QVariant(qint64(42))), noAnswer, nullptr, pushOff, false,
                 std::nullopt},
        PushCase{"token_past_the_limit", answerText(QString(kMobilePushTextLimit + 1, u'a')), noAnswer, nullptr,
                 pushOff, false, std::nullopt},
        PushCase{"desktop_serves_no_channel", ChannelResult::notImplemented(), ChannelResult::notImplemented(), nullptr,
                 pushOff, false, std::nullopt},
        PushCase{"phone_refuses", ChannelResult::error(u"denied"_s), noAnswer, nullptr, pushOff, false, std::nullopt},
        PushCase{"environment_fails", answerText(u"tok-1"_s), ChannelResult::error(u"broken"_s), nullptr, pushOff,
                 false, std::nullopt},
        PushCase{"service_refuses", answerText(u"tok-1"_s), noAnswer,
                 std::make_exception_ptr(ApiException(u"Device unknown"_s, 422)), pushUnchanged, true,
                 Registered{std::nullopt, u"apns"_s, u"tok-1"_s}},
        PushCase{"answer_unreadable", answerText(u"tok-1"_s), noAnswer,
                 std::make_exception_ptr(RecordReadError("devices: not an object")), pushUnchanged, true,
                 Registered{std::nullopt, u"apns"_s, u"tok-1"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
