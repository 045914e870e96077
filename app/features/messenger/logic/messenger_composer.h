#pragma once
// What the composer keeps across a send: the text typed while a message was on its way, and
// the identity of a message whose send failed, which the service may have stored all the same
// (its answer lost or an error after the write).
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::messenger {

// The composer's text once `sent` went out: what was typed after it stays, and a text edited
// within what was sent stays whole, for the user to look at.
QString textAfterSend(const QString& now, const QString& sent);

// One message as the composer sent it. A retry of the same message carries the same mutation
// id, so that the service keeps one copy of it.
struct SendAttempt {
    QString text;
    std::optional<std::int64_t> replyTo;
    std::vector<std::uint64_t> files; // serials of the pending files
    QString mutationId;

    bool sameMessage(const SendAttempt& other) const
    {
        return text == other.text && replyTo == other.replyTo && files == other.files;
    }
    // Whether `message`, received from the service, is this attempt stored.
    bool storedAs(const Json& message) const;
};

} // namespace kv::messenger
