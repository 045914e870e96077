// The history tab's model against the test service: what each filter sends, page 1 with the
// later pages, the export keeping the served name, and the refusals of load-more.
#include <gtest/gtest.h>

#include "features/books/logic/history_state.h"
#include "history_client.h"
#include "support/manual_time.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Drives HistoryTabState through a real ApiClient against the test service and checks both ends:
// what the model exposes and which requests the service logged. The inherited SetUp signs in, then
// each test on this fixture builds its own model, changes filters or pages, waits with settled and
// reads the log. Where fixed pages or refusals are needed, an answer is forced for one request,
// and it has to be in place before that request goes out. The filter test alone needs no service.
class HistoryStateTest : public kvtest::HistoryClientTest {
protected:
    // Runs until the query has an answer that is not loading.
    bool settled(HistoryTabState& state)
    {
        // Both conditions are needed: during a reload the previous value can still be there, and a
        // query that is not loading may have no value yet. Calling this straight after a setter
        // works because the setter puts the query into loading at once.
        return kvtest::runUntil([&] { return !state.query().loading() && state.query().value().has_value(); });
    }
    kvts::LoggedRequest lastHistoryRequest()
    {
        // The newest request is the last in the log. back() needs at least one entry, so call this
        // only after a history request was made.
        const auto requests = service().requestsTo("/v1/companies/" + dossier().toStdString() + "/history");
        return requests.back();
    }
};

TEST(HistoryRequestFilter, BlankFiltersAreLeftOut)
{
    struct Case {
        const char* name;
        HistoryFilters filters;
        Json query;
    };
    HistoryFilters blanks;
    blanks.type = u""_s;
    blanks.action = u""_s;
    // Three spaces trim to nothing, so no search key may be sent for them.
    blanks.search = u"   "_s;
    HistoryFilters every;
    every.userId = 7;
    every.type = u"journals"_s;
    every.action = u"deleted"_s;
    every.period = DateRange{QDate(2025, 7, 1), QDate(2025, 7, 31)};
    every.search = u"  Caisse "_s;
    // The full case shows the renaming on the way out: type becomes subject_type, the period
    // becomes from and to with both ends as ISO dates, and the search is sent trimmed under q.
    const std::vector<Case> cases = {
        {"nothing", {}, Json::object()},
        {"blanks only", blanks, Json::object()},
        {"every filter", every,
         Json{{"subject_type", "journals"},
              {"user_id", 7},
              {"action", "deleted"},
              {"from", "2025-07-01"},
              {"to", "2025-07-31"},
              {"q", "Caisse"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiClientHistory::historyQuery(historyRequestFilter(c.filters)), c.query) << c.name;
}

TEST_F(HistoryStateTest, FiltersRunAtOnceAndTheSearchAfterThePause)
{
    // The model sleeps on this clock, so the search pause ends when the test advances it and not
    // with real time.
    kvtest::ManualTime time;
    HistoryTabState state(*api, DossierToken{dossier()}, time.sleeper());
    state.refresh();
    ASSERT_TRUE(settled(state));
    EXPECT_GE(state.revisions().size(), 8u);

    state.setType(u"third_parties"_s);
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(lastHistoryRequest().queryValue("subject_type"), "third_parties");
    for (const HistoryRevision& r : state.revisions())
        EXPECT_EQ(r.subjectType, u"third_parties"_s);

    // Two setters run back to back, and the last request must reflect both: no subject type any
    // more, and the action deleted.
    state.setType(std::nullopt);
    state.setAction(u"deleted"_s);
    ASSERT_TRUE(settled(state));
    EXPECT_FALSE(lastHistoryRequest().hasQueryKey("subject_type"));
    ASSERT_EQ(state.revisions().size(), 1u);
    EXPECT_EQ(state.revisions().front().subjectLabel, u"Ancien client SA"_s);

    state.setAction(std::nullopt);
    ASSERT_TRUE(settled(state));
    // Counted after the cleared action has settled; otherwise that reload could be taken for the
    // search request.
    const std::size_t before = service().requestsTo("/v1/companies/" + dossier().toStdString() + "/history").size();
    state.setSearch(u"  Règle "_s);
    // Lets pending events run, so that a search sent without the pause would be in the log before
    // the count is compared.
    kvtest::drainEvents();
    EXPECT_EQ(service().requestsTo("/v1/companies/" + dossier().toStdString() + "/history").size(), before);
    time.advance(std::chrono::milliseconds(250));
    // The wait is for the new request first. Until it goes out the query may still hold its
    // settled earlier answer, and settled would return true too soon.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return service().requestsTo("/v1/companies/" + dossier().toStdString() + "/history").size() > before; }));
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(lastHistoryRequest().queryValue("q"), "Règle");
    ASSERT_EQ(state.revisions().size(), 1u);
}

TEST_F(HistoryStateTest, LaterPagesStayUntilPageOneIsAnsweredAgain)
{
    const std::string history = "/v1/companies/" + dossier().toStdString() + "/history";
    // An answer with a single revision, whose id tells the pages apart, and the paging fields from
    // which hasMore is worked out.
    auto page = [](std::int64_t id, int current, int last) {
        return Json{{"data", Json::array({Json{{"id", id}}})},
                    {"meta", {{"current_page", current}, {"last_page", last}}}};
    };
    HistoryTabState state(*api, DossierToken{dossier()});
    // The final 1 limits the forced answer to one request, so each page has to be set up just
    // before it is asked for.
    service().forceAnswer(history, {.status = 200, .body = page(1, 1, 3)}, 1);
    state.refresh();
    ASSERT_TRUE(settled(state));
    EXPECT_TRUE(state.hasMore());

    service().forceAnswer(history, {.status = 200, .body = page(2, 2, 3)}, 1);
    auto more = kvtest::run(state.loadMore());
    ASSERT_TRUE(more.value);
    // Two optionals are nested here: the outer one says that the task finished, the inner one
    // holds the text of a refusal. Finished and empty means the page was added.
    EXPECT_FALSE(more.value->has_value());
    EXPECT_EQ(state.page(), 2);
    EXPECT_TRUE(state.hasMore());
    // Page 2 is appended after page 1, so the revision with id 2 comes last.
    ASSERT_EQ(state.revisions().size(), 2u);
    EXPECT_EQ(state.revisions().back().id, 2);
    EXPECT_EQ(lastHistoryRequest().queryValue("page"), "2");

    // A refused next page changes nothing and says why.
    service().forceAnswer(history, {.status = 500, .body = Json{{"message", "Indisponible."}}}, 1);
    auto refused = kvtest::run(state.loadMore());
    ASSERT_TRUE(refused.value && refused.value->has_value());
    EXPECT_EQ(**refused.value, u"Indisponible."_s);
    // The page number moves only on success, so after the refusal 2 of 3 still stands and more can
    // be loaded.
    EXPECT_EQ(state.page(), 2);
    EXPECT_EQ(state.revisions().size(), 2u);
    EXPECT_TRUE(state.hasMore());
    EXPECT_FALSE(state.loadingMore());

    // A new filter: the later pages stay until page 1 answers, then go.
    service().holdAnswers(history, std::chrono::minutes(1), 1);
    // Taken before the filter changes, because the setter may send its request immediately.
    const std::size_t asked = service().requestsTo(history).size();
    state.setUser(seed().admin.id);
    // Once the request is logged and its answer is held back, the model is surely between asking
    // and receiving, the moment in which the old rows must still be there.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(history).size() > asked; }));
    EXPECT_EQ(state.revisions().size(), 2u);
    service().releaseDelays();
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.page(), 1);
    // Whether more follows is the service's word on page 1 now, not the forced pages' any more.
    const auto first =
        kvtest::run(api->history().history(DossierToken{dossier()}, historyRequestFilter(state.filters()), 1));
    // The same filters asked directly through the client give the reference for the row count and
    // for whether a further page exists.
    ASSERT_TRUE(first.value);
    EXPECT_EQ(state.hasMore(), first.value->lastPage > 1);
    EXPECT_EQ(state.revisions().size(), first.value->data.size());
    EXPECT_GE(state.revisions().size(), 8u);
    EXPECT_EQ(lastHistoryRequest().queryValue("user_id"), std::to_string(seed().admin.id));
    EXPECT_EQ(lastHistoryRequest().queryValue("page"), "1");
}

TEST_F(HistoryStateTest, AnAnswerWithoutPagingIsOnePage)
{
    // The body is a bare list without paging fields, which must read as page 1 of 1.
    service().forceAnswer("/v1/companies/" + dossier().toStdString() + "/history",
                          {.status = 200, .body = Json::array({Json{{"id", 1}}})}, 1);
    HistoryTabState state(*api, DossierToken{dossier()});
    state.refresh();
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.revisions().size(), 1u);
    EXPECT_FALSE(state.hasMore());
}

TEST_F(HistoryStateTest, TheExportKeepsTheServedNameAndTheFilters)
{
    HistoryTabState state(*api, DossierToken{dossier()});
    // There is no refresh here: setting a filter is enough to start the query.
    state.setAction(u"updated"_s);
    ASSERT_TRUE(settled(state));
    auto exported = kvtest::run(state.exportCsv());
    ASSERT_TRUE(exported.value && exported.value->file);
    EXPECT_EQ(exported.value->file->fileName, u"historique-"_s + dossier() + u".csv"_s);
    EXPECT_TRUE(exported.value->file->bytes.startsWith("id;action"));
    const auto requests = service().requestsTo("/v1/companies/" + dossier().toStdString() + "/history/export");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().queryValue("action"), "updated");
    // The export takes the filters of the list but no page, as it is not tied to the pages loaded
    // so far.
    EXPECT_FALSE(requests.front().hasQueryKey("page"));
    EXPECT_FALSE(state.exporting());

    service().forceAnswer("/v1/companies/" + dossier().toStdString() + "/history/export",
                          {.status = 403, .body = Json{{"message", "Export refusé."}}}, 1);
    auto refused = kvtest::run(state.exportCsv());
    ASSERT_TRUE(refused.value);
    // A refusal is returned as a text beside an absent file, and the exporting flag is lowered on
    // this path as well, so another export can follow.
    EXPECT_FALSE(refused.value->file);
    EXPECT_EQ(refused.value->failure, u"Export refusé."_s);
    EXPECT_FALSE(state.exporting());
}

} // namespace
