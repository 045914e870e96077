#pragma once
// Talking to the test service with cpp-httplib's client, for the service's own tests.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/test_service.h"
#include "support/test_service_fixture.h"
#include "util/json_text.h"

namespace tstest {

using kvts::Json;

inline std::unique_ptr<httplib::Client> clientFor(const kvts::TestService& service)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", service.port());
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    return client;
}

inline httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

inline httplib::Result postJson(httplib::Client& client, const std::string& path, const Json& body,
                                const httplib::Headers& headers = {})
{
    return client.Post(path.c_str(), headers, body.dump(), "application/json");
}

// The answer's body as JSON; fails the test when it is not JSON. Read as the client reads
// it: the client's reader is optimised in the sanitizer build, where nlohmann's own parser
// would run as unoptimised test code, and the lists of hundreds of documents these tests
// page through made that parse a quarter of their time.
inline Json bodyOf(const httplib::Result& result)
{
    EXPECT_TRUE(result) << "no answer: " << httplib::to_string(result.error());
    if (!result)
        return nullptr;
    Json body = kv::parseJson(result->body);
    EXPECT_FALSE(body.is_discarded()) << result->body;
    return body;
}

// Signs in with the seeded password and gives the token.
inline std::string signIn(httplib::Client& client, const kvts::TestService& service, const std::string& email)
{
    const auto result =
        postJson(client, "/v1/auth/login", Json{{"email", email}, {"password", service.options().seed.password}});
    EXPECT_TRUE(result);
    if (!result)
        return {};
    EXPECT_EQ(result->status, 200) << result->body;
    return bodyOf(result).value("token", std::string());
}

// Polls `done` (for work another thread does) for up to `limit`, which only ends a hang.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(60000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A test of the routes of one seeded dossier (the first), signed in as the firm's admin.
class DossierRoutesTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        auth = bearer(adminToken().toStdString());
        dossier = books();
    }
    // The JSON answer of a GET below the dossier's path.
    Json get(const std::string& tail) { return bodyOf(client->Get((dossier.path() + tail).c_str(), auth)); }
    // A POST of a JSON body below the dossier's path.
    httplib::Result post(const std::string& tail, const Json& body = Json::object())
    {
        return client->Post((dossier.path() + tail).c_str(), auth, body.dump(), "application/json");
    }

    std::unique_ptr<httplib::Client> client;
    httplib::Headers auth;
    kvts::DossierBooks dossier;
};

} // namespace tstest
