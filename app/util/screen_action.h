#pragma once
// The one way a screen runs what it asks of the service: busy on, the step, busy off on every
// path, and every failure turned into a text in the user's language. What the screen may offer
// next depends on how the step ended:
//  - done: the step ran to its end;
//  - refused: the sender answered that it did nothing (the service's refusal, an offline
//    refusal: a failure meant for the user, util/user_failure.h); the same form may be sent again;
//  - unsure: anything else, above all an answer the records could not read. The service may have
//    done what it was asked, so a write is never offered again as it stands: the screen reloads
//    what it shows or closes the form.
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace kv {

enum class ActionEnd { done, refused, unsure };

// What the step asks of the service: a write's unsure end says it may have been done, a read's
// the generic failure.
enum class ActionKind { write, read };

struct ActionResult {
    ActionEnd end = ActionEnd::done;
    // Empty when done.
    QString message;
    std::exception_ptr failure;

    bool done() const { return end == ActionEnd::done; }
    bool refused() const { return end == ActionEnd::refused; }
    bool unsure() const { return end == ActionEnd::unsure; }

    // A copy of the failure when it is an E (the service's refusal, for its field errors).
    template <typename E>
    std::optional<E> failureAs() const
    {
        if (!failure)
            return std::nullopt;
        try {
            std::rethrow_exception(failure);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

using ActionStep = std::function<QCoro::Task<void>()>;
using BusySwitch = std::function<void(bool)>;

// How a failure ends an action of `kind`, and its text.
ActionResult actionResultOf(std::exception_ptr failure, ActionKind kind);

// Calls busy(true), awaits `step`, then busy(false) while `guard` lives, whatever the step threw;
// never throws. Build the busy switch and the step into named locals before the co_await.
QCoro::Task<ActionResult> runAction(QObject* guard, BusySwitch busy, ActionStep step,
                                    ActionKind kind = ActionKind::write);

} // namespace kv
