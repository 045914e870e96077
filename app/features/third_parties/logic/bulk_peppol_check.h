#pragma once
// The bulk Peppol check of a dossier's parties: two loops side by side ask the service for one
// batch of stale parties after another until it says none remain, an answer brings no result,
// the view goes away or a refusal that is not a rate limit stops both. A rate limit waits and
// asks again without counting. The wait is injected so tests never wait for real seconds.
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>

#include "models/peppol.h"
#include "util/clock.h"

namespace kv {

struct PeppolCheckTally {
    std::int64_t checked = 0;
    std::int64_t registered = 0;
    std::int64_t errors = 0;
    // The refusal that stopped the check, as the service worded it; empty when none did.
    QString message;
};

// What a finished check tells: it covers every party of the dossier, whichever kind the list
// shows, so its count says so rather than stand beside a shorter list unexplained.
QString peppolCheckedText(const PeppolCheckTally& tally);

struct BulkPeppolCheck {
    static constexpr std::chrono::seconds kRateLimitWait{10};

    std::function<QCoro::Task<PeppolCheckAllResult>()> fetch;
    SleepFor sleep;
    // Whether the view that started the check is still shown.
    std::function<bool()> alive;
    // One answer's results, applied in one step (the progress grows by whole answers).
    std::function<void(const PeppolCheckAllResult&)> onBatch;

    // Runs both loops to their end. A failure that is not the service's passes on, after
    // telling the other loop to stop.
    QCoro::Task<PeppolCheckTally> run() const;
};

} // namespace kv
