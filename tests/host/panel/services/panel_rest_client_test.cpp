// The panel's REST client against the test service: what each answer becomes, what the request
// carries, cancellation, and where the bearer token may go.
#include <httplib.h>

#include <gtest/gtest.h>

#include "panel/services/panel_rest_client.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace kv::panel;

namespace {

// Runs the client against a real HTTP service in the test process. The client asks for the token
// through a callback that reads the member, so a test may replace the token after creating the
// client.
class PanelRestClientTest : public kvtest::TestServiceTest {
protected:
    PanelRestClientTest() { token = adminToken(); }
    std::unique_ptr<PanelRestClient> client(QUrl base = {})
    {
        // Without an argument the client talks to the fixture's own service; a test passes another
        // address to tell the two apart. The address is copied into the callback and outlives this
        // call.
        const QUrl address = base.isEmpty() ? baseQUrl() : base;
        return std::make_unique<PanelRestClient>(PanelRestOptions{
            .base = [address] { return address; },
            .token = [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); },
            .language = [] { return u"nl"_s; },
        });
    }
    // Turns the callback into a return value by running the event loop until the answer is there.
    // If it does not come in time, the expectation fails and the caller gets an empty failure
    // instead of reading a missing value.
    QxPanelAnswer getOverview(PanelRestClient& api)
    {
        std::optional<QxPanelAnswer> answer;
        api.get(u"panel/overview"_s, {}, [&](QxPanelAnswer a) { answer = std::move(a); });
        EXPECT_TRUE(kvtest::runUntil([&] { return answer.has_value(); }));
        return answer.value_or(QxPanelFailure{});
    }
    // Tells the service how to answer the overview requests that follow. The mode is put into the
    // JSON without escaping, so it has to be a plain word. A failed ASSERT leaves this helper, not
    // the test that called it.
    void switchTo(const std::string& mode)
    {
        httplib::Client http("127.0.0.1", service().port());
        const auto result = http.Post("/v1/panel/overview/__answer", "{\"mode\":\"" + mode + "\"}", "application/json");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
    }

    std::optional<QString> token;
};

TEST_F(PanelRestClientTest, EachAnswerOfTheServiceBecomesItsResult)
{
    struct Case {
        std::string mode;
        std::optional<QxPanelError> error; // none: an object
        int status = 0;
    };
    // Only 200 with an object or an array is a success; 201 and 204 are errors of the service even
    // though HTTP counts them as successes. The status is kept for `server` errors, while 401 and
    // 404 have an error of their own and leave it at 0.
    const Case cases[] = {{"normal", std::nullopt},
                          {"array", std::nullopt},
                          {"scalar", QxPanelError::decoding},
                          {"empty", QxPanelError::decoding},
                          {"201", QxPanelError::server, 201},
                          {"204", QxPanelError::server, 204},
                          {"401", QxPanelError::unauthorized},
                          {"404", QxPanelError::disabled},
                          {"500", QxPanelError::server, 500},
                          {"drop", QxPanelError::offline}};
    // One client goes through all the modes, so a failed request must leave it able to make the
    // next one.
    auto api = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        switchTo(c.mode);
        const QxPanelAnswer answer = getOverview(*api);
        if (!c.error) {
            const auto* json = std::get_if<nlohmann::ordered_json>(&answer);
            ASSERT_TRUE(json) << int(std::get<QxPanelFailure>(answer).error) << " "
                              << std::get<QxPanelFailure>(answer).status;
            // An array at the top is wrapped in an object under "items", so callers deal with an
            // object in either case.
            if (c.mode == "array")
                EXPECT_EQ(json->dump(), "{\"items\":[1,2]}");
            else
                EXPECT_FALSE(json->at("dossiers").empty());
            continue;
        }
        const auto* failure = std::get_if<QxPanelFailure>(&answer);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error, *c.error);
        EXPECT_EQ(failure->status, c.status);
    }
}

TEST_F(PanelRestClientTest, TheRequestCarriesTheTokenTheLanguageAndNoCookie)
{
    auto api = client();
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(getOverview(*api)));
    const auto requests = service().requestsTo("/v1/panel/overview");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token->toStdString());
    EXPECT_EQ(requests[0].header("Accept-Language"), "nl");
    // Compared with nullopt, the header has to be absent; one sent with an empty value would fail.
    EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);
}

TEST_F(PanelRestClientTest, WithoutATokenNothingIsSent)
{
    // No token and an empty token both mean that there is no session. An empty one must not go out
    // as a bare "Bearer".
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(u""_s)}) {
        token = none;
        auto api = client();
        const QxPanelAnswer answer = getOverview(*api);
        ASSERT_TRUE(std::holds_alternative<QxPanelFailure>(answer));
        EXPECT_EQ(std::get<QxPanelFailure>(answer).error, QxPanelError::noSession);
    }
    // Checked after both rounds: the refusal came from the client, before any request reached the
    // service.
    EXPECT_TRUE(service().requestsTo("/v1/panel/overview").empty());
}

TEST_F(PanelRestClientTest, ACancelledRequestNeverCompletes)
{
    auto api = client();
    int completions = 0;
    // Cancelled in the same statement, before the event loop has had a chance to run.
    api->get(u"panel/overview"_s, {}, [&](QxPanelAnswer) { ++completions; })->cancel();
    // A second request behind it: once it is answered, the first had its chance to.
    std::optional<QxPanelAnswer> later;
    api->get(u"panel/overview"_s, {}, [&](QxPanelAnswer a) { later = std::move(a); });
    ASSERT_TRUE(kvtest::runUntil([&] { return later.has_value(); }));
    // Runs what is still queued, so that a late completion of the first request would be counted
    // before the check.
    kvtest::drainEvents();
    EXPECT_EQ(completions, 0);
}

TEST_F(PanelRestClientTest, ATokenOfTheServiceStaysOneSegment)
{
    auto api = client();
    struct Case {
        QString token;
        std::optional<QString> path;
    };
    // Percent-encoding keeps "/", "?", "#" and "&" inside one segment, so "a/b" becomes "a%2Fb".
    // It does not alter dots, which is why ".." and "..." have to be refused by `address` itself,
    // as is the empty segment.
    const Case cases[] = {{u"a/b"_s, u"/v1/companies/a%2Fb/panel/search"_s},
                          {u"x?q=1#f"_s, u"/v1/companies/x%3Fq%3D1%23f/panel/search"_s},
                          {u"a&b"_s, u"/v1/companies/a%26b/panel/search"_s},
                          {u".."_s, std::nullopt},
                          {u""_s, std::nullopt},
                          {u"..."_s, std::nullopt}};
    for (const Case& c : cases) {
        const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(c.token));
        // The segment is encoded by the caller, the query value by `address`: "a&b=c#d" goes in
        // raw and must come out as a single value, "a%26b%3Dc%23d".
        const auto address = api->address(u"companies/"_s + segment + u"/panel/search"_s, {{u"q"_s, u"a&b=c#d"_s}});
        ASSERT_EQ(address.has_value(), c.path.has_value()) << c.token.toStdString();
        if (!address)
            continue;
        // Read in encoded form, because by default QUrl decodes the path and "%2F" would look like
        // a real separator.
        EXPECT_EQ(address->path(QUrl::FullyEncoded), *c.path);
        EXPECT_EQ(address->query(QUrl::FullyEncoded), u"q=a%26b%3Dc%23d"_s);
        EXPECT_EQ(address->host(), baseQUrl().host());
    }
    // A ".." the caller joined in raw never climbs out of the base.
    EXPECT_FALSE(api->address(u"companies/../../admin"_s, {}));
}

TEST_F(PanelRestClientTest, TheTokenGoesToTheConfiguredAddressOnly)
{
    kvtest::TestServiceRunner other;
    auto api = client(other.baseQUrl());
    // Replaces the fixture's token by one the second service issued, since it has its own
    // accounts. This works after the client was created because the token is read at each request.
    token = other.tokenFor(other.seed().admin.email);
    ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(getOverview(*api)));
    // Both sides are checked: the configured service was asked once, and the fixture's own
    // service, which is running too, saw nothing.
    EXPECT_EQ(other.service().requestsTo("/v1/panel/overview").size(), 1u);
    EXPECT_TRUE(service().requestsTo("/v1/panel/overview").empty());
}

TEST_F(PanelRestClientTest, DownloadsSendNoHeaderAndTellTheRefusalsMimeType)
{
    auto api = client();
    std::optional<std::pair<std::optional<QByteArray>, QString>> got;
    const QUrl denied(baseUrl() + u"/panel-files/denied.pdf"_s);
    api->download(denied, [&](std::optional<QByteArray> body, QString mime) { got.emplace(std::move(body), mime); });
    ASSERT_TRUE(kvtest::runUntil([&] { return got.has_value(); }));
    // A refusal gives no body but still tells its MIME type, so the caller can recognise a web
    // page sent in place of the file. The type is compared by its start, as a charset may follow
    // it.
    EXPECT_FALSE(got->first);
    EXPECT_TRUE(got->second.startsWith(u"text/html"_s));
    const auto requests = service().requestsTo("/v1/panel-files/denied.pdf");
    ASSERT_EQ(requests.size(), 1u);
    // Downloads go to whatever address a document carries, so the bearer token must stay out of
    // them, even when that address is on the service itself.
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);

    // Without this, the wait below would end at once on the first download's result.
    got.reset();
    api->download(QUrl(baseUrl() + u"/panel-files/note.txt"_s),
                  [&](std::optional<QByteArray> body, QString mime) { got.emplace(std::move(body), mime); });
    ASSERT_TRUE(kvtest::runUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->first);
    EXPECT_TRUE(got->first->startsWith("Note de frais"));

    // The index's own bound: a body over it is none, without being held whole.
    std::optional<std::optional<QByteArray>> large;
    // The cast selects the download that takes a size limit, here 25 << 20 = 26214400 bytes. Of
    // the two optionals in `large`, the outer one tells that the callback ran and the inner one
    // whether there was a body.
    static_cast<kv::panel_index::IndexFetcher&>(*api).download(QUrl(baseUrl() + u"/panel-files/large.bin"_s), 25 << 20,
                                                               [&](std::optional<QByteArray> body) { large = body; });
    ASSERT_TRUE(kvtest::runUntil([&] { return large.has_value(); }));
    EXPECT_FALSE(*large);
}

TEST(PanelAddresses, OnlyHttpsOrThisMachineIsFetched)
{
    // Plain http is accepted for the loopback address alone, and every other host needs https. A
    // user name and password in the address rule it out even over https, and so does a scheme that
    // reads local files.
    EXPECT_TRUE(isFetchableAddress(QUrl(u"https://files.example.be/a.pdf"_s)));
    EXPECT_TRUE(isFetchableAddress(QUrl(u"http://127.0.0.1:8080/a.pdf"_s)));
    EXPECT_FALSE(isFetchableAddress(QUrl(u"http://files.example.be/a.pdf"_s)));
    EXPECT_FALSE(isFetchableAddress(QUrl(u"https://user:pw@files.example.be/a.pdf"_s)));
    EXPECT_FALSE(isFetchableAddress(QUrl(u"file:///etc/passwd"_s)));
}

} // namespace
