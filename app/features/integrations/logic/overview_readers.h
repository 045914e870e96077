#pragma once
// The tolerant readers of an integration's overview and job progress: every key the service may
// leave out or send in another type reads as a neutral value, never as a failure.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::integrations {

// A copy of the value when it is an object, else an empty object.
Json mapOf(const Json* value);
// The objects of a list, in order (other entries are skipped); an empty list otherwise.
std::vector<Json> objectsOf(const Json* value);
// An integer as written before the first ".": 7, 7.9 and "7.9" give 7; a word, "7,9", a
// boolean, nothing, and a number out of range give 0.
std::int64_t integerOf(const Json* value);
// A real number, or its text read as one; 0 otherwise.
double realOf(const Json* value);

// A date alone, in the interface's date pattern, as written (no zone): the first ten characters
// of the text; a text that is no date comes back as it is.
QString dateText(const Json* value);
// A date alone as dateText; an instant converted once to `zone`, with its time of day.
QString dateTimeText(const Json* value, const QString& zone);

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
