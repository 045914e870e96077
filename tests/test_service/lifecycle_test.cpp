// Starting, stopping and restarting the service, its file database, and the answers of
// paths no route takes.
#include "http_helpers.h"

#include "core/database.h"
#include "support/test_service_fixture.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace tstest;

// The cases that start, stop and question services start them from one seed image: what
// they check is no seeding's, and the seeding of one service is most of what it costs. The
// first case, the file database's and the image's own seed their services themselves.
class TestServiceLifecycle : public ::testing::Test {
public:
    static void SetUpTestSuite() { s_image = std::make_shared<const kvts::SeedImage>(); }
    static void TearDownTestSuite() { s_image.reset(); }

protected:
    static kvts::TestService::Options fromImage() { return {.image = s_image}; }

private:
    static inline std::shared_ptr<const kvts::SeedImage> s_image;
};

TEST_F(TestServiceLifecycle, StartsOnAFreeLoopbackPortAndAnswersPing)
{
    kvts::TestService service;
    EXPECT_FALSE(service.isRunning());
    service.start();
    ASSERT_GT(service.port(), 0);
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(service.baseUrl(), "http://127.0.0.1:" + std::to_string(service.port()) + "/v1");

    auto client = clientFor(service);
    const auto result = client->Get("/v1/ping");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(bodyOf(result), (Json{{"status", "ok"}}));
}

TEST_F(TestServiceLifecycle, RunsBesideAnotherAndRestartsWithItsData)
{
    kvts::TestService first(fromImage());
    kvts::TestService second(fromImage());
    first.start();
    second.start();
    EXPECT_NE(first.port(), second.port());

    const std::string token = first.issueToken(first.seed().admin.email);
    first.stop();
    EXPECT_EQ(first.port(), 0);
    first.stop(); // a second stop is harmless

    first.start();
    auto client = clientFor(first);
    const auto me = client->Get("/v1/auth/me", bearer(token));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 200) << "sessions outlive a restart of the same service";

    // The other service never noticed.
    auto other = clientFor(second);
    const auto ping = other->Get("/v1/ping");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
}

TEST_F(TestServiceLifecycle, RefusesATakenPortAndASecondStart)
{
    kvts::TestService first(fromImage());
    first.start();
    EXPECT_THROW(first.start(), std::logic_error);

    kvts::TestService second(fromImage());
    EXPECT_THROW(second.start(first.port()), std::runtime_error);
    EXPECT_FALSE(second.isRunning());
    EXPECT_THROW(second.start(70000), std::invalid_argument);
}

TEST_F(TestServiceLifecycle, StopEndsARunningDelayAtOnce)
{
    kvts::TestService service(fromImage());
    service.start();
    service.addDelay("/v1/ping", std::chrono::minutes(5));

    std::thread caller([&] {
        auto client = clientFor(service);
        client->Get("/v1/ping"); // answered or cut off: either is fine once stop() ran
    });
    ASSERT_TRUE(eventually([&] { return service.requestsTo("/v1/ping").size() == 1; }));

    // The order, not the time: stop() returns, and the call ends, while the delay still has
    // minutes to run (far past the wait's one-minute cap).
    std::atomic<bool> stopped = false;
    std::thread stopper([&] {
        service.stop();
        stopped = true;
    });
    const bool stoppedFirst = eventually([&] { return stopped.load(); });
    stopper.join();
    caller.join();
    EXPECT_TRUE(stoppedFirst) << "stop() waited for the five-minute delay";
    EXPECT_FALSE(service.isRunning());
}

TEST_F(TestServiceLifecycle, AnswersUnknownPathsAndMethodsWithJsonErrors)
{
    kvtest::TestServiceRunner runner(fromImage());
    auto client = clientFor(runner.service());

    const auto unknown = client->Get("/v1/nowhere");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    const Json notFound = bodyOf(unknown);
    EXPECT_TRUE(notFound["message"].is_string());
    EXPECT_FALSE(notFound.contains("errors")) << "an empty \"errors\" would blank the client's message";

    const auto wrongMethod = client->Get("/v1/auth/login");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
    EXPECT_EQ(wrongMethod->get_header_value("Content-Type"), "application/json");

    // A path a route takes with another method, its captures included, is 405; OPTIONS, a
    // control path asked with the wrong method and a longer path than any route's are 404.
    const struct {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"DELETE", "/v1/companies", 405},
        {"PATCH", "/v1/companies/abc/cloud/items/12/download", 405},
        {"OPTIONS", "/v1/auth/login", 404},
        {"GET", "/__control/delay", 404},
        {"GET", "/v1/companies/abc/cloud/items/12/download/more", 404},
    };
    for (const auto& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        const auto answer = client->send(request);
        ASSERT_TRUE(answer) << c.method << " " << c.path;
        EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
    }
}

// Brotli at the library's setting costs a second of a core for a large list; a client that
// accepts it as well gets gzip, and the log keeps the header as the client sent it.
TEST_F(TestServiceLifecycle, AnswersInGzipWhenBrotliIsAcceptedToo)
{
    kvtest::TestServiceRunner runner(fromImage());
    auto client = clientFor(runner.service());
    client->set_decompress(false);
    const std::string token = runner.service().issueToken(runner.seed().listUser.email);
    httplib::Headers headers = bearer(token);
    headers.emplace("Accept-Encoding", "gzip, deflate, br");
    const auto answer = client->Get("/v1/companies", headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Encoding"), "gzip");
    const auto logged = runner.service().requestsTo("/v1/companies");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged.front().header("Accept-Encoding"), std::optional<std::string>("gzip, deflate, br"));
}

TEST_F(TestServiceLifecycle, FileDatabaseIsSeededAfreshAtEveryStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kvts::TestService::Options options;
    options.databasePath = dir.filePath(QStringLiteral("service.sqlite")).toStdString();

    std::string token;
    std::vector<std::string> tokens;
    {
        kvts::TestService service(options);
        service.start();
        token = service.issueToken(service.seed().admin.email);
        for (const auto& d : service.seed().dossiers)
            tokens.push_back(d.publicToken);
    }
    kvts::TestService again(options);
    again.start();
    auto client = clientFor(again);
    const auto me = client->Get("/v1/auth/me", bearer(token));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401) << "the file was wiped, sessions included";
    std::vector<std::string> againTokens;
    for (const auto& d : again.seed().dossiers)
        againTokens.push_back(d.publicToken);
    EXPECT_EQ(againTokens, tokens);
}

// Services made from one seed image each hold a copy of their own: the seed's facts and
// secrets, and none of what another made from it changed, before or after.
TEST_F(TestServiceLifecycle, ServicesFromOneSeedImageEachHoldTheirOwnCopy)
{
    const auto image = std::make_shared<const kvts::SeedImage>(kvts::SeedOptions{.password = "from-the-image"});
    kvts::TestService seeded;
    kvts::TestService::Options options;
    options.image = image; // its secrets win over the options' own
    kvts::TestService first(options);
    first.start();

    std::vector<std::string> seededTokens;
    std::vector<std::string> firstTokens;
    for (const auto& d : seeded.seed().dossiers)
        seededTokens.push_back(d.publicToken);
    for (const auto& d : first.seed().dossiers)
        firstTokens.push_back(d.publicToken);
    EXPECT_EQ(firstTokens, seededTokens);
    auto client = clientFor(first);
    EXPECT_FALSE(signIn(*client, first, first.seed().admin.email).empty());
    EXPECT_EQ(first.options().seed.password, "from-the-image");

    // The admin no longer signs in on the first copy only: neither a copy made beside it nor
    // one made after it knows of that.
    kvts::TestService second(options);
    first.withDatabase([&](kvts::Database& db) {
        db.prepare("UPDATE users SET is_active = 0 WHERE email = ?;").with(first.seed().admin.email).step();
    });
    kvts::TestService third(options);
    EXPECT_THROW(first.issueToken(first.seed().admin.email), std::invalid_argument);
    EXPECT_FALSE(second.issueToken(second.seed().admin.email).empty());
    EXPECT_FALSE(third.issueToken(third.seed().admin.email).empty());

    // A file is seeded where it lies; an image is only ever copied into memory.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    options.databasePath = dir.filePath(QStringLiteral("service.sqlite")).toStdString();
    EXPECT_THROW(kvts::TestService onFile(options), std::invalid_argument);
}

TEST_F(TestServiceLifecycle, RefusesToWipeSomeoneElsesDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("other.sqlite")).toStdString();
    {
        kvts::Database other(path);
        other.execScript("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('keep me');");
    }
    kvts::TestService::Options options;
    options.databasePath = path;
    EXPECT_THROW(kvts::TestService service(options), kvts::DatabaseError);

    kvts::Database check(path);
    auto q = check.prepare("SELECT text FROM notes;");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "keep me");
}

class FixtureUse : public kvtest::TestServiceTest {};

TEST_F(FixtureUse, GivesARunningServiceAndTokens)
{
    EXPECT_TRUE(baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(baseUrl().endsWith(QStringLiteral("/v1")));
    auto client = clientFor(service());
    const auto me = client->Get("/v1/auth/me", bearer(adminToken().toStdString()));
    ASSERT_TRUE(me);
    EXPECT_EQ(bodyOf(me)["email"], seed().admin.email);
    EXPECT_THROW(tokenFor("nobody@example.test"), std::invalid_argument);
}
