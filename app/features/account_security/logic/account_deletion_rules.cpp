/*
 * Pure functions that judge the typed confirmation word and read the deletion status JSON; a
 * status of an unexpected shape counts as no blockers and no pending request.
 */
#include "features/account_security/logic/account_deletion_rules.h"

#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;

bool deletionWordMatches(const QString& typed, const QString& translatedWord)
{
    const QString word = typed.trimmed().toUpper();
    // Without this, an empty translation would let a blank entry confirm the deletion.
    if (word.isEmpty())
        return false;
    return word == translatedWord.trimmed().toUpper() || word == u"DELETE"_s;
}

DeletionBlockers deletionBlockers(const Json& status)
{
    DeletionBlockers blockers;
    const Json* list = status.is_object() ? at(status, "blockers") : nullptr;
    if (!list || !list->is_array())
        return blockers;
    for (const Json& blocker : *list) {
        if (!blocker.is_object())
            continue;
        // Set before the type is read, so a blocker of a type not handled below still counts.
        blockers.any = true;
        const QString type = textOf(at(blocker, "type"));
        if (type == u"sole_firm_admin")
            blockers.soleAdminFirms << textOf(at(blocker, "name"));
        else if (type == u"platform_admin")
            blockers.platformAdmin = true;
    }
    return blockers;
}

bool deletionPending(const Json& status)
{
    const Json* pending = status.is_object() ? at(status, "pending_request") : nullptr;
    return pending && pending->is_object();
}

} // namespace kv
