#pragma once
// The team sessions page read as lines: for each member (in the service's order) its heading
// and its sessions, then the team's recent sign-ins. What each line shows and which ending it
// offers is settled here, so a list of thousands is drawn by one view.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/account_security/logic/session_labels.h"
#include "util/json_text.h"

namespace kv {

struct TeamLine {
    enum class Kind { member, sessionsLabel, session, historyTitle, history, noHistory };
    Kind kind = Kind::member;
    QString icon;
    bool alarm = false;
    QString title;
    std::vector<SessionTag> tags;
    QString country;
    QString subtitle; // email (member), details (session, history)
    QString detail;   // the member's last sign-in, or "never"
    std::vector<SessionTag> badges;
    std::int64_t memberId = 0;
    std::int64_t sessionId = 0;
    QString memberName;
    bool canEnd = false;       // the member's "sign out" or the session's "revoke"
    std::optional<Json> event; // a history line's event, for its dialog
};

// The window of the answer in days (30 when missing).
int teamWindowDays(const Json& answer);
std::vector<TeamLine> teamLines(const Json& answer);

} // namespace kv
