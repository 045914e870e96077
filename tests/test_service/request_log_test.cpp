// The request log: what was received, in which order, and how to read and clear it.
#include "http_helpers.h"

#include <algorithm>

#include "support/test_service_fixture.h"

using namespace tstest;

// Each case fixes one rule. Repeated keys stay separate, a bare key has no value while "x=" has an
// empty one, "+" is a space and "%2B" a plus. Splitting comes before decoding, so "v%3Dw" becomes
// the value "v=w". The empty piece in "&&" is dropped, and the broken escapes "%zz" and "%4" stay
// as written.
TEST(QueryParsing, KeepsOrderBareKeysAndDecodes)
{
    using kvts::QueryItem;
    struct Case {
        const char* raw;
        std::vector<QueryItem> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
        {"flag&x=", {{"flag", std::nullopt}, {"x", ""}}},
        {"q=caf%C3%A9+cr%C3%A8me&p=a%2Bb", {{"q", "café crème"}, {"p", "a+b"}}},
        {"k%20ey=v%3Dw&&bad=%zz%4", {{"k ey", "v=w"}, {"bad", "%zz%4"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvts::parseQuery(c.raw), c.expected) << c.raw;
}

namespace {

class RequestLog : public kvtest::TestServiceTest {
protected:
    void SetUp() override { client = clientFor(service()); }
    std::unique_ptr<httplib::Client> client;
};

} // namespace

TEST_F(RequestLog, RecordsWhatTheClientSent)
{
    // The two escaped bytes are "é" in UTF-8. The body is compared as a whole below, so it must be
    // logged byte for byte.
    const std::string body = "{\"email\":\"x\",\"bytes\":\"\xc3\xa9\"}";
    client->Post("/v1/auth/login?b=2&flag&a=caf%C3%A9&b=1",
                 httplib::Headers{{"X-App-Platform", "macos"}, {"Authorization", "Bearer abc"}}, body,
                 "application/json");
    client->Get("/v1/ping");

    const auto log = service().requests();
    ASSERT_EQ(log.size(), 2u);
    const auto& login = log[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.path, "/v1/auth/login");
    EXPECT_EQ(login.rawQuery, "b=2&flag&a=caf%C3%A9&b=1");
    EXPECT_EQ(login.query,
              (std::vector<kvts::QueryItem>{{"b", "2"}, {"flag", std::nullopt}, {"a", "café"}, {"b", "1"}}));
    // Of a repeated key the first value is returned: "b" came as 2 and later as 1.
    EXPECT_EQ(login.queryValue("b"), "2");
    EXPECT_TRUE(login.hasQueryKey("flag"));
    // The key is there but has no value, so presence and value are asked separately.
    EXPECT_FALSE(login.queryValue("flag"));
    // Names were sent as "X-App-Platform" and "Authorization"; other spellings must find them, so
    // the lookup ignores case.
    EXPECT_EQ(login.header("x-app-platform"), "macos");
    EXPECT_EQ(login.header("AUTHORIZATION"), "Bearer abc");
    EXPECT_EQ(login.header("Content-Type"), "application/json");
    EXPECT_FALSE(login.header("REMOTE_ADDR")) << "headers the library adds are not the client's";
    EXPECT_EQ(login.body, body);
    EXPECT_EQ(login.jsonBody()["email"], "x");

    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].rawQuery, "");
    EXPECT_TRUE(log[1].body.empty());
    EXPECT_EQ(service().requestsTo("/v1/ping").size(), 1u);

    service().clearRequests();
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(RequestLog, KeepsMultipartPartsAndSkipsControls)
{
    httplib::MultipartFormDataItems items = {
        {"file", "%PDF-1.4 ...", "invoice.pdf", "application/pdf"},
        {"kind", "purchase", "", ""},
    };
    client->Post("/v1/companies/abc/imports", items);
    postJson(*client, "/__control/clear", Json::object());
    client->Get("/__control/unknown");

    const auto log = service().requests();
    // Only the upload counts. The two control requests are left out, the one to an unknown control
    // path included.
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].parts.size(), 2u);
    // Looked up by name, so the order in which the parts were logged does not matter.
    const auto file = std::find_if(log[0].parts.begin(), log[0].parts.end(),
                                   [](const kvts::LoggedPart& p) { return p.name == "file"; });
    ASSERT_NE(file, log[0].parts.end());
    EXPECT_EQ(file->fileName, "invoice.pdf");
    EXPECT_EQ(file->contentType, "application/pdf");
    EXPECT_EQ(file->content, "%PDF-1.4 ...");
}

TEST_F(RequestLog, IsReadableAndClearableOverTheControlPath)
{
    client->Get("/v1/companies?page=2");
    const Json log = bodyOf(client->Get("/__control/requests"));
    // Reading the log over HTTP adds no entry of its own, or there would be two.
    ASSERT_EQ(log["data"].size(), 1u);
    const Json& entry = log["data"][0];
    EXPECT_EQ(entry["method"], "GET");
    EXPECT_EQ(entry["path"], "/v1/companies");
    EXPECT_EQ(entry["raw_query"], "page=2");
    // Pairs in an array, and not an object, so that order and repeated keys survive.
    EXPECT_EQ(entry["query"], Json::array({Json::array({"page", "2"})}));

    const auto cleared = client->Delete("/__control/requests");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    // Empty also means that the DELETE itself was not logged after the clearing.
    EXPECT_TRUE(service().requests().empty());
}
