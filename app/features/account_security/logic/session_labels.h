#pragma once
// What the security pages make of the service's sign-in events (a history row, the event that
// opened a session, a member's last sign-in): a title, an icon, warning tags and a one-line
// summary; and the place and point a sign-in came from, for the login map.
#include <QString>

#include <optional>
#include <vector>

#include "security/approve_login.h"
#include "util/json_text.h"
#include "util/tone.h"

namespace kv {

// A small label of the security pages; `tone` none: the muted text colour, `primary`: the accent.
struct SessionTag {
    QString text;
    std::optional<Tone> tone;
    bool primary = false;
    bool operator==(const SessionTag&) const = default;
};

// The event's "device_label" when not empty, else `fallback`.
QString sessionTitle(const Json& event, const QString& fallback);
// The icon of a platform word ("ios", "macos", "app", ...); the globe for anything else.
QString sessionIcon(const QString& platform);
// The platform word of an event: its "platform", else its "client".
QString sessionPlatform(const Json& event);
// "open", a risky network (vpn, tor, hosting) and each risk flag, in that order.
std::vector<SessionTag> sessionBadges(const Json& event);
// The summary line: time, last use, application or browser, system, method, failure, place,
// network, address and duration, the empty ones left out, joined by " · ".
QString sessionDetails(const Json& event, const std::optional<QString>& lastUsed = std::nullopt);
// 45s, 5 min, 1 h 05, 2 j 3 h.
QString formatSessionDuration(std::int64_t seconds);
// loginPlace and loginCoordinate, shared with the sign-in's approval, are in security/approve_login.h.
// A flag is drawn only for a two-letter code.
bool flagCode(const QString& code);

} // namespace kv
