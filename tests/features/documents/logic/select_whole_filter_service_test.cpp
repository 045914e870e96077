// Collecting a whole filter against the test service: the pages the client asks for and the
// arguments it sends with them.
#include <gtest/gtest.h>

#include "features/documents/logic/select_whole_filter.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Runs collectWholeFilterKeys through an ApiClient against the test service and judges it by the
// keys it returns and by the requests the service recorded. SetUp builds the client for the
// fixture's service, and addDocuments fills the service's database with rows that one search word
// can single out. The recorded requests are cleared before each collection, so the request at
// index i is the one for page i + 1.
class WholeFilterServiceTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
    }
    void TearDown() override
    {
        // Waits until the client has no request in flight, because the client and the stores it
        // was built with are destroyed right after this.
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
    }

    // Adds `count` pending purchases of 2026 to the first dossier, their subject holding `tag`.
    void addDocuments(const std::string& tag, int count)
    {
        service().withDatabase([&](kvts::Database& db) {
            const std::int64_t company = seed().dossiers.at(0).id;
            // The rows go in within one transaction, so 1200 inserts end in a single commit.
            kvts::Transaction transaction(db);
            auto insert = db.prepare("INSERT INTO documents (company_id, type, direction, subject, document_date, "
                                     "created_at) VALUES (?, 'purchases', 'purchase', ?, '2026-03-01', "
                                     "'2026-03-01T08:00:00Z');");
            for (int i = 0; i < count; ++i) {
                insert.with(company, tag + " " + std::to_string(i)).run();
                // One prepared statement serves every row, so it is reset before the next values
                // are bound to it.
                insert.reset();
            }
            transaction.commit();
        });
    }

    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string documentsPath() const { return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/documents"; }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
};

TEST_F(WholeFilterServiceTest, AsksPageAfterPageOfTheFilter)
{
    addDocuments("lotmille", 1200);
    addDocuments("lotquatre", 450);
    addDocuments("lotcinq", 500);
    // Each collection takes three pages of 200. For 450 rows that is 200 + 200 + 50 and for 500 it
    // is 200 + 200 + 100, while 1200 rows would fill six pages and the collection stops at the
    // third with 600 keys.
    const struct {
        const char* q;
        std::size_t requests;
        qsizetype keys;
    } cases[] = {{"lotmille", 3, 600}, {"lotquatre", 3, 450}, {"lotcinq", 3, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        service().clearRequests();
        DocumentsQueryArgs args;
        args.direction = u"purchase"_s;
        args.q = QString::fromLatin1(c.q);
        args.from = QDate(2026, 1, 1);
        args.to = QDate(2026, 12, 31);
        args.sort = u"amount"_s; // the view's sort is not the collection's
        auto out = kvtest::run(collectWholeFilterKeys(*api, DossierToken{token()}, args));
        ASSERT_TRUE(out.value);
        EXPECT_EQ(out.value->size(), c.keys);
        // removeDuplicates returns how many entries it took out, so 0 shows that no key was
        // collected from two pages.
        EXPECT_EQ(out.value->removeDuplicates(), 0);
        const auto requests = service().requestsTo(documentsPath());
        ASSERT_EQ(requests.size(), c.requests);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].queryValue("page"), std::to_string(i + 1));
            EXPECT_EQ(requests[i].queryValue("per_page"), "200");
            EXPECT_EQ(requests[i].queryValue("q"), c.q);
            EXPECT_EQ(requests[i].queryValue("direction"), "purchase");
            EXPECT_EQ(requests[i].queryValue("from"), "2026-01-01");
            EXPECT_FALSE(requests[i].hasQueryKey("sort"));
        }
    }
}

} // namespace
