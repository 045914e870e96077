#pragma once
// The stand-in service, started in-process on a free port for one test.
//
//     TEST_F(MyClientTest, ...) {        // class MyClientTest : public kvtest::TestServiceTest {};
//         client.setBaseUrl(baseUrl());  // "http://127.0.0.1:<port>/v1"
//         service().forceAnswer("/v1/companies", {.status = 429, .retryAfter = "1"}, 1);
//         ...
//         EXPECT_EQ(service().requestsTo("/v1/companies").size(), 2u);
//     }
//
// Or as a plain object where a fixture does not fit: `kvtest::TestServiceRunner runner;`.
// The seeded accounts and dossiers are in seed(), what a dossier's books hold in books(), the
// changes a test makes to the data in service().data(); the password and the second-factor
// code in service().options().seed. See tools/test-service/src/core/test_service.h for the whole API.
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/test_service.h"

namespace kvtest {

class TestServiceRunner {
public:
    TestServiceRunner();
    explicit TestServiceRunner(kvts::TestService::Options options);

    kvts::TestService& service() { return m_service; }
    const kvts::SeedFacts& seed() const { return m_service.seed(); }

    QString baseUrl() const; // "http://127.0.0.1:<port>/v1"
    QUrl baseQUrl() const;
    QString rootUrl() const; // without "/v1"

    // A bearer token for a seeded account, without signing in over HTTP.
    QString tokenFor(const std::string& email);

private:
    kvts::TestService m_service;
};

class TestServiceTest : public ::testing::Test {
public:
    // The suite seeds once and each case's service starts from its own copy of that seed: a
    // case sees the data a fresh service has, without paying for the seeding again.
    static void SetUpTestSuite() { s_image = std::make_shared<const kvts::SeedImage>(); }
    static void TearDownTestSuite() { s_image.reset(); }

protected:
    kvts::TestService& service() { return m_runner.service(); }
    const kvts::SeedFacts& seed() const { return m_runner.seed(); }
    QString baseUrl() const { return m_runner.baseUrl(); }
    QUrl baseQUrl() const { return m_runner.baseQUrl(); }
    QString tokenFor(const std::string& email) { return m_runner.tokenFor(email); }
    // Signed in as the firm's admin, who may open every dossier.
    QString adminToken() { return tokenFor(seed().admin.email); }
    // What the books of a seeded dossier (by seeding order) hold now.
    kvts::DossierBooks books(std::size_t dossier = 0)
    {
        return service().data().books(seed().dossiers.at(dossier).publicToken);
    }

private:
    // None when a suite sets itself up otherwise: its cases seed their own.
    static inline std::shared_ptr<const kvts::SeedImage> s_image;
    TestServiceRunner m_runner{kvts::TestService::Options{.image = s_image}};
};

} // namespace kvtest
