/*
 * Runs an asynchronous step between two busy switches and turns any exception it throws into an
 * ActionResult, so the awaiting caller gets a value to inspect.
 */
#include "util/screen_action.h"

#include <QPointer>

#include "l10n/strings.h"
#include "util/user_failure.h"

namespace kv {

ActionResult actionResultOf(std::exception_ptr failure, ActionKind kind)
{
    ActionResult result;
    if (!failure)
        return result;
    result.failure = failure;
    bool meant = false;
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingFailure&) {
        meant = true;
    } catch (...) {
    }
    result.end = meant ? ActionEnd::refused : ActionEnd::unsure;
    // failureText logs what a developer needs of a failure not meant for the user.
    const QString text = failureText(failure);
    // A failure not meant for the user keeps its own text only for a read; other kinds get the
    // unsure-outcome message.
    result.message = meant || kind == ActionKind::read ? text : Strings::of(QStringLiteral("error.unsure_outcome"));
    return result;
}

QCoro::Task<ActionResult> runAction(QObject* guard, BusySwitch busy, ActionStep step, ActionKind kind)
{
    QPointer<QObject> alive(guard);
    if (busy)
        busy(true);
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    ActionResult result = actionResultOf(failure, kind);
    // The guard may be destroyed while the step is suspended; the switch is then left uncalled,
    // but the result is still returned.
    if (alive && busy)
        busy(false);
    co_return result;
}

} // namespace kv
