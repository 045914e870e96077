// What a dossier download reads from the stand-in: paged lists that name their last page,
// the files behind statement files, VAT returns and exports, and signed links that lie on a
// second host, which answers them without a session and logs what it was sent.
#include "http_helpers.h"

#include "core/signed_file_host.h"
#include "support/test_service_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace tstest;

namespace {

// Every test here starts with its own client, the admin's token and a URL prefix for one dossier.
// The tests append the rest of the route to that prefix, such as "/exports", and send it through
// the two helpers below with the token as bearer.
class PrefetchRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        token = adminToken().toStdString();
        // at(0) throws when the seed holds no dossier, so an empty seed fails here and not later
        // as a wrong path.
        dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    }

    httplib::Result get(const std::string& path) { return client->Get(path.c_str(), bearer(token)); }

    // The status check is an EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value. Without an answer the caller gets a null Json and goes on, so a test checks
    // the shape before it reads keys.
    Json getJson(const std::string& path)
    {
        const auto result = get(path);
        EXPECT_TRUE(result && result->status == 200) << path << ": " << (result ? result->body : "no answer");
        return result ? bodyOf(result) : Json();
    }

    std::unique_ptr<httplib::Client> client;
    std::string token;
    std::string dossier;
};

TEST_F(PrefetchRoutes, PagedListsNameTheirLastPage)
{
    for (const char* list :
         {"/entries?page=1&per_page=1", "/documents?page=1&per_page=1", "/bank-transactions?page=1&per_page=1"}) {
        const Json page = getJson(dossier + list);
        // These two checks come before the reads because operator[] on a const Json requires that
        // the key exists.
        ASSERT_TRUE(page.is_object()) << list;
        ASSERT_TRUE(page.contains("last_page")) << list;
        EXPECT_TRUE(page["last_page"].is_number_integer()) << list;
        EXPECT_GE(page["last_page"].get<int>(), 1) << list;
        // One row a page: as many pages as rows.
        EXPECT_EQ(page["last_page"], std::max<int>(1, page.value("total", 0))) << list;
    }
}

TEST_F(PrefetchRoutes, StatementFilesVatReturnsAndExportsDownload)
{
    const Json coda = getJson(dossier + "/coda-files");
    ASSERT_FALSE(coda["data"].empty());
    const auto file =
        get(dossier + "/coda-files/" + std::to_string(coda["data"][0]["id"].get<long long>()) + "/download");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_FALSE(file->body.empty());

    const auto xml = get(dossier + "/vat-declarations/20261/xml");
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->status, 200);
    EXPECT_NE(xml->body.find("<?xml"), std::string::npos);

    const Json exports = getJson(dossier + "/exports");
    ASSERT_TRUE(exports["catalog"].is_array());
    ASSERT_FALSE(exports["catalog"].empty());
    const Json& row = exports["catalog"][0];
    const std::string format = row["formats"][0].get<std::string>();
    const Json company = getJson(dossier);
    ASSERT_FALSE(company["fiscal_years"].empty());
    const auto fiscalYear = std::to_string(company["fiscal_years"][0]["id"].get<long long>());
    // The code and format come from the catalogue's first row and the year from the dossier
    // itself, so the test asks for an export exactly as the service offers it.
    const auto exported = get(dossier + "/exports/" + row["code"].get<std::string>() + "?format=" + format
                              + "&fiscal_year_id=" + fiscalYear);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->status, 200) << exported->body;
    EXPECT_FALSE(exported->body.empty());
}

// A download keeps a copy of each year export: a service told which exports belong to a year
// marks every other row as belonging to none; by default no row says either way.
TEST(PrefetchCatalogue, OnlyTheNamedExportsBelongToAFiscalYear)
{
    const std::vector<std::string> named = {"customer-balance", "financial-statements"};
    for (const bool narrowed : {false, true}) {
        SCOPED_TRACE(narrowed ? "narrowed" : "by default");
        kvts::TestService::Options options;
        if (narrowed)
            options.seed.yearExports = named;
        // Each pass starts a service of its own, because the options are handed over when the
        // runner is constructed.
        kvtest::TestServiceRunner runner(options);
        auto client = clientFor(runner.service());
        const std::string token = runner.tokenFor(runner.seed().admin.email).toStdString();
        const auto answer = client->Get(
            ("/v1/companies/" + runner.seed().dossiers.at(0).publicToken + "/exports").c_str(), bearer(token));
        ASSERT_TRUE(answer && answer->status == 200);
        const Json catalogue = bodyOf(answer)["catalog"];
        // More rows than named codes means at least one row is not named, so the narrowed pass
        // does reach its else branch.
        ASSERT_GT(catalogue.size(), named.size());
        std::size_t ofAYear = 0;
        for (const Json& row : catalogue) {
            const std::string code = row.value("code", std::string());
            const bool isNamed = std::find(named.begin(), named.end(), code) != named.end();
            if (!narrowed || isNamed) {
                EXPECT_FALSE(row.contains("fiscal_year")) << code;
                // The bool adds 0 or 1. Without this count, a named code missing from the
                // catalogue would go unnoticed, since the loop checks only the rows that are
                // there.
                ofAYear += isNamed;
            } else {
                // The default of true makes a row without the key fail: an explicit false is
                // required here.
                EXPECT_EQ(row.value("fiscal_year", true), false) << code;
            }
        }
        EXPECT_EQ(ofAYear, named.size());
    }
}

TEST_F(PrefetchRoutes, SignedLinksLieOnASecondHostThatNeedsNoSession)
{
    const std::string address = "https://storage.example.net/doc-1.pdf";
    const Json answer = getJson(dossier + "/files/preview-url?url=" + httplib::detail::encode_query_param(address));
    const std::string link = answer.value("url", "");
    const std::string host = service().signedFileHostUrl();
    // rfind at position 0 tests for a prefix. It is fatal because the host is cut off the link by
    // its length further down.
    ASSERT_EQ(link.rfind(host + "/signed/", 0), 0u) << link;
    EXPECT_NE(host, service().rootUrl());
    // Signed twice: two links to the same file.
    const Json again = getJson(dossier + "/files/preview-url?url=" + httplib::detail::encode_query_param(address));
    EXPECT_NE(again.value("url", ""), link);

    httplib::Client storage(host);
    const std::string pathAndQuery = link.substr(host.size());
    const auto file = storage.Get(pathAndQuery.c_str(), {{"X-Device-Id", "device-1"}});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->body, kvts::SignedFileHost::bytesOf(address));
    // The path stays the same and only the query is replaced, so the 403 can come only from the
    // signature.
    const auto forged = storage.Get((pathAndQuery.substr(0, pathAndQuery.find('?')) + "?signature=forged").c_str());
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 403);

    const auto received = service().signedFileRequests();
    // The forged request is logged too: refusing it does not keep it out of the second host's
    // list.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].header("X-Device-Id"), "device-1"); // what reached it is kept for tests
    EXPECT_FALSE(received[0].header("Authorization"));
    // The service's own log does not hold them.
    for (const auto& r : service().requests())
        EXPECT_EQ(r.path.find("/signed/"), std::string::npos);
}

} // namespace
