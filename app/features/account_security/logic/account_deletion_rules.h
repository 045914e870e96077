#pragma once
// The rules of the account's deletion that hold without a window: whether the typed word
// confirms, what the service's blockers say, and whether a request already waits.
#include <QString>
#include <QStringList>

#include "util/json_text.h"

namespace kv {

// The typed text, trimmed and in capitals, is the translated word in capitals or "DELETE".
bool deletionWordMatches(const QString& typed, const QString& translatedWord);

struct DeletionBlockers {
    QStringList soleAdminFirms; // the firms whose only administrator the user is
    bool platformAdmin = false;
    bool any = false; // of whatever type: the deletion becomes a request
};
DeletionBlockers deletionBlockers(const Json& status);

// A request already waits ("pending_request" is an object).
bool deletionPending(const Json& status);

} // namespace kv
