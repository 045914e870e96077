// The keyboard and the commands: Esc's steps, moves, Return by group, recents, pins, the
// mandate, and the links handed to the application.
#include <gtest/gtest.h>

#include "host/panel/model/panel_fakes.h"
#include "host/panel/model/panel_overview_json.h"
#include "security/signin_links.h"

using namespace Qt::StringLiterals;
using namespace kvtest::panel;
using kv::panel::Json;

namespace {

// A model on its home list with three dossiers for user 4, the key under which the fake settings
// keep pins and recents. The table can be filled after load(), because requests stay queued until
// replyAll().
struct Loaded : PanelFixture {
    Loaded()
    {
        make();
        model->load(true);
        Json answer = overview(4, {{"d1", "Acme"}, {"d2", "Bureau"}, {"d3", "Café"}});
        // Makes d2 the one unlinked dossier, for which no mandate is requested.
        answer["dossiers"][1]["linked"] = false;
        api.table[u"panel/overview"_s] = answer;
        api.replyAll();
        api.replyAll();
    }
    const QxDossier& dossier(int i) const { return model->state().dossiers.at(i); }
    // Opens d1 and fills rows 0 to 3 with one hit of each group; the tests address them by row.
    // index.answer() needs a search to be waiting, so setQuery() must have started one without the
    // debounce being fired.
    void withHits()
    {
        model->openDossier(dossier(0));
        model->setQuery(u"loyer"_s);
        index.answer({{.group = QxHit::Group::sale, .remoteId = 1, .title = u"F2024/1"_s, .localFile = 10},
                      {.group = QxHit::Group::bank, .remoteId = 2, .title = u"Loyer mai"_s, .localFile = 11},
                      {.group = QxHit::Group::import, .remoteId = 3, .title = u"scan"_s, .localFile = 12},
                      {.group = QxHit::Group::message, .remoteId = 4, .title = u"Ann"_s, .localFile = 13}});
    }
};

// The order is settings, preview, query, dossier, then the panel itself. Each press undoes only
// the outermost of these, and the close action is called only when nothing else is left.
TEST(PanelCommands, EscapeUnwindsOneLevelAtATime)
{
    Loaded f;
    f.withHits();
    f.model->activate(f.model->state().hits[0]); // preview
    f.model->setShowSettings(true);
    f.model->escape();
    EXPECT_FALSE(f.model->state().showSettings);
    EXPECT_TRUE(f.model->state().preview);
    f.model->escape();
    EXPECT_FALSE(f.model->state().preview);
    EXPECT_EQ(f.model->state().query, u"loyer"_s);
    f.model->escape();
    EXPECT_TRUE(f.model->state().query.isEmpty());
    EXPECT_TRUE(f.model->state().openDossier);
    f.model->escape();
    EXPECT_FALSE(f.model->state().openDossier);
    EXPECT_EQ(f.closed, 0);
    f.model->escape();
    EXPECT_EQ(f.closed, 1);

    // On the home list a filter goes first; a query of blanks counts as a query.
    f.model->toggleKpiFilter(QxKpiFilter::vat);
    f.model->setQuery(u" "_s);
    f.model->escape();
    EXPECT_TRUE(f.model->state().query.isEmpty());
    EXPECT_TRUE(f.model->state().kpiFilter);
    f.model->escape();
    EXPECT_FALSE(f.model->state().kpiFilter);
    EXPECT_EQ(f.closed, 1);
}

TEST(PanelCommands, MovesClampAndThePreviewFollows)
{
    Loaded f;
    f.model->move(-1);
    EXPECT_EQ(f.model->state().selection, 0);
    // With three dossiers the last row is 2, so a move of 5 stops there instead of wrapping round.
    f.model->move(5);
    EXPECT_EQ(f.model->state().selection, 2);
    f.withHits();
    f.model->activate(f.model->state().hits[0]);
    ASSERT_TRUE(f.model->state().preview);
    f.model->move(1); // to the bank line: the application opens instead
    ASSERT_FALSE(f.opened.empty());
    EXPECT_EQ(f.opened.back().toString(QUrl::FullyEncoded), u"kestravon://open/company/d1?tab=bank&q=Loyer%20mai"_s);
    // The selection went on to row 1 although that row has no preview, so one more step reaches
    // the import in row 2. Its identifier joins the group and the remote id: "import-3".
    f.model->move(1);
    EXPECT_EQ(kv::panel::hitId(*f.model->state().preview), u"import-3"_s);
}

TEST(PanelCommands, ReturnAndCommandReturnByGroup)
{
    struct Case {
        int row;
        bool command;
        QString link; // opened, or empty
        bool previews;
    };
    // Row 9 matches no hit and stands for a dossier opened without a query. In the links, the
    // slash of "F2024/1" becomes %2F and the space of "Loyer mai" becomes %20.
    const std::vector<Case> cases{
        {0, false, {}, true},
        {0, true, u"kestravon://open/company/d1?tab=documents&q=F2024%2F1"_s, false},
        {1, false, u"kestravon://open/company/d1?tab=bank&q=Loyer%20mai"_s, false},
        {2, true, u"kestravon://open/company/d1?tab=documents"_s, false},
        {3, false, u"kestravon://open?qx_open=messenger&company=d1"_s, false},
        {9, true, u"kestravon://open/company/d1"_s, false},
        {9, false, {}, false},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message: row 1 with Return is 2, row 2 with
        // Command-Return is 5.
        SCOPED_TRACE(c.row * 2 + c.command);
        Loaded f;
        f.withHits();
        f.model->select(c.row);
        // Leaving and reopening the dossier drops the query and its hits. Command-Return then
        // hands over the bare dossier link, and Return has nothing to act on.
        if (c.row == 9)
            f.model->backToCabinet(), f.model->openDossier(f.dossier(0));
        f.model->confirm(c.command);
        EXPECT_EQ(f.opened.empty() ? QString() : f.opened.back().toString(QUrl::FullyEncoded), c.link);
        EXPECT_EQ(bool(f.model->state().preview), c.previews);
    }
    // Every dossier link is one the application reads back.
    const auto target = kv::links::parsePanel(u"kestravon://open/company/d1?tab=bank&q=Loyer%20mai"_s);
    // Parsing the link again shows that the encoded query survives the trip: "Loyer%20mai" comes
    // back as "Loyer mai".
    ASSERT_TRUE(target);
    EXPECT_EQ(target->company, u"d1"_s);
    EXPECT_EQ(target->query, u"Loyer mai"_s);
    EXPECT_TRUE(target->tab);
}

TEST(PanelCommands, HomeReturnOpensAndCommandReturnHandsOver)
{
    Loaded f;
    f.model->move(1);
    // Handing d2 over leaves it selected, so the Return that follows opens the same dossier inside
    // the panel.
    f.model->confirm(true);
    EXPECT_EQ(f.opened.back().toString(QUrl::FullyEncoded), u"kestravon://open/company/d2"_s);
    f.model->confirm(false);
    EXPECT_EQ(f.model->state().openDossier->id, u"d2"_s);
    EXPECT_EQ(f.model->state().mandate, u"none"_s) << "unlinked: no request";
    EXPECT_FALSE(f.api.waiting(u"companies/d2/drafts/mandate"_s));
}

TEST(PanelCommands, RecentsAndPins)
{
    Loaded f;
    f.model->openDossier(f.dossier(1));
    f.model->openDossier(f.dossier(0));
    f.model->openDossier(f.dossier(0));
    // Newest first and without repeats: opening d2, d1 and d1 again leaves d1, d2.
    EXPECT_EQ(f.model->state().recents, (QStringList{u"d1"_s, u"d2"_s}));
    // Eight entries fill the list. After the reload, opening d3 puts it in front and pushes out
    // the oldest, "h", so "g" becomes the last.
    f.settings.recentsOf.insert(4, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s});
    f.model->load(true);
    f.api.replyAll();
    f.model->openDossier(f.dossier(2));
    EXPECT_EQ(f.model->state().recents.size(), 8);
    EXPECT_EQ(f.model->state().recents.first(), u"d3"_s);
    EXPECT_EQ(f.model->state().recents.last(), u"g"_s);

    f.model->togglePin(f.dossier(2));
    f.model->togglePin(f.dossier(0));
    // Pins keep the order in which they were set, not that of the dossier list; toggling d3 again
    // removes it and leaves d1 in place.
    EXPECT_EQ(f.settings.pinsOf.value(4), (QStringList{u"d3"_s, u"d1"_s}));
    f.model->togglePin(f.dossier(2));
    EXPECT_EQ(f.model->state().pins, QStringList{u"d1"_s});
}

TEST(PanelCommands, MandateStatesAndDrafts)
{
    struct Case {
        const char* answer;
        QString mandate;
        std::optional<qint64> drafts;
    };
    // A mandate wins over a request when both are present, and a mandate that is not an object
    // counts as none. The drafts total of 6 is taken only with an active mandate; otherwise the
    // count is 0.
    const std::vector<Case> cases{
        {R"({"mandate": {}, "request": {}})", u"active"_s, 6},
        {R"({"request": {}})", u"requested"_s, 0},
        {R"({"mandate": "yes"})", u"none"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Loaded f;
        f.model->openDossier(f.dossier(0));
        f.api.reply(u"companies/d1/drafts/mandate"_s, Json::parse(c.answer));
        EXPECT_EQ(f.model->state().mandate, c.mandate);
        f.model->backToCabinet(); // the count still lands
        f.api.reply(u"companies/d1/drafts"_s, Json{{"meta", {{"total", 6}}}});
        EXPECT_EQ(kv::panel::counters(f.model->lists()).drafts, c.drafts);
    }
    // A mandate answer for a dossier left meanwhile is dropped.
    Loaded f;
    f.model->openDossier(f.dossier(0));
    // Opening d3 makes the answer for d1 stale, and d3's own answer has not come, so the mandate
    // stays unset.
    f.model->openDossier(f.dossier(2));
    f.api.reply(u"companies/d1/drafts/mandate"_s, Json{{"mandate", Json::object()}});
    EXPECT_FALSE(f.model->state().mandate);
}

TEST(PanelCommands, LockedPanelOpensNothing)
{
    Loaded f;
    f.withHits();
    // Set directly and not through set(), so the model gets no notice. It has to ask the lock
    // itself when a hit is activated, then open nothing and clear its dossiers.
    f.lock.lockedNow = true;
    f.model->activate(f.model->state().hits[1]);
    EXPECT_TRUE(f.model->locked());
    EXPECT_TRUE(f.opened.empty());
    EXPECT_TRUE(f.model->state().dossiers.isEmpty());
}

} // namespace
