// The client against the in-process test service: headers and the locale rule, the address,
// the token's keeping, the translation of failures, the rate-limit retry, sign-in with a
// second factor, demo sessions, and the faults mended on the way.
#include <gtest/gtest.h>

#include <functional>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/demo.h"
#include "services/record_answers.h"
#include "services/request_builders.h"
#include "support/hostile_json.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/test_service_fixture.h"
#include "util/demo_mode.h"
#include "util/json_text.h"
#include "util/json_view.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::ApiClient;
using kv::ApiException;
using kv::Json;

namespace {

// Fixture for a client wired to the in-process service, with its preferences, secret store and
// rate-limit timing held in memory. A test that needs a session calls makeClient again with a
// token, then drives the client either through its public calls or through ApiClientTestAccess,
// and reads what was sent from the service's request log.
class ClientTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The language lives in a process-wide instance, and several tests leave it on another
        // value, so each test starts from French here. Tests that compare English texts set "en"
        // themselves.
        kv::AppLocale::instance().code.set(u"fr"_s);
        makeClient(std::nullopt);
    }

    void TearDown() override
    {
        // Work the client started on its own (the preference synchronisation after a sign-in)
        // ends before the client goes.
        if (client)
            kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
    }

    // Replaces the client. An absent token and an empty one both give a signed-out client. `waits`
    // is not cleared here, so a test that builds a second client still sees earlier waits.
    void makeClient(std::optional<QString> token)
    {
        // The previous client is destroyed before the next one is built, so two of them do not
        // work on the same preferences and secret store at once.
        client.reset();
        auto* http = ApiClient::dioFor(rootUrl());
        client = std::make_unique<ApiClient>(http, prefs, vault, device, token);
        // What the signed-in session would install (that layer sits above this one).
        client->setDemoMode(&demoFlag);
        // The rate-limit retry keeps its own logic, but its pause is replaced by one that notes
        // the requested time and returns at once. A test can therefore check a wait of 20 seconds
        // without spending it.
        if (auto* retry = client->rateLimitRetry()) {
            retry->sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                waits.push_back(d);
                co_return;
            };
            // With the random part fixed at 0, the spread comes down to a constant 150 ms, which
            // is why the expected waits read 2150 for 2 s and 4150 for 4 s.
            retry->random = [](int) { return 0; };
        }
    }

    QString rootUrl() const { return baseUrl().chopped(3); }

    // Runs a call that should fail and hands back its ApiException. The result is empty when the
    // call succeeded or failed with another type, so callers assert on it before they look inside.
    // A task that never finished is reported by the check on `done`.
    template <typename T>
    std::optional<ApiException> failureOf(QCoro::Task<T> task)
    {
        auto out = kvtest::run(std::move(task));
        EXPECT_TRUE(out.done);
        return out.template errorAs<ApiException>();
    }

    // Goes straight to the HTTP layer and skips ApiClient::send. It suits tests about what is put
    // on the wire; tests about translated failures use call() instead.
    QCoro::Task<kv::HttpResponse> get(const QString& path, Json query = Json::object())
    {
        return client->httpClient()->fetch(kv::requests::request(u"GET"_s, path, std::nullopt, std::move(query)));
    }

    // Sends through the client's core, so a failure arrives as an ApiException. The path is a
    // reference held by a coroutine: the argument has to live until the task ends, which holds as
    // long as the task is run in the same expression that creates it.
    QCoro::Task<Json> call(const QString& path)
    {
        const kv::HttpResponse answer =
            co_await kv::ApiClientTestAccess::send(*client, kv::requests::request(u"GET"_s, path));
        co_return answer.body.value();
    }

    // Declaration order matters from here on. The device identity is built from the store and the
    // preferences, so both come first, and the client comes after everything it is handed.
    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    kv::DemoMode demoFlag; // the signed-in session's, as that layer would install it
    // Members are destroyed in reverse order, so the client goes before the flag, device, store
    // and preferences it was given. Moving it above them would leave it pointing at dead objects
    // during destruction.
    std::unique_ptr<ApiClient> client;
    // The pauses the rate-limit retry asked for, in order. Tests that check several cases clear it
    // between them.
    std::vector<std::chrono::milliseconds> waits;
};

std::string s(const QString& q) { return q.toStdString(); }

} // namespace

TEST_F(ClientTest, HeadersAndTheLocaleRule)
{
    // `locale` is the query value the service should have received, and nullopt means that the
    // parameter must be absent.
    struct Case {
        QString language;
        QString path;
        std::optional<std::string> locale;
    };
    // The pairs mark the edges of the rule. "compliance" counts as a whole path segment, so
    // "compliance-report" gets no locale, and under "brevalund" the inventory gets one while the
    // orders do not. For Italian the query falls back to "en" although Accept-Language still says
    // "it".
    const std::vector<Case> cases{
        {u"fr"_s, u"/companies/abc/compliance/alerts"_s, "fr"},
        {u"de"_s, u"/companies/abc/compliance"_s, "de"},
        {u"nl"_s, u"/companies/abc/compliance-report"_s, std::nullopt},
        {u"en"_s, u"/companies/abc/brevalund/inventory/items"_s, "en"},
        {u"fr"_s, u"/companies/abc/brevalund/orders"_s, std::nullopt},
        {u"it"_s, u"/companies/abc/history"_s, "en"},
    };
    for (const auto& c : cases) {
        service().clearRequests();
        kv::AppLocale::instance().code.set(c.language);
        kvtest::run(get(c.path));
        const auto logged = service().requests();
        // An assertion rather than an expectation, because the lines below index the first logged
        // request.
        ASSERT_EQ(logged.size(), 1u) << s(c.path);
        EXPECT_EQ(logged[0].header("Accept-Language"), s(c.language));
        EXPECT_EQ(logged[0].header("Accept"), "application/json");
        EXPECT_EQ(logged[0].header("X-App-Platform"), "macos");
        EXPECT_EQ(logged[0].header("X-Build-Token")->size(), 5u);
        EXPECT_TRUE(logged[0].header("X-App-Version").has_value());
        EXPECT_FALSE(logged[0].header("Authorization").has_value());
        EXPECT_EQ(logged[0].queryValue("locale"), c.locale) << s(c.path);
    }
    // A locale the method gives stays.
    service().clearRequests();
    // The language is still "it" from the last case, so the client on its own would have sent "en"
    // for this path. Receiving "nl" shows that the caller's value is kept and not overwritten.
    Json own = Json::object();
    own["locale"] = "nl";
    kvtest::run(get(u"/companies/abc/history"_s, own));
    EXPECT_EQ(service().requests().at(0).queryValue("locale"), "nl");
}

TEST_F(ClientTest, QueryGoesOutAsBuilt)
{
    Json q = Json::object();
    // A plus sign has to leave as %2B, since a plain "+" in a query is commonly read back as a
    // space and the service would then see "a b".
    q["q"] = "a+b";
    // A null value stands for a key without a value: it goes out as "bare", with no equals sign.
    q["bare"] = nullptr;
    auto r = kv::requests::request(u"GET"_s, u"/ping"_s, std::nullopt, q);
    kvtest::run(client->httpClient()->fetch(r));
    const auto logged = service().requests().at(0);
    EXPECT_EQ(logged.rawQuery, "q=a%2Bb&bare");
    EXPECT_EQ(logged.queryValue("q"), "a+b");
}

TEST_F(ClientTest, ChangeUrlAcceptsHttpsOrLoopbackOnly)
{
    const QString port = QString::number(baseQUrl().port());
    struct Case {
        QString typed;
        bool accepted;
        QString stored;
    };
    // Surrounding spaces and trailing slashes are dropped before storing. Plain http passes for a
    // loopback host alone, and a loopback host does not excuse another scheme, as the ftp case
    // shows.
    const std::vector<Case> cases{
        {u"  https://books.example.com/// "_s, true, u"https://books.example.com"_s},
        {u"http://127.0.0.1:"_s + port + u"///"_s, true, u"http://127.0.0.1:"_s + port},
        {u"http://localhost:"_s + port, true, u"http://localhost:"_s + port},
        {u"http://books.example.com"_s, false, {}},
        {u"ftp://127.0.0.1"_s, false, {}},
        {u"not an address"_s, false, {}},
        {QString(), false, {}},
    };
    for (const auto& c : cases) {
        // Kept to prove that a refused address changes nothing: the client goes on with the one it
        // had, which by then is the last accepted case.
        const QString before = client->baseUrl();
        auto out = kvtest::run(client->changeUrl(c.typed));
        EXPECT_EQ(!out.error, c.accepted) << s(c.typed);
        if (c.accepted) {
            EXPECT_EQ(client->baseUrl(), c.stored);
            EXPECT_EQ(prefs.string(ApiClient::kApiUrlKey), c.stored);
        } else {
            EXPECT_EQ(client->baseUrl(), before) << s(c.typed);
            EXPECT_FALSE(out.errorAs<ApiException>()->message.isEmpty());
        }
    }
    // The next request goes to the stored address followed by "/v1".
    kvtest::run(client->changeUrl(u" http://127.0.0.1:"_s + port + u"///"_s));
    service().clearRequests();
    kvtest::run(get(u"/ping"_s));
    EXPECT_EQ(service().requests().at(0).path, "/v1/ping");
}

// The application's client takes the address the environment names over the stored one, as
// `scripts/run` and the end-to-end tests rely on.
TEST_F(ClientTest, TheApplicationsClientTalksToTheAddressOfTheEnvironment)
{
    // The environment and the shared preferences belong to the whole process. Both are put back
    // before the first assertion, because a failing ASSERT leaves the test at once. qgetenv gives
    // a null array for an unset variable, which is how unset is told apart from set but empty.
    const QByteArray saved = qgetenv("KESTRAVON_API_URL");
    qputenv("KESTRAVON_API_URL", baseUrl().chopped(3).toUtf8());
    // A competing stored address. Without it the test would pass even if the environment had no
    // precedence.
    kv::Preferences::shared().setString(ApiClient::kApiUrlKey, u"https://books.example.com"_s);
    auto out = kvtest::run(ApiClient::create());
    kv::Preferences::shared().remove(ApiClient::kApiUrlKey);
    if (saved.isNull())
        qunsetenv("KESTRAVON_API_URL");
    else
        qputenv("KESTRAVON_API_URL", saved);
    ASSERT_TRUE(out.value && *out.value);
    // The created client arrives as a raw pointer and is owned here from now on, so it is
    // destroyed at the end of the test.
    std::unique_ptr<ApiClient> created(*out.value);
    EXPECT_EQ(created->baseUrl(), baseUrl().chopped(3));

    service().clearRequests();
    // The credentials are meant to be refused and the outcome is ignored. What counts is that the
    // request arrives at the test service, which proves the address is used and not just reported.
    kvtest::run(created->login(u"nobody@example.com"_s, u"wrong"_s));
    ASSERT_EQ(service().requestsTo("/v1/auth/login").size(), 1u);
}

// The account's language applies when the account is read, until the person chooses one in
// the program: then reading the account again (the dossier list and the security page do)
// keeps the choice, in this run and the next one over the same preferences.
TEST_F(ClientTest, ALanguageThePersonChoseOutlivesReadingTheAccountAgain)
{
    kv::AppLocale& locale = kv::AppLocale::instance();
    // The language is kept with the program's preferences, as the start-up hands them over.
    locale.setPreferences(&prefs);
    makeClient(adminToken());
    // The steps run in order and share one set of preferences, so each relies on what the previous
    // one stored. `before` prepares the language, then the account is read, then `after` is
    // compared.
    const struct {
        const char* step;
        std::function<void()> before;
        QString after; // the language once the account (French) is read again
    } steps[] = {
        {"a language restored from the system", [&] { locale.set(u"de"_s); }, u"fr"_s},
        {"a language the person chose", [&] { locale.set(u"nl"_s, true); }, u"nl"_s},
        // Chosen while it was already shown (the system's): kept for the next start all the same.
        {"the shown language chosen again",
         [&] {
             // Erases the choice stored by the step before and shows "nl" without storing it.
             // Choosing "nl" now changes nothing on screen, so a set() that skipped equal values
             // would store nothing and the next step would fail.
             prefs.remove(u"kestravon.locale"_s);
             locale.code.set(u"nl"_s);
             locale.set(u"nl"_s, true);
         },
         u"nl"_s},
        {"the next run over the same preferences",
         [&] {
             makeClient(adminToken());
             // Starts from French, the account's own language, so that "nl" at the end can come
             // from nowhere but the restored choice.
             locale.code.set(u"fr"_s);
             locale.restore();
         },
         u"nl"_s},
    };
    for (const auto& s : steps) {
        s.before();
        ASSERT_TRUE(kvtest::run(client->me()).value.has_value()) << s.step;
        EXPECT_EQ(locale.code.value(), s.after) << s.step;
    }
    // The language instance outlives this test while `prefs` dies with the fixture, so the pointer
    // has to be taken back here.
    locale.setPreferences(nullptr);
    locale.code.set(u"fr"_s);
}

TEST_F(ClientTest, LegacyTokenMovesIntoTheKeychain)
{
    // A token under the same key in the plain preferences is the old place. Loading returns it,
    // writes it to the secret store and removes it from the preferences in one go.
    prefs.setString(ApiClient::kTokenKey, u"legacy-token"_s);
    auto out = kvtest::run(ApiClient::loadToken(prefs, vault));
    EXPECT_EQ(*out.value, std::optional<QString>(u"legacy-token"_s));
    EXPECT_FALSE(prefs.contains(ApiClient::kTokenKey));
    EXPECT_EQ(vault.items.value(ApiClient::kTokenKey), u"legacy-token"_s);

    // Removed from the preferences even when the keychain refuses it.
    vault.items.clear();
    // With the store refusing writes, the token is still returned, so the present run stays signed
    // in even though nothing is left for the next one.
    vault.failWrites = true;
    prefs.setString(ApiClient::kTokenKey, u"legacy-2"_s);
    out = kvtest::run(ApiClient::loadToken(prefs, vault));
    EXPECT_EQ(*out.value, std::optional<QString>(u"legacy-2"_s));
    EXPECT_FALSE(prefs.contains(ApiClient::kTokenKey));

    // No token anywhere, or an empty one: signed out, no bearer.
    vault.failWrites = false;
    // An entry that exists but holds an empty text counts as no token. The client built below with
    // an empty token follows the same rule and sends no Authorization header.
    vault.items.insert(ApiClient::kTokenKey, QString());
    out = kvtest::run(ApiClient::loadToken(prefs, vault));
    EXPECT_EQ(*out.value, std::nullopt);
    makeClient(QString());
    EXPECT_FALSE(client->loggedIn().value());
    EXPECT_FALSE(client->httpClient()->headers().contains(u"Authorization"_s));
}

TEST_F(ClientTest, TranslatesFailures)
{
    using kvts::ForcedAnswer;
    // `message`, `status` and `code` are compared with the exception's fields. `keepsBody` tells
    // whether the exception still carries the service's answer for callers that read more from it.
    struct Case {
        const char* name;
        ForcedAnswer answer;
        QString message;
        std::optional<int> status;
        std::optional<QString> code;
        bool keepsBody;
    };
    const QString en = u"en"_s;
    kv::AppLocale::instance().code.set(en);
    // Field errors are joined line by line, so "a", "b" and "c" give "a\nb\nc", and an empty
    // errors object gives an empty message, not a generic one. A 429 without a code gets
    // "too_many_requests". A code is looked up under "lookup.error.", and when no text exists the
    // key itself is shown.
    const std::vector<Case> cases{
        {"field errors",
         {.status = 422, .body = Json::parse(R"({"errors": {"email": ["a", "b"], "name": "c"}})")},
         u"a\nb\nc"_s,
         422,
         std::nullopt,
         true},
        {"empty errors", {.status = 422, .body = Json::parse(R"({"errors": {}})")}, QString(), 422, std::nullopt, true},
        {"message",
         {.status = 422, .body = Json::parse(R"({"message": "Période verrouillée"})")},
         u"Période verrouillée"_s,
         422,
         std::nullopt,
         true},
        {"429 announced",
         {.status = 429, .retryAfter = "30"},
         kv::Strings::in(en, u"error.too_many_requests"_s, {{u"s"_s, u"30"_s}}),
         429,
         u"too_many_requests"_s,
         true},
        {"429 soon",
         {.status = 429, .retryAfter = "0", .code = "quota"},
         kv::Strings::in(en, u"error.too_many_requests_soon"_s),
         429,
         u"quota"_s,
         true},
        {"demo refusal",
         {.status = 403, .code = "demo_mode"},
         kv::Strings::in(en, u"demo.action_disabled"_s),
         403,
         u"demo_mode"_s,
         false},
        {"html 500",
         {.status = 500, .body = Json("<html>oops</html>"), .contentType = "text/html"},
         u"The service answered with HTTP status 500."_s,
         500,
         std::nullopt,
         false},
        {"unknown code",
         {.status = 503, .body = Json::parse(R"({"code": "provider_not_configured"})")},
         kv::Strings::in(en, u"lookup.error.provider_not_configured"_s),
         503,
         u"provider_not_configured"_s,
         false},
        {"code without text",
         {.status = 409, .body = Json::parse(R"({"code": "zz_unknown"})")},
         u"lookup.error.zz_unknown"_s,
         409,
         u"zz_unknown"_s,
         false},
    };
    for (const auto& c : cases) {
        // An answer forced without a count keeps being served, so the previous case has to be
        // cleared before the next one is set on the same path.
        service().clearFaults();
        service().forceAnswer("/v1/things", c.answer);
        auto e = failureOf(call(u"/things"_s));
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->message, c.message) << c.name;
        EXPECT_EQ(e->statusCode, c.status) << c.name;
        EXPECT_EQ(e->code, c.code) << c.name;
        EXPECT_EQ(e->body.has_value(), c.keepsBody) << c.name;
    }
    service().clearFaults();
}

TEST_F(ClientTest, FieldErrorsKeepTheServiceOrder)
{
    // "name" comes before "email" on purpose: a container that sorts its keys would turn them
    // round, and the first check below would catch it.
    service().forceAnswer("/v1/things",
                          {.status = 422, .body = Json::parse(R"({"errors": {"name": "c", "email": ["a", "b"]}})")});
    auto e = failureOf(call(u"/things"_s));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->fieldErrors.size(), 2);
    EXPECT_EQ(e->fieldErrors[0].first, u"name"_s);
    EXPECT_EQ(e->fieldErrors[1].second, (QStringList{u"a"_s, u"b"_s}));
}

// An error answer reads the same whether it came as a text read in place, as a tree (what the
// offline layer and the tests' hooks hand over) or as bytes: the message, the status, the
// fields, the code and the answer kept for the callers that read it, numbers of every kind and
// the order of keys included.
TEST_F(ClientTest, AnErrorAnswerReadsTheSameFromItsTextItsTreeAndItsBytes)
{
    const QString en = u"en"_s;
    kv::AppLocale::instance().code.set(en);
    struct Case {
        const char* name;
        int status;
        const char* text;
        QString message;
        std::optional<QString> code;
        kv::FieldErrors fields;
        // Compared as text so that key order and number kinds count too: 1.5e3 must come back as
        // 1500.0, still a floating number. nullopt means the exception keeps no answer.
        std::optional<std::string> kept; // the kept answer as dumpJson writes it
    };
    // The texts that field values turn into. 3 and 3.0 stay distinct, null and true become words,
    // and -9007199254740993 is one step beyond 2^53, where a detour through a double would round
    // it to ...992.
    const kv::FieldErrors numbers{{u"amount"_s, {u"3"_s, u"3.0"_s, u"x"_s}},
                                  {u"big"_s, {u"-9007199254740993"_s}},
                                  {u"none"_s, {u"null"_s}},
                                  {u"period_locked"_s, {u"true"_s}}};
    // Together these fix the order of choice: field errors win over a code, the service's message
    // wins over a code, a code wins over the HTTP layer's own words, and the demo refusal wins
    // over everything in its body. The answer is kept for field errors, a message or a rate limit.
    // An unusable shape, such as a list at the top, falls back to the layer's words.
    const std::vector<Case> cases{
        {"field errors keep each number's kind and every key's place",
         422,
         R"({"errors": {"amount": [3, 3.0, "x"], "big": -9007199254740993, "none": null, "period_locked": true},
             "code": "invalid", "n": 18446744073709551615})",
         u"3\n3.0\nx\n-9007199254740993\nnull\ntrue"_s,
         u"invalid"_s,
         numbers,
         R"({"errors":{"amount":[3,3.0,"x"],"big":-9007199254740993,"none":null,"period_locked":true},"code":"invalid","n":18446744073709551615})"},
        {"the service's message, its code and the duplicates its caller reads",
         409,
         R"({"z": 1.5e3, "message": "Période verrouillée", "code": "duplicate", "duplicates": [{"id": 7}]})",
         u"Période verrouillée"_s,
         u"duplicate"_s,
         {},
         R"({"z":1500.0,"message":"Période verrouillée","code":"duplicate","duplicates":[{"id":7}]})"},
        {"a message that is no text is none, and a code with no text reads as its key",
         409,
         R"({"message": 12, "code": "zz_unknown"})",
         u"lookup.error.zz_unknown"_s,
         u"zz_unknown"_s,
         {},
         std::nullopt},
        {"null code and message, errors that are a list",
         500,
         R"({"code": null, "message": null, "errors": ["a"]})",
         u"the layer's own words"_s,
         std::nullopt,
         {},
         std::nullopt},
        {"a rate limit waits for its announced fraction's whole seconds",
         429,
         R"({"retry_after": 30.9, "code": "quota"})",
         kv::Strings::in(en, u"error.too_many_requests"_s, {{u"s"_s, u"30"_s}}),
         u"quota"_s,
         {},
         R"({"retry_after":30.9,"code":"quota"})"},
        {"a rate limit that names no code and a delay as text",
         429,
         R"({"retry_after": "7"})",
         kv::Strings::in(en, u"error.too_many_requests"_s, {{u"s"_s, u"7"_s}}),
         u"too_many_requests"_s,
         {},
         R"({"retry_after":"7"})"},
        {"the demo's refusal keeps no answer",
         403,
         R"({"code": "demo_mode", "message": "no", "errors": {"a": "b"}})",
         kv::Strings::in(en, u"demo.action_disabled"_s),
         u"demo_mode"_s,
         {},
         std::nullopt},
        {"a list is no error answer",
         422,
         R"([{"message": "x", "code": "y"}])",
         u"the layer's own words"_s,
         std::nullopt,
         {},
         std::nullopt},
    };
    enum class Came { Text, Tree, Bytes };
    for (const auto& c : cases) {
        // Each case runs once per form of the body, against the same expectations, so a difference
        // between the three ways of reading shows up under the name built in `how`.
        for (const Came came : {Came::Text, Came::Tree, Came::Bytes}) {
            kv::HttpResponse answer;
            answer.status = c.status;
            if (came == Came::Text) {
                ASSERT_EQ(answer.body.setJsonText(kv::paddedJsonText(c.text)), kv::JsonFault::None) << c.name;
                // Makes sure that the answer really is held as text. If it had been turned into a
                // tree on the way in, this round would merely repeat the next one.
                ASSERT_NE(answer.body.jsonText(), nullptr) << c.name;
            } else if (came == Came::Tree) {
                answer.body.kind = kv::HttpBody::Kind::Json;
                answer.body.setJson(kv::parseJson(std::string_view(c.text)));
            } else {
                answer.body.kind = kv::HttpBody::Kind::Bytes;
                answer.body.bytes = QByteArray(c.text);
            }
            const auto how = std::string(c.name) + (came == Came::Text ? " (text)" : came == Came::Tree ? " (tree)" : " (bytes)");
            // The failure is made by hand and given to translate() directly. No request is sent,
            // so the rate-limit cases are translated without passing through the retry.
            const kv::HttpError failure(kv::HttpError::Kind::BadResponse, kv::HttpRequest{}, u"the layer's own words"_s,
                                        answer);
            const auto out = kvtest::run(kv::ApiClientTestAccess::translate(*client, failure));
            ASSERT_TRUE(out.done && out.value) << how;
            const ApiException& e = *out.value;
            EXPECT_EQ(e.message, c.message) << how;
            EXPECT_EQ(e.statusCode, c.status) << how;
            EXPECT_EQ(e.code, c.code) << how;
            EXPECT_EQ(e.fieldErrors, c.fields) << how;
            // Has to stop the test on a mismatch, because the comparison below dereferences the
            // body whenever one is expected.
            ASSERT_EQ(e.body.has_value(), c.kept.has_value()) << how;
            if (c.kept)
                EXPECT_EQ(kv::dumpJson(*e.body), *c.kept) << how;
        }
    }
}

TEST_F(ClientTest, CannotReachAndTimeOuts)
{
    kv::AppLocale::instance().code.set(u"en"_s);
    // A port where nobody listens: the "cannot reach" text names the address without "/v1".
    makeClient(std::nullopt);
    // Set on the HTTP layer and not through changeUrl, so the preferences stay as they are. The
    // "/v1" is included here because this layer holds the full base, and the message must show the
    // address without it.
    client->httpClient()->setBaseUrl(u"http://127.0.0.1:1/v1"_s);
    auto e = failureOf(call(u"/ping"_s));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message,
              kv::Strings::in(u"en"_s, u"error.cannot_reach_server"_s, {{u"url"_s, u"http://127.0.0.1:1"_s}}));
    EXPECT_FALSE(e->statusCode);

    // A receive time-out of its own for one request.
    makeClient(std::nullopt);
    // The answer is held back 400 ms, once, against a limit of 100 ms set on the request below.
    // The margin is wide enough for a slow machine not to blur the result.
    service().addDelay("/v1/ping", std::chrono::milliseconds(400), 1);
    auto r = kv::requests::request(u"GET"_s, u"/ping"_s);
    r.receiveTimeout = std::chrono::milliseconds(100);
    auto timedOut = failureOf(kv::ApiClientTestAccess::send(*client, r));
    ASSERT_TRUE(timedOut);
    EXPECT_FALSE(timedOut->statusCode);
    EXPECT_FALSE(timedOut->code);
}

TEST_F(ClientTest, OfflineRefusalBecomesItsCodeAndNeverSignsOut)
{
    // Signed in first, as the last check would mean nothing for a client that had no session to
    // lose.
    makeClient(adminToken());
    kv::HttpRequest r = kv::requests::request(u"GET"_s, u"/x"_s);
    // An offline refusal travels as the inner exception of an HTTP failure without an answer. The
    // exception's code is its key without the "offline." part: "offline.requires_connection" gives
    // "requires_connection".
    kv::HttpError refused(kv::HttpError::Kind::Unknown, r, QString(), std::nullopt,
                          std::make_exception_ptr(kv::OfflineException(u"offline.requires_connection"_s, true)));
    auto e = kvtest::run(kv::ApiClientTestAccess::translate(*client, refused));
    EXPECT_EQ(e.value->code, u"requires_connection"_s);
    EXPECT_FALSE(e.value->statusCode);
    EXPECT_TRUE(client->loggedIn().value());
}

TEST_F(ClientTest, Status401SignsOutOnlyForTheTokenInUse)
{
    const QString token = adminToken();
    // The token is put in the store as well, so that the end of the test can show it being removed
    // from there too.
    vault.items.insert(ApiClient::kTokenKey, token);
    makeClient(token);
    int expired = 0;
    // The handler writes to `expired` by reference, so the connection has to end before the
    // counter does. Declaring it after the counter gives that order.
    const kvtest::ScopedConnection listening =
        QObject::connect(client.get(), &ApiClient::sessionExpired, [&] { ++expired; });

    // An answer to a request sent with an older token leaves the session alone.
    auto r = kv::requests::request(u"GET"_s, u"/auth/me"_s);
    // A header on the request replaces the client's own bearer. That reproduces an answer arriving
    // late, after the session has moved on to another token.
    r.headers.set(u"Authorization"_s, u"Bearer old-token"_s);
    auto stale = failureOf(kv::ApiClientTestAccess::send(*client, r));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->statusCode, 401);
    EXPECT_TRUE(client->loggedIn().value());
    EXPECT_EQ(expired, 0);

    // The token in use refused: signed out everywhere, the callback once, no code.
    service().forceAnswer("/v1/auth/me", {.status = 401, .message = "Unauthenticated."}, 1);
    // The token is valid, and the 401 is forced a single time. Since the request carried the token
    // in use, the refusal ends the session: flag, token, store, preferences and header are all
    // cleared.
    auto e = failureOf(client->me());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, kv::Strings::of(u"error.session_expired"_s));
    EXPECT_FALSE(e->code);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(client->loggedIn().value());
    EXPECT_FALSE(client->token());
    EXPECT_FALSE(vault.items.contains(ApiClient::kTokenKey));
    EXPECT_FALSE(prefs.contains(ApiClient::kTokenKey));
    EXPECT_FALSE(client->httpClient()->headers().contains(u"Authorization"_s));
}

TEST_F(ClientTest, PasswordChangeDemandRaisesTheFlag)
{
    service().forceAnswer("/v1/things", {.status = 403, .code = "password_change_required", .message = "Change it."});
    auto e = failureOf(call(u"/things"_s));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, u"password_change_required"_s);
    // The service's own sentence is shown, and the code is still passed on, so a caller can react
    // to it while the flag is raised on the client.
    EXPECT_EQ(e->message, u"Change it."_s);
    EXPECT_TRUE(client->mustChangePassword().value());
}

TEST_F(ClientTest, RateLimitRetryWaitsAndGivesUp)
{
    using namespace std::chrono;
    // No announcement: 2 s then 4 s (plus the spread), a third 429 reaches the caller.
    service().forceAnswer("/v1/things", {.status = 429, .body = Json::object()});
    // Three requests in all: the first one, a repeat after 2 s and another after 4 s. The third
    // 429 is handed to the caller without a further wait.
    auto e = failureOf(call(u"/things"_s));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->statusCode, 429);
    EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(2150), milliseconds(4150)}));
    EXPECT_EQ(service().requestsTo("/v1/things").size(), 3u);

    // `waited` lists the expected pauses and `sent` the requests the service saw, the first one
    // included. An empty list goes with a single request.
    struct Case {
        const char* name;
        std::optional<std::string> retryAfter;
        Json body;
        std::vector<milliseconds> waited;
        size_t sent;
    };
    // An announced delay is honoured up to 20 seconds inclusive; 21 or more goes to the caller at
    // once. A negative header counts as 0 and leaves the 150 ms spread. One that is no number is
    // ignored, so the first step of 2 s applies. A body naming another code, here "quota", is not
    // repeated.
    const std::vector<Case> cases{
        {"header 20 is waited", "20", Json::object(), {milliseconds(20150)}, 2},
        {"header 21 is not", "21", Json::object(), {}, 1},
        {"header 0", "0", Json::object(), {milliseconds(150)}, 2},
        {"body text", std::nullopt, Json::parse(R"({"retry_after": "3"})"), {milliseconds(3150)}, 2},
        {"other code", std::nullopt, Json::parse(R"({"code": "quota"})"), {}, 1},
        {"header past any range is not waited", "10000000000000", Json::object(), {}, 1},
        {"negative header: at once", "-5", Json::object(), {milliseconds(150)}, 2},
        {"header not a number: the first step", "soon", Json::object(), {milliseconds(2150)}, 2},
        {"body of 10^13 s", std::nullopt, Json::parse(R"({"retry_after": 1e13})"), {}, 1},
    };
    for (const auto& c : cases) {
        service().clearFaults();
        service().clearRequests();
        waits.clear();
        // Forced once, so a repeat gets past the 429. That makes two requests the sign of exactly
        // one retry.
        service().forceAnswer("/v1/things", {.status = 429, .body = c.body, .retryAfter = c.retryAfter}, 1);
        kvtest::run(call(u"/things"_s));
        EXPECT_EQ(waits, c.waited) << c.name;
        EXPECT_EQ(service().requestsTo("/v1/things").size(), c.sent) << c.name;
    }

    // A 429 then a 503: the caller gets the 503.
    service().clearFaults();
    // Answers with a count on the same path are served in the order they were added: the first
    // attempt meets the 429 and its repeat meets the 503.
    service().forceAnswer("/v1/things", {.status = 429, .body = Json::object()}, 1);
    service().forceAnswer("/v1/things", {.status = 503, .body = Json::object()}, 1);
    auto second = failureOf(call(u"/things"_s));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->statusCode, 503);

    // Never repeated: sign-in, an opt-out.
    service().clearFaults();
    service().clearRequests();
    waits.clear();
    // No count here, so a repeated sign-in would meet the same 429 and show up as a second
    // request. The same holds for the opt-out below.
    service().forceAnswer("/v1/auth/login", {.status = 429, .body = Json::object()});
    failureOf(client->login(u"a@b.c"_s, u"pw"_s));
    EXPECT_EQ(service().requestsTo("/v1/auth/login").size(), 1u);
    service().forceAnswer("/v1/things", {.status = 429, .body = Json::object()});
    auto r = kv::requests::request(u"GET"_s, u"/things"_s);
    r.extra.rateLimitNoRetry = true;
    failureOf(kv::ApiClientTestAccess::send(*client, r));
    EXPECT_EQ(service().requestsTo("/v1/things").size(), 1u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(ClientTest, SignInWithTheAuthenticatorCode)
{
    const auto& pw = service().options().seed.password;
    const QString email = QString::fromStdString(seed().totpUser.email);
    // The password alone is right but not enough: the service answers with a failure whose code
    // asks for the second factor, and the client must stay signed out.
    auto first = failureOf(client->login(email, QString::fromStdString(pw)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, u"totp_required"_s);
    EXPECT_FALSE(client->loggedIn().value());
    // The failure's body carries the token that ties the second attempt to this one. It may be
    // missing, so it is looked up as a pointer and checked before use.
    const Json* mfa = first->body ? kv::json::at(*first->body, "mfa_token") : nullptr;

    kv::LoginCodes codes;
    codes.totpCode = QString::fromStdString(service().options().seed.totpCode);
    if (mfa && mfa->is_string())
        codes.mfaToken = QString::fromStdString(mfa->get<std::string>());
    codes.smsCode = QString(); // empty: not sent
    auto out = kvtest::run(client->login(email, QString::fromStdString(pw), codes));
    ASSERT_TRUE(out.value) << (out.error ? "failed" : "");
    EXPECT_EQ(out.value->email, email);
    EXPECT_TRUE(client->loggedIn().value());
    EXPECT_TRUE(vault.items.contains(ApiClient::kTokenKey));
    // Let whatever the sign-in still has on its way end before the fixture tears the client
    // down, so no request is left running.
    ASSERT_TRUE(kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    // The last of the two sign-in requests, the one that carried the codes.
    const auto sent = service().requestsTo("/v1/auth/login").back().jsonBody();
    EXPECT_FALSE(sent.contains("sms_code"));
    EXPECT_EQ(sent.value("device_name", ""), kv::DeviceIdentity::deviceName().toStdString());
    EXPECT_EQ(sent.value("platform", ""), "macos");
    EXPECT_EQ(sent.value("device_id", "").size(), 43u);
    // Body keys in the order the sign-in request writes them.
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it)
        keys.push_back(it.key());
    // Compares the first six keys alone, since the code fields are added after them. The order
    // survives because this Json type keeps keys as they were written.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"email", "password", "device_name", "device_id", "device_title", "platform"}));
}

TEST_F(ClientTest, DemoOverOwnSessionEndsBackInIt)
{
    const auto& pw = service().options().seed.password;
    const QString email = QString::fromStdString(seed().admin.email);
    auto signedIn = kvtest::run(client->login(email, QString::fromStdString(pw)));
    ASSERT_TRUE(signedIn.value);
    // The person's own token, remembered to check that the demo lies over the session without
    // replacing it.
    const QString own = *client->token();

    auto demo = kvtest::run(client->demo().startDemo());
    ASSERT_TRUE(demo.value);
    EXPECT_TRUE(demoFlag.active.value());
    // During the demo the stored token and token() still belong to the person, while the bearer
    // sent with requests is the demo's. Leaving the demo can therefore go back without a new
    // sign-in.
    EXPECT_EQ(client->token(), own);
    EXPECT_EQ(vault.items.value(ApiClient::kTokenKey), own);
    EXPECT_NE(client->authorization(), u"Bearer "_s + own);

    kvtest::run(client->demo().exitDemo());
    EXPECT_FALSE(demoFlag.active.value());
    EXPECT_EQ(client->authorization(), u"Bearer "_s + own);
    EXPECT_TRUE(client->loggedIn().value());
    // The own user is loaded again.
    ASSERT_TRUE(client->user());
    EXPECT_EQ(client->user()->email, email);
    EXPECT_FALSE(vault.items.contains(ApiClient::kDemoTokenKey));
}

TEST_F(ClientTest, DemoWhileSignedOutEndsSignedOut)
{
    // With no session underneath, the demo counts as signed in while it lasts, and leaving it has
    // nothing to go back to.
    auto demo = kvtest::run(client->demo().startDemo());
    ASSERT_TRUE(demo.value);
    EXPECT_TRUE(client->loggedIn().value());
    kvtest::run(client->demo().exitDemo());
    EXPECT_FALSE(client->loggedIn().value());
    EXPECT_FALSE(client->httpClient()->headers().contains(u"Authorization"_s));
}

TEST_F(ClientTest, DemoStartFailureRestoresTheOwnBearer)
{
    makeClient(adminToken());
    const QString before = client->authorization();
    // An answer with status 200 but no token in it. The start must fail on the content, which is
    // why the exception carries 200 as its status.
    service().forceAnswer("/v1/auth/demo", {.status = 200, .body = Json::parse(R"({"user": {}})")}, 1);
    auto e = failureOf(client->demo().startDemo());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, kv::Strings::of(u"demo.start_failed"_s));
    EXPECT_EQ(e->statusCode, 200);
    // Whatever the attempt did to the bearer on its way, the person's own one is in place
    // afterwards and the demo flag is down.
    EXPECT_EQ(client->authorization(), before);
    EXPECT_FALSE(demoFlag.active.value());
}

TEST_F(ClientTest, SignOutWinsOverATokenStillBeingWritten)
{
    // A QCoro task starts running when it is called, so the write of the token is already under
    // way when the sign-out begins on the next line. Swapping the two calls would test the
    // opposite race.
    auto storing = kv::ApiClientTestAccess::storeToken(*client, u"fresh-token"_s);
    auto clearing = kv::ApiClientTestAccess::clearToken(*client);
    // The sign-out is awaited first and the write afterwards, so the write finishes last and would
    // bring the session back if it did not notice that it had been overtaken.
    kvtest::run(std::move(clearing));
    kvtest::run(std::move(storing));
    kvtest::drainEvents();
    EXPECT_FALSE(client->loggedIn().value());
    EXPECT_FALSE(client->token());
    EXPECT_FALSE(client->httpClient()->headers().contains(u"Authorization"_s));
    EXPECT_FALSE(vault.items.contains(ApiClient::kTokenKey));
}

TEST_F(ClientTest, BearerOnlyToTheServiceOrigin)
{
    makeClient(adminToken());
    // "localhost" is another origin than "127.0.0.1" for the same service.
    const QString other = u"http://localhost:"_s + QString::number(baseQUrl().port()) + u"/v1/ping"_s;
    // The request reaches the same running service, but by an origin that differs in its host
    // name, so the bearer must stay behind.
    kvtest::run(client->fetchSignedBytes(other));
    const auto logged = service().requestsTo("/v1/ping");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_FALSE(logged[0].header("Authorization").has_value());

    // A document address merely starting like the service's is not the service's.
    service().forceAnswer("/v1/companies/abc/files/preview-url",
                          {.status = 200, .body = Json::parse(R"({"url": "x"})")});
    const QString lookalike = rootUrl() + u"0/doc.pdf"_s;
    auto out = kvtest::run(client->previewUrl(kv::DossierToken{u"abc"_s}, lookalike));
    EXPECT_EQ(out.value, std::optional<QString>(u"x"_s));
    // The service's own address comes back unchanged. The forced answer is still in force, so
    // asking the service for a preview would have given "x" here.
    auto own = kvtest::run(client->previewUrl(kv::DossierToken{u"abc"_s}, rootUrl() + u"/v1/doc.pdf"_s));
    EXPECT_EQ(own.value, std::optional<QString>(rootUrl() + u"/v1/doc.pdf"_s));
}

TEST_F(ClientTest, AnAnswerTooDeepFailsWithTheGenericTextAndOneTooLargeSaysSo)
{
    makeClient(adminToken());
    const QString email = QString::fromStdString(seed().admin.email);
    const QString password = QString::fromStdString(service().options().seed.password);
    for (const kvtest::HostileAnswer& hostile : kvtest::kHostileAnswers) {
        // An answer over the size bound has a text of its own; any other fault in the reading ends
        // in the general network text.
        const QString generic = kv::Strings::in(
            u"fr"_s, hostile.fault == kv::JsonFault::TooLarge ? u"error.answer_too_large"_s : u"error.network"_s);
        const std::string text = hostile.text();
        // Both a success and an error status are tried, because the two are read on different
        // paths: one for its content, the other for its message and fields.
        for (const int status : {200, 422}) {
            service().clearFaults();
            // Each forced answer serves one call, so the sign-in and the company list below both
            // meet the hostile text and neither is left over for the next round.
            service().forceAnswer("/v1/auth/login", kvtest::jsonAnswer(text, status), 1);
            service().forceAnswer("/v1/companies", kvtest::jsonAnswer(text, status), 1);
            const auto signIn = failureOf(client->login(email, password));
            ASSERT_TRUE(signIn) << hostile.name << " " << status;
            EXPECT_EQ(signIn->message, generic) << hostile.name << " " << status;
            EXPECT_EQ(signIn->statusCode, status) << hostile.name;
            // An answer that could not be read is not passed on, though its status still is.
            EXPECT_FALSE(signIn->body) << hostile.name;
            const auto dossiers = failureOf(client->companies().companies());
            ASSERT_TRUE(dossiers) << hostile.name << " " << status;
            EXPECT_EQ(dossiers->message, generic) << hostile.name << " " << status;
        }
    }
    service().clearFaults();
    // The refusal was the answer's alone: the same calls answered as usual go through.
    EXPECT_FALSE(kvtest::run(client->companies().companies()).error);
}

TEST_F(ClientTest, AFilePastItsBoundIsRefusedSayingSo)
{
    makeClient(adminToken());
    // The text names the bound, 512, and not the size of the file that was announced.
    const QString tooLarge = kv::Strings::in(u"fr"_s, u"error.download_too_large"_s, {{u"size"_s, u"512"_s}});
    // 1.5 GB announced: refused before any of it is read, and named for what it is (the layer
    // below cuts off one that does not announce its length the same way).
    service().forceAnswer("/v1/downloads/year.pdf", {.status = 200, .fillerBytes = 1'500'000'000}, 1);
    // Calls the shared download step directly with a name and a receive limit of its own. The
    // limit of 60 seconds is far longer than a refusal based on the announced length should need.
    const auto failure = failureOf(
        kv::ApiClientTestAccess::download(*client, u"/downloads/year.pdf"_s, u"year.pdf"_s, std::chrono::seconds(60)));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, tooLarge);
}
