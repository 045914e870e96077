// libFuzzer driver for the exchange with the export worker process: the length-prefixed CBOR
// frames either side reads from the other (the job the worker reads, the messages the
// interface reads back). The first byte of an input picks how the stream arrives (the size of
// the pieces the reader is fed), the rest is the stream. The reader cuts whatever whole frames
// there are, each decoded to JSON and back without losing a value; the worker's side reads one
// job from the same bytes and answers exactly one message. A crash, a sanitizer report, a hang,
// an allocation past libFuzzer's limit or a broken promise is a finding.
#include <QBuffer>
#include <QCborMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "local_export/runner_io.h"

using kv::Json;

namespace {

// NaN is no value JSON keeps, so its text (null) is what must survive the way back.
std::string textOf(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void readFrames(const QByteArray& stream, qsizetype piece)
{
    kv::ExportFrameReader reader;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        reader.feed(stream.mid(at, piece));
        while (const auto message = reader.next()) {
            const Json json = kv::jsonOf(*message);
            if (textOf(kv::jsonOf(kv::cborOf(json))) != textOf(json))
                std::abort();
            // What the worker writes back for it is a frame that reads as the same value.
            kv::ExportFrameReader again;
            again.feed(kv::exportFrame(kv::cborOf(json)));
            const auto back = again.next();
            if (!back || textOf(kv::jsonOf(*back)) != textOf(json) || again.next())
                std::abort();
        }
    }
}

// The worker reads its job from the bytes, reports twice and answers the job itself.
void serveJob(const QByteArray& stream)
{
    QByteArray input = stream;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray output;
    QBuffer out(&output);
    out.open(QIODevice::WriteOnly);
    bool ran = false;
    const int code = kv::serveExportJob(in, out, [&ran](const Json& job, const kv::ExportProgress& progress) {
        ran = true;
        progress(0.5, QStringLiteral("half"));
        progress(1.0, QStringLiteral("done"));
        return job;
    });
    if ((code == 0) != ran || (code != 0 && code != 2))
        std::abort();
    kv::ExportFrameReader reader;
    reader.feed(output);
    int answers = 0;
    while (const auto message = reader.next()) {
        const QCborMap map = message->toMap();
        if (map.contains(QStringLiteral("ok")) || map.contains(QStringLiteral("err")))
            ++answers;
        else if (!map.contains(QStringLiteral("p")) || answers > 0)
            std::abort();
    }
    if (answers != (ran ? 1 : 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // 0 feeds the stream whole; otherwise in pieces of 1 to 255 bytes.
    const qsizetype piece = data[0] == 0 ? static_cast<qsizetype>(size) : data[0];
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    readFrames(stream, piece);
    serveJob(stream);
    return 0;
}
