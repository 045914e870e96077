// A dossier's activity and trash as the stand-in answers them: the feed in time order across
// its recorded lines and the entries' postings, and a trash whose dates follow the calendar.
#include "http_helpers.h"

#include "books/accounting_routes.h"
#include "support/test_service_fixture.h"

using namespace tstest;

namespace {

class HistoryRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override { client = clientFor(service()); }

    Json get(std::size_t dossier, const std::string& what)
    {
        const std::string target = "/v1/companies/" + seed().dossiers.at(dossier).publicToken + what;
        const auto result = client->Get(target.c_str(), bearer(adminToken().toStdString()));
        EXPECT_TRUE(result && result->status == 200) << target << ": " << (result ? result->body : "no answer");
        return result ? bodyOf(result) : Json();
    }

    std::unique_ptr<httplib::Client> client;
};

TEST_F(HistoryRoutes, TheActivityFeedIsNewestFirstWithUntimedLinesLast)
{
    // The seeded lines of July 2025 and the postings of the dossier's entries come in one list.
    const Json feed = get(1, "/activity")["data"];
    ASSERT_GT(feed.size(), 5u);
    bool untimedSeen = false;
    std::string previous;
    for (const Json& line : feed) {
        if (!line["at"].is_string()) {
            untimedSeen = true;
            continue;
        }
        EXPECT_FALSE(untimedSeen) << "a timed line after an untimed one: " << line.dump();
        const std::string at = line["at"].get<std::string>();
        if (!previous.empty()) {
            EXPECT_LE(at, previous) << "out of order: " << line.dump();
        }
        previous = at;
    }
    EXPECT_TRUE(untimedSeen);
}

TEST_F(HistoryRoutes, TheTrashShowsNoPurgeDateAlreadyPast)
{
    const std::string today = kvts::todayIso();
    for (const std::size_t dossier : {std::size_t(0), std::size_t(1)}) {
        const Json items = get(dossier, "/trash")["data"];
        ASSERT_FALSE(items.empty());
        for (const Json& item : items) {
            const std::string deleted = item["deleted_at"].get<std::string>();
            EXPECT_LE(deleted.substr(0, 10), today) << item.dump();
            if (item["purge_at"].is_null())
                continue;
            const std::string purge = item["purge_at"].get<std::string>();
            EXPECT_GT(purge.substr(0, 10), today) << item.dump();
            EXPECT_GT(purge, deleted) << item.dump();
        }
    }
}

} // namespace
