// libFuzzer driver for the message a later launch sends to the running program over its
// local socket (any program of the same user may write there). The reader either waits for
// more, refuses the message, or accepts it with at most the allowed number of links, each a
// kestravon:// link on one line; a prefix of an accepted message is never decided
// early. A crash, a sanitizer report or a broken promise is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "single_instance.h"

using kv::host::InstanceMessage;
using kv::host::InstanceServer;
using kv::host::readInstanceMessage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const InstanceMessage message = readInstanceMessage(buffer, false);
    // Bytes still waiting after a whole message make it one to refuse.
    const InstanceMessage followed = readInstanceMessage(buffer, true);
    if (message.state == InstanceMessage::State::Refused && !message.refusal)
        std::abort();
    if (message.state != InstanceMessage::State::Accepted) {
        if (followed.state == InstanceMessage::State::Accepted)
            std::abort();
        return 0;
    }
    if (followed.state != InstanceMessage::State::Refused)
        std::abort();
    if (buffer.size() > InstanceServer::kMaxMessageBytes || message.links.size() > InstanceServer::kMaxLinks)
        std::abort();
    if (message.activation && !message.links.isEmpty())
        std::abort();
    // The panel's toggle is a message of its own: no link, no activation beside it.
    if (message.togglePanel && (message.activation || !message.links.isEmpty()))
        std::abort();
    for (const QString& link : message.links)
        if (!link.startsWith(QStringLiteral("kestravon://")) || link.contains(QLatin1Char('\n')))
            std::abort();
    // The same message arriving over several reads: nothing is decided before its last byte.
    for (const qsizetype cut : {qsizetype(1), buffer.size() / 2, buffer.size() - 1}) {
        if (cut <= 0 || cut >= buffer.size())
            continue;
        if (readInstanceMessage(buffer.left(cut), false).state != InstanceMessage::State::Incomplete)
            std::abort();
    }
    return 0;
}
