#pragma once
// The exchange between the interface and the export worker process: one job map in, messages
// out ({"p": fraction, "s": step}, {"ok": answer}, {"err": text}), each a CBOR value behind its
// length as four big-endian bytes. CBOR keeps what the job's JSON must not lose on the way:
// files travel as byte strings, and 12 and 12.0 stay an integer and a real.
#include <QByteArray>
#include <QCborValue>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <optional>

#include "local_export/generate.h"
#include "util/clock.h"

class QIODevice;

namespace kv {

// Integers, reals, texts, booleans, null, lists, maps and byte strings each keep their kind.
QCborValue cborOf(const Json& value);
Json jsonOf(const QCborValue& value);

// The length-prefixed frame of one message.
QByteArray exportFrame(const QCborValue& message);

// Cuts frames out of a stream read in pieces. A frame that announces more than `largest` bytes
// is never waited for: the reader stops there and says so.
class ExportFrameReader {
public:
    explicit ExportFrameReader(quint32 largest = 0xffffffffu) : m_largest(largest) {}
    void feed(const QByteArray& bytes);
    // The next whole message; nothing until one has arrived, or once a frame was too large. A
    // frame that is not CBOR gives an undefined value.
    std::optional<QCborValue> next();
    bool oversized() const { return m_oversized; }

private:
    QByteArray m_buffer;
    quint32 m_largest;
    bool m_oversized = false;
};

// Lets through the first report, every report at 1 or more, and any other only when more
// than `interval` passed since the last one let through, so a busy job cannot flood the
// interface with messages.
class ProgressThrottle {
public:
    explicit ProgressThrottle(Now clock = {}, std::chrono::milliseconds interval = std::chrono::milliseconds(120))
        : m_clock(std::move(clock)), m_interval(interval)
    {}
    bool admit(double fraction);

private:
    Now m_clock;
    std::chrono::milliseconds m_interval;
    std::optional<QDateTime> m_last;
};

using ExportWork = std::function<Json(const Json& job, const ExportProgress& progress)>;

// The worker's side: reads one job from `in`, runs `work` with a throttled progress that
// writes to `out`, then writes the answer or the error's text. Answers the exit code: 0 once
// a message went out, 2 when no job could be read.
int serveExportJob(QIODevice& in, QIODevice& out, const ExportWork& work, Now clock = {});
// The same over this process's stdin and stdout: a worker program's whole main.
int serveExportJobOnStandardChannels(const ExportWork& work);

} // namespace kv
