/*
 * Flattens the service's answer about a team into one ordered list of lines, so that a view can
 * draw it without reading JSON. teamLines emits a heading for each member and, where there are
 * sessions, a label and one line per session. After the members come the history title and either
 * the history lines or one placeholder. teamWindowDays supplies the day count quoted with a
 * member's failures. Sessions and history share the badge helper of the session labels, so a risk
 * is shown alike in both.
 */
#include "features/account_security/logic/team_sessions_reading.h"

#include <QStringList>

#include "features/account_security/logic/event_fields.h"
#include "l10n/strings.h"
#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;
using namespace kv::eventfields;

int teamWindowDays(const Json& answer)
{
    // Zero and negative counts are treated like a missing one: an answer of 0 or -7 gives 30.
    const std::optional<std::int64_t> days = intOrNull_(field(answer, "days"));
    return days && *days > 0 ? int(*days) : 30;
}

std::vector<TeamLine> teamLines(const Json& answer)
{
    std::vector<TeamLine> lines;
    const int days = teamWindowDays(answer);
    for (const Json& member : listAt(answer, "members")) {
        TeamLine head;
        head.kind = TeamLine::Kind::member;
        head.memberId = intOrNull_(field(member, "id")).value_or(0);
        head.memberName = text(member, "name");
        head.title = head.memberName;
        if (holdsFalse(member, "is_active"))
            head.tags.push_back({Strings::of(u"ss.team.inactive"_s), std::nullopt});
        const std::int64_t failures = intOrNull_(field(member, "failures")).value_or(0);
        if (failures > 0)
            head.tags.push_back({Strings::of(u"ss.team.failures"_s, {{u"count"_s, QString::number(failures)},
                                                                     {u"days"_s, QString::number(days)}}),
                                 Tone::red});
        head.subtitle = text(member, "email");
        // Without a "last_login" object the member reads as never signed in. The place is added
        // only when there is one, so no separator is left dangling.
        if (const Json* last = field(member, "last_login"); last && last->is_object()) {
            head.detail = Strings::of(u"ss.team.last_login"_s, {{u"date"_s, text(*last, "at_local")}});
            if (const QString place = text(*last, "location"); !place.isEmpty())
                head.detail += u" · "_s + place;
        } else {
            head.detail = Strings::of(u"ss.team.never"_s);
        }
        const std::vector<Json> sessions = listAt(member, "sessions");
        const bool canSignOut = holdsTrue(member, "can_sign_out");
        // Ending everything needs both the service's permission and a session to end. canSignOut
        // stays separate because each session line tests it again.
        head.canEnd = canSignOut && !sessions.empty();
        // Pushed as a copy: the session lines below still read the id and name from head.
        lines.push_back(head);
        if (sessions.empty())
            continue;
        TeamLine label;
        label.kind = TeamLine::Kind::sessionsLabel;
        label.title =
            Strings::plural(u"ss.team.sessions"_s, sessions.size(), {{u"count"_s, QString::number(sessions.size())}});
        lines.push_back(label);
        for (const Json& session : sessions) {
            const Json* opened = field(session, "signed_in");
            // A session without its opening event gets an empty object, so the label helpers still
            // have something to read and the title falls back to the session's own name.
            const Json event = opened && opened->is_object() ? *opened : Json::object();
            TeamLine line;
            line.kind = TeamLine::Kind::session;
            line.memberId = head.memberId;
            line.memberName = head.memberName;
            line.sessionId = intOrNull_(field(session, "id")).value_or(0);
            line.icon = sessionIcon(sessionPlatform(event));
            line.title = sessionTitle(event, text(session, "name"));
            line.country = text(event, "country_code");
            const QString lastUsed = text(session, "last_used_local");
            line.subtitle = sessionDetails(event, lastUsed.isEmpty() ? std::nullopt : std::optional<QString>(lastUsed));
            line.badges = sessionBadges(event);
            // The user's own current session is never ended from here.
            line.canEnd = canSignOut && !holdsTrue(session, "current");
            lines.push_back(std::move(line));
        }
    }
    TeamLine title;
    title.kind = TeamLine::Kind::historyTitle;
    title.title = Strings::of(u"ss.team.history"_s);
    lines.push_back(title);
    const std::vector<Json> history = listAt(answer, "history");
    // An empty history keeps its title and gets one line saying so; the loop below then adds
    // nothing.
    if (history.empty()) {
        TeamLine none;
        none.kind = TeamLine::Kind::noHistory;
        none.title = Strings::of(u"ss.team.empty"_s);
        lines.push_back(none);
    }
    for (const Json& event : history) {
        TeamLine line;
        line.kind = TeamLine::Kind::history;
        line.alarm = holdsFalse(event, "success");
        line.icon = line.alarm ? u"gpp_bad"_s : u"login"_s;
        // The event's word completes the string key: an "event" of "login" looks up
        // "da.history.login".
        line.title = text(event, "user_name") + u" · "_s + Strings::of(u"da.history."_s + text(event, "event"));
        line.country = text(event, "country_code");
        line.subtitle = joinNonEmpty(
            {text(event, "time_local"), text(event, "device_label"), text(event, "location"), text(event, "ip")});
        line.badges = sessionBadges(event);
        // The whole event travels with the line, so its dialog needs no second search through the
        // answer.
        line.event = event;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace kv
