// The account's devices, sessions, passkeys, sign-in aids, profile, deletion and firm
// security calls against the test service. The interactive sign-in steps (codes, reset,
// single sign-on, sign-up, approval challenges) are answered by forced answers here: the
// request the client builds is what these rows check.
#include "services/call_table.h"
#include "services/client_access.h"
#include "services/endpoints/accounts.h"
#include "services/endpoints/device.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientAccountDeletion;
using kv::ApiClientAccounts;
using kv::ApiClientDevice;
using kv::ApiClientSecurity;
using kv::ApiClientSso;

namespace {

// Runs the client's account, device, security and sign-in calls as rows of two tables, where a row
// pairs a coroutine that makes the call with the method, path, query and body keys expected of its
// request. Rows build on each other: one stores an id in c.saved and a later one uses it, both in
// its call and as a {name} in its expected path, so their order matters. Where the shape of an
// answer is the point, the row forces that answer before the call and checks what the client makes
// of it. A last test loops over the sign-ins that open a session and follows which token stays in
// use.
class ApiClientAccountTest : public CallTableTest {};

using Keys = std::vector<std::string>;

// Must run before the call it is meant for, since the answer has to be waiting when the request
// arrives. The path is given without a query and with escapes already undone, as in "a/b" for an
// id with a slash.
void forceOk(CallContext& c, const std::string& path, Json body)
{
    c.service.forceAnswer(path, jsonAnswer(std::move(body)), 1);
}

// Reads the password the test service was seeded with, so rows that need the right one don't carry
// a copy of it.
QString password(CallContext& c) { return QString::fromStdString(c.service.options().seed.password); }

// Turns an expected refusal into a value a row can compare. There are three outcomes: the status
// of the exception, -1 for an ApiException without a status, and nullopt when the call succeeds. A
// call that wrongly succeeds therefore fails a comparison with 422 or 404. Other exception types
// pass through to the caller.
template <typename T>
QCoro::Task<std::optional<int>> failureStatus(QCoro::Task<T> task)
{
    try {
        // The result is dropped on purpose, which lets the same template take tasks of any type,
        // void included. The task is moved because awaiting it here uses it up.
        co_await std::move(task);
    } catch (const kv::ApiException& e) {
        // A co_return is allowed inside a catch block while a co_await is not, so the status is
        // taken from the exception and nothing more is awaited here.
        co_return e.statusCode.value_or(-1);
    }
    co_return std::nullopt;
}

} // namespace

// The first rows follow one device through its life: registered, listed, renamed and removed. The
// firm policy is likewise written by one row and read back by the next, and a session found in the
// login history is the one removed afterwards.
TEST_F(ApiClientAccountTest, DeviceCalls)
{
    const std::string firmSecurity = "/v1/firms/" + seed().firmToken + "/device-security";
    // Keys is a vector, so the order counts as well as the names. These four are the fields that
    // describe the device and are shared by both registration rows.
    const Keys device{"device_name", "device_id", "device_title", "platform"};
    Keys pushed = device;
    // Three push keys go behind the four device fields, so a registration with push data is
    // expected to send seven keys in this order.
    pushed.insert(pushed.end(), {"push_token", "push_provider", "push_environment"});

    runTable(
        "ApiClientDevice",
        {
            {"registerDevice",
             "no push fields: the device name and fields only",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Called without arguments, so none of the push keys may appear; the expected
                 // body is the plain device list.
                 co_await c.api.device().registerDevice();
                 const Json body = sentBody(c);
                 EXPECT_EQ(body.value("device_name", ""), str(kv::ApiClient::deviceName()));
                 // Kept for the list, rename and remove rows below, and for the {device} part of
                 // their paths. Moving this row behind them would leave them without an id.
                 c.saved["device"] = body.value("device_id", "");
             },
             {.method = "POST", .path = "/v1/account/devices/register", .body = device, .live = true}},
            {"registerDevice",
             "push keys after the device fields",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Registers again with push data. The id saved by the row above is left alone,
                 // and the rows below go on using it.
                 co_await c.api.device().registerDevice(u"production"_s, u"apns"_s, u"push-1"_s);
             },
             {.method = "POST", .path = "/v1/account/devices/register", .body = pushed, .live = true}},
            {"myDevices",
             "the registered device is listed",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json answer = co_await c.api.device().myDevices();
                 const Json* devices = kv::json::at(answer, "devices");
                 // The pointer is tested first because the key may be missing. CO_ASSERT is needed
                 // since the plain ASSERT macros leave with a bare return, which a coroutine may
                 // not contain.
                 CO_ASSERT_TRUE(devices && devices->is_array());
                 // Searches by id and not by position, so other devices on the account don't
                 // disturb the row. An entry without an id reads as "" and doesn't match a real
                 // saved id.
                 const auto registered = std::find_if(devices->begin(), devices->end(), [&](const Json& d) {
                     return d.value("id", "") == c.saved["device"].get<std::string>();
                 });
                 EXPECT_NE(registered, devices->end());
             },
             {.method = "GET", .path = "/v1/account/devices", .live = true}},
            {"renameDevice",
             "the name in the body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The saved value is a Json string, so it goes through std::string to become the
                 // QString the call takes.
                 co_await c.api.device().renameDevice(QString::fromStdString(c.saved["device"].get<std::string>()),
                                                      u"Bureau"_s);
                 EXPECT_EQ(sentBody(c).value("name", ""), "Bureau");
             },
             {.method = "PATCH", .path = "/v1/account/devices/{device}", .body = Keys{"name"}, .live = true}},
            {"removeDevice",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Ends the life of the saved device, so a row that needs it has to come earlier.
                 co_await c.api.device().removeDevice(QString::fromStdString(c.saved["device"].get<std::string>()));
             },
             {.method = "DELETE", .path = "/v1/account/devices/{device}", .live = true}},
            {"trustThisDevice",
             "without a code only the password",
             [](CallContext& c) -> QCoro::Task<void> { co_await c.api.device().trustThisDevice(password(c)); },
             {.method = "POST", .path = "/v1/account/devices/current/trust", .body = Keys{"password"}, .live = true}},
            {"trustThisDevice",
             "a code asked for is sent even when empty",
             [](CallContext& c) -> QCoro::Task<void> { co_await c.api.device().trustThisDevice(password(c), u""_s); },
             {.method = "POST",
              .path = "/v1/account/devices/current/trust",
              .body = Keys{"password", "totp_code"},
              .live = true}},
            {"trustThisDevice",
             "a code is added after the password; a wrong password is the service's 422",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Without the wrapper the exception would leave the lambda and end the row. With
                 // it the status is compared as a value, while the request is still checked for
                 // both keys.
                 EXPECT_EQ(co_await failureStatus(c.api.device().trustThisDevice(u"wrong"_s, u"123456"_s)), 422);
             },
             {.method = "POST",
              .path = "/v1/account/devices/current/trust",
              .body = Keys{"password", "totp_code"},
              .live = true}},
            {"updateDeviceSecurity",
             "the answer as a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The answer is read with false as the default, so a missing "enabled" fails the
                 // check just as a false one does.
                 const Json answer = co_await c.api.device().updateDeviceSecurity(true, password(c), u"123456"_s);
                 EXPECT_EQ(answer.value("enabled", false), true);
             },
             {.method = "PUT",
              .path = "/v1/account/device-security",
              .body = Keys{"enabled", "password", "totp_code"},
              .live = true}},
            {"updateFirmDeviceSecurity",
             "a boolean",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Stores the policy as true, which the next row reads back. Both the sent and the
                 // answered flag default to false here, so neither check can pass on an absent
                 // key.
                 const Json answer = co_await c.api.device().updateFirmDeviceSecurity(c.firm(), true);
                 EXPECT_EQ(sentBody(c).value("require_device_approval", false), true);
                 EXPECT_EQ(answer.value("require_device_approval", false), true);
             },
             {.method = "PUT", .path = firmSecurity, .body = Keys{"require_device_approval"}, .live = true}},
            {"firmDeviceSecurity",
             "reads the stored policy",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Relies on the row above having switched the policy on; nothing is forced, so
                 // the true comes from what the service stored.
                 const Json answer = co_await c.api.device().firmDeviceSecurity(c.firm());
                 EXPECT_EQ(answer.value("require_device_approval", false), true);
             },
             {.method = "GET", .path = firmSecurity, .live = true}},
            {"passkeys",
             "the one passkey of \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto rows = co_await c.api.device().passkeys();
                 // The size has to be settled before rows[0] is read, as indexing an empty list
                 // would be undefined.
                 CO_ASSERT_EQ(rows.size(), 1u);
                 EXPECT_EQ(rows[0].value("id", 0), 7);
             },
             {.method = "GET", .path = "/v1/account/passkeys", .live = true}},
            {"passkeys",
             "a number in \"data\" becomes an empty object, not skipped",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Two entries go in, the number 7 and an object with id 3, and two rows must come
                 // out. Dropping the number would leave one row and shift id 3 to index 0, so the
                 // size and both positions are checked.
                 forceOk(c, "/v1/account/passkeys", Json::parse(R"({"data": [7, {"id": 3}]})"));
                 const auto rows = co_await c.api.device().passkeys();
                 CO_ASSERT_EQ(rows.size(), 2u);
                 EXPECT_EQ(rows[0], Json::object());
                 EXPECT_EQ(rows[1].value("id", 0), 3);
             },
             {.method = "GET", .path = "/v1/account/passkeys", .live = true}},
            {"loginHistory",
             "always \"limit\" = 50; each session a row",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Opens a second session for the signed-in user. Without it the list might hold
                 // the current session alone, and there would be nothing for the next row to
                 // remove.
                 c.service.issueToken(c.seed.admin.email);
                 const auto rows = co_await c.api.device().loginHistory();
                 // The first logged request is taken as this row's own call. Query values are
                 // compared as text, hence "50" and not the number.
                 EXPECT_EQ(c.service.requests().front().queryValue("limit"), std::optional<std::string>("50"));
                 CO_ASSERT_TRUE(rows.size() >= 2u);
                 // A row without the "current" flag counts as current and is passed over, so the
                 // client's own session is not picked by mistake. When several others exist, the
                 // last one is kept.
                 for (const Json& row : rows)
                     if (!row.value("current", true))
                         c.saved["session"] = row.value("id", 0);
                 // Uses count because reading c.saved["session"] would itself create the entry and
                 // hide that no other session was found.
                 EXPECT_TRUE(c.saved.count("session"));
             },
             {.method = "GET", .path = "/v1/account/login-history", .query = {"limit"}, .live = true}},
            {"removeSession",
             "an integer id in the path",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Needs the id saved by the login history row. It is read back as a 64-bit
                 // integer, matching the numeric id in the path.
                 co_await c.api.device().removeSession(c.saved["session"].get<std::int64_t>());
             },
             {.method = "DELETE", .path = "/v1/account/sessions/{session}", .live = true}},
            {"signOutOtherSessions",
             "no body; this session stays",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Gives the call another session to end, next to the one this client uses.
                 c.service.issueToken(c.seed.admin.email);
                 co_await c.api.device().signOutOtherSessions();
                 // The client must still count itself as signed in, since the rows that follow go
                 // on using its session.
                 EXPECT_TRUE(c.api.loggedIn().value());
             },
             {.method = "POST", .path = "/v1/account/devices/sign-out-others", .live = true}},
            {"deletePasskey",
             "an unknown passkey is the service's 404",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The seeded passkey has id 7, as the first passkeys row shows, so 5 is unknown
                 // to the service. The refusal is turned into a value to let the row finish and
                 // its path be checked.
                 EXPECT_EQ(co_await failureStatus(c.api.device().deletePasskey(5)), 404);
             },
             {.method = "DELETE", .path = "/v1/account/passkeys/5", .live = true}},
            {"addPasskey",
             "the platform makes no credential: the options only, false",
             [](CallContext& c) -> QCoro::Task<void> { EXPECT_FALSE(co_await c.api.device().addPasskey()); },
             {.method = "POST", .path = "/v1/account/passkeys/register/options", .live = true}},
            {"loginWithPasskey",
             "no assertion: the options only, false",
             [](CallContext& c) -> QCoro::Task<void> { EXPECT_FALSE(co_await c.api.device().loginWithPasskey()); },
             {.method = "POST", .path = "/v1/auth/passkeys/login/options", .live = true}},
            {"pendingLoginChallenges",
             "the answer as a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The flag sits beside "data", so the call has to hand back the whole object;
                 // returning just the list would lose "can_approve".
                 forceOk(c, "/v1/account/login-challenges", Json::parse(R"({"can_approve": true, "data": []})"));
                 const Json answer = co_await c.api.device().pendingLoginChallenges();
                 EXPECT_EQ(answer.value("can_approve", false), true);
             },
             {.method = "GET", .path = "/v1/account/login-challenges", .live = true}},
            {"loginChallenge",
             "an id with a slash stays one segment; a list answer is an empty map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The forced path is the unescaped form, which is how the service sees the id
                 // "a/b". The body is a list on purpose: the caller must receive {} and not [], so
                 // that lookups by key keep working.
                 forceOk(c, "/v1/account/login-challenges/a/b", Json::array());
                 EXPECT_EQ(co_await c.api.device().loginChallenge(u"a/b"_s), Json::object());
                 // An empty query confirms that the whole id stayed in the path.
                 EXPECT_EQ(c.service.requests().front().rawQuery, "");
             },
             {.method = "GET", .path = "/v1/account/login-challenges/a/b", .live = true}},
            {"approveLoginChallenge",
             "the choice",
             [](CallContext& c) -> QCoro::Task<void> {
                 // No challenge "c1" has been set up by an earlier row, so the answer is forced
                 // and the row concentrates on the request and on the status handed back.
                 forceOk(c, "/v1/account/login-challenges/c1/approve", Json{{"status", "approved"}});
                 const Json answer = co_await c.api.device().approveLoginChallenge(u"c1"_s, u"42"_s);
                 EXPECT_EQ(answer.value("status", ""), "approved");
                 // The choice is compared as text. A number in the body would not be accepted as
                 // "42".
                 EXPECT_EQ(sentBody(c).value("choice", ""), "42");
             },
             {.method = "POST",
              .path = "/v1/account/login-challenges/c1/approve",
              .body = Keys{"choice"},
              .live = true}},
            {"denyLoginChallenge",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The call's result is not looked at; the row ends normally as long as the denial
                 // is accepted without an exception.
                 forceOk(c, "/v1/account/login-challenges/c1/deny", Json{{"status", "denied"}});
                 co_await c.api.device().denyLoginChallenge(u"c1"_s);
             },
             {.method = "POST", .path = "/v1/account/login-challenges/c1/deny", .live = true}},
            {"challengeStatus",
             "the poll secret",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/login-challenges/t1/status", Json{{"status", "pending"}});
                 // The inner parentheses are needed: value() would otherwise bind before co_await
                 // and be looked up on the task, not on the answer.
                 EXPECT_EQ((co_await c.api.device().challengeStatus(u"t1"_s, u"p"_s)).value("status", ""), "pending");
             },
             {.method = "POST",
              .path = "/v1/auth/login-challenges/t1/status",
              .body = Keys{"poll_secret"},
              .live = true}},
            {"challengeSendEmail",
             "the poll secret",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The id "t1" is part of the forced path, so a call that puts it elsewhere misses
                 // this answer. Only the secret belongs in the body.
                 forceOk(c, "/v1/auth/login-challenges/t1/email", Json{{"sent", true}});
                 co_await c.api.device().challengeSendEmail(u"t1"_s, u"p"_s);
             },
             {.method = "POST",
              .path = "/v1/auth/login-challenges/t1/email",
              .body = Keys{"poll_secret"},
              .live = true}},
            {"challengeVerify",
             "secret, method and code in order",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/login-challenges/t1/verify", Json{{"status", "approved"}});
                 // Of the four arguments the first goes into the path; the other three make up the
                 // body, in the order poll_secret, method, code.
                 co_await c.api.device().challengeVerify(u"t1"_s, u"p"_s, u"email"_s, u"123456"_s);
             },
             {.method = "POST",
              .path = "/v1/auth/login-challenges/t1/verify",
              .body = Keys{"poll_secret", "method", "code"},
              .live = true}},
            {"challengeCancel",
             "the poll secret",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty object is enough of an answer here, as nothing is read from it.
                 forceOk(c, "/v1/auth/login-challenges/t1/cancel", Json::object());
                 co_await c.api.device().challengeCancel(u"t1"_s, u"p"_s);
             },
             {.method = "POST",
              .path = "/v1/auth/login-challenges/t1/cancel",
              .body = Keys{"poll_secret"},
              .live = true}},
        });
}

// Covers sessions of the account and of team members, then deletion, profile, password, second
// factors and sign-up. Some rows prepare state for the next, and the row that signs the client out
// has to stay last.
TEST_F(ApiClientAccountTest, AccountCalls)
{
    const std::string firm = "/v1/firms/" + seed().firmToken;
    // Built once because three rows expect this path and two of them also force an answer on it;
    // the two uses must agree to the letter.
    const std::string memberSignOut =
        firm + "/security/members/" + std::to_string(seed().collaborator.id) + "/sign-out";

    runTable(
        "ApiClientAccounts",
        {
            {"sessionToken",
             "the token in use, no request",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Both sides read the client directly. The row's empty expectation stands for no
                 // request at all.
                 EXPECT_EQ(c.api.accounts().sessionToken(), c.api.token());
                 // Nothing is awaited here, so this line is what makes the lambda a coroutine.
                 // Without it the function would end without returning the task it promises.
                 co_return;
             },
             {}},
            {"mobileOverview",
             "the counts as an object",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json answer = co_await c.api.accounts().mobileOverview();
                 // The default of 0 makes a missing count fail along with a zero one.
                 EXPECT_GT(answer.value("dossiers", 0), 0);
             },
             {.method = "GET", .path = "/v1/mobile/overview"}},
            {"revokeToken",
             "the other token as the bearer; this session stays",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A second token of the same user. It must differ from the one the client holds,
                 // or the header check could not tell which of the two was sent.
                 const std::string other = c.service.issueToken(c.seed.admin.email);
                 co_await c.api.accounts().revokeToken(QString::fromStdString(other));
                 EXPECT_EQ(c.service.requests().front().header("Authorization"),
                           std::optional<std::string>("Bearer " + other));
                 // Revoking another token must leave the client's own state alone, although it
                 // goes through the same logout path that ends a session.
                 EXPECT_TRUE(c.api.loggedIn().value());
             },
             {.method = "POST", .path = "/v1/auth/logout", .live = true}},
            {"teamSessions",
             "\"days\" = 30",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Signs the collaborator in, so the firm's list has a member session to find and
                 // the next row has one to revoke.
                 c.service.issueToken(c.seed.collaborator.email);
                 const Json answer = co_await c.api.security().teamSessions(c.firm());
                 EXPECT_EQ(c.service.requests().front().queryValue("days"), std::optional<std::string>("30"));
                 // With no "data" the loop runs over an empty list, nothing is saved, and the
                 // check below fails. If the member has several sessions the last one listed is
                 // kept.
                 for (const Json& row : answer.value("data", Json::array()))
                     if (row.value("user_id", 0) == c.seed.collaborator.id)
                         c.saved["teamSession"] = row.value("id", 0);
                 EXPECT_TRUE(c.saved.count("teamSession"));
             },
             {.method = "GET", .path = firm + "/security/sessions", .query = {"days"}, .live = true}},
            {"revokeTeamSession",
             "the member's session",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Ends the session saved above. The next row counts the member's sessions
                 // exactly, so it matters that this one is gone by then.
                 co_await c.api.security().revokeTeamSession(c.firm(), c.saved["teamSession"].get<std::int64_t>());
             },
             {.method = "DELETE", .path = firm + "/security/sessions/{teamSession}", .live = true}},
            {"signOutTeamMember",
             "the count of sessions ended",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Two sign-ins for an expected count of 2. The member's earlier session was
                 // revoked in the row above; left open, it would make the count 3.
                 c.service.issueToken(c.seed.collaborator.email);
                 c.service.issueToken(c.seed.collaborator.email);
                 EXPECT_EQ(co_await c.api.security().signOutTeamMember(c.firm(), c.seed.collaborator.id), 2);
             },
             {.method = "POST", .path = memberSignOut, .live = true}},
            {"signOutTeamMember",
             "3.0 is 3",
             [memberSignOut](CallContext& c) -> QCoro::Task<void> {
                 // Written as raw text so that 3.0 is parsed as a floating-point number. The call
                 // must still give the integer 3. The path is captured by copy, and as captures
                 // live in the lambda and not in the coroutine, the lambda has to outlive its
                 // task.
                 forceOk(c, memberSignOut, Json::parse(R"({"signed_out": 3.0})"));
                 EXPECT_EQ(co_await c.api.security().signOutTeamMember(c.firm(), c.seed.collaborator.id), 3);
             },
             {.method = "POST", .path = memberSignOut, .live = true}},
            {"signOutTeamMember",
             "no \"signed_out\" is 0",
             [memberSignOut](CallContext& c) -> QCoro::Task<void> {
                 // An answer without the count is not an error: the call gives 0 and doesn't
                 // throw.
                 forceOk(c, memberSignOut, Json::object());
                 EXPECT_EQ(co_await c.api.security().signOutTeamMember(c.firm(), c.seed.collaborator.id), 0);
             },
             {.method = "POST", .path = memberSignOut, .live = true}},
            {"sendScreenViews",
             "the views under \"views\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The list is passed bare, and the expected body shows the client wrapping it
                 // under "views".
                 const Json views = Json::parse(R"([{"screen": "dashboard", "seconds": 12}])");
                 EXPECT_TRUE(co_await c.api.security().sendScreenViews(views));
             },
             {.method = "POST", .path = "/v1/app/usage/screens", .body = Keys{"views"}, .live = true}},
            {"sendScreenViews",
             "nothing to send: no request",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty list gives false without asking the service, which the row's empty
                 // expectation confirms. A list that was sent gives true, as in the row above.
                 EXPECT_FALSE(co_await c.api.security().sendScreenViews(Json::array()));
             },
             {}},
            {"accountDeletionStatus",
             "none pending",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json status = co_await c.api.accountDeletion().accountDeletionStatus();
                 // The key has to be present and null. It is tested with contains first because
                 // at() throws on a missing key, and the && stops before that.
                 EXPECT_TRUE(status.contains("pending_request") && status.at("pending_request").is_null());
             },
             {.method = "GET", .path = "/v1/account/deletion", .live = true}},
            {"deleteAccount",
             "a request recorded: the session stays",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The two texts are the confirmation word and the platform, matching the two body
                 // keys in that order.
                 const Json answer = co_await c.api.accountDeletion().deleteAccount(u"DELETE"_s, u"macOS"_s);
                 EXPECT_EQ(answer.value("status", ""), "pending");
                 // The answer is "pending", so the account still exists and the client must not
                 // drop its session yet.
                 EXPECT_TRUE(c.api.loggedIn().value());
             },
             {.method = "POST", .path = "/v1/account/deletion", .body = Keys{"confirm", "platform"}, .live = true}},
            {"updateProfile",
             "absent phone and country go out as null; the answer becomes the user",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Both optional fields are left out by the caller, yet all three keys are
                 // expected in the body.
                 const kv::CurrentUser user = co_await c.api.updateProfile(u"Anne Admin"_s, std::nullopt, std::nullopt);
                 const Json body = sentBody(c);
                 // at() is used because a missing key must not pass for null: it would throw here,
                 // so an omitted field fails the row.
                 EXPECT_TRUE(body.at("phone").is_null());
                 EXPECT_TRUE(body.at("phone_country").is_null());
                 EXPECT_EQ(user.name, u"Anne Admin"_s);
                 // The user is checked before it is read through the arrow below, since reading an
                 // empty optional is undefined.
                 CO_ASSERT_TRUE(c.api.user().has_value());
                 EXPECT_EQ(c.api.user()->name, u"Anne Admin"_s);
                 // Puts the client back to having no user. The next row depends on it: with a user
                 // loaded, the password change would be followed by a reload, a second request.
                 kv::ApiClientTestAccess::setUser(c.api, std::nullopt);
             },
             {.method = "PUT", .path = "/v1/me/profile", .body = Keys{"name", "phone", "phone_country"}}},
            {"changePassword",
             "the new password twice; no user loaded: no reload",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/change-password", Json{{"message", "ok"}});
                 // Set to true first, so the false seen after the call can only come from the
                 // change itself.
                 kv::ApiClientTestAccess::setMustChangePassword(c.api, true);
                 co_await c.api.changePassword(u"old"_s, u"new-secret"_s);
                 EXPECT_FALSE(c.api.mustChangePassword().value());
                 const Json body = sentBody(c);
                 // The two defaults differ on purpose. If both keys were missing, "" would be
                 // compared with "-" and the check would fail, where equal defaults would let it
                 // pass.
                 EXPECT_EQ(body.value("password", ""), body.value("password_confirmation", "-"));
             },
             {.method = "POST",
              .path = "/v1/auth/change-password",
              .body = Keys{"current_password", "password", "password_confirmation"}}},
            {"requestLoginSms",
             "no \"phone\" in the answer: the empty text",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/mfa/sms", Json::object());
                 // A null QString equals any empty one, so the check asks for no text and doesn't
                 // tell the two apart.
                 EXPECT_EQ(co_await c.api.requestLoginSms(u"mfa-1"_s), QString());
             },
             {.method = "POST", .path = "/v1/auth/mfa/sms", .body = Keys{"mfa_token"}}},
            {"forgotPassword",
             "a message that is no text: the empty text",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The message is a number. It must come out as no text, neither turned into "5"
                 // nor reported as an error.
                 forceOk(c, "/v1/auth/forgot-password", Json{{"message", 5}});
                 EXPECT_EQ(co_await c.api.forgotPassword(u"a@b.be"_s, u"fr"_s), QString());
             },
             {.method = "POST", .path = "/v1/auth/forgot-password", .body = Keys{"email", "locale"}}},
            {"resetPassword",
             "the token first",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/reset-password", Json{{"message", "Reset."}});
                 // The token is the last argument but the first key of the body, and the new
                 // password is passed twice to fill the two password keys.
                 EXPECT_EQ(co_await c.api.resetPassword(u"a@b.be"_s, u"p"_s, u"p"_s, u"tok"_s), u"Reset."_s);
             },
             {.method = "POST",
              .path = "/v1/auth/reset-password",
              .body = Keys{"token", "email", "password", "password_confirmation"}}},
            {"sms2faSetup",
             "the phone",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/account/2fa/sms/setup", Json{{"phone", "+32 *** 12"}});
                 // The returned text is the masked number from the answer and not the full one
                 // that was passed in.
                 EXPECT_EQ(co_await c.api.sms2faSetup(u"+32470000012"_s), u"+32 *** 12"_s);
             },
             {.method = "POST", .path = "/v1/account/2fa/sms/setup", .body = Keys{"phone"}}},
            {"sms2faConfirm",
             "the code",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/account/2fa/sms/confirm", Json{{"phone", "+32 *** 12"}});
                 // The code goes out and the phone comes back, again in the form the service chose
                 // to show.
                 EXPECT_EQ(co_await c.api.sms2faConfirm(u"123456"_s), u"+32 *** 12"_s);
             },
             {.method = "POST", .path = "/v1/account/2fa/sms/confirm", .body = Keys{"code"}}},
            {"sms2faDisable",
             "DELETE with a body",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/account/2fa/sms", Json::object());
                 // The password travels in the body of a DELETE, which the row's expected keys
                 // make sure is not dropped on the way.
                 co_await c.api.sms2faDisable(u"pw"_s);
             },
             {.method = "DELETE", .path = "/v1/account/2fa/sms", .body = Keys{"password"}}},
            {"totpSetup",
             "the address and the secret",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/totp/setup", Json{{"otpauth_url", "otpauth://totp/x"}, {"secret", "ABC"}});
                 // Both values come back together in one result, so a single request has to supply
                 // them.
                 const auto setup = co_await c.api.totpSetup();
                 EXPECT_EQ(setup.otpauthUrl, u"otpauth://totp/x"_s);
                 EXPECT_EQ(setup.secret, u"ABC"_s);
             },
             {.method = "POST", .path = "/v1/auth/totp/setup"}},
            {"totpConfirm",
             "the recovery codes",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/totp/confirm", Json{{"recovery_codes", Json::array({"a-1", "b-2"})}});
                 // Built before the check because the commas of a braced list would be taken as
                 // separators between macro arguments. Comparing the lists covers the order of the
                 // codes too.
                 const QStringList expected{u"a-1"_s, u"b-2"_s};
                 const QStringList codes = co_await c.api.totpConfirm(u"123456"_s);
                 EXPECT_EQ(codes, expected);
             },
             {.method = "POST", .path = "/v1/auth/totp/confirm", .body = Keys{"totp_code"}}},
            {"totpDisable",
             "DELETE with a body",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/auth/totp", Json::object());
                 // Sent without a password: the one expected key is the current code.
                 co_await c.api.totpDisable(u"123456"_s);
             },
             {.method = "DELETE", .path = "/v1/auth/totp", .body = Keys{"totp_code"}}},
            {"submitSignupRequest",
             "the caller's fields in their order",
             [](CallContext& c) -> QCoro::Task<void> {
                 forceOk(c, "/v1/signup/requests", Json::object());
                 // The keys are added as name, email, city, which is not alphabetical. Sorted they
                 // would read city, email, name, so the expected list shows that the client leaves
                 // the caller's order alone.
                 Json fields = Json::object();
                 fields["name"] = "Cabinet";
                 fields["email"] = "c@b.be";
                 fields["city"] = "Namur";
                 co_await c.api.submitSignupRequest(fields);
             },
             {.method = "POST", .path = "/v1/signup/requests", .body = Keys{"name", "email", "city"}}},
            {"signupFiduciaries",
             "a bare list is no \"data\": the empty list",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The list holds a record, so an empty result shows that records are taken from
                 // "data" alone and a bare list is not accepted in its place.
                 forceOk(c, "/v1/signup/fiduciaries", Json::array({Json{{"id", 1}}}));
                 EXPECT_TRUE((co_await c.api.signupFiduciaries(u"a+b"_s)).empty());
                 // The plus sign has to arrive as a plus. Left unescaped in a query it is commonly
                 // read as a space, giving "a b".
                 EXPECT_EQ(c.service.requests().front().queryValue("q"), std::optional<std::string>("a+b"));
             },
             {.method = "GET", .path = "/v1/signup/fiduciaries", .query = {"q"}}},
            {"signOutAllSessions",
             "the count; this device is signed out afterwards",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Adds a session beside the client's own, which makes at least two to end. The
                 // check below is a minimum because other sessions of this user may still be open.
                 c.service.issueToken(c.seed.admin.email);
                 const auto count = co_await c.api.security().signOutAllSessions();
                 EXPECT_GE(count, 2);
                 // The client's own token is among those ended, so both its signed-in flag and its
                 // authorization must be cleared. Any row placed after this one would run without
                 // a session.
                 EXPECT_FALSE(c.api.loggedIn().value());
                 EXPECT_TRUE(c.api.authorization().isEmpty());
             },
             {.method = "POST", .path = "/v1/account/sessions/sign-out-all", .live = true}},
        });
}

// Sign-ins that open a session send more than one request (the user's time zone follows),
// so they are checked outside the tables.
TEST_F(ApiClientAccountTest, SignInsThatOpenASession)
{
    // The fixture's client starts with a session. It is dropped so that the first case really
    // opens one, and the later cases then meet a user who is already signed in.
    kv::ApiClientTestAccess::dropSession(*client);
    // The same user goes into each forced answer. The later cases rely on it, since they are about
    // signing in again as the person already there.
    const Json user =
        Json{{"id", seed().collaborator.id}, {"name", seed().collaborator.name}, {"email", seed().collaborator.email}};

    // One sign-in: the path it posts to, the call that performs it, and the body keys in the order
    // they must be sent. The name also decides which case counts as the first.
    struct Case {
        std::string name;
        std::string path;
        std::function<QCoro::Task<kv::CurrentUser>(kv::ApiClient&)> call;
        Keys body;
    };
    // Coroutine lambdas, so the group object lives as long as its call.
    const std::vector<Case> cases{
        {"challengeComplete",
         "/v1/auth/login-challenges/t1/complete",
         [](kv::ApiClient& api) -> QCoro::Task<kv::CurrentUser> {
             co_return co_await api.device().challengeComplete(u"t1"_s, u"p"_s);
         },
         {"poll_secret", "device_name", "device_id", "device_title", "platform"}},
        {"ssoTotp",
         "/v1/auth/sso/totp",
         [](kv::ApiClient& api) -> QCoro::Task<kv::CurrentUser> {
             co_return co_await api.sso().ssoTotp(u"tk"_s, u"123456"_s);
         },
         {"ticket", "totp_code", "device_name", "device_id", "device_title", "platform"}},
        {"ssoExchange",
         "/v1/auth/sso/exchange",
         [](kv::ApiClient& api) -> QCoro::Task<kv::CurrentUser> { co_return co_await api.sso().ssoExchange(u"st"_s); },
         {"token", "device_name", "device_id", "device_title", "platform"}},
        {"ssoCreateFirm",
         "/v1/auth/sso/create-firm",
         [](kv::ApiClient& api) -> QCoro::Task<kv::CurrentUser> {
             co_return co_await api.sso().ssoCreateFirm(u"tk"_s);
         },
         {"ticket", "device_name", "device_id", "device_title", "platform"}},
    };
    // Holds the token of the first case, the one the client has to keep through the whole loop.
    std::string first;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both logs are emptied for each case, as the checks below count requests per path and
        // look at the first one sent. Entries from an earlier case would spoil both.
        service().clearRequests();
        hook->sent.clear();
        // A real token from the service, although the sign-in answer is forced: the follow-up
        // requests go to the service itself and have to be accepted with it.
        const std::string token = service().issueToken(seed().collaborator.email);
        if (first.empty())
            first = token;
        kvts::ForcedAnswer a;
        a.status = 200;
        a.body = Json{{"token", token}, {"user", user}};
        // Forced on the sign-in path alone, so the time zone and logout requests that follow still
        // get the service's own answers.
        service().forceAnswer(k.path, a, 1);
        auto out = kvtest::run(k.call(*client));
        ASSERT_TRUE(out.value.has_value());
        EXPECT_EQ(out.value->email, QString::fromStdString(seed().collaborator.email));
        EXPECT_TRUE(client->loggedIn().value());
        // The first opens the session; the later ones are by the same user, so it stays.
        EXPECT_EQ(client->authorization(), QString::fromStdString("Bearer " + first));
        const auto logged = service().requestsTo(k.path);
        // Follow-up requests go to other paths, so exactly one is expected here. It also has to be
        // certain before front() is used.
        ASSERT_EQ(logged.size(), 1u);
        Keys keys;
        const Json body = logged.front().jsonBody();
        // Collects the keys as the body holds them and compares the lists as a whole, so a key
        // that is extra, missing or out of place fails the case.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.push_back(it.key());
        EXPECT_EQ(keys, k.body);
        // Guards the front() below, which is undefined on an empty list.
        ASSERT_FALSE(hook->sent.empty());
        // The first request sent is the sign-in itself, and it is the one that must carry the
        // offline bypass.
        EXPECT_TRUE(hook->sent.front().extra.offlineBypass);
        // After the first, each sign-on is by the user already signed in: the new token is
        // revoked on the service and the one in use stays.
        if (k.name != "challengeComplete") {
            const auto revoked = service().requestsTo("/v1/auth/logout");
            // In the second case, for example, the client keeps the first token and logs the
            // second one out. No logout would leave that session open on the service, and two
            // would mean another was ended as well.
            ASSERT_EQ(revoked.size(), 1u);
            EXPECT_EQ(revoked[0].header("Authorization"), std::optional<std::string>("Bearer " + token));
        }
    }
}
