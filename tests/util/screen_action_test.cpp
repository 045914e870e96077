// runAction(): how a step ends decides what the screen may offer next, and the busy switch goes
// off whatever the step threw, unless the screen is gone.
#include <gtest/gtest.h>

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "l10n/strings.h"
#include "support/run_task.h"
#include "util/async.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace {

// A refusal the sender words for the user, as the service's failure does.
class Refusal : public std::runtime_error, public kv::UserFacingFailure {
public:
    Refusal() : std::runtime_error("refused") {}
    QString userText() const override { return u"Déjà utilisé."_s; }
};

TEST(ScreenAction, HowTheStepEndsSaysWhatMayBeOfferedAgain)
{
    const struct {
        const char* name;
        std::exception_ptr thrown;
        kv::ActionKind kind;
        kv::ActionEnd end;
        QString message;
    } cases[] = {
        {"done", nullptr, kv::ActionKind::write, kv::ActionEnd::done, QString()},
        {"the service refused", std::make_exception_ptr(Refusal()), kv::ActionKind::write, kv::ActionEnd::refused,
         u"Déjà utilisé."_s},
        {"an unreadable answer to a write",
         std::make_exception_ptr(std::runtime_error("\"answer\": expected an object")), kv::ActionKind::write,
         kv::ActionEnd::unsure, kv::Strings::of(u"error.unsure_outcome"_s)},
        {"an unreadable answer to a read", std::make_exception_ptr(std::runtime_error("not a list")),
         kv::ActionKind::read, kv::ActionEnd::unsure, kv::Strings::of(u"error.generic"_s)},
        {"not even an exception", std::make_exception_ptr(42), kv::ActionKind::write, kv::ActionEnd::unsure,
         kv::Strings::of(u"error.unsure_outcome"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> switched;
        QObject screen;
        kv::BusySwitch busy = [&](bool on) { switched.push_back(on); };
        kv::ActionStep step = [&]() -> QCoro::Task<void> {
            co_await kv::yieldToEventLoop();
            if (c.thrown)
                std::rethrow_exception(c.thrown);
        };
        const auto ran = kvtest::run(kv::runAction(&screen, std::move(busy), std::move(step), c.kind));
        ASSERT_TRUE(ran.value.has_value()) << "runAction never throws";
        EXPECT_EQ(ran.value->end, c.end);
        EXPECT_EQ(ran.value->message, c.message);
        EXPECT_EQ(switched, (std::vector<bool>{true, false}));
        EXPECT_EQ(ran.value->failureAs<Refusal>().has_value(), c.end == kv::ActionEnd::refused);
    }
}

// A screen closed while its step ran is not switched off: its busy state went with it.
TEST(ScreenAction, AScreenGoneMeanwhileIsNotTouched)
{
    std::vector<bool> switched;
    auto screen = std::make_unique<QObject>();
    kv::BusySwitch busy = [&](bool on) { switched.push_back(on); };
    kv::ActionStep step = [&]() -> QCoro::Task<void> {
        screen.reset();
        co_await kv::yieldToEventLoop();
        throw std::runtime_error("late and unreadable");
    };
    const auto ran = kvtest::run(kv::runAction(screen.get(), std::move(busy), std::move(step)));
    ASSERT_TRUE(ran.value.has_value());
    EXPECT_TRUE(ran.value->unsure());
    EXPECT_EQ(switched, (std::vector<bool>{true}));
}

} // namespace
