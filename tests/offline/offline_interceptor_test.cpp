// The offline request hook on the real HTTP client against the test service: the headers it
// stamps, the operation window, fresh and stale cache families, reads and writes while the
// service is out of reach, a write whose answer was lost, the sign-in's scope, another host,
// and a store that could not be opened.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/offline_interceptor.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/developer.h"
#include "services/offline_access.h"
#include "services/record_answers.h"
#include "support/json_identical.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using kv::HttpClient;
using kv::HttpError;
using kv::HttpRequest;
using kv::HttpResponse;
using kv::Json;
using kv::OfflineHub;
using kv::OfflineInterceptor;

namespace {

const QString kAccounts = u"/companies/AB/accounts"_s;
const std::string kAccountsOnWire = "/v1/companies/AB/accounts";

HttpRequest requestOf(const QString& method, const QString& path, std::optional<Json> body = std::nullopt)
{
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.json = std::move(body);
    return r;
}

kvts::ForcedAnswer answerWith(Json body, int status = 200)
{
    kvts::ForcedAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

// The offline layer's refusal carried by a failure, if any.
std::optional<kv::OfflineException> refusalOf(const kvtest::Outcome<HttpResponse>& out)
{
    const auto failure = out.errorAs<HttpError>();
    if (!failure || !failure->cause)
        return std::nullopt;
    try {
        std::rethrow_exception(failure->cause);
    } catch (const kv::OfflineException& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

class OfflineHookTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        options.now = time.clock();
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        start(*opened.value);
    }

    void start(std::shared_ptr<kv::LocalStore> store)
    {
        stop();
        hub = std::make_unique<OfflineHub>(std::move(store), u"device-id"_s, kvtest::offlineContracts(),
                                           kv::OfflineTime{time.clock(), time.sleeper()});
        http = std::make_unique<HttpClient>(baseUrl());
        http->headers().set(u"Authorization"_s, u"Bearer "_s + adminToken());
        hub->attach(*http);
    }

    void stop()
    {
        if (http)
            service().releaseDelays();
        // The engine stops first: a flush can commit a change whose push would otherwise go out
        // (on a slow machine, once the wait below is over) and still be in flight when the
        // client goes.
        if (hub) {
            kvtest::run(hub->engine().stop());
            kvtest::run(hub->store().flush());
        }
        if (http)
            kvtest::runUntil([this] { return http->inFlight() == 0; });
        http.reset();
        hub.reset();
    }

    void TearDown() override
    {
        service().clearFaults();
        stop();
    }

    kvtest::Outcome<HttpResponse> fetch(HttpRequest request) { return kvtest::run(http->fetch(std::move(request))); }

    // The service cannot be reached: the sync engine knows, and any request that still goes
    // out loses its connection.
    void goOffline()
    {
        hub->engine().reportUnreachable();
        service().dropConnections("/v1/*");
    }

    std::optional<kv::CacheHit> cachedIn(const QString& scope, const QString& path)
    {
        auto entry = kvtest::run(hub->store().readCache(kv::LocalStore::cacheKey(scope, path, {})));
        if (!entry.value || !*entry.value)
            return std::nullopt;
        return kv::CacheHit{(*entry.value)->body, (*entry.value)->storedAt};
    }

    kvtest::ManualTime time;
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::unique_ptr<OfflineHub> hub;
    std::unique_ptr<HttpClient> http;
};

TEST_F(OfflineHookTest, StampsIdentityHeadersKeepingTheCallersOperationAndMutationIds)
{
    service().forceAnswer("/v1/*", answerWith(Json::object()));
    struct Case {
        const char* name;
        QString method;
        std::optional<QString> operation; // the caller's X-Operation-Id
        std::optional<QString> mutation;  // the caller's X-Client-Mutation-Id
        std::optional<QString> givenId;   // the caller's client mutation id option
    };
    const Case cases[] = {
        {"read", u"GET"_s, std::nullopt, std::nullopt, std::nullopt},
        {"write", u"POST"_s, std::nullopt, std::nullopt, std::nullopt},
        {"write with empty ids", u"PATCH"_s, QString(), QString(), std::nullopt},
        {"write with its own ids", u"PUT"_s, u"op-1"_s, u"cm-1"_s, std::nullopt},
        {"write with an option", u"DELETE"_s, std::nullopt, std::nullopt, u"cm-2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequests();
        HttpRequest r = requestOf(c.method, u"/firms/1/notes"_s);
        r.headers.set(u"X-Device-Id"_s, u"someone-else"_s);
        if (c.operation)
            r.headers.set(u"X-Operation-Id"_s, *c.operation);
        if (c.mutation)
            r.headers.set(u"X-Client-Mutation-Id"_s, *c.mutation);
        r.extra.clientMutationId = c.givenId;
        auto out = fetch(r);
        ASSERT_TRUE(out.value);
        const auto logged = service().requestsTo("/v1/firms/1/notes");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].header("X-Device-Id"), "device-id");
        EXPECT_EQ(logged[0].header("X-Device-Name"), OfflineInterceptor::headerSafe(hub->deviceName()).toStdString());
        // What went out (an empty header is sent empty; the service's log may not show it).
        const kv::HttpHeaders& sent = out.value->request.sentHeaders;
        if (c.operation)
            EXPECT_EQ(sent.value(u"X-Operation-Id"_s), c.operation);
        else
            EXPECT_EQ(sent.value(u"X-Operation-Id"_s).value_or(QString()).size(), 36);
        const std::optional<QString> mutation = sent.value(u"X-Client-Mutation-Id"_s);
        const std::optional<QString> recorded = out.value->request.extra.clientMutationId;
        if (c.method == u"GET"_s) {
            EXPECT_FALSE(mutation);
            EXPECT_FALSE(recorded);
            continue;
        }
        ASSERT_TRUE(recorded);
        EXPECT_EQ(mutation, c.mutation ? c.mutation : recorded);
        if (c.givenId)
            EXPECT_EQ(*recorded, *c.givenId);
        else if (c.mutation && !c.mutation->isEmpty())
            EXPECT_EQ(*recorded, *c.mutation); // the id the service saw is the one a queued copy carries
        else
            EXPECT_EQ(recorded->size(), 36); // a new one, even beside an empty header
    }
}

TEST_F(OfflineHookTest, HeaderSafeTextPercentEncodesWhatHeadersCannotCarry)
{
    EXPECT_EQ(OfflineInterceptor::headerSafe(u"Café"_s), u"Caf%C3%A9"_s);
    EXPECT_EQ(OfflineInterceptor::headerSafe(u"Studio Mac 2 ~"_s), u"Studio Mac 2 ~"_s);
    EXPECT_EQ(OfflineInterceptor::headerSafe(u"a\tb\u00ffc\U0001F600"_s), u"a%09b%C3%BFc%F0%9F%98%80"_s);
}

TEST_F(OfflineHookTest, WritesAtMostTwoSecondsApartShareAnOperationAndReadsDoNotExtendIt)
{
    service().forceAnswer("/v1/*", answerWith(Json::object()));
    const auto operationOf = [this](const QString& method, bool bypass = false) {
        service().clearRequests();
        HttpRequest r = requestOf(method, u"/firms/1/notes"_s);
        r.extra.offlineBypass = bypass;
        EXPECT_TRUE(fetch(r).value);
        const auto logged = service().requestsTo("/v1/firms/1/notes");
        return logged.empty() ? std::string() : logged[0].header("X-Operation-Id").value_or("");
    };
    const std::string first = operationOf(u"POST"_s);
    time.advance(1900ms);
    EXPECT_EQ(operationOf(u"POST"_s), first);
    time.advance(1500ms);
    EXPECT_EQ(operationOf(u"GET"_s), first); // a read carries it without moving the window
    time.advance(600ms);                     // 2.1 s after the last write
    const std::string second = operationOf(u"POST"_s);
    EXPECT_NE(second, first);

    // A write that bypasses the offline layer carries the id but does not move the window.
    time.advance(1500ms);
    EXPECT_EQ(operationOf(u"POST"_s, true), second);
    time.advance(1500ms);
    EXPECT_NE(operationOf(u"POST"_s), second);
}

TEST_F(OfflineHookTest, AFreshFamilyIsServedFromTheCacheAndRefreshedOnceInTheBackground)
{
    service().forceAnswer(kAccountsOnWire, answerWith(Json::array({{{"id", 1}, {"label", "Bank"}}})), 1);
    auto first = fetch(requestOf(u"GET"_s, kAccounts));
    ASSERT_TRUE(first.value);
    EXPECT_FALSE(first.value->extra.fromCache);

    // 20 minutes on (lifetime 15): answered here, refreshed behind, once however many reads.
    time.advance(20min);
    service().addDelay(kAccountsOnWire, 60s);
    service().forceAnswer(kAccountsOnWire, answerWith(Json::array({{{"id", 1}, {"label", "Bank 2"}}})), 1);
    for (int i = 0; i < 3; ++i) {
        auto out = fetch(requestOf(u"GET"_s, kAccounts));
        ASSERT_TRUE(out.value);
        EXPECT_TRUE(out.value->extra.fromCache);
        EXPECT_FALSE(out.value->extra.offline);
        EXPECT_EQ(out.value->body.value().at(0).at("label"), "Bank");
        // With no pending change over it, the answer comes as the text stored, for its readers
        // to read in place.
        ASSERT_TRUE(out.value->body.jsonText());
        EXPECT_EQ(*out.value->body.jsonText(), R"([{"id":1,"label":"Bank"}])");
    }
    ASSERT_TRUE(kvtest::runUntil([this] { return service().requestsTo(kAccountsOnWire).size() == 2; }));
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([this] { return http->inFlight() == 0; }));
    EXPECT_EQ(service().requestsTo(kAccountsOnWire).size(), 2u);
    // The refresh's answer is what the next read gets, still without asking the service.
    auto refreshed = fetch(requestOf(u"GET"_s, kAccounts));
    ASSERT_TRUE(refreshed.value);
    EXPECT_TRUE(refreshed.value->extra.fromCache);
    EXPECT_EQ(refreshed.value->body.value().at(0).at("label"), "Bank 2");
    EXPECT_EQ(service().requestsTo(kAccountsOnWire).size(), 2u);
}

// An answer is stored from its text read in place, with no tree made of it: the stored text is
// the one dumpJson writes of the tree of the same answer, byte for byte, for the texts read in
// place and for those left to the tree alike (-0, a repeated key, an integer past 64 bits).
TEST_F(OfflineHookTest, AnAnswerIsStoredAsTheTextOfItsTree)
{
    const char* const answers[] = {
        R"( [ {"id": 1, "label": "caf\u00e9 \"x\" \\ \/ \n\t\u0001", "n": 1.0, "e": 1e2, "small": 1E-7} ] )",
        R"({"data": [{"id": 18446744073709551615, "neg": -9223372036854775808, "f": -3.5, "t": true, "z": null}],
            "meta": {"deep": [[[{"a": [1, 2.0, "3"]}]]]}, "emoji": "\ud83d\ude00", "total": 1})",
        R"({"data": [{"id": 2, "x": -0}], "total": 1})",
        R"({"data": [{"id": 3, "a": 1, "a": 2}]})",
        R"([{"id": 123456789012345678901234567890}])",
        R"({})",
    };
    for (const char* answer : answers) {
        kvts::ForcedAnswer forced;
        forced.status = 200;
        forced.body = Json(std::string(answer));
        forced.contentType = "application/json";
        service().forceAnswer(kAccountsOnWire, forced, 1);
        HttpRequest request = requestOf(u"GET"_s, kAccounts);
        request.extra.offlineRefresh = true; // to the service each time, not to the answer kept before
        auto out = fetch(request);
        ASSERT_TRUE(out.value) << answer;
        auto stored =
            kvtest::run(hub->store().readCacheText(kv::LocalStore::cacheKey(hub->userScope(), kAccounts, {})));
        ASSERT_TRUE(stored.value && *stored.value) << answer;
        EXPECT_EQ((*stored.value)->body, kv::dumpJson(kv::parseJson(std::string_view(answer)))) << answer;
        // What is stored is the tree's text, which reads in place whatever the answer held:
        // the entry says so, and its readings need not ask again.
        EXPECT_TRUE((*stored.value)->readsInPlace) << answer;
    }
}

// An answer from the service and the one the cache then serves of it each read as the tree of
// their text, read more than once: the texts read in place and those left to the tree alike.
TEST_F(OfflineHookTest, AnAnswerAndItsCachedTextReadAsTheirTrees)
{
    const char* const answers[] = {
        R"({"data": [{"id": 1, "label": "caf\u00e9", "n": 1.0}, {"id": 2, "label": "Bank"}], "total": 2})",
        R"([{"id": 3, "label": "Kas", "parent": {"id": 1}}])",
        R"({"data": [{"id": 2, "x": -0}], "total": 1})",
        R"({"data": [{"id": 3, "a": 1, "a": 2}]})",
        R"([{"id": 123456789012345678901234567890}])",
    };
    const auto dumped = [](const HttpResponse& answer) {
        return kv::answers::readBody(answer, [](const auto& root) { return kv::dumpJson(root); });
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        kvts::ForcedAnswer forced;
        forced.status = 200;
        forced.body = Json(std::string(answer));
        forced.contentType = "application/json";
        service().forceAnswer(kAccountsOnWire, forced, 1);
        HttpRequest request = requestOf(u"GET"_s, kAccounts);
        request.extra.offlineRefresh = true;
        auto arrived = fetch(request);
        ASSERT_TRUE(arrived.value);
        ASSERT_FALSE(arrived.value->extra.fromCache);
        const std::string tree = kv::dumpJson(kv::parseJson(std::string_view(answer)));
        EXPECT_EQ(dumped(*arrived.value), tree);
        EXPECT_EQ(kv::answers::dataList(*arrived.value), kv::answers::dataList(kv::parseJson(std::string_view(answer))));
        EXPECT_EQ(dumped(*arrived.value), tree);
        auto kept = fetch(requestOf(u"GET"_s, kAccounts));
        ASSERT_TRUE(kept.value);
        ASSERT_TRUE(kept.value->extra.fromCache);
        EXPECT_EQ(dumped(*kept.value), tree);
        EXPECT_EQ(kv::dumpJson(kept.value->body.value()), tree);
        EXPECT_EQ(dumped(*kept.value), tree);
    }
}

TEST_F(OfflineHookTest, AStaleFamilyOrOneWrittenSinceGoesToTheService)
{
    service().forceAnswer("/v1/*", answerWith(Json::array()));
    struct Case {
        const char* name;
        std::chrono::milliseconds age;
        bool writeSince;
    };
    const Case cases[] = {{"five hours old", 5h, false}, {"written to since", 1min, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fetch(requestOf(u"GET"_s, kAccounts)).value);
        time.advance(c.age);
        if (c.writeSince) {
            ASSERT_TRUE(fetch(requestOf(u"POST"_s, u"/companies/AB/journals"_s, Json{{"name", "X"}})).value);
        }
        service().clearRequests();
        auto out = fetch(requestOf(u"GET"_s, kAccounts));
        ASSERT_TRUE(out.value);
        EXPECT_FALSE(out.value->extra.fromCache);
        EXPECT_EQ(service().requestsTo(kAccountsOnWire).size(), 1u);
    }
}

TEST_F(OfflineHookTest, WhileUnreachableAFilteredListIsDerivedFromTheCachedOne)
{
    const Json page = {{"data", Json::array({{{"id", 1}, {"status", "open"}}, {{"id", 2}, {"status", "paid"}}})},
                       {"total", 2},
                       {"per_page", 50}};
    service().forceAnswer("/v1/companies/AB/documents", answerWith(page), 1);
    ASSERT_TRUE(fetch(requestOf(u"GET"_s, u"/companies/AB/documents"_s)).value);
    const QDateTime storedAt = time.now;
    time.advance(1h);
    goOffline();
    service().clearRequests();

    HttpRequest filtered = requestOf(u"GET"_s, u"/companies/AB/documents"_s);
    filtered.query = Json{{"status", "open"}};
    auto out = fetch(filtered);
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(out.value->extra.fromCache);
    EXPECT_TRUE(out.value->extra.offline);
    EXPECT_EQ(out.value->extra.storedAt, storedAt);
    EXPECT_EQ(out.value->body.value().at("data"), Json::array({{{"id", 1}, {"status", "open"}}}));
    EXPECT_EQ(out.value->body.value().at("total"), 1);
    EXPECT_EQ(hub->cacheNotice(), storedAt);
    // With no pending change to lay over them, the answers derived here come as text for their
    // readers to read in place: the text dumpJson writes of the answer the trees made.
    struct Case {
        QString path;
        Json query;
        const char* text;
    };
    const Case cases[] = {
        {u"/companies/AB/documents"_s, Json{{"status", "open"}},
         R"({"data":[{"id":1,"status":"open"}],"total":1,"per_page":50,"current_page":1,"last_page":1})"},
        {u"/companies/AB/documents/2"_s, Json(), R"({"id":2,"status":"paid"})"},
        {u"/companies/AB/documents"_s, Json(),
         R"({"data":[{"id":1,"status":"open"},{"id":2,"status":"paid"}],"total":2,"per_page":50})"},
    };
    for (const Case& c : cases) {
        HttpRequest request = requestOf(u"GET"_s, c.path);
        request.query = c.query;
        auto read = fetch(request);
        ASSERT_TRUE(read.value) << c.text;
        EXPECT_TRUE(read.value->extra.fromCache);
        // Derived or found as it was stored, the answer is as old as the page it comes from.
        EXPECT_EQ(read.value->extra.storedAt, storedAt) << c.text;
        ASSERT_TRUE(read.value->body.jsonText()) << c.text;
        EXPECT_EQ(*read.value->body.jsonText(), c.text);
    }
    EXPECT_TRUE(service().requestsTo("/v1/companies/AB/documents").empty());

    // The service answers again: nothing on screen is "offline" any more.
    service().clearFaults();
    service().forceAnswer("/v1/companies/AB/journals", answerWith(Json::array()), 1);
    ASSERT_TRUE(fetch(requestOf(u"GET"_s, u"/companies/AB/journals"_s)).value);
    EXPECT_TRUE(hub->status().online);
    EXPECT_FALSE(hub->cacheNotice());
}

// A personal API token is made only by the service, which alone knows its text: made while the
// service cannot be reached, it fails as needing the connection, with nothing queued for later
// and nothing of it kept on this disk.
TEST_F(OfflineHookTest, ATokenMadeWhileUnreachableNeedsTheConnectionAndLeavesNothingBehind)
{
    // The service client as the application makes it, its offline layer on a store of its own.
    stop();
    kvtest::MemorySecretStore vault;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{vault, prefs};
    kv::ApiClient api(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, identity, adminToken());
    kv::LocalStoreOptions options;
    options.folder = dir.filePath(u"token_store"_s);
    options.secrets = &secrets;
    options.now = time.clock();
    auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
    ASSERT_TRUE(opened.value && (*opened.value)->available());
    auto own = std::make_unique<OfflineHub>(*opened.value, u"device-id"_s, kvtest::offlineContracts(),
                                            kv::OfflineTime{time.clock(), time.sleeper()});
    own->attachClient(api);
    own->engine().reportUnreachable();
    service().dropConnections("/v1/*");

    const auto made = kvtest::run(
        api.developer().createIntegrationToken({u"read"_s}, std::nullopt, std::nullopt, u"Export nocturne"_s));
    EXPECT_FALSE(made.value);
    const auto refusal = made.errorAs<kv::ApiException>();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, u"requires_connection"_s);
    EXPECT_EQ(refusal->message, kv::Strings::of(u"offline.requires_connection"_s));
    EXPECT_TRUE(own->outbox().all().empty());
    kvtest::run(own->store().flush());
    const auto kept = kvtest::run(own->store().cacheKeys(QString()));
    ASSERT_TRUE(kept.value);
    for (const QString& key : *kept.value)
        EXPECT_FALSE(key.contains(u"auth/tokens"_s)) << key.toStdString();
    EXPECT_TRUE(own->outbox().all().empty());
    // The engine goes before the client it was attached to.
    kvtest::run(own->engine().stop());
    kvtest::run(own->store().flush());
    kvtest::runUntil([&] { return api.httpClient()->inFlight() == 0; });
}

TEST_F(OfflineHookTest, WhileUnreachableWhatNothingStandsInForFailsWithItsReason)
{
    goOffline();
    auto read = fetch(requestOf(u"GET"_s, u"/companies/AB/reports/balance"_s));
    auto refusal = refusalOf(read);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->messageKey, u"offline.not_available"_s);
    EXPECT_FALSE(refusal->requiresConnection);
    EXPECT_EQ(read.errorAs<HttpError>()->kind, HttpError::Kind::ConnectionError);

    HttpRequest pdf = requestOf(u"GET"_s, u"/companies/AB/documents/7/file"_s);
    pdf.responseType = kv::ResponseType::Bytes;
    pdf.extra.cacheFile = u"preview|doc-7"_s;
    refusal = refusalOf(fetch(pdf));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->messageKey, u"offline.requires_connection"_s);
    EXPECT_TRUE(refusal->requiresConnection);

    // A write the routing table does not know needs the service.
    refusal = refusalOf(fetch(requestOf(u"POST"_s, u"/companies/AB/entries/reverse"_s, Json::object())));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->requiresConnection);

    // Once the file is stored, it stands in for the download.
    kvtest::run(hub->store().writeFile(u"preview|doc-7"_s, QByteArray("%PDF-1.7")));
    auto file = fetch(pdf);
    ASSERT_TRUE(file.value);
    EXPECT_TRUE(file.value->extra.fromCache);
    EXPECT_EQ(file.value->body.bytes, QByteArray("%PDF-1.7"));
}

TEST_F(OfflineHookTest, AWriteWhoseAnswerTimedOutIsQueuedUnderTheIdItWasSentWith)
{
    service().addDelay("/v1/companies/AB/journals", 60s);
    HttpRequest create = requestOf(u"POST"_s, u"/companies/AB/journals"_s, Json{{"name", "Sales"}, {"type", "sale"}});
    create.receiveTimeout = 100ms;
    auto out = fetch(create);
    ASSERT_TRUE(out.value) << "the write was not queued";
    EXPECT_EQ(out.value->status, 202);
    EXPECT_TRUE(out.value->extra.queued);
    const auto logged = service().requestsTo("/v1/companies/AB/journals");
    ASSERT_EQ(logged.size(), 1u);
    const std::string sentId = logged[0].header("X-Client-Mutation-Id").value_or("");
    EXPECT_EQ(out.value->extra.clientMutationId.value_or(QString()).toStdString(), sentId);
    ASSERT_EQ(hub->outbox().all().size(), 1u);
    EXPECT_EQ(hub->outbox().all()[0]->clientMutationId.toStdString(), sentId);
    EXPECT_EQ(out.value->body.value().at("name"), "Sales");
    EXPECT_EQ(out.value->body.value().at("pending_sync"), true);
    // A slow service is still a reachable one.
    EXPECT_TRUE(hub->isOnline());

    // A write the routing table refuses keeps its own failure after a time-out.
    HttpRequest reverse = requestOf(u"POST"_s, u"/companies/AB/entries/reverse"_s, Json::object());
    reverse.receiveTimeout = 100ms;
    service().addDelay("/v1/companies/AB/entries/reverse", 60s);
    auto refused = fetch(reverse);
    const auto failure = refused.errorAs<HttpError>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, HttpError::Kind::ReceiveTimeout);
    EXPECT_FALSE(failure->cause);
    EXPECT_EQ(hub->outbox().all().size(), 1u);
    EXPECT_TRUE(hub->isOnline());
}

TEST_F(OfflineHookTest, ALostConnectionMarksTheServiceUnreachableAndQueuesARoutedWrite)
{
    service().dropConnections("/v1/*");
    auto out = fetch(requestOf(u"POST"_s, u"/companies/AB/journals"_s, Json{{"name", "Sales"}}));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(out.value->status, 202);
    EXPECT_FALSE(hub->isOnline());
    // Any answer of the service, even a refusal, says it is back.
    service().clearFaults();
    service().forceStatus("/v1/companies/AB/accounts", 422);
    auto refused = fetch(requestOf(u"GET"_s, kAccounts));
    EXPECT_TRUE(refused.error);
    EXPECT_TRUE(hub->isOnline());

    // The service's own list shows the queued journal on top; the cache keeps what it said.
    service().forceAnswer("/v1/companies/AB/journals", answerWith(Json::array({{{"id", 1}}})), 1);
    auto list = fetch(requestOf(u"GET"_s, u"/companies/AB/journals"_s));
    ASSERT_TRUE(list.value);
    EXPECT_FALSE(list.value->extra.fromCache);
    ASSERT_EQ(list.value->body.value().size(), 2u);
    EXPECT_EQ(list.value->body.value().at(0), out.value->body.value());
    const auto kept = cachedIn(hub->userScope(), u"/companies/AB/journals"_s);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, Json::array({{{"id", 1}}}));
    // Read again from the cache, the queued journal still lies on it: the answer is the cached
    // list's text with the journal written in, for the readers to read in place.
    auto again = fetch(requestOf(u"GET"_s, u"/companies/AB/journals"_s));
    ASSERT_TRUE(again.value);
    EXPECT_TRUE(again.value->extra.fromCache);
    EXPECT_NE(again.value->body.jsonText(), nullptr);
    EXPECT_EQ(again.value->body.value(), list.value->body.value());
}

// A change queued over lists the service answers with values a text and a tree could read
// apart: the answer handed on as it arrives, and the one read back from the cache while the
// service is out of reach, hold what the change laid on the tree of the same text holds, kind
// for kind and in order (a -0, a repeated key, an integer past 64 bits read as the tree reads
// them).
TEST_F(OfflineHookTest, AQueuedChangeLiesOnTheServicesTextAsOnItsTree)
{
    const QString journals = u"/companies/AB/journals"_s;
    // The queued journal stays queued: no run pushes it while the service answers again.
    hub->engine().suspend();
    service().dropConnections("/v1/*");
    ASSERT_TRUE(fetch(requestOf(u"POST"_s, journals, Json{{"name", "Sales"}})).value);
    const char* const answers[] = {
        R"({"data": [{"id": 1, "n": 3.0, "m": 3, "big": 18446744073709551615, "low": -9223372036854775808,
            "s": "caf\u00e9 \"x\" \\ \n\u0001", "z": null, "e": 1E2}], "total": 1.0, "meta": {"page": 1}})",
        R"({"data": [{"id": 2, "x": -0}, {"id": 3}], "total": 2})",
        R"({"data": [{"id": 3, "a": 1, "a": 2}], "total": 1})",
        R"({"data": [{"id": 3}], "total": 1, "total": 5})",
        R"([{"id": 4, "n": 123456789012345678901234567890}])",
        R"([])",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        const std::optional<Json> expected =
            hub->outbox().overlay(hub->userScope(), journals, {}, kv::parseJson(std::string_view(answer)));
        ASSERT_TRUE(expected);
        service().clearFaults();
        kvts::ForcedAnswer forced;
        forced.status = 200;
        forced.body = Json(std::string(answer));
        forced.contentType = "application/json";
        service().forceAnswer("/v1/companies/AB/journals", forced, 1);
        HttpRequest request = requestOf(u"GET"_s, journals);
        request.extra.offlineRefresh = true;
        auto arrived = fetch(request);
        ASSERT_TRUE(arrived.value);
        EXPECT_FALSE(arrived.value->extra.fromCache);
        EXPECT_EQ(kv::dumpJson(arrived.value->body.value()), kv::dumpJson(*expected));

        goOffline();
        auto kept = fetch(requestOf(u"GET"_s, journals));
        ASSERT_TRUE(kept.value);
        EXPECT_TRUE(kept.value->extra.fromCache);
        EXPECT_EQ(kv::dumpJson(kept.value->body.value()), kv::dumpJson(*expected));
        // Both written as texts for the readers to read in place, the stored text as it stands
        // around the journal laid in.
        EXPECT_NE(arrived.value->body.jsonText(), nullptr);
        EXPECT_NE(kept.value->body.jsonText(), nullptr);
    }
}

TEST_F(OfflineHookTest, SignInSwitchesTheScopeBeforeItsAnswerIsKept)
{
    // The previous user's own profile stays theirs.
    kvtest::run(hub->setSessionUser(u"7"_s));
    service().forceAnswer("/v1/auth/me", answerWith(Json{{"id", 7}, {"name", "Bea"}}), 1);
    ASSERT_TRUE(fetch(requestOf(u"GET"_s, u"/auth/me"_s)).value);

    service().forceAnswer("/v1/auth/login", answerWith(Json{{"token", "t"}, {"user", {{"id", 42}, {"name", "Ann"}}}}),
                          1);
    ASSERT_TRUE(fetch(requestOf(u"POST"_s, u"/auth/login"_s, Json{{"email", "ann@example.com"}})).value);
    EXPECT_EQ(hub->userScope(), u"42"_s);
    const auto mine = cachedIn(u"42"_s, u"/auth/me"_s);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->body, (Json{{"id", 42}, {"name", "Ann"}}));
    const auto theirs = cachedIn(u"7"_s, u"/auth/me"_s);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->body["name"], "Bea");
}

TEST_F(OfflineHookTest, AnotherHostGetsNoIdentityNoCacheAndSaysNothingOfTheService)
{
    kvtest::TestServiceRunner other;
    const QString elsewhere = other.baseUrl() + u"/companies/AB/accounts"_s;
    other.service().forceAnswer(kAccountsOnWire, answerWith(Json::array({{{"id", 1}}})));
    auto out = fetch(requestOf(u"GET"_s, elsewhere));
    ASSERT_TRUE(out.value);
    const auto logged = other.service().requestsTo(kAccountsOnWire);
    ASSERT_EQ(logged.size(), 1u);
    for (const char* header : {"X-Device-Id", "X-Device-Name", "X-Operation-Id"})
        EXPECT_FALSE(logged[0].header(header)) << header;
    EXPECT_FALSE(cachedIn(hub->userScope(), kAccounts));

    // Its writes carry no mutation id and its failures never mark the service unreachable.
    other.service().dropConnections("/v1/*");
    auto write = fetch(requestOf(u"POST"_s, other.baseUrl() + u"/companies/AB/journals"_s, Json::object()));
    EXPECT_TRUE(write.error);
    EXPECT_FALSE(refusalOf(write));
    EXPECT_TRUE(hub->isOnline());
    EXPECT_TRUE(hub->outbox().all().empty());

    // A signed file address elsewhere keeps its bytes for when the service is out of reach.
    other.service().clearFaults();
    other.service().forceAnswer("/v1/files/7", answerWith(Json("%PDF")));
    HttpRequest file = requestOf(u"GET"_s, other.baseUrl() + u"/files/7?signature=abc"_s);
    file.responseType = kv::ResponseType::Bytes;
    file.extra.cacheFile = u"preview|file-7"_s;
    ASSERT_TRUE(fetch(file).value);
    other.service().dropConnections("/v1/*");
    hub->engine().reportUnreachable();
    auto stored = fetch(file);
    ASSERT_TRUE(stored.value);
    EXPECT_TRUE(stored.value->extra.fromCache);
    EXPECT_EQ(stored.value->body.bytes, QByteArray("%PDF"));
    http.reset(); // before `other` goes
    kvtest::run(hub->store().flush());
}

TEST_F(OfflineHookTest, AStoreThatCouldNotOpenLetsEverythingThrough)
{
    start(kv::LocalStore::unavailable());
    service().forceAnswer(kAccountsOnWire, answerWith(Json::array({{{"id", 1}}})), 2);
    auto read = fetch(requestOf(u"GET"_s, kAccounts));
    ASSERT_TRUE(read.value);
    EXPECT_FALSE(read.value->extra.fromCache);
    EXPECT_EQ(service().requestsTo(kAccountsOnWire)[0].header("X-Device-Id"), "device-id");

    service().dropConnections("/v1/*");
    auto write = fetch(requestOf(u"POST"_s, u"/companies/AB/journals"_s, Json{{"name", "Sales"}}));
    const auto failure = write.errorAs<HttpError>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, HttpError::Kind::ConnectionError);
    EXPECT_FALSE(failure->cause);
    EXPECT_FALSE(hub->isOnline()); // the reachability report still goes out
    auto again = fetch(requestOf(u"GET"_s, kAccounts));
    ASSERT_TRUE(again.error);
    EXPECT_FALSE(refusalOf(again));
}

TEST(OfflineHookRules, NetworkFailuresAreTheOnesThatSayTheServiceIsOutOfReach)
{
    using Kind = HttpError::Kind;
    const auto answer = [](int status, Json body) {
        HttpResponse r;
        r.status = status;
        r.body.kind = body.is_null() ? kv::HttpBody::Kind::None : kv::HttpBody::Kind::Json;
        r.body.json = std::move(body);
        return r;
    };
    struct Case {
        const char* name;
        Kind kind;
        std::optional<HttpResponse> response;
        bool network;
    };
    const Case cases[] = {
        {"connection error", Kind::ConnectionError, std::nullopt, true},
        {"connect time-out", Kind::ConnectionTimeout, std::nullopt, true},
        {"send time-out", Kind::SendTimeout, std::nullopt, true},
        {"receive time-out", Kind::ReceiveTimeout, std::nullopt, true},
        {"bad certificate", Kind::BadCertificate, std::nullopt, false},
        {"cancelled", Kind::Cancelled, std::nullopt, false},
        {"unknown", Kind::Unknown, std::nullopt, false},
        {"503 empty", Kind::BadResponse, answer(503, Json()), true},
        {"502 gateway page", Kind::BadResponse, answer(502, Json("<html>")), true},
        {"504 code not text", Kind::BadResponse, answer(504, Json{{"code", 5}}), true},
        {"503 of the service", Kind::BadResponse, answer(503, Json{{"code", "maintenance"}}), false},
        {"500", Kind::BadResponse, answer(500, Json()), false},
        {"404", Kind::BadResponse, answer(404, Json()), false},
    };
    for (const Case& c : cases) {
        const HttpError error(c.kind, HttpRequest{}, QString(), c.response);
        EXPECT_EQ(OfflineInterceptor::isNetworkFailure(error), c.network) << c.name;
    }
}

// A gateway's error answer is told from the service's by its "code", read from the answer as it
// came: its text, a tree or its bytes give the same, values the text and the tree read apart too.
TEST(OfflineHookRules, AGatewaysErrorIsToldFromTheServicesWhereItsTextLies)
{
    struct Case {
        const char* text;
        bool network;
    };
    const Case cases[] = {
        {R"({"code":"maintenance"})", false},
        {R"({"message":"x","code":""})", false},
        {R"({"code":5})", true},
        {R"({"code":null})", true},
        {R"({"code":{"id":"x"}})", true},
        {R"({"error":{"code":"x"}})", true},
        {R"([{"code":"x"}])", true},
        {R"("code")", true},
        {R"({"code":"x","code":5})", true},
        {R"({"code":5,"code":"x"})", false},
        {R"({"n":-0,"code":"x"})", false},
        {R"({"n":123456789012345678901234567890,"code":"x"})", false},
        {R"({"code":"caf\u00e9"})", false},
        {"<html>gateway</html>", true},
        {"{\"code\":\"x\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto errorOf = [](kv::HttpBody body) {
            HttpResponse r;
            r.status = 503;
            r.body = std::move(body);
            return HttpError(HttpError::Kind::BadResponse, HttpRequest{}, QString(), r);
        };
        kv::HttpBody asBytes;
        asBytes.kind = kv::HttpBody::Kind::Bytes;
        asBytes.bytes = QByteArray(c.text);
        EXPECT_EQ(OfflineInterceptor::isNetworkFailure(errorOf(asBytes)), c.network) << "bytes";
        kv::HttpBody asText;
        if (asText.setJsonText(std::string(c.text)) != kv::JsonFault::None)
            continue;
        kv::HttpBody asTree;
        asTree.setJson(kv::parseJson(std::string_view(c.text)));
        EXPECT_EQ(OfflineInterceptor::isNetworkFailure(errorOf(asText)), c.network) << "text";
        EXPECT_EQ(OfflineInterceptor::isNetworkFailure(errorOf(asTree)), c.network) << "tree";
    }
}

// A cached text makes the body its tree would: read, it gives the tree's values, the store's
// mark or not; a text that is no JSON (one damaged since it was found to read in place) or is
// null makes no answer.
TEST(OfflineHookRules, ACachedTextMakesTheAnswerOfItsTreeOrNone)
{
    struct Case {
        const char* text;
        bool readsInPlace;
        bool answers;
    };
    const Case cases[] = {
        {R"({"data":[{"id":1,"label":"Bank"},{"id":2,"label":"caf\u00e9"}],"total":2})", true, true},
        {R"({"data":[{"id":1,"label":"Bank"}],"total":1})", false, true},
        {R"({"data":[{"id":1,"id":2}]})", false, true},
        {R"({"data":[{"id":-0}]})", false, true},
        {R"([{"id":123456789012345678901234567890}])", true, true},
        {R"({"data":[{"id":1,"label":"Bank"}],"tot)", true, false},
        {R"({"data":[{"id":1,"label":"Ba)" "\x01" R"(nk"}]})", true, false},
        {R"({"data":[{"id":1}]]})", true, false},
        {"\xff\xfe{}", true, false},
        {"", true, false},
        {"null", true, false},
        {" null\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kv::CacheTextHit hit{kv::paddedJsonText(c.text), QDateTime(), c.readsInPlace};
        const std::optional<kv::HttpBody> body = OfflineInterceptor::cachedBody(hit);
        ASSERT_EQ(body.has_value(), c.answers);
        if (!body)
            continue;
        HttpResponse answer;
        answer.status = 200;
        answer.body = *body;
        const Json tree = kv::parseJson(std::string_view(c.text));
        EXPECT_EQ(kv::answers::readBody(answer, [](const auto& root) { return kv::dumpJson(root); }),
                  kv::dumpJson(tree));
        EXPECT_EQ(kv::answers::dataList(answer), kv::answers::dataList(tree));
        EXPECT_TRUE(kvtest::identicalJson(answer.body.value(), tree));
    }
}

TEST(OfflineHookRules, PathsAreTakenBelowTheServiceRoot)
{
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h/v1", "/companies/AB/accounts", "/companies/AB/accounts"},
        {"http://h/v1", "", "/"},
        {"http://h", "/companies", "/companies"},
        {"http://h/v1", "http://h/v1/auth/me", "/auth/me"},
        {"http://h/v1", "/companies/A%2FB/journals", "/companies/A%2FB/journals"},
        {"http://h/v1", "http://h/v10/x", "/v10/x"},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        r.path = QString::fromUtf8(c.path);
        EXPECT_EQ(OfflineInterceptor::pathOf(r, QString::fromUtf8(c.base)), QString::fromUtf8(c.expected)) << c.path;
    }
    HttpRequest r;
    r.query = Json{{"status", "open"}, {"page", 2}, {"all", true}, {"q", nullptr}, {"ids", {1, 2}}};
    const OfflineInterceptor::Query expected{{u"status"_s, u"open"_s},
                                             {u"page"_s, u"2"_s},
                                             {u"all"_s, u"true"_s},
                                             {u"q"_s, QString()},
                                             {u"ids"_s, u"1,2"_s}};
    EXPECT_EQ(OfflineInterceptor::queryOf(r), expected);
}

} // namespace
