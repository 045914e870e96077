// The audit trail between its answers: what a query sends, the pager's bounds, the chain
// report, the actors offered, and which answer may change the page on screen (the last one
// asked for, and only when it arrives).
#include <gtest/gtest.h>

#include "features/compliance/logic/audit_state.h"
#include "services/endpoints/cloud.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::audit;

namespace {

// The total is passed apart from the ids, so an answer can claim 200 events while carrying two, as
// one page of a longer list does. The empty chain and the default empty actors keep both out of
// the way of tests that are not about them.
Json page(std::initializer_list<int> ids, std::int64_t total, Json actors = Json::array())
{
    Json items = Json::array();
    for (int id : ids)
        items.push_back(Json{{"id", id}, {"event", "document.created"}});
    return Json{{"items", items}, {"total", total}, {"chain", Json::object()}, {"actors", actors}};
}

TEST(AuditQuery, WhatTheServiceIsSent)
{
    struct Case {
        const char* name;
        Query query;
        Json sent;
        bool filtered;
    };
    // The text is trimmed before it is sent: " ACME " goes out as "ACME", and three spaces become
    // nothing. The user id stays a number, not text. Only the period's end carries a time; without
    // it, events later on 31 March would fall outside.
    const Case cases[] = {
        {"nothing", {}, Json::object(), false},
        // Spaces alone are no search: no "q", and no reset button.
        {"blank search", {.search = u"   "_s}, Json::object(), false},
        {"a whole period: its last day up to its last second",
         {.period = DateRange{QDate(2024, 3, 1), QDate(2024, 3, 31)}},
         Json{{"from", "2024-03-01"}, {"to", "2024-03-31 23:59:59"}},
         true},
        {"every filter",
         {.family = u"sending"_s, .userId = 7, .search = u" ACME "_s},
         Json{{"family", "sending"}, {"q", "ACME"}, {"user_id", 7}},
         true},
    };
    for (const Case& c : cases) {
        // The whole object is compared, so a parameter sent without its filter being set fails as
        // surely as a missing one.
        EXPECT_EQ(ApiClientCloud::auditQuery(c.query.filter()), c.sent) << c.name;
        EXPECT_EQ(c.query.filtered(), c.filtered) << c.name;
    }
}

TEST(AuditPager, Bounds)
{
    struct Case {
        int page;
        std::int64_t total;
        bool shown;
        QString text;
        bool back, on;
    };
    // A page holds 50 events: 50 make one page, 51 make two, and 6000 make 120. With no events the
    // text is "1 / 0" and the pager is hidden, as it is whenever a single page holds everything.
    const Case cases[] = {
        {1, 0, false, u"1 / 0"_s, false, false},
        {1, 50, false, u"1 / 1"_s, false, false},
        {1, 51, true, u"1 / 2"_s, false, true},
        {2, 51, true, u"2 / 2"_s, true, false},
        // The service serves no page past the hundredth: the pager says so, and stops there.
        {100, 6000, true, u"100 / 120"_s, true, false},
        {99, 6000, true, u"99 / 120"_s, true, true},
    };
    for (const Case& c : cases) {
        const Pager pager{c.page, c.total};
        EXPECT_EQ(pager.shown(), c.shown) << c.page << "/" << c.total;
        EXPECT_EQ(pager.text(), c.text) << c.page << "/" << c.total;
        EXPECT_EQ(pager.canGoBack(), c.back) << c.page << "/" << c.total;
        EXPECT_EQ(pager.canGoOn(), c.on) << c.page << "/" << c.total;
    }
}

TEST(AuditChain, IntactUnlessOneSaysNot)
{
    struct Case {
        const char* chain;
        bool ok;
    };
    // A report counts as intact unless an entry is an object whose "ok" is the boolean false. The
    // text "false", a null, a missing "ok" and a bare false beside the entries ("count") therefore
    // all leave it intact.
    const Case cases[] = {
        {R"({})", true},
        {R"(null)", true},
        {R"({"events": {"ok": true}, "exports": {"ok": true}})", true},
        {R"({"events": {"checked": 12}})", true}, // no "ok" at all
        {R"({"events": {"ok": true}, "exports": {"ok": false}})", false},
        {R"({"events": {"ok": "false"}, "count": false})", true}, // only the boolean false counts
        {R"({"events": {"ok": null}})", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chainOk(Json::parse(c.chain)), c.ok) << c.chain;
}

TEST(AuditActors, OnlyNumberedOnesAreOffered)
{
    // Three of the eight entries survive: ids 3, 5 and 7.0. The text id, the missing id and the
    // bare 6 are skipped. So are 1e300 and -1e19, which are numbers but lie beyond a 64-bit
    // integer, whose lowest value is about -9.2e18.
    const std::vector<Actor> actors = offeredActors(Json::parse(
        R"([{"id": 3, "name": "Anne"}, {"id": "4", "name": "Text id"}, {"id": 5}, {"name": "No id"}, 6, {"id": 7.0, "name": null},
           {"id": 1e300}, {"id": -1e19}])"));
    // ASSERT rather than EXPECT, because the lines below index the list and must not run when it
    // is shorter.
    ASSERT_EQ(actors.size(), 3u);
    EXPECT_EQ(actors[0].label, u"Anne"_s);
    EXPECT_EQ(actors[1].label, u"#5"_s);
    // 7.0 is accepted as the whole number 7, and its null name falls back to "#7", just as the
    // missing name of 5 does.
    EXPECT_EQ(actors[2].id, 7);
    EXPECT_EQ(actors[2].label, u"#7"_s);
}

TEST(AuditState, ReversedAnswersLeaveTheLastRequestsPage)
{
    State state;
    // Both requests are outstanding at once. Loading page 3 supersedes page 2, whichever answer
    // arrives first.
    const Request second = state.load(2);
    const Request third = state.load(3);
    EXPECT_EQ(state.apply(third, page({101, 102}, 200)), State::Outcome::applied);
    EXPECT_EQ(state.apply(second, page({51}, 200)), State::Outcome::dropped);
    // A late failure is ignored like a late answer; otherwise its error would appear over a page
    // that loaded well.
    EXPECT_EQ(state.fail(second, u"late"_s), State::Failure::dropped);
    EXPECT_EQ(state.page(), 3);
    ASSERT_EQ(state.items().size(), 2u);
    EXPECT_EQ(eventKey(state.items().front()), u"101"_s);
    EXPECT_FALSE(state.error());
}

TEST(AuditState, AFailedPageKeepsThePageAndEventsShown)
{
    State state;
    state.apply(state.load(1), page({1, 2}, 120));
    // Unfolded events are remembered by event key, not by row, so the entry can be checked again
    // after the failure.
    state.expanded.insert(u"2"_s);
    const Request next = state.load(2);
    // Until the answer comes the pager still names the page whose events are shown.
    EXPECT_EQ(state.pager().text(), u"1 / 3"_s);
    // With events on screen a failure is only a message; the notice is kept for when there is
    // nothing to show.
    EXPECT_EQ(state.fail(next, u"Service unavailable"_s), State::Failure::message);
    EXPECT_EQ(state.page(), 1);
    EXPECT_EQ(state.items().size(), 2u);
    EXPECT_EQ(state.total(), 120);
    EXPECT_TRUE(state.expanded.contains(u"2"_s));
    // The next good answer clears the failure.
    state.apply(state.load(2), page({51}, 120));
    EXPECT_EQ(state.page(), 2);
    EXPECT_FALSE(state.error());
}

TEST(AuditState, AFailureWithNothingShownIsTheNotice)
{
    State state;
    // A new state already counts as loading before the first request, so an empty list is not
    // mistaken for an answer.
    EXPECT_TRUE(state.loading());
    EXPECT_EQ(state.fail(state.load(1), u"down"_s), State::Failure::notice);
    EXPECT_FALSE(state.loading());
    EXPECT_EQ(state.error(), u"down"_s);
}

TEST(AuditState, FiltersStartOverAndActorsOutliveEmptyLists)
{
    State state;
    state.apply(state.load(1), page({1}, 300, Json::parse(R"([{"id": 3, "name": "Anne"}])")));
    state.apply(state.load(4), page({151}, 300));
    state.expanded.insert(u"151"_s);
    state.query.userId = 3;
    // reload() builds its request from the query as it stands, goes back from page 4 to page 1 and
    // folds every event, so the filter has to be set before the call.
    const Request filtered = state.reload();
    EXPECT_EQ(filtered.page, 1);
    EXPECT_EQ(filtered.query.userId, 3);
    EXPECT_TRUE(state.expanded.isEmpty());
    // A later answer without actors keeps the ones known; one with others replaces them.
    state.apply(filtered, page({1}, 1));
    EXPECT_EQ(offeredActors(state.actors()).size(), 1u);
    state.apply(state.load(1), page({1}, 1, Json::parse(R"([{"id": 8}])")));
    EXPECT_EQ(offeredActors(state.actors()).front().id, 8);
}

TEST(AuditState, TotalsOfAnyShape)
{
    struct Case {
        Json total;
        std::int64_t read;
    };
    // A fraction is cut, not rounded (12.9 gives 12), and digits sent as text are read. Null and
    // other text count as 0.
    const Case cases[] = {{Json(12.9), 12}, {Json("40"), 40}, {Json(nullptr), 0}, {Json("x"), 0}};
    for (const Case& c : cases) {
        // Each case gets its own state, so a total that could not be read shows as 0 and not as
        // the previous case's value.
        State state;
        Json answer = page({}, 0);
        answer["total"] = c.total;
        state.apply(state.load(1), answer);
        EXPECT_EQ(state.total(), c.read) << c.total.dump();
    }
}

TEST(AuditExport, FileNames)
{
    EXPECT_EQ(exportFileName(u"ACME"_s, u"tok"_s, u"pdf"_s), u"audit-ACME.pdf"_s);
    EXPECT_EQ(exportFileName(std::nullopt, u"tok"_s, u"csv"_s), u"audit-tok.csv"_s);
    // A name that is present but empty falls back to the second argument too; otherwise the file
    // would be called "audit-.csv".
    EXPECT_EQ(exportFileName(QString(), u"tok"_s, u"csv"_s), u"audit-tok.csv"_s);
}

} // namespace
