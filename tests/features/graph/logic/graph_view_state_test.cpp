/*
 * Checks the state behind the graph view without any widget: what is requested, which answer
 * counts, which nodes are hidden, and how history, search, taps and the party picker behave. The
 * state is either on a focus or in the overview of a period, and that choice decides both the
 * request and where the filter for open items is applied. Today's date and the tap times are
 * passed in, so the cases do not depend on the clock. Methods that may change the focus report
 * whether they did.
 */
#include <gtest/gtest.h>

#include "features/graph/logic/graph_view_state.h"
#include "graph_fixture.h"

using namespace kv;
using namespace kv::graph;
using namespace Qt::StringLiterals;
using kvtest::graphOf;

namespace {

const DateSpan kYear{QDate(2024, 1, 1), QDate(2024, 12, 31)};

// Three labels contain "acme" in differing case, and the statuses mix settled and open, so one
// answer serves the search, hiding and history cases.
const char* kNeighbourhood = R"({"focus": "document:1", "nodes": [
    {"id": "document:1", "ref_id": 1, "kind": "document", "status": "paid", "label": "Facture ACME"},
    {"id": "document:2", "ref_id": 2, "kind": "document", "status": "paid", "label": "acme avoir"},
    {"id": "document:3", "ref_id": 3, "kind": "document", "status": "open", "label": "Note", "amount": 1250.5},
    {"id": "bank_transaction:4", "ref_id": 4, "kind": "bank_transaction", "status": "lettered", "label": "Virement"},
    {"id": "third_party:5", "ref_id": 5, "kind": "third_party", "status": "paid", "label": "ACME sa"}]})";

QString plainAmount(Decimal d) { return d.toString(2); }

} // namespace

TEST(GraphViewState, AsksForTheFocusOrThePeriod)
{
    GraphViewState focused(u"document:1"_s, std::nullopt);
    const GraphFilter a = focused.request(QDate(2024, 5, 31));
    EXPECT_EQ(a.focus, u"document:1"_s);
    EXPECT_EQ(a.depth, 2);
    EXPECT_FALSE(a.from);
    EXPECT_FALSE(a.openOnly);
    // The default period is there even in focus mode, but it does not count as chosen by the user.
    EXPECT_EQ(focused.period(), GraphPeriod::last3Months);
    EXPECT_FALSE(focused.chosenPeriod());

    GraphViewState overview(std::nullopt, kYear);
    overview.setOpenOnly(true);
    const GraphFilter b = overview.request(QDate(2024, 5, 31));
    EXPECT_FALSE(b.focus);
    EXPECT_FALSE(b.depth);
    EXPECT_EQ(b.from, QDate(2024, 1, 1));
    EXPECT_EQ(b.to, QDate(2024, 12, 31));
    EXPECT_TRUE(b.openOnly);
}

TEST(GraphViewState, ThreeMonthsBackCarriesOverflowForward)
{
    // Three months before 31 May is 31 February, and the surplus days run into March: 3 March in
    // 2023, 2 March in the leap year 2024. QDate::addMonths would stop at the end of February
    // instead.
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2023, 5, 31), QDate(2023, 3, 3)},
        {QDate(2024, 5, 31), QDate(2024, 3, 2)},
        {QDate(2024, 2, 15), QDate(2023, 11, 15)},
        {QDate(2024, 1, 31), QDate(2023, 10, 31)},
    };
    for (auto [today, want] : cases)
        EXPECT_EQ(threeMonthsBefore(today), want) << today.toString(Qt::ISODate).toStdString();
    GraphViewState view(std::nullopt, std::nullopt);
    EXPECT_EQ(view.range(QDate(2023, 5, 31)), (DateSpan{QDate(2023, 3, 3), QDate(2023, 5, 31)}));
}

TEST(GraphViewState, OnlyTheLatestLoadCounts)
{
    GraphViewState view(std::nullopt, kYear);
    const int first = view.beginLoad();
    const int second = view.beginLoad();
    // The number from beginLoad identifies a load. The first was overtaken by the second, so its
    // end is refused and changes neither the loading flag nor the error.
    EXPECT_FALSE(view.endLoad(first, u"late"_s));
    EXPECT_TRUE(view.loading());
    EXPECT_FALSE(view.error());
    EXPECT_TRUE(view.endLoad(second, std::nullopt));
    EXPECT_FALSE(view.loading());
}

TEST(GraphViewState, OpenOnlyHidesSettledNeighboursInFocusAndNothingInTheOverview)
{
    const GraphData data = graphOf(kNeighbourhood);
    GraphViewState focused(u"document:1"_s, std::nullopt);
    // In focus mode the filter hides nodes of the answer already loaded and the result is false.
    // In the overview it is part of the request, so the result is true and nothing is hidden here.
    EXPECT_FALSE(focused.setOpenOnly(true));
    // document:1 is paid but stays as the focus, and third_party:5 stays although its status is
    // paid. What goes is the other paid document and the lettered bank line.
    EXPECT_EQ(focused.hiddenFor(data, data.focus), (QSet<QString>{u"document:2"_s, u"bank_transaction:4"_s}));

    GraphViewState overview(std::nullopt, kYear);
    EXPECT_TRUE(overview.setOpenOnly(true));
    EXPECT_TRUE(overview.hiddenFor(data, std::nullopt).isEmpty());

    // Turning off the focus's kind hides the focus too.
    focused.toggleKind(GraphKind::document);
    EXPECT_TRUE(focused.hiddenFor(data, data.focus).contains(u"document:1"_s));
    focused.toggleKind(GraphKind::document);
    EXPECT_FALSE(focused.hiddenFor(data, data.focus).contains(u"document:1"_s));
}

TEST(GraphViewState, HistoryGoesBackThroughOverviewAndRefocus)
{
    const GraphData data = graphOf(kNeighbourhood);
    GraphViewState view(u"document:1"_s, std::nullopt);
    EXPECT_TRUE(view.overview());
    // The view is already in the overview, so nothing changes and the result is false.
    EXPECT_FALSE(view.overview());
    EXPECT_TRUE(view.back());
    EXPECT_EQ(view.focus(), u"document:1"_s);

    GraphViewState fromOverview(std::nullopt, kYear);
    EXPECT_TRUE(fromOverview.refocus(*data.node(u"third_party:5"_s)));
    EXPECT_EQ(fromOverview.focus(), u"third_party:5"_s);
    // Asking again for the current focus, by node or by party number, is refused; otherwise back
    // would have to step through repeated entries.
    EXPECT_FALSE(fromOverview.refocus(*data.node(u"third_party:5"_s)));
    EXPECT_FALSE(fromOverview.pickParty(5));
    EXPECT_TRUE(fromOverview.pickParty(6));
    // The first step returns to third_party:5, the second to the overview, which is stored in the
    // history as an empty focus. After that nothing is left to go back to.
    EXPECT_TRUE(fromOverview.back());
    EXPECT_TRUE(fromOverview.back());
    EXPECT_EQ(fromOverview.focus(), std::nullopt);
    EXPECT_FALSE(fromOverview.back());

    // A period leaves focus mode without touching the history.
    fromOverview.refocus(*data.node(u"document:3"_s));
    fromOverview.pickPeriod(GraphPeriod::custom, DateSpan{QDate(2024, 2, 1), QDate(2024, 2, 29)});
    EXPECT_FALSE(fromOverview.focus());
    // The one entry is the overview left behind by the refocus on document:3.
    EXPECT_EQ(fromOverview.history().size(), 1u);
    EXPECT_EQ(fromOverview.chosenPeriod(), GraphPeriod::custom);
    EXPECT_EQ(fromOverview.request(QDate(2024, 5, 1)).from, QDate(2024, 2, 1));
}

TEST(GraphViewState, ANodeWithoutItsRecordIdRefocusesOnItsOwnId)
{
    const GraphData data = graphOf(R"({"nodes": [{"id": "document:88", "kind": "document"}]})");
    GraphViewState view(std::nullopt, kYear);
    EXPECT_TRUE(view.refocus(data.nodes[0]));
    EXPECT_EQ(view.focus(), u"document:88"_s);
}

TEST(GraphViewState, SearchStepsThroughVisibleMatchesAndWraps)
{
    const GraphData data = graphOf(kNeighbourhood);
    GraphViewState view(u"document:1"_s, std::nullopt);
    const QSet<QString> none;
    // The second argument tells whether to step on: false searches afresh and gives the first
    // match, true moves to the next one.
    EXPECT_EQ(view.runSearch(u"acme"_s, false, &data, none, plainAmount), u"document:1"_s);
    QStringList counters;
    counters << *view.searchCounter(u"acme"_s);
    for (int i = 0; i < 3; ++i) {
        view.runSearch(u"acme"_s, true, &data, none, plainAmount);
        counters << *view.searchCounter(u"acme"_s);
    }
    // The third step past the first match comes round to it again.
    EXPECT_EQ(counters, (QStringList{u"1/3"_s, u"2/3"_s, u"3/3"_s, u"1/3"_s}));

    // A hidden node is never a match; amounts are searched as written.
    EXPECT_EQ(view.runSearch(u" ACME "_s, false, &data, {u"document:1"_s}, plainAmount), u"document:2"_s);
    EXPECT_EQ(view.matches().size(), 2);
    // The amount 1250.5 is matched as the formatter writes it, with two decimals.
    EXPECT_EQ(view.runSearch(u"1250.50"_s, false, &data, none, plainAmount), u"document:3"_s);
    // Spaces only clear the matches.
    EXPECT_FALSE(view.runSearch(u"   "_s, false, &data, none, plainAmount));
    EXPECT_TRUE(view.matches().isEmpty());
    EXPECT_EQ(view.searchCounter(u"   "_s), QString());
    EXPECT_FALSE(view.runSearch(u"acme"_s, false, nullptr, none, plainAmount));
}

TEST(GraphViewState, TwoTapsUnder340MsOnOneCardRefocus)
{
    const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0));
    struct Case {
        QString second;
        int gapMs;
        TapOutcome outcome;
    };
    // The gap must be below 340 ms, so exactly 340 is a new first tap. A quick tap on another card
    // selects that card.
    const Case cases[] = {
        {u"a"_s, 339, TapOutcome::refocus},
        {u"a"_s, 340, TapOutcome::select},
        {u"b"_s, 100, TapOutcome::select},
    };
    for (const Case& c : cases) {
        GraphViewState view(std::nullopt, kYear);
        EXPECT_EQ(view.tap(u"a"_s, t0), TapOutcome::select);
        EXPECT_EQ(view.tap(c.second, t0.addMSecs(c.gapMs)), c.outcome) << c.gapMs;
    }
    // After a refocus the memory is gone: a third quick tap selects.
    GraphViewState view(std::nullopt, kYear);
    view.tap(u"a"_s, t0);
    view.tap(u"a"_s, t0.addMSecs(10));
    // Only 10 ms after the second tap; were that tap remembered, this would count as another
    // double tap.
    EXPECT_EQ(view.tap(u"a"_s, t0.addMSecs(20)), TapOutcome::select);
}

TEST(GraphViewState, ThePickerFindsASpacedVatPrefixAndStopsAt200)
{
    std::vector<ThirdParty> parties;
    for (int i = 0; i < 250; ++i) {
        ThirdParty p;
        p.id = i;
        // Pads the number to three digits, "Client 007", so that names sort in numeric order.
        p.name = u"Client %1"_s.arg(i, 3, 10, QChar(u'0'));
        parties.push_back(p);
    }
    ThirdParty acme;
    acme.id = 999;
    acme.name = u"acme"_s;
    acme.vatNumber = u"BE0123456789"_s;
    parties.push_back(acme);
    sortParties(parties);
    // By plain code units "Client" would come before "acme", since capitals precede small letters;
    // the sort ignores case.
    EXPECT_EQ(parties.front().name, u"acme"_s);
    // 250 names match and the result is cut to 200.
    EXPECT_EQ(filterParties(parties, u"client"_s).size(), 200u);
    // Case and the space are ignored on the way to BE0123456789. The cap applies to the matches,
    // not to the parties looked at.
    const auto vat = filterParties(parties, u"be 0123"_s);
    ASSERT_EQ(vat.size(), 1u);
    EXPECT_EQ(vat[0].id, 999);
    EXPECT_EQ(filterParties(parties, QString()).size(), 200u);
}
