// How the devices page and the team sessions page read the service's answers: the approval
// option card, the device and session rows, the history icons, and the team's member lines
// with the endings they offer.
#include <gtest/gtest.h>

#include "features/account_security/logic/devices_reading.h"
#include "features/account_security/logic/team_sessions_reading.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Builds an answer whose current device is "mac-1" unless told otherwise. The device lists below
// use that id, so a case speaks of the current device without saying so.
Json answerWith(Json security, Json devices, Json current = "mac-1")
{
    return Json{
        {"security", std::move(security)}, {"current_device_id", std::move(current)}, {"devices", std::move(devices)}};
}

TEST(DevicesReading, TheApprovalOptionCard)
{
    // The cases are filled in by position, so the six flags must keep this order; two of them
    // swapped would still compile and test the wrong thing.
    struct Case {
        const char* name;
        Json answer;
        bool value, enforced, noTrusted, trustButton, browserNote, asksCode;
        std::int64_t trusted;
    };
    // The current application, with no "trusted" field, which counts as not trusted. That is why
    // the trust button appears in the two cases that use it while the option is enforced or in
    // force.
    const Json app = Json::array({Json{{"id", "mac-1"}, {"kind", "app"}}});
    // Enforced shows the option as on even with "enabled" false. The warning about no trusted
    // device needs the option in force and a count of zero. In force alone does not set the value,
    // as the trusted application shows. The text "true" is not the boolean, so the browser case
    // stays off. When the current id matches no device, neither the button nor the browser note
    // can be offered.
    const std::vector<Case> cases = {
        {"nothing at all", Json::object(), false, false, false, false, false, false, 0},
        {"enforced shows on even when not chosen",
         answerWith({{"enforced", true}, {"enforced_by", "Fiduciaire Lambert"}, {"enabled", false}}, app), true, true,
         false, true, false, false, 0},
        {"in force with no trusted device",
         answerWith({{"enabled", true}, {"effective", true}, {"trusted_devices", 0}}, app), true, false, true, true,
         false, false, 0},
        {"a trusted application has no trust button",
         answerWith({{"effective", true}, {"trusted_devices", 2}, {"totp_enabled", true}},
                    Json::array({Json{{"id", "mac-1"}, {"kind", "app"}, {"trusted", true}}})),
         false, false, false, false, false, true, 2},
        {"a browser has its note and no button",
         answerWith({{"enabled", "true"}}, Json::array({Json{{"id", "mac-1"}, {"kind", "browser"}}})), false, false,
         false, false, true, false, 0},
        {"a current id that matches no device", answerWith({{"enabled", true}}, app, "other"), true, false, false,
         false, false, false, 0},
    };
    for (const Case& c : cases) {
        const DeviceOption option = deviceOption(c.answer);
        EXPECT_EQ(option.value, c.value) << c.name;
        EXPECT_EQ(option.enforced, c.enforced) << c.name;
        EXPECT_EQ(option.noTrusted, c.noTrusted) << c.name;
        EXPECT_EQ(option.trustButton, c.trustButton) << c.name;
        EXPECT_EQ(option.browserNote, c.browserNote) << c.name;
        EXPECT_EQ(option.asksCode, c.asksCode) << c.name;
        EXPECT_EQ(option.trusted, c.trusted) << c.name;
    }
    // Takes the enforced case by its index, so that case has to stay second in the table.
    EXPECT_EQ(deviceOption(cases[1].answer).enforcedBy, u"Fiduciaire Lambert"_s);
}

TEST(DevicesReading, DeviceSessionAndHistoryRows)
{
    // The rows differ in shape on purpose: an id as a number and as text, a label in place of a
    // name, a bare string among the devices, and sessions with and without sign-in details.
    const Json answer{
        {"devices",
         {Json{{"id", 12}, {"label", "Old laptop"}, {"platform", "windows"}, {"country_code", "BEL"}},
          Json{{"id", "a"},
               {"name", "Poste de Marie"},
               {"platform", "linux"},
               {"current", true},
               {"trusted", true},
               {"city", "Namur"},
               {"region", "Namur"},
               {"last_ip", "81.2.3.4"},
               {"last_seen_local", "hier 18:02"}},
          "junk"}},
        {"sessions",
         {Json{{"id", 5}, {"name", "Session"}, {"last_used_local", "09:00"}},
          Json{{"id", 6}, {"name", "Web"}, {"current", true}, {"signed_in", {{"device_label", "Firefox"}}}},
          Json{{"id", 7}, {"name", ""}, {"signed_in", {{"device_label", ""}}}}}}};
    const std::vector<DeviceRow> devices = deviceRows(answer);
    // The bare string still makes a row, so rows keep the count and the order of the answer.
    ASSERT_EQ(devices.size(), 3u);
    // A number is turned into text, so both kinds of id can be handled alike from here on.
    EXPECT_EQ(devices[0].id, u"12"_s);
    EXPECT_EQ(devices[0].name, u"Old laptop"_s) << "the label when there is no name";
    EXPECT_EQ(devices[0].icon, u"laptop_windows"_s);
    // City, address and last use are joined with a middle dot. The place appears once although the
    // city and the region both hold it.
    EXPECT_EQ(devices[1].subtitle, u"Namur · 81.2.3.4 · hier 18:02"_s);
    EXPECT_TRUE(devices[1].current && devices[1].trusted);
    EXPECT_EQ(devices[2].icon, u"language"_s) << "a row that is no object is an empty device";

    const std::vector<SessionRow> sessions = sessionRows(answer);
    ASSERT_EQ(sessions.size(), 3u);
    // The title is the device label of the sign-in where there is one, otherwise the session's
    // name: the second session is named "Web" but shows "Firefox". With both empty the title stays
    // empty and no replacement text is invented.
    EXPECT_EQ(sessions[0].title, u"Session"_s);
    EXPECT_FALSE(sessions[0].signedIn);
    EXPECT_EQ(sessions[0].lastUsed, u"09:00"_s);
    EXPECT_EQ(sessions[1].title, u"Firefox"_s);
    EXPECT_TRUE(sessions[1].current);
    EXPECT_EQ(sessions[2].title, QString());

    struct Event {
        Json row;
        QString icon;
        bool alarm;
    };
    // Two things raise the alarm: the event "denied", or a "success" that is the boolean false.
    // The last row has the text "false", which is not that boolean, so it remains an ordinary
    // login. An expired or pending request has its own icon and no alarm.
    const std::vector<Event> events = {
        {{{"event", "login"}}, u"login"_s, false},
        {{{"event", "approved"}}, u"check_circle"_s, false},
        {{{"event", "denied"}}, u"gpp_bad"_s, true},
        {{{"event", "login_failed"}, {"success", false}}, u"gpp_bad"_s, true},
        {{{"event", "expired"}}, u"timer_off"_s, false},
        {{{"event", "pending"}}, u"hourglass_empty"_s, false},
        {{{"event", "login"}, {"success", "false"}}, u"login"_s, false},
    };
    for (const Event& e : events) {
        EXPECT_EQ(historyIcon(e.row), e.icon) << e.row.dump();
        EXPECT_EQ(historyAlarm(e.row), e.alarm) << e.row.dump();
    }
}

TEST(TeamSessionsReading, MemberLinesAndTheirEndings)
{
    // The locale is one shared instance, so the test sets it itself and does not rely on what ran
    // before. The expected texts below are looked up in the same language.
    AppLocale::instance().code.set(u"en"_s);
    // Member 1 may not be signed out but has sessions, member 2 may be but has none, and member 3
    // has both. The answer holds neither "days" nor a history, so the defaults for these show as
    // well.
    const Json answer{
        {"members",
         {Json{{"id", 1},
               {"name", "Anne"},
               {"can_sign_out", false},
               {"failures", 0},
               {"sessions", {Json{{"id", 10}, {"current", true}}, Json{{"id", 11}}}}},
          Json{{"id", 2},
               {"name", "Bruno"},
               {"can_sign_out", true},
               {"is_active", false},
               {"failures", 3},
               {"last_login", {{"at_local", "01/03 08:00"}, {"location", ""}}},
               {"sessions", Json::array()}},
          Json{{"id", 3},
               {"name", "Chloé"},
               {"can_sign_out", true},
               {"last_login", {{"at_local", "02/03 09:00"}, {"location", "Gent, BE"}}},
               {"sessions", {Json{{"id", 30}, {"current", true}}, Json{{"id", 31}, {"name", "Tablet"}}}}}}}};
    const std::vector<TeamLine> lines = teamLines(answer);
    // The lines are one flat list of several kinds, so the kind is compared along with the id. The
    // result is dereferenced at once: the id asked for must be in the answer.
    auto member = [&](std::int64_t id) {
        return *std::find_if(lines.begin(), lines.end(),
                             [id](const TeamLine& l) { return l.kind == TeamLine::Kind::member && l.memberId == id; });
    };
    auto session = [&](std::int64_t id) {
        return *std::find_if(lines.begin(), lines.end(), [id](const TeamLine& l) {
            return l.kind == TeamLine::Kind::session && l.sessionId == id;
        });
    };
    // No sign-out allowed: sessions listed, no ending anywhere.
    EXPECT_FALSE(member(1).canEnd);
    // Session 11 is not the current one and could otherwise be ended, so it is the member's
    // "can_sign_out" that rules it out.
    EXPECT_FALSE(session(11).canEnd);
    // This member has no "last_login" at all, which reads as never.
    EXPECT_EQ(member(1).detail, Strings::of(u"ss.team.never"_s));
    EXPECT_TRUE(member(1).tags.empty()) << "no failures, no tag";
    // Allowed but nothing open: no sign-out and no count line.
    EXPECT_FALSE(member(2).canEnd);
    // The failures tag comes second. Its text says 30 days although the answer names no period, so
    // it uses the same default as teamWindowDays.
    ASSERT_EQ(member(2).tags.size(), 2u);
    EXPECT_EQ(
        member(2).tags[1],
        (SessionTag{Strings::of(u"ss.team.failures"_s, {{u"count"_s, u"3"_s}, {u"days"_s, u"30"_s}}), Tone::red}));
    EXPECT_EQ(member(2).detail, Strings::of(u"ss.team.last_login"_s, {{u"date"_s, u"01/03 08:00"_s}}))
        << "no suffix for no place";
    // Allowed with sessions: the member's sign-out, every session's revoke but the current one.
    EXPECT_TRUE(member(3).canEnd);
    EXPECT_FALSE(session(30).canEnd);
    EXPECT_TRUE(session(31).canEnd);
    EXPECT_EQ(session(31).title, u"Tablet"_s) << "the session's name without an event";
    EXPECT_TRUE(member(3).detail.endsWith(u" · Gent, BE"_s));
    const auto counts = std::count_if(lines.begin(), lines.end(),
                                      [](const TeamLine& l) { return l.kind == TeamLine::Kind::sessionsLabel; });
    // Members 1 and 3 have sessions and get a count line each; member 2 has an empty list and gets
    // none.
    EXPECT_EQ(counts, 2);
    // Even without any history the list ends with a line that says so.
    EXPECT_EQ(lines.back().kind, TeamLine::Kind::noHistory);
    EXPECT_EQ(teamWindowDays(answer), 30);
    EXPECT_EQ(teamWindowDays(Json{{"days", 7}}), 7);
}

} // namespace
