// Fault switches through the C++ API and through the control paths.
#include "http_helpers.h"

#include "core/http_util.h"
#include "support/test_service_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace tstest;
using namespace std::chrono_literals;

// Checks the fault switches at three levels: path patterns and the switch table on their own, then
// a running service driven through its C++ calls, then the same service driven by requests under
// /__control/. The service tests share a fixture whose client sends both the control requests and
// the faulted ones. A typical test sets a switch, requests a path its pattern matches and looks at
// what comes back. Order matters throughout, because a switch with a count is used up by the
// requests it catches.
TEST(FaultPatterns, MatchExactPathsOrPrefixesEndingInAStar)
{
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"/v1/companies", "/v1/companies", true},
        {"/v1/companies", "/v1/companies/x", false},
        {"/v1/companies", "/v1/companie", false},
        {"/v1/companies*", "/v1/companies/x", true},
        {"/v1/auth/*", "/v1/auth/login", true},
        {"/v1/auth/*", "/v1/auth", false},
        {"*", "/v1/anything", true},
        {"/v1/*", "/v2/ping", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvts::pathMatches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

// planFor both looks up and consumes, so the order of the calls is part of what is checked. With
// 500 on everything, 503 twice and a delay once, the ping plans run: delay and 503, then 503
// alone, then 500.
TEST(FaultTable, CountsUseUpAndTheLatestSwitchWins)
{
    kvts::FaultTable table;
    table.addAnswer("*", kvts::ForcedAnswer{.status = 500}, std::nullopt);
    table.addAnswer("/v1/ping", kvts::ForcedAnswer{.status = 503}, 2);
    table.addDelay("/v1/ping", 40ms, 1);

    auto first = table.planFor("/v1/ping");
    // ASSERT ends the test here when no delay was planned, so the line below does not dereference
    // an empty value.
    ASSERT_TRUE(first.delay);
    EXPECT_EQ(*first.delay, 40ms);
    EXPECT_EQ(first.answer->status, 503);
    auto second = table.planFor("/v1/ping");
    EXPECT_FALSE(second.delay);
    EXPECT_EQ(second.answer->status, 503);
    // Both 503s are spent, so the older switch on "*", set without a count, shows through again.
    EXPECT_EQ(table.planFor("/v1/ping").answer->status, 500);
    EXPECT_EQ(table.planFor("/v1/other").answer->status, 500);

    // A dropped request does not use up a forced answer it never reaches.
    table.clear();
    table.addAnswer("/v1/ping", kvts::ForcedAnswer{.status = 429}, 1);
    table.addDrop("/v1/ping", 1);
    EXPECT_TRUE(table.planFor("/v1/ping").drop);
    // The drop's count of 1 went on the plan above, so this one takes the 429 and the next finds
    // both used up.
    EXPECT_EQ(table.planFor("/v1/ping").answer->status, 429);
    EXPECT_FALSE(table.planFor("/v1/ping").answer);

    // A count must be at least 1, a pattern must not be empty, a status of 42 is out of range and
    // a delay can't be negative. Each is refused with an exception when the switch is added, not
    // when a request comes.
    EXPECT_THROW(table.addDrop("/v1/ping", 0), std::invalid_argument);
    EXPECT_THROW(table.addDrop("", std::nullopt), std::invalid_argument);
    EXPECT_THROW(table.addAnswer("*", kvts::ForcedAnswer{.status = 42}, std::nullopt), std::invalid_argument);
    EXPECT_THROW(table.addDelay("*", -1ms, std::nullopt), std::invalid_argument);
}

namespace {

class Faults : public kvtest::TestServiceTest {
protected:
    void SetUp() override { client = clientFor(service()); }

    // Returns -1 when no response came at all, a value no HTTP status can have, so a dropped
    // connection can be told from an error answer.
    int pingStatus()
    {
        const auto result = client->Get("/v1/ping");
        return result ? result->status : -1;
    }

    // Takes the path without its leading part: "drop" is posted to "/__control/drop".
    httplib::Result control(const std::string& path, const Json& body)
    {
        return postJson(*client, "/__control/" + path, body);
    }

    // The status line of a POST that declares no body at all (neither a length nor chunks),
    // as `curl -X POST <address>` sends it; the HTTP client here always adds a length.
    std::string bodilessPost(const std::string& path)
    {
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(service().port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        // When the connection or the send fails, the answer stays empty and so does the returned
        // line, which fails the caller's comparison.
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
            if (::send(sock, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
                char buffer[512];
                ssize_t got = 0;
                // The status line may come in several pieces. Searching all that has been gathered
                // finds a line end split over two reads; a closed connection (0) or an error (-1)
                // also ends the loop.
                while (answer.find("\r\n") == std::string::npos && (got = ::recv(sock, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, static_cast<std::size_t>(got));
            }
        }
        ::close(sock);
        // Without a line end, find gives npos and substr returns whatever arrived.
        return answer.substr(0, answer.find("\r\n"));
    }

    std::unique_ptr<httplib::Client> client;
};

} // namespace

TEST_F(Faults, ADelayHoldsTheAnswerBack)
{
    service().addDelay("/v1/ping", 150ms, 1);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(pingStatus(), 200);
    // Only a lower bound is checked, so a slow machine can't fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 150ms);
}

// A delay of five minutes holds the answer until the test lets it go, in each round: a release
// lets go the request that has arrived.
TEST_F(Faults, ReleasedDelaysAnswerAtOnce)
{
    // The count of 2 gives each round one delayed request.
    service().addDelay("/v1/ping", std::chrono::minutes(5), 2);
    for (std::size_t round = 1; round <= 2; ++round) {
        // Written by the asking thread and read by the test's, hence atomic.
        std::atomic<int> status{0};
        std::thread asking([&] { status = pingStatus(); });
        // Waits until the service has logged this round's request. A release sent before it
        // arrived would not let it go, and the join would then wait on the long delay.
        ASSERT_TRUE(eventually([&] { return service().requestsTo("/v1/ping").size() == round; }));
        const auto released = std::chrono::steady_clock::now();
        service().releaseDelays();
        asking.join();
        EXPECT_EQ(status.load(), 200);
        // A minute leaves room for a slow machine and is still far below the five minutes of the
        // delay.
        EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(60)) << "round " << round;
    }
}

TEST_F(Faults, ARateLimitAnswerCarriesRetryAfterForTheNextRequestsOnly)
{
    service().forceAnswer("/v1/companies",
                          kvts::ForcedAnswer{.status = 429, .retryAfter = "3", .code = "too_many_requests"}, 2);
    for (int i = 0; i < 2; ++i) {
        const auto result = client->Get("/v1/companies");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 429);
        EXPECT_EQ(result->get_header_value("Retry-After"), "3");
        const Json body = bodyOf(result);
        EXPECT_TRUE(body["message"].is_string());
        // The switch was given the text "3": the header repeats it as text, the body carries it as
        // a number.
        EXPECT_EQ(body["retry_after"], 3);
        EXPECT_EQ(body["code"], "too_many_requests");
        EXPECT_FALSE(body.contains("errors"));
    }
    const auto third = client->Get("/v1/companies");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 401) << "the route answers again once the switch is used up";
}

TEST_F(Faults, ForcedBodiesAreSentAsGiven)
{
    // A body that is a JSON string goes out as its bare text, without quotes, under the content
    // type given; the object further down goes out as JSON.
    service().forceAnswer(
        "/v1/ping",
        kvts::ForcedAnswer{.status = 500, .body = Json("<html>Bad Gateway</html>"), .contentType = "text/html"});
    auto result = client->Get("/v1/ping");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    EXPECT_EQ(result->body, "<html>Bad Gateway</html>");
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html");

    // The 500 above has no count and is still on; the switch set last wins, so nothing needs
    // clearing in between.
    service().forceAnswer(
        "/v1/ping", kvts::ForcedAnswer{.status = 422, .body = Json{{"message", "x"}, {"errors", Json::object()}}});
    result = client->Get("/v1/ping");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
    EXPECT_EQ(bodyOf(result), (Json{{"message", "x"}, {"errors", Json::object()}}));

    // A 429 whose Retry-After is an HTTP date gets no "retry_after" in its body.
    service().forceAnswer("/v1/ping", kvts::ForcedAnswer{.status = 429, .retryAfter = "Wed, 21 Oct 2015 07:28:00 GMT"},
                          1);
    result = client->Get("/v1/ping");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Retry-After"), "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_FALSE(bodyOf(result).contains("retry_after"));
}

TEST_F(Faults, SwitchesReachPathsThatHaveNoRouteYet)
{
    service().forceStatus("/v1/not-built-yet/*", 503);
    const auto result = client->Get("/v1/not-built-yet/anything");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 503);
    // No body was given, so the message is the default one for the status.
    EXPECT_EQ(bodyOf(result)["message"], kvts::defaultMessage(503));
}

TEST_F(Faults, ADroppedConnectionGetsNoAnswer)
{
    service().dropConnections("/v1/ping", 1);
    const auto dropped = client->Get("/v1/ping");
    EXPECT_FALSE(dropped) << "status " << (dropped ? dropped->status : 0);
    EXPECT_EQ(pingStatus(), 200);
    // The two are the dropped request and the ping that followed it.
    EXPECT_EQ(service().requestsTo("/v1/ping").size(), 2u) << "a dropped request is still logged";
}

TEST_F(Faults, ClearingEndsEverySwitch)
{
    service().forceStatus("*", 500);
    service().addDelay("*", 1h);
    service().dropConnections("/v1/companies");
    service().clearFaults();
    // A 200 needs both "*" switches gone: the status would turn it into a 500 and the delay would
    // hold it back.
    EXPECT_EQ(pingStatus(), 200);
}

TEST_F(Faults, TheControlPathsSetTheSameSwitches)
{
    // ASSERT needs a function returning void, and a failure in here leaves only the lambda, not
    // the test.
    auto ok = [](const httplib::Result& result) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << result->body;
    };
    ok(control("status", Json{{"path", "/v1/ping"}, {"status", 429}, {"retry_after", 2}, {"times", 1}}));
    auto limited = client->Get("/v1/ping");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "2");
    EXPECT_EQ(bodyOf(limited)["retry_after"], 2);
    EXPECT_EQ(pingStatus(), 200);

    ok(control("drop", Json{{"path", "/v1/ping"}, {"times", 1}}));
    EXPECT_EQ(pingStatus(), -1);
    EXPECT_EQ(pingStatus(), 200);

    ok(control("delay", Json{{"path", "/v1/ping"}, {"ms", 100}, {"times", 1}}));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(pingStatus(), 200);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);

    // Without "times" the switch stays on, and its "*" matches the control paths as well, so the
    // clear below also shows that they are exempt.
    ok(control("status", Json{{"path", "*"}, {"status", 500}, {"body", "oops"}}));
    EXPECT_EQ(pingStatus(), 500);
    // Controls are never faulted themselves.
    ok(control("clear", Json::object()));
    EXPECT_EQ(pingStatus(), 200);
}

// The line a person copies to bring the service back: `curl -X POST <address>/__control/clear`.
TEST_F(Faults, TheSwitchesWithoutBodyTakeAPostThatDeclaresNone)
{
    for (const char* path : {"/__control/clear", "/__control/release"}) {
        service().forceStatus("*", 500);
        // Twelve characters cover the version and the status code and leave out the reason phrase.
        EXPECT_EQ(bodilessPost(path).substr(0, 12), "HTTP/1.1 200") << path;
        if (std::string(path) == "/__control/clear") {
            EXPECT_EQ(pingStatus(), 200) << "the switches are still on";
        }
        // Runs for both paths, so the next round starts with no switch on.
        service().clearFaults();
    }
}

TEST_F(Faults, TheControlPathsRefuseBadSwitches)
{
    struct Case {
        const char* what;
        const char* path;
        Json body;
        // The key that the 422 answer must hold under "errors".
        const char* field;
    };
    const std::vector<Case> cases = {
        {"no pattern", "status", {{"status", 500}}, "path"},
        {"status out of range", "status", {{"path", "*"}, {"status", 42}}, "status"},
        {"zero times", "drop", {{"path", "*"}, {"times", 0}}, "times"},
        {"negative delay", "delay", {{"path", "*"}, {"ms", -5}}, "ms"},
        {"delay without ms", "delay", {{"path", "*"}}, "ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = control(c.path, c.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 422);
        EXPECT_TRUE(bodyOf(result)["errors"].contains(c.field)) << result->body;
    }
    // Four of the five cases name "*", so a refused switch that was stored anyway could catch this
    // ping.
    EXPECT_EQ(pingStatus(), 200) << "nothing was switched on";
}
