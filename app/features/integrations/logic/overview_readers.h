#pragma once
// The reading of an integration's job progress and the follow of one job; every key the service
// may leave out or send in another type reads as a neutral value, never as a failure.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/connector/logic/json_readers.h"
#include "models/json_read.h"

namespace kv::integrations {

// The service's loose values read as the connector page reads them.
using connector::dateText;
using connector::dateTimeText;
using connector::integerOf;
using connector::mapOf;
using connector::objectsOf;
using connector::realOf;

// ---- job progress -----------------------------------------------------------------------------
struct ProgressLine {
    QString text; // "at", two blanks, "msg"
    bool problem = false;
};
struct JobProgress {
    QString state;
    int percent = 0; // clamped to 0..100
    QString label;
    QString error;
    std::vector<ProgressLine> lines; // the last five, newest first
    bool done() const { return state == u"done"; }
    bool failed() const { return state == u"error"; }
    bool ended() const { return done() || failed(); }
};
JobProgress readProgress(const Json& progress);
// What the box shows before the service's first answer.
Json queuedProgress();

// Follows one job of one integration: one progress request at a time, and an answer that
// belongs to an earlier job, or comes after the job ended, is dropped.
class ProgressFollow {
public:
    // A job was started: the answers of any earlier one count no more. Returns its ticket.
    std::uint64_t start();
    // A tick asks for the progress only when nothing is in flight and the job still runs.
    std::optional<std::uint64_t> tick();
    // The answer (or failure: none) of the request `ticket` made: true when it is to be shown;
    // an ended state stops the follow.
    bool answer(std::uint64_t ticket, const std::optional<JobProgress>& progress);
    // The panel stops following (a refused start, a removal).
    void stop();

    bool following() const { return m_following; }
    bool inFlight() const { return m_inFlight; }

private:
    std::uint64_t m_job = 0;
    bool m_following = false;
    bool m_inFlight = false;
};

} // namespace kv::integrations
