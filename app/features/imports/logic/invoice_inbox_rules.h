#pragma once
// The dossier's e-mail invoice inbox settings as the card shows and sends them: what is read
// from the service's settings document and the body a save sends back.
#include <QString>
#include <QStringList>

#include <vector>

#include "models/json_read.h"

namespace kv {

// One journal's inbox address, as read.
struct InboxJournal {
    QString code;
    QString address;
};

// The settings as the card's fields hold them.
struct InboxSettings {
    // Off only when the service says false; absent or anything else counts as on.
    bool enabled = true;
    QString forwardTo;
    // One allowed sender per line.
    QString allowedSenders;
    // Entries that are not objects are skipped.
    std::vector<InboxJournal> journals;

    static InboxSettings fromJson(const Json& settings);
};

// Cut at every run of line feeds, commas and semicolons, each piece trimmed, empty pieces
// dropped; order kept, no de-duplication and no address check (the service judges them).
QStringList splitAllowedSenders(const QString& text);

// {"enabled", "forward_to" (trimmed, null when empty), "allowed_senders"}: all three always.
Json inboxSaveBody(bool enabled, const QString& forwardTo, const QString& allowedSenders);

} // namespace kv
