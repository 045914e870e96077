// The dossier's Peppol registration against the test service: state, provider log, document
// types, participant look-ups, a party's reachability, the sibling product's requests, and
// registering, rechecking, delivery settings and deregistering. The Peppol paths get no
// "locale" from the request hook.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/peppol.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientPeppol;

namespace {

// Names the Peppol suite; the seed, the service and the table runner all come from the shared
// fixture.
class ApiClientPeppolTest : public CallTableTest {};

} // namespace

// The rows share one dossier's registration, so their order matters. It is read as active,
// registered and found pending, refreshed back to active, given a delivery setting and finally
// deleted. The status row would no longer find "active" if it ran after the deletion.
TEST_F(ApiClientPeppolTest, EveryCall)
{
    const auto& dossier = seed().dossiers.at(0);
    const std::string path = "/v1/companies/" + dossier.publicToken;
    // Most rows use this prefix. The two on a third party build on the dossier's path instead,
    // because there "peppol" comes after the party's id.
    const std::string peppol = path + "/peppol";
    // The id is taken from the service's own books, so the path stays right if the seeded
    // customers get other ids.
    const std::int64_t party = service().data().books(dossier.publicToken).firstCustomer;

    runTable(
        "ApiClientPeppol",
        {
            {"peppolStatus",
             "the registration state",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto status = co_await c.api.peppol().peppolStatus(c.dossier());
                 // The check goes through effectiveStatus(), as do the later rows on registering
                 // and deleting, so the three states can be compared directly.
                 EXPECT_EQ(status.effectiveStatus(), u"active"_s);
                 EXPECT_TRUE(status.published);
             },
             {.method = "GET", .path = peppol}},
            {"peppolLogs",
             "the list under \"logs\", 50 at most",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto logs = co_await c.api.peppol().peppolLogs(c.dossier());
                 // The count is required first because index 2 is read below.
                 CO_ASSERT_EQ(logs.size(), 6u);
                 EXPECT_EQ(logs.front().method, u"GET"_s);
                 EXPECT_FALSE(logs.at(2).status.has_value()); // a call the SMP never answered
                 // The caller gives no limit, so the "50" on the wire is the client's own default.
                 EXPECT_EQ(c.service.requests().front().queryValue("limit"), "50");
             },
             {.method = "GET", .path = peppol + "/logs", .query = {"limit"}}},
            {"peppolLogs",
             "an answer longer than asked is cut at the 50 asked",
             [peppol](CallContext& c) -> QCoro::Task<void> {
                 Json logs = Json::array();
                 // The 80 entries are numbered from 0, so the last one kept shows where the cut
                 // was made.
                 for (int i = 0; i < 80; ++i)
                     logs.push_back(Json{{"method", "GET"}, {"uri", "/smp/" + std::to_string(i)}, {"status", 200}});
                 // The forced answer ignores the limit in the request, so the client has to apply
                 // it to what it receives.
                 c.service.forceAnswer(peppol + "/logs", {.status = 200, .body = Json{{"logs", logs}}}, 1);
                 const auto read = co_await c.api.peppol().peppolLogs(c.dossier());
                 CO_ASSERT_EQ(read.size(), 50u);
                 // Of entries 0 to 79 the first 50 are kept, so the last is number 49. Keeping the
                 // last 50 instead would end with 79.
                 EXPECT_EQ(read.back().uri, u"/smp/49"_s);
             },
             {.method = "GET", .path = peppol + "/logs", .query = {"limit"}}},
            {"peppolLogs",
             "\"logs\" wins when present, even empty",
             [peppol](CallContext& c) -> QCoro::Task<void> {
                 // Both keys are present, "logs" empty and "data" with one entry. An empty result
                 // shows that "data" is consulted only when "logs" is absent, not when it is
                 // merely empty.
                 c.service.forceAnswer(
                     peppol + "/logs",
                     {.status = 200,
                      .body = Json{{"logs", Json::array()}, {"data", Json::array({Json{{"uri", "/x"}}})}}},
                     1);
                 EXPECT_TRUE((co_await c.api.peppol().peppolLogs(c.dossier())).empty());
             },
             {.method = "GET", .path = peppol + "/logs", .query = {"limit"}}},
            {"peppolLogs",
             "{} is an empty list",
             [peppol](CallContext& c) -> QCoro::Task<void> {
                 // With neither key in the answer the read still succeeds and gives no entries.
                 c.service.forceAnswer(peppol + "/logs", {.status = 200, .body = Json::object()}, 1);
                 EXPECT_TRUE((co_await c.api.peppol().peppolLogs(c.dossier())).empty());
             },
             {.method = "GET", .path = peppol + "/logs", .query = {"limit"}}},
            {"peppolLogs",
             "an element that is not an object fails the read",
             [peppol](CallContext& c) -> QCoro::Task<void> {
                 // One good entry is followed by the number 3. The whole read fails instead of
                 // returning the good entry alone, so a damaged log is not shown as a shorter one.
                 c.service.forceAnswer(peppol + "/logs", {.status = 200, .body = Json::array({Json{{"uri", "/x"}}, 3})},
                                       1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.peppol().peppolLogs(c.dossier()))));
             },
             {.method = "GET", .path = peppol + "/logs", .query = {"limit"}}},
            {"peppolDocumentTypes",
             "the list under \"document_types\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto types = co_await c.api.peppol().peppolDocumentTypes(c.dossier());
                 // Five entries are required before index 3 is read.
                 CO_ASSERT_EQ(types.size(), 5u);
                 EXPECT_EQ(types.front().name, u"Invoice"_s);
                 // A type without a family keeps the optional empty, so callers can tell it from a
                 // family with a name.
                 EXPECT_FALSE(types.at(3).family.has_value());
             },
             {.method = "GET", .path = peppol + "/document-types"}},
            {"peppolDocumentTypes",
             "else the list under \"data\"",
             [peppol](CallContext& c) -> QCoro::Task<void> {
                 // This covers two fallbacks: the list is found under "data" because
                 // "document_types" is missing, and the entry has only an id, so its name becomes
                 // "order".
                 c.service.forceAnswer(peppol + "/document-types",
                                       {.status = 200, .body = Json{{"data", Json::array({Json{{"id", "order"}}})}}},
                                       1);
                 const auto types = co_await c.api.peppol().peppolDocumentTypes(c.dossier());
                 CO_ASSERT_EQ(types.size(), 1u);
                 EXPECT_EQ(types.front().name, u"order"_s);
             },
             {.method = "GET", .path = peppol + "/document-types"}},
            {"peppolLookup",
             "only the identifier; an empty VAT number is not sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The VAT number is given but empty and the country is not set. Neither may
                 // appear in the query, which lists "identifier" alone.
                 const auto found = co_await c.api.peppol().peppolLookup(
                     c.dossier(), {.identifier = u"0208:0123456782"_s, .vat = QString()});
                 EXPECT_TRUE(found.registered);
                 EXPECT_EQ(found.identifier, u"0208:0123456782"_s);
             },
             {.method = "GET", .path = peppol + "/lookup", .query = {"identifier"}, .receiveSeconds = 60}},
            {"peppolLookup",
             "a VAT number with its country",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto found =
                     co_await c.api.peppol().peppolLookup(c.dossier(), {.vat = u"0123456781"_s, .country = u"BE"_s});
                 // A participant that is not registered is an ordinary result, not a failure of
                 // the call.
                 EXPECT_FALSE(found.registered);
             },
             {.method = "GET", .path = peppol + "/lookup", .query = {"vat", "country"}, .receiveSeconds = 60}},
            {"thirdPartyPeppol",
             "the refresh flag false is still sent, as 0",
             [party](CallContext& c) -> QCoro::Task<void> {
                 // Without a refresh the service may answer with an older result, marked stale.
                 // The flag is written out as "0" rather than left out.
                 const auto found = co_await c.api.peppol().thirdPartyPeppol(c.dossier(), party, false);
                 EXPECT_TRUE(found.stale);
                 EXPECT_EQ(c.service.requests().front().queryValue("refresh"), "0");
             },
             {.method = "GET",
              .path = path + "/third-parties/" + std::to_string(party) + "/peppol",
              .query = {"refresh"},
              .receiveSeconds = 60}},
            {"thirdPartyPeppol",
             "a refresh is 1",
             [party](CallContext& c) -> QCoro::Task<void> {
                 const auto found = co_await c.api.peppol().thirdPartyPeppol(c.dossier(), party, true);
                 // After a refresh the result no longer counts as stale, in contrast to the row
                 // above for the same party.
                 EXPECT_FALSE(found.stale);
                 EXPECT_EQ(c.service.requests().front().queryValue("refresh"), "1");
             },
             {.method = "GET",
              .path = path + "/third-parties/" + std::to_string(party) + "/peppol",
              .query = {"refresh"},
              .receiveSeconds = 60}},
            {"peppolBrevalundRequest",
             "the type, and the answer as sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The answer is returned as plain JSON, not read into a type, so the message is
                 // taken straight from it.
                 const Json answer = co_await c.api.peppol().peppolBrevalundRequest(c.dossier(), u"disable"_s);
                 EXPECT_FALSE(answer.value("message", "").empty());
                 EXPECT_EQ(sentBody(c), (Json{{"type", "disable"}}));
             },
             {.method = "POST", .path = peppol + "/brevalund/request", .body = std::vector<std::string>{"type"}}},
            {"peppolRegister",
             "nothing to send posts {}, 120 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Both the empty e-mail and the empty options are left out, which leaves nothing
                 // to send.
                 const auto status = co_await c.api.peppol().peppolRegister(c.dossier(), QString(), Json::object());
                 EXPECT_EQ(status.effectiveStatus(), u"pending"_s);
                 // The raw text is compared because a request without a body, or with null, would
                 // be a different one; the service must receive an empty object.
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST",
              .path = peppol + "/register",
              .body = std::vector<std::string>{},
              .receiveSeconds = 120}},
            {"peppolRegister",
             "e-mail, phone and options in that order",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json options = {{"reception", true}};
                 // The phone is the last argument but goes out before the options, as the row's
                 // list of body keys shows.
                 co_await c.api.peppol().peppolRegister(c.dossier(), u"peppol@firm.test"_s, options,
                                                        u"+32 2 000 00 00"_s);
                 EXPECT_EQ(sentBody(c).at("options"), (Json{{"reception", true}}));
             },
             {.method = "POST",
              .path = peppol + "/register",
              .body = std::vector<std::string>{"email", "phone", "options"},
              .receiveSeconds = 120}},
            {"peppolRegister",
             "an empty phone is not sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The empty options and the empty phone are both dropped, so the e-mail is the
                 // only key left.
                 co_await c.api.peppol().peppolRegister(c.dossier(), u"peppol@firm.test"_s, Json::object(), QString());
             },
             {.method = "POST",
              .path = peppol + "/register",
              .body = std::vector<std::string>{"email"},
              .receiveSeconds = 120}},
            {"peppolRefresh",
             "no body, 60 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto status = co_await c.api.peppol().peppolRefresh(c.dossier());
                 // Registering answered "pending" in an earlier row; after the refresh the same
                 // dossier is active.
                 EXPECT_TRUE(status.isActive());
             },
             {.method = "POST", .path = peppol + "/refresh", .receiveSeconds = 60}},
            {"peppolUpdateTransport",
             "one delivery setting",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Only the setting to change is sent. Invoice delivery goes off while credit
                 // notes stay on, so the service merges the change into what it holds.
                 const Json settings = {{"invoice", false}};
                 const auto status = co_await c.api.peppol().peppolUpdateTransport(c.dossier(), settings);
                 // The transport settings are optional in the status, so they must be present
                 // before the arrows below read through them.
                 CO_ASSERT_TRUE(status.transport.has_value());
                 EXPECT_FALSE(status.transport->invoice);
                 EXPECT_TRUE(status.transport->creditNote);
             },
             {.method = "PATCH", .path = peppol + "/transport", .body = std::vector<std::string>{"invoice"}}},
            {"peppolDelete",
             "an empty free text sends only the reason type, 60 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The free text is the first argument and the type the second. An empty text is
                 // left out, so only "reason_type" is sent.
                 const auto status = co_await c.api.peppol().peppolDelete(c.dossier(), QString(), u"closing"_s);
                 // The call returns the registration after the change, with the state "deleted",
                 // so no further status call is needed.
                 EXPECT_EQ(status.effectiveStatus(), u"deleted"_s);
             },
             {.method = "DELETE",
              .path = peppol,
              .body = std::vector<std::string>{"reason_type"},
              .receiveSeconds = 60}},
            {"peppolDelete",
             "the free text after the type",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Here both are sent, the type first and the free text second, in the reverse of
                 // the argument order.
                 co_await c.api.peppol().peppolDelete(c.dossier(), u"Cessation"_s, u"other"_s);
                 EXPECT_EQ(sentBody(c), (Json{{"reason_type", "other"}, {"custom_reason", "Cessation"}}));
             },
             {.method = "DELETE",
              .path = peppol,
              .body = std::vector<std::string>{"reason_type", "custom_reason"},
              .receiveSeconds = 60}},
            {"peppolDelete",
             "an answer that is not an object fails the read",
             [peppol](CallContext& c) -> QCoro::Task<void> {
                 // A bare string is valid JSON with status 200 but cannot be read as a
                 // registration, so the call must fail instead of giving an empty state.
                 c.service.forceAnswer(peppol, {.status = 200, .body = Json("deleted")}, 1);
                 // The free text is absent here rather than empty, with the same effect on the
                 // wire: the body holds only the reason type.
                 EXPECT_TRUE(
                     isReadError(co_await failureOf(c.api.peppol().peppolDelete(c.dossier(), std::nullopt, u"x"_s))));
             },
             {.method = "DELETE",
              .path = peppol,
              .body = std::vector<std::string>{"reason_type"},
              .receiveSeconds = 60}},
        });
}
