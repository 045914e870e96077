/*
 * Two coroutines share one tally and one stop flag; each adds its batch's counts and hands the
 * batch to onBatch. The flag is read only between rounds, so a batch already being fetched when
 * the other loop raises it still counts. run() awaits both loops before it reads the tally, which
 * peppolCheckedText() words as one line.
 */
#include "features/third_parties/logic/bulk_peppol_check.h"

#include <memory>
#include <optional>

#include "l10n/strings.h"
#include "services/api_exception.h"

namespace kv {

namespace {

struct Shared {
    PeppolCheckTally tally;
    bool stop = false;
};

// Takes the check by value, so the coroutine's frame holds its own copy of the callbacks across
// the waits.
QCoro::Task<void> worker(BulkPeppolCheck check, std::shared_ptr<Shared> shared)
{
    while (!shared->stop && check.alive()) {
        std::optional<PeppolCheckAllResult> answer;
        bool rateLimited = false;
        try {
            answer = co_await check.fetch();
        } catch (const ApiException& e) {
            if (e.statusCode != 429) {
                shared->tally.message = e.message;
                shared->stop = true;
                co_return;
            }
            // C++ forbids co_await inside a handler, so the wait follows below, steered by this
            // flag.
            rateLimited = true;
        } catch (...) {
            shared->stop = true;
            throw;
        }
        if (rateLimited) {
            co_await check.sleep(BulkPeppolCheck::kRateLimitWait);
            continue;
        }
        // The view may have gone during the fetch; the answer is then neither counted nor passed
        // on.
        if (!check.alive())
            co_return;
        shared->tally.checked += answer->checked;
        shared->tally.registered += answer->registered;
        shared->tally.errors += answer->errors;
        if (check.onBatch)
            check.onBatch(*answer);
        if (answer->results.empty() || answer->remaining == 0)
            shared->stop = true;
    }
}

} // namespace

QString peppolCheckedText(const PeppolCheckTally& tally)
{
    const auto part = [](const QString& key, std::int64_t n) {
        return Strings::plural(key, n, {{QStringLiteral("n"), QString::number(n)}});
    };
    return part(QStringLiteral("third_parties.peppol_checked_parties"), tally.checked) + QStringLiteral(" · ")
           + part(QStringLiteral("third_parties.peppol_checked_registered"), tally.registered) + QStringLiteral(" · ")
           + part(QStringLiteral("third_parties.peppol_checked_errors"), tally.errors);
}

QCoro::Task<PeppolCheckTally> BulkPeppolCheck::run() const
{
    auto shared = std::make_shared<Shared>();
    // Both start at once (tasks run to their first wait when made) and interleave at their waits.
    auto first = worker(*this, shared);
    auto second = worker(*this, shared);
    std::exception_ptr failure;
    try {
        co_await std::move(first);
    } catch (...) {
        // Held back so the second loop is still awaited; if both fail, this one is rethrown,
        // whichever came earlier.
        failure = std::current_exception();
    }
    try {
        co_await std::move(second);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return shared->tally;
}

} // namespace kv
