// The firm's profile, synchronisation, team and leads against the test service.
#include <algorithm>

#include "l10n/strings.h"
#include "services/call_table.h"
#include "services/endpoints/firm_team.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientFirmTeam;
using kv::ApiException;

namespace {

// Drives the firm calls through one ordered table, then makes a single claim with the connection
// dropped. An entry checks the typed result or, through a helper that turns a thrown ApiException
// into a value, the failure. State passes between entries: the id of an added member is kept for
// its later removal, the collaborator is switched off and on again, and one lead code is claimed
// several times. Some answers are forced on the service before the call to reach cases the seed
// data does not give. The entry that ends the session stands last.
class ApiClientFirmTeamTest : public CallTableTest {};

// Gives the same prefix as the local string in the table test, for lambdas that capture nothing
// and must name a path when they force an answer.
std::string firmPath(CallContext& c) { return "/v1/firms/" + c.seed.firmToken; }

// Runs the call and gives its ApiException; a call that succeeds fails the test.
template <typename T>
QCoro::Task<std::optional<ApiException>> failureIn(QCoro::Task<T> task)
{
    // Stays empty when the call succeeds, so callers check has_value() before they read the
    // failure. An exception of another type is not caught here and passes on to the caller.
    std::optional<ApiException> failure;
    try {
        co_await task;
        // ADD_FAILURE records the failure without leaving the coroutine, so control still reaches
        // the co_return with an empty optional.
        ADD_FAILURE() << "the call succeeded";
    } catch (const ApiException& e) {
        failure = e;
    }
    co_return failure;
}

} // namespace

TEST_F(ApiClientFirmTeamTest, EveryCall)
{
    // The expected paths are built before a CallContext is at hand, hence from seed() and not from
    // the context.
    const std::string firm = "/v1/firms/" + seed().firmToken;
    const std::string collaborator = firm + "/members/" + std::to_string(seed().collaborator.id);
    // Captured by value in the lambdas below. A capture lives in the closure and not in the
    // coroutine frame, so the table entry has to stay alive until its coroutine has finished.
    const std::int64_t collaboratorId = seed().collaborator.id;
    // This account already exists in the seed data, which is what makes the second addFirmMember
    // entry attach it instead of creating one.
    const std::string outsiderEmail = seed().totpUser.email;

    runTable(
        "ApiClientFirmTeam",
        {
            {"updateFirm",
             "the fields as passed, in order",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The nullptr keeps "website" in the body with the value null, which is not the
                 // same as leaving the key out. The firm then comes back without a website.
                 const Json fields{{"name", "Fiduciaire Delvaux"}, {"city", "Namur"}, {"website", nullptr}};
                 const auto firm = co_await c.api.firmTeam().updateFirm(c.firm(), fields);
                 EXPECT_EQ(firm.name, u"Fiduciaire Delvaux"_s);
                 EXPECT_EQ(firm.city, u"Namur"_s);
                 EXPECT_FALSE(firm.website.has_value());
             },
             {.method = "PATCH", .path = firm, .body = std::vector<std::string>{"name", "city", "website"}}},
            {"updateFirm",
             "a refusal with field errors",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json fields{{"name", ""}};
                 const auto failure = co_await failureIn(c.api.firmTeam().updateFirm(c.firm(), fields));
                 // A coroutine may not contain the plain return that ASSERT_TRUE expands to, so
                 // the CO_ form is used. It has to stop here, because the next lines dereference
                 // the optional.
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->statusCode, 422);
                 EXPECT_FALSE(failure->fieldMessages(u"name"_s).isEmpty());
             },
             {.method = "PATCH", .path = firm, .body = std::vector<std::string>{"name"}}},
            {"syncFirm",
             "the synchronised firm",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto firm = co_await c.api.firmTeam().syncFirm(c.firm());
                 EXPECT_TRUE(firm.syncedAt.has_value());
             },
             {.method = "POST", .path = firm + "/sync"}},
            {"syncFirm",
             "a synchronisation already running is a failure with status 202",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The forced body holds neither a code nor a message, so the code and text
                 // checked below must come from the client.
                 c.service.forceAnswer(firmPath(c) + "/sync", jsonAnswer({{"coalesced", "in_progress"}}), 1);
                 const auto failure = co_await failureIn(c.api.firmTeam().syncFirm(c.firm()));
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->statusCode, 202);
                 EXPECT_EQ(failure->code, u"sync_in_progress"_s);
                 // Compared with the string table and not with a literal, so a change of wording
                 // does not break the test.
                 EXPECT_EQ(failure->message, kv::Strings::of(u"sync.in_progress"_s));
             },
             {.method = "POST", .path = firm + "/sync"}},
            {"syncFirm",
             "\"coalesced\": \"done\" is read as the firm",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The firm's fields lie beside "coalesced" at the top level. "done" must
                 // therefore lead to a normal result with the name "Cabinet", where "in_progress"
                 // above leads to an exception.
                 c.service.forceAnswer(firmPath(c) + "/sync",
                                       jsonAnswer({{"coalesced", "done"}, {"public_token", "f1"}, {"name", "Cabinet"}}),
                                       1);
                 const auto firm = co_await c.api.firmTeam().syncFirm(c.firm());
                 EXPECT_EQ(firm.name, u"Cabinet"_s);
             },
             {.method = "POST", .path = firm + "/sync"}},
            {"addFirmMember",
             "a new account: 201 gives created",
             [](CallContext& c) -> QCoro::Task<void> {
                 // One dossier token goes in, so one company is expected on the member that comes
                 // back.
                 const Json fields{{"email", "nadia.ait@fidu-delvaux.test"},
                                   {"name", "Nadia Aït"},
                                   {"role", "reviewer"},
                                   {"password", "temporary-9"},
                                   {"company_tokens", Json::array({c.seed.dossiers[2].publicToken})}};
                 const auto added = co_await c.api.firmTeam().addFirmMember(c.firm(), fields);
                 EXPECT_TRUE(added.created);
                 EXPECT_EQ(added.member.role, u"reviewer"_s);
                 CO_ASSERT_EQ(added.member.companies.size(), 1u);
                 // Kept for the removeFirmMember entry further down, both as its argument and for
                 // {new_member} in its path. If an assertion above stops this entry, the id is not
                 // stored and that later lookup throws.
                 c.saved["new_member"] = added.member.id;
             },
             {.method = "POST",
              .path = firm + "/members",
              .body = std::vector<std::string>{"email", "name", "role", "password", "company_tokens"}}},
            {"addFirmMember",
             "an existing account attached: 200 gives not created",
             [outsiderEmail](CallContext& c) -> QCoro::Task<void> {
                 const Json fields{{"email", outsiderEmail}, {"name", "Sophie Martin"}, {"role", "encoder"}};
                 const auto added = co_await c.api.firmTeam().addFirmMember(c.firm(), fields);
                 // No password is sent this time. The flag is the only thing in the result checked
                 // here that tells an attached account from a new one.
                 EXPECT_FALSE(added.created);
                 EXPECT_EQ(added.member.email, QString::fromStdString(outsiderEmail));
             },
             {.method = "POST", .path = firm + "/members", .body = std::vector<std::string>{"email", "name", "role"}}},
            {"updateFirmMember",
             "{\"is_active\": false} alone",
             [collaboratorId](CallContext& c) -> QCoro::Task<void> {
                 const Json fields{{"is_active", false}};
                 const auto member = co_await c.api.firmTeam().updateFirmMember(c.firm(), collaboratorId, fields);
                 EXPECT_FALSE(member.isActive);
                 // The whole body is compared, so a client that filled in the name or the role as
                 // well would fail.
                 EXPECT_EQ(sentBody(c), (Json{{"is_active", false}}));
             },
             {.method = "PATCH", .path = collaborator, .body = std::vector<std::string>{"is_active"}}},
            {"updateFirmMember",
             "the dialog's fields",
             [collaboratorId](CallContext& c) -> QCoro::Task<void> {
                 // Switches the collaborator on again after the entry above switched the account
                 // off, so the password and dossier entries that follow work on an active member.
                 const Json fields{{"name", "Jan Peeters"}, {"role", "manager"}, {"is_active", true}};
                 const auto member = co_await c.api.firmTeam().updateFirmMember(c.firm(), collaboratorId, fields);
                 EXPECT_EQ(member.role, u"manager"_s);
                 EXPECT_TRUE(member.isActive);
             },
             {.method = "PATCH", .path = collaborator, .body = std::vector<std::string>{"name", "role", "is_active"}}},
            {"generateFirmMemberPassword",
             "shown once",
             [collaboratorId](CallContext& c) -> QCoro::Task<void> {
                 // The delivery word decides where the password goes: with "show" it is in the
                 // answer and no mail is sent, with "email" it is the reverse.
                 const auto generated =
                     co_await c.api.firmTeam().generateFirmMemberPassword(c.firm(), collaboratorId, u"show"_s);
                 EXPECT_FALSE(generated.emailSent);
                 EXPECT_TRUE(generated.password.has_value());
                 EXPECT_TRUE(generated.expiresAt.has_value());
             },
             {.method = "POST", .path = collaborator + "/password", .body = std::vector<std::string>{"delivery"}}},
            {"generateFirmMemberPassword",
             "mailed",
             [collaboratorId](CallContext& c) -> QCoro::Task<void> {
                 const auto generated =
                     co_await c.api.firmTeam().generateFirmMemberPassword(c.firm(), collaboratorId, u"email"_s);
                 EXPECT_TRUE(generated.emailSent);
                 // A mailed password must not come back in the answer as well.
                 EXPECT_FALSE(generated.password.has_value());
             },
             {.method = "POST", .path = collaborator + "/password", .body = std::vector<std::string>{"delivery"}}},
            {"setFirmMemberCompanies",
             "tokens and the dossier role",
             [collaboratorId](CallContext& c) -> QCoro::Task<void> {
                 // Two tokens, for dossiers 0 and 3, should give two companies on the member.
                 const QStringList tokens{c.company(0), c.company(3)};
                 const auto member =
                     co_await c.api.firmTeam().setFirmMemberCompanies(c.firm(), collaboratorId, tokens, u"reviewer"_s);
                 CO_ASSERT_EQ(member.companies.size(), 2u);
                 // The role in question is the one on the dossier. The member's role in the firm
                 // was set to "manager" earlier, so "reviewer" can only come from this call.
                 EXPECT_EQ(member.companies[0].role, u"reviewer"_s);
             },
             {.method = "PUT",
              .path = collaborator + "/companies",
              .body = std::vector<std::string>{"company_tokens", "role"}}},
            {"setFirmCompanyMembers",
             "the dossier's members",
             [collaboratorId](CallContext& c) -> QCoro::Task<void> {
                 const std::vector<ApiClientFirmTeam::CompanyMember> members{{collaboratorId, u"manager"_s}};
                 // The answer is the whole firm and not the one dossier, so the changed dossier
                 // has to be looked up in it.
                 const auto firm = co_await c.api.firmTeam().setFirmCompanyMembers(c.firm(), c.dossier(4), members);
                 // Searched by token, so the test does not depend on the order in which the firm
                 // lists its companies.
                 const auto it =
                     std::find_if(firm.companies.begin(), firm.companies.end(),
                                  [&](const kv::FirmCompany& fc) { return fc.publicToken == c.company(4); });
                 CO_ASSERT_NE(it, firm.companies.end());
                 // One member was sent and one is expected back. The assertion also guards the
                 // index on the next line.
                 CO_ASSERT_EQ(it->members.size(), 1u);
                 EXPECT_EQ(it->members[0].role, u"manager"_s);
                 // Checks how the pair is written in the request: the id goes under "user_id" and
                 // the role under "role".
                 EXPECT_EQ(sentBody(c).at("members").at(0), (Json{{"user_id", collaboratorId}, {"role", "manager"}}));
             },
             {.method = "PUT",
              .path = firm + "/companies/" + seed().dossiers.at(4).publicToken + "/members",
              .body = std::vector<std::string>{"members"}}},
            {"removeFirmMember",
             "no body, no result",
             [](CallContext& c) -> QCoro::Task<void> {
                 // at() throws when the id was never stored, so this entry cannot run without the
                 // one that adds the new account.
                 co_await c.api.firmTeam().removeFirmMember(c.firm(), c.saved.at("new_member").get<std::int64_t>());
             },
             {.method = "DELETE", .path = firm + "/members/{new_member}"}},
            {"brevalundLead",
             "a known code",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json lead = co_await c.api.firmTeam().brevalundLead(c.firm(), u"BRV7Q2"_s);
                 // The defaults differ on purpose between the two lookups: false here and true for
                 // the unknown code, so a missing "found" fails in both.
                 EXPECT_EQ(lead.value("found", false), true);
             },
             {.method = "GET", .path = firm + "/brevalund-leads/BRV7Q2"}},
            {"brevalundLead",
             "an unknown code",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An unknown code is an ordinary answer with "found" false. No exception is
                 // expected, unlike when the same code is claimed below.
                 const Json lead = co_await c.api.firmTeam().brevalundLead(c.firm(), u"NOPE01"_s);
                 EXPECT_EQ(lead.value("found", true), false);
             },
             {.method = "GET", .path = firm + "/brevalund-leads/NOPE01"}},
            {"claimBrevalundLead",
             "an empty e-mail sends {} and the refusal is the result",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The null string leaves "email" out of the body, which is why the expected key
                 // list is empty. The refusal carries a "status" in its JSON and is therefore
                 // returned, not thrown.
                 const Json result = co_await c.api.firmTeam().claimBrevalundLead(c.firm(), u"BRV7Q2"_s, QString());
                 EXPECT_EQ(result.value("status", ""), "email_required");
             },
             {.method = "POST",
              .path = firm + "/brevalund-leads/BRV7Q2/claim",
              .body = std::vector<std::string>{},
              .receiveSeconds = 120}},
            {"claimBrevalundLead",
             "a 409 {\"status\": \"email_in_use\"} is the result",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The administrator's address already belongs to an account, which brings about
                 // the 409. A caller has to read "status" in the result, since no exception
                 // reports this refusal.
                 const Json result = co_await c.api.firmTeam().claimBrevalundLead(
                     c.firm(), u"BRV7Q2"_s, QString::fromStdString(c.seed.admin.email));
                 EXPECT_EQ(result.value("status", ""), "email_in_use");
             },
             {.method = "POST",
              .path = firm + "/brevalund-leads/BRV7Q2/claim",
              .body = std::vector<std::string>{"email"},
              .receiveSeconds = 120}},
            {"claimBrevalundLead",
             "a new address is invited",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The same code was refused twice above and must still be open to a claim, so a
                 // refusal may not use it up.
                 const Json result = co_await c.api.firmTeam().claimBrevalundLead(c.firm(), u"BRV7Q2"_s,
                                                                                  u"gerant@boucherie-lemaire.test"_s);
                 EXPECT_EQ(result.value("status", ""), "invited");
             },
             {.method = "POST",
              .path = firm + "/brevalund-leads/BRV7Q2/claim",
              .body = std::vector<std::string>{"email"},
              .receiveSeconds = 120}},
            {"claimBrevalundLead",
             "a refusal with only a message: that message, no status",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto failure =
                     co_await failureIn(c.api.firmTeam().claimBrevalundLead(c.firm(), u"NOPE01"_s, u"x@y.test"_s));
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->message, u"This code is unknown or has expired."_s);
                 // The service did answer, yet the exception carries only the text. Code that
                 // handles a failed claim cannot count on a status being present.
                 EXPECT_FALSE(failure->statusCode.has_value());
                 EXPECT_FALSE(failure->code.has_value());
                 EXPECT_TRUE(failure->fieldErrors.isEmpty());
             },
             {.method = "POST",
              .path = firm + "/brevalund-leads/NOPE01/claim",
              .body = std::vector<std::string>{"email"},
              .receiveSeconds = 120}},
            {"claimBrevalundLead",
             "a refusal without status or message is translated like any call",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The body has a "code" but neither "status" nor "message", so nothing in it can
                 // serve as a result or as a text to show. The usual translation applies, and the
                 // 503 is kept, in contrast to the entry above.
                 kvts::ForcedAnswer a;
                 a.status = 503;
                 a.body = Json{{"code", "provider_not_configured"}};
                 c.service.forceAnswer(firmPath(c) + "/brevalund-leads/BRV7Q2/claim", a, 1);
                 const auto failure =
                     co_await failureIn(c.api.firmTeam().claimBrevalundLead(c.firm(), u"BRV7Q2"_s, u"x@y.test"_s));
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->statusCode, 503);
                 EXPECT_TRUE(failure->isProviderNotConfigured());
             },
             {.method = "POST",
              .path = firm + "/brevalund-leads/BRV7Q2/claim",
              .body = std::vector<std::string>{"email"},
              .receiveSeconds = 120}},
            {"claimBrevalundLead",
             "a 401 still ends the session",
             [](CallContext& c) -> QCoro::Task<void> {
                 // This body has only a message, just like the refusal for the unknown code, but
                 // the 401 must win: the status is kept and the service's text gives way to the
                 // client's own session message.
                 c.service.forceAnswer(firmPath(c) + "/brevalund-leads/BRV7Q2/claim",
                                       jsonAnswer({{"message", "Unauthenticated."}}, 401), 1);
                 const auto failure =
                     co_await failureIn(c.api.firmTeam().claimBrevalundLead(c.firm(), u"BRV7Q2"_s, u"x@y.test"_s));
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->statusCode, 401);
                 EXPECT_EQ(failure->message, kv::Strings::of(u"error.session_expired"_s));
                 // The call leaves the client logged out, a change that outlasts the call itself.
                 EXPECT_FALSE(c.api.loggedIn().value());
             },
             {.method = "POST",
              .path = firm + "/brevalund-leads/BRV7Q2/claim",
              .body = std::vector<std::string>{"email"},
              .receiveSeconds = 120}},
        });
}

TEST_F(ApiClientFirmTeamTest, ClaimWithoutConnectionFailsLikeAnyCall)
{
    // Has to come before the call. The pattern covers the paths under /v1/firms/, and so the
    // claim.
    service().dropConnections("/v1/firms/*");
    // This test is no coroutine, so the task is run to its end here and the exception is taken
    // from the outcome. For the same reason the plain ASSERT_TRUE can be used below.
    auto out = kvtest::run(
        client->firmTeam().claimBrevalundLead(QString::fromStdString(seed().firmToken), u"BRV7Q2"_s, u"x@y.test"_s));
    const auto failure = out.errorAs<ApiException>();
    ASSERT_TRUE(failure.has_value());
    // Without an answer there is no HTTP status to report, but there must still be a text for the
    // user.
    EXPECT_FALSE(failure->statusCode.has_value());
    EXPECT_FALSE(failure->message.isEmpty());
    // A lost connection says nothing about the session, so the user stays logged in, unlike after
    // the 401 above.
    EXPECT_TRUE(client->loggedIn().value());
}
