// Collecting the keys of a whole server filter: how many pages are asked for, with what,
// what comes back, and that a service whose paging never ends cannot keep it going.
#include <gtest/gtest.h>

#include "features/documents/logic/select_whole_filter.h"
#include "services/api_exception.h"
#include "support/run_task.h"
#include "util/doc_selection.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// A documents list of `total` rows with ids 1..total, paged as asked, unless told to
// misbehave.
struct WfFakeList {
    int total = 0;
    // When unset, wfServe works out the last page from the number of rows.
    std::optional<int> claimedLastPage{}; // a last page that does not match the rows
    bool ignoresPage = false;             // answers page 1 whatever is asked
    // The page that throws instead of answering; unset, no page fails.
    std::optional<int> failingPage{};
    std::vector<DocumentsQueryArgs> asked{};
};

// The arguments are taken by value, so the coroutine frame holds its own copy. The list is only
// pointed to and must outlive the task.
QCoro::Task<DocumentsPage> wfServe(WfFakeList* list, DocumentsQueryArgs args)
{
    // The request is noted before the failure below is thrown, so a page that fails still counts
    // as asked.
    list->asked.push_back(args);
    if (list->failingPage == args.page)
        throw ApiException(u"Service en maintenance"_s, 503);
    const int page = list->ignoresPage ? 1 : args.page;
    DocumentsPage answer;
    // With 250 rows and 200 per page, page 2 gives ids 201 to 250. Page 3 would start at 401, past
    // the upper bound of 250, so its answer has no rows.
    for (int id = (page - 1) * args.perPage + 1; id <= std::min(list->total, page * args.perPage); ++id) {
        ImportedDocument document;
        document.id = id;
        answer.data.push_back(document);
    }
    answer.total = list->total;
    answer.currentPage = page;
    // Rounds the division up: 450 rows give (450 + 199) / 200 = 3 pages and 400 rows give 2. No
    // rows would give 0, which is raised to 1.
    answer.lastPage = list->claimedLastPage.value_or(std::max(1, (list->total + args.perPage - 1) / args.perPage));
    co_return answer;
}

// The fetcher refers to the caller's list, which has to live as long as the fetcher; in return the
// test can read `asked` afterwards.
DocumentsPageFetcher wfFetcher(WfFakeList& list)
{
    return [&list](DocumentsQueryArgs args) { return wfServe(&list, std::move(args)); };
}

TEST(SelectWholeFilter, PagesAskedAndKeysCollected)
{
    // Collecting stops at the last page, at three pages, or at a page that brings no new key. With
    // 250 rows and 99 pages claimed, page 3 is empty and ends it; when page 1 is answered twice,
    // the second answer adds nothing and 200 keys remain.
    const struct {
        const char* name;
        WfFakeList list;
        int requests;
        int keys;
    } cases[] = {
        {"1200 rows: three pages, more than a batch", {.total = 1200}, 3, 600},
        {"450 rows: 200, 200 and 50", {.total = 450}, 3, 450},
        {"exactly 500 rows", {.total = 500}, 3, 500},
        {"400 rows: two full pages, the second the last", {.total = 400}, 2, 400},
        {"one page", {.total = 7}, 1, 7},
        {"nothing matches", {.total = 0}, 1, 0},
        // Faulty paging: a last page far away, then empty pages; or page 1 forever.
        {"empty page before the claimed last page", {.total = 250, .claimedLastPage = 99}, 3, 250},
        {"the same page again and again", {.total = 300, .claimedLastPage = 50, .ignoresPage = true}, 2, 200},
    };
    // Each case is copied because the run writes the requests into its list, and the table itself
    // is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = kvtest::run(collectWholeFilterKeys(DocumentsQueryArgs{}, wfFetcher(c.list)));
        ASSERT_TRUE(out.value);
        EXPECT_EQ(static_cast<int>(c.list.asked.size()), c.requests);
        // Stops the test on a wrong size, since front and back below need a list that is not
        // empty.
        ASSERT_EQ(out.value->size(), c.keys);
        if (c.keys > 0) {
            EXPECT_EQ(out.value->front(), documentKey(1)); // the service's order
            EXPECT_EQ(out.value->back(), documentKey(c.keys));
        }
        for (std::size_t i = 0; i < c.list.asked.size(); ++i) {
            EXPECT_EQ(c.list.asked[i].page, static_cast<int>(i) + 1);
            EXPECT_EQ(c.list.asked[i].perPage, 200);
        }
    }
}

TEST(SelectWholeFilter, KeepsTheFiltersAndDropsTheSort)
{
    DocumentsQueryArgs base;
    base.direction = u"purchase"_s;
    base.type = u"credit-notes"_s;
    base.status = u"pending"_s;
    base.q = u"acme"_s;
    base.from = QDate(2026, 1, 1);
    base.to = QDate(2026, 12, 31);
    base.thirdPartyId = 77;
    base.amountMin = Decimal::parse(u"10.50"_s);
    base.amountMax = Decimal::parse(u"900"_s);
    base.sort = u"date"_s;
    base.ascending = true;
    base.page = 4;
    base.perPage = 25;
    WfFakeList list{.total = 300};
    const auto out = kvtest::run(collectWholeFilterKeys(base, wfFetcher(list)));
    ASSERT_TRUE(out.value);
    // 300 rows take two pages. The second request is compared below, so it must exist.
    ASSERT_EQ(list.asked.size(), 2u);
    DocumentsQueryArgs expected = base;
    expected.sort.reset();
    expected.ascending = false;
    expected.perPage = 200;
    // The base asks for page 4 with 25 rows, but collecting starts at page 1 with 200 rows. The
    // second request is therefore page 2, with the filters unchanged.
    expected.page = 2;
    EXPECT_EQ(list.asked[1], expected);
}

// The 200 keys of the first page are not handed back as a partial result: the task ends with the
// exception and no value, and page 3 is not asked for.
TEST(SelectWholeFilter, AFailedPageEndsItWithTheFailure)
{
    WfFakeList list{.total = 1200, .failingPage = 2};
    const auto out = kvtest::run(collectWholeFilterKeys(DocumentsQueryArgs{}, wfFetcher(list)));
    EXPECT_FALSE(out.value);
    const auto failure = out.errorAs<ApiException>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, u"Service en maintenance"_s);
    EXPECT_EQ(list.asked.size(), 2u);
}

} // namespace
