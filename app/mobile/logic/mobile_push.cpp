/*
 * Asks the phone for its token, then for its environment, and hands both to the service's
 * registration. An unsuccessful answer or an unusable token ends the run early with state off,
 * before the service is called; a failed registration leaves the state unset and returns a text
 * for the user.
 */
#include "mobile/logic/mobile_push.h"

#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The text a channel answer carries: none for an empty, over-long or other value.
std::optional<QString> textOf(const ChannelResult& answer)
{
    const QVariant& value = answer.value();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // The limit itself is allowed: 4096 characters pass, while 4097 count as no text at all and
    // are not cut.
    if (text.isEmpty() || text.size() > kMobilePushTextLimit)
        return std::nullopt;
    return text;
}

} // namespace

QCoro::Task<MobilePushOutcome> registerMobilePush(MobilePushServices services)
{
    // A phone that cannot answer (no handler, or its own error) leaves pushes off.
    const ChannelResult token = co_await services.call(u"register"_s);
    if (!token.isSuccess())
        co_return MobilePushOutcome{.state = false, .failure = std::nullopt};
    const ChannelResult environment = co_await services.call(u"environment"_s);
    if (!environment.isSuccess())
        co_return MobilePushOutcome{.state = false, .failure = std::nullopt};
    const std::optional<QString> tokenText = textOf(token);
    if (!tokenText)
        co_return MobilePushOutcome{.state = false, .failure = std::nullopt};
    // Unlike the token, an unusable environment does not stop the registration; it is passed on as
    // none.
    const std::optional<QString> environmentText = textOf(environment);
    const std::optional<QString> provider = QString(kMobilePushProvider);
    std::optional<QString> failure;
    try {
        co_await services.registerDevice(environmentText, provider, tokenText);
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception become a text; others pass through to the
        // caller.
        failure = failureText(e);
    }
    if (failure)
        co_return MobilePushOutcome{.state = std::nullopt, .failure = std::move(failure)};
    co_return MobilePushOutcome{.state = true, .failure = std::nullopt};
}

} // namespace kv
