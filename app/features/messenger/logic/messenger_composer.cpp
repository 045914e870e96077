/*
 * Decides by prefix what stays in the composer, and by mutation id whether a message was stored.
 */
#include "features/messenger/logic/messenger_composer.h"

#include "features/messenger/logic/messenger_records.h"

namespace kv::messenger {

QString textAfterSend(const QString& now, const QString& sent)
{
    if (!now.startsWith(sent))
        return now;
    const QString rest = now.mid(sent.size());
    // Blanks alone do not count as typed text: "ok" sent and "ok  " now leave an empty composer.
    return rest.trimmed().isEmpty() ? QString() : rest;
}

bool SendAttempt::storedAs(const Json& message) const
{
    return !mutationId.isEmpty() && flag(message, "is_mine")
           && messenger::text(message, "client_mutation_id") == mutationId;
}

} // namespace kv::messenger
