#pragma once
// How one audit event reads: who acted, what the event code means, a one-line summary of its
// details, and the lines of the panel that unfolds under it.
#include <QString>

#include "models/json_read.h"

namespace kv::audit {

// The event's "details" when it is an object, else an empty one.
Json detailsOf(const Json& event);

// The actor's name and firm joined by " · ", or the system when neither is set.
QString who(const Json& event);
// Dots and underscores as single spaces, the first letter upper-case.
QString humanize(const QString& text);
// "Subject · Verb" from the first and last words of the code, each from the catalogue when it
// has a text, in plain words otherwise.
QString actionLabel(const QString& code);
// The channel, the recipient, the changed fields, the template, the reason and the retained
// content, joined by " · "; without any of these, the first three plain values of the details.
QString detailSummary(const Json& event, const Json& details);
// "old → new" of one change ("∅" for a missing side), or the value as it is.
QString changeText(const Json& change);
// The details without their empty entries, indented by two spaces.
QString prettyJson(const Json& map);
// What the unfolded panel shows besides the changes: the details without "changes", with the
// event's address and chain link.
Json panelRest(const Json& event, const Json& details);

} // namespace kv::audit
