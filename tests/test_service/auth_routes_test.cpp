// Sign-in, second factor, demo session, the signed-in user and sign-out.
#include "http_helpers.h"

#include "core/secrets.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

// Each case gets its own service, started from the suite's seed, and its own client, so the
// sessions one case opens are not there for the next.
class AuthRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override { client = clientFor(service()); }

    // Read from the options the service was started with, so no case has to repeat the seeded
    // values.
    std::string password() { return service().options().seed.password; }
    // The second-factor case sends 000000 as its wrong code, so the seeded code has to be a
    // different one.
    std::string totpCode() { return service().options().seed.totpCode; }

    std::unique_ptr<httplib::Client> client;
};

// The kinds of the user object's keys, in the order the client reads them.
void expectUserShape(const Json& user)
{
    // A failed ASSERT leaves only this function: the test that called it runs on, with the failure
    // recorded.
    ASSERT_TRUE(user.is_object());
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"id", "i"},
        {"name", "s"},
        {"email", "s"},
        {"locale", "S"},
        {"is_platform_admin", "b"},
        {"is_demo", "b"},
        {"totp_enabled", "b"},
        {"sms_2fa_enabled", "b"},
        {"sms_2fa_phone", "S"},
        {"sms_2fa_available", "b"},
        {"must_change_password", "b"},
        {"phone", "S"},
        {"phone_country", "S"},
        {"country_code", "S"},
        {"firms", "a"},
        {"managed_firms", "a"},
    };
    // A missing key ends the check, since at() would throw on it; a key of the wrong kind is only
    // recorded, so one run reports all of those before it.
    for (const auto& [key, kind] : keys) {
        ASSERT_TRUE(user.contains(key)) << key;
        const Json& v = user.at(key);
        // Made a std::string so that == compares the letters and not two pointers.
        const std::string k = kind;
        // The capital S also allows null: a null phone passes, while a null name, marked with the
        // small s, fails. A letter not tested here falls through to the array check.
        const bool ok = k == "i"   ? v.is_number_integer()
                        : k == "s" ? v.is_string()
                        : k == "S" ? v.is_string() || v.is_null()
                        : k == "b" ? v.is_boolean()
                                   : v.is_array();
        EXPECT_TRUE(ok) << key << " is " << v.dump();
    }
    // An empty list passes, as it must for a user who belongs to no firm.
    for (const auto& firm : user.at("firms")) {
        EXPECT_TRUE(firm.at("public_token").is_string());
        EXPECT_TRUE(firm.at("name").is_string());
        EXPECT_TRUE(firm.at("role").is_string());
    }
}

// Checks a refused request: its status, a message, no token, and the errors listed under `field`,
// the first of which the message must repeat. With a null `field` the answer must have no errors
// at all, as when the body was no JSON object.
void expectFieldError(const httplib::Result& result, int status, const char* field)
{
    // A false result means that no HTTP answer came, so there is no status or body to read.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status);
    const Json body = bodyOf(result);
    ASSERT_TRUE(body.is_object());
    EXPECT_TRUE(body["message"].is_string());
    EXPECT_FALSE(body.contains("token"));
    if (!field) {
        EXPECT_FALSE(body.contains("errors"));
        return;
    }
    ASSERT_TRUE(body["errors"].is_object()) << result->body;
    ASSERT_TRUE(body["errors"][field].is_array()) << result->body;
    ASSERT_FALSE(body["errors"][field].empty());
    EXPECT_TRUE(body["errors"][field][0].is_string());
    EXPECT_EQ(body["message"], body["errors"][field][0]);
}

} // namespace

TEST_F(AuthRoutes, PasswordSignInGivesATokenAndTheUser)
{
    // The spaces around the address are there on purpose: the service has to trim them before it
    // looks the account up, and the user it returns carries the plain address.
    const auto result = postJson(*client, "/v1/auth/login",
                                 Json{{"email", "  " + seed().admin.email + " "},
                                      {"password", password()},
                                      {"device_name", "macOS"},
                                      {"device_id", "dev-1"},
                                      {"device_title", "Build machine"},
                                      {"platform", "macos"}});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const Json body = bodyOf(result);
    ASSERT_TRUE(body["token"].is_string());
    EXPECT_FALSE(body["token"].get<std::string>().empty());
    expectUserShape(body["user"]);
    EXPECT_EQ(body["user"]["email"], seed().admin.email);
    // The size is asserted before the first element is read, which an empty list would not have.
    ASSERT_EQ(body["user"]["firms"].size(), 1u);
    EXPECT_EQ(body["user"]["firms"][0]["public_token"], seed().firmToken);
    EXPECT_EQ(body["user"]["firms"][0]["role"], "admin");
    EXPECT_EQ(body["user"]["managed_firms"].size(), 1u);

    // The token is kept only as its digest, with the device the client named.
    const std::string token = body["token"];
    service().withDatabase([&](kvts::Database& db) {
        // Looks for the token itself in the digest column, where it must match nothing. COUNT(*)
        // gives a row even then, so the step needs no check.
        auto clear = db.prepare("SELECT COUNT(*) FROM sessions WHERE token_digest = ?;");
        clear.with(token).step();
        EXPECT_EQ(clear.integer(0), 0);
        auto q = db.prepare("SELECT device_name, device_id, platform FROM sessions WHERE token_digest = ?;");
        // Here the step's answer counts: the digest of the same token must find a row, which also
        // shows that the empty result above was not due to a missing session.
        ASSERT_TRUE(q.with(kvts::tokenDigest(token)).step());
        EXPECT_EQ(q.text(0), "macOS");
        EXPECT_EQ(q.text(1), "dev-1");
        EXPECT_EQ(q.text(2), "macos");
    });
}

TEST_F(AuthRoutes, ACollaboratorManagesNoFirm)
{
    const std::string token = signIn(*client, service(), seed().collaborator.email);
    const Json user = bodyOf(client->Get("/v1/auth/me", bearer(token)));
    // The firm is still listed among the user's firms, with another role than the admin's; only
    // managed_firms is empty.
    EXPECT_EQ(user["firms"][0]["role"], "encoder");
    EXPECT_TRUE(user["managed_firms"].empty());
}

TEST_F(AuthRoutes, RefusedSignInsSayWhichFieldIsWrong)
{
    struct Case {
        const char* what;
        Json body;
        int status;
        const char* field;
    };
    // In the rows about the e-mail the password is the right one, so the address alone can cause
    // the refusal. A wrong password is reported under the e-mail too; the password field is named
    // only when none was sent. Three spaces count as no address, and the number 42 is refused
    // rather than turned into text.
    const std::vector<Case> cases = {
        {"wrong password", {{"email", seed().admin.email}, {"password", "wrong"}}, 422, "email"},
        {"unknown e-mail", {{"email", "nobody@example.test"}, {"password", password()}}, 422, "email"},
        {"demo account has no password", {{"email", seed().demoUser.email}, {"password", password()}}, 422, "email"},
        {"missing e-mail", {{"password", password()}}, 422, "email"},
        {"blank e-mail", {{"email", "   "}, {"password", password()}}, 422, "email"},
        {"missing password", {{"email", seed().admin.email}}, 422, "password"},
        {"e-mail not a text", {{"email", 42}, {"password", password()}}, 422, "email"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure inside this pass of the loop, as the checks
        // themselves sit in a shared helper.
        SCOPED_TRACE(c.what);
        expectFieldError(postJson(*client, "/v1/auth/login", c.body), c.status, c.field);
    }

    SCOPED_TRACE("bodies that are no JSON object");
    // Two ways to miss: text that does not parse, and valid JSON that is an array. Both get 400
    // without a field, where a readable object with wrong values gets 422.
    expectFieldError(client->Post("/v1/auth/login", "{not json", "application/json"), 400, nullptr);
    expectFieldError(client->Post("/v1/auth/login", "[1]", "application/json"), 400, nullptr);
}

// Signs in in two rounds: the password alone earns a 403 with a challenge, then the password, the
// code and that challenge together earn the token. The refusals tried in between send the same
// challenge, so the order matters: they show that a failed attempt does not use it up, and the
// last request that a successful one does.
TEST_F(AuthRoutes, SecondFactorChallengeThenCode)
{
    const std::string email = seed().totpUser.email;
    const auto first = postJson(*client, "/v1/auth/login", Json{{"email", email}, {"password", password()}});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 403) << first->body;
    const Json challenge = bodyOf(first);
    EXPECT_EQ(challenge["code"], "totp_required");
    EXPECT_EQ(challenge["methods"], Json::array({"totp"}));
    // Asserted because the conversion to a string below would throw on any other kind.
    ASSERT_TRUE(challenge["mfa_token"].is_string());
    EXPECT_TRUE(challenge["message"].is_string());
    EXPECT_FALSE(challenge.contains("token"));
    const std::string mfaToken = challenge["mfa_token"];

    // A wrong code, and a right code with a challenge that is not this one, are refused.
    expectFieldError(
        postJson(*client, "/v1/auth/login",
                 Json{{"email", email}, {"password", password()}, {"totp_code", "000000"}, {"mfa_token", mfaToken}}),
        422, "totp_code");
    // Password and code are both right here, so only the challenge can be what is refused.
    expectFieldError(
        postJson(*client, "/v1/auth/login",
                 Json{{"email", email}, {"password", password()}, {"totp_code", totpCode()}, {"mfa_token", "forged"}}),
        422, "mfa_token");
    // The right code does not rescue a wrong password.
    expectFieldError(
        postJson(*client, "/v1/auth/login",
                 Json{{"email", email}, {"password", "wrong"}, {"totp_code", totpCode()}, {"mfa_token", mfaToken}}),
        422, "email");

    // The same challenge as in the first answer, still good after the refused attempts.
    const auto second =
        postJson(*client, "/v1/auth/login",
                 Json{{"email", email}, {"password", password()}, {"totp_code", totpCode()}, {"mfa_token", mfaToken}});
    ASSERT_TRUE(second);
    ASSERT_EQ(second->status, 200) << second->body;
    const Json signedIn = bodyOf(second);
    EXPECT_TRUE(signedIn["token"].is_string());
    EXPECT_EQ(signedIn["user"]["totp_enabled"], true);
    EXPECT_TRUE(signedIn["user"]["firms"].empty()) << "a company user belongs to no firm";

    // A challenge serves one sign-in only.
    expectFieldError(
        postJson(*client, "/v1/auth/login",
                 Json{{"email", email}, {"password", password()}, {"totp_code", totpCode()}, {"mfa_token", mfaToken}}),
        422, "mfa_token");
}

TEST_F(AuthRoutes, MeNeedsAKnownBearerToken)
{
    const std::string token = signIn(*client, service(), seed().admin.email);
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    // The Basic row carries a valid token, so it is the scheme that gets it refused; the
    // lower-case row shows that the scheme's name is matched whatever its case.
    const std::vector<Case> cases = {
        {"no header", {}, 401},
        {"unknown token", bearer("kvts_not-a-session"), 401},
        {"other scheme", {{"Authorization", "Basic " + token}}, 401},
        {"empty bearer", {{"Authorization", "Bearer "}}, 401},
        {"scheme in lower case", {{"Authorization", "bearer " + token}}, 200},
        {"the token", bearer(token), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = client->Get("/v1/auth/me", c.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        const Json body = bodyOf(result);
        if (c.status == 401) {
            // Compares the whole body, so an extra key would fail too. The inner parentheses keep
            // the comma between the braces from splitting the macro's arguments.
            EXPECT_EQ(body, (Json{{"message", "Unauthenticated."}}));
        } else {
            // The user is the whole answer here, not an entry under "user" as after a sign-in.
            expectUserShape(body);
            EXPECT_EQ(body["id"], seed().admin.id);
        }
    }
}

TEST_F(AuthRoutes, LogoutEndsOnlyThatSession)
{
    const std::string first = signIn(*client, service(), seed().admin.email);
    const std::string second = signIn(*client, service(), seed().admin.email);
    // Two sign-ins of one account must give two sessions; with a shared token the checks below
    // could not tell them apart.
    ASSERT_NE(first, second);

    const auto out = client->Post("/v1/auth/logout", bearer(first), "", "application/json");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(client->Get("/v1/auth/me", bearer(first))->status, 401);
    // The ended token is refused for a second sign-out as well, rather than answered with another
    // 200.
    EXPECT_EQ(client->Post("/v1/auth/logout", bearer(first), "", "application/json")->status, 401);
    // The other session of the same account has to survive, which a sign-out by user would break.
    EXPECT_EQ(client->Get("/v1/auth/me", bearer(second))->status, 200);
}

TEST_F(AuthRoutes, DemoSessionSignsInTheDemoAccount)
{
    const auto result = postJson(*client, "/v1/auth/demo", Json{{"device_name", "macOS"}, {"locale", "nl"}});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const Json body = bodyOf(result);
    expectUserShape(body["user"]);
    EXPECT_EQ(body["user"]["is_demo"], true);
    EXPECT_EQ(body["user"]["id"], seed().demoUser.id);

    // Used on further requests to show that the demo token opens a real session, not just that one
    // was returned.
    const std::string token = body["token"];
    const Json me = bodyOf(client->Get("/v1/auth/me", bearer(token)));
    EXPECT_EQ(me["is_demo"], true);
    // A firm of its own, whose bar the tour's first step shows, apart from the seeded firm.
    ASSERT_EQ(me["firms"].size(), 1u) << me.dump();
    EXPECT_EQ(me["firms"][0]["public_token"], seed().demoFirmToken);
    // Compares two seeded values, not an answer: were they equal, the check above could not tell
    // the demo firm from the other.
    EXPECT_NE(seed().demoFirmToken, seed().firmToken);

    const Json dossiers = bodyOf(client->Get("/v1/companies", bearer(token)));
    ASSERT_TRUE(dossiers.is_array());
    // Compares only how many dossiers come back, not which ones.
    EXPECT_EQ(dossiers.size(), seed().demoDossiers.size());

    // Without a body too, as a client that sends none.
    const auto bare = client->Post("/v1/auth/demo", "", "application/json");
    // An empty body is accepted here, although it is sent as JSON and is no JSON object.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 200);
}
