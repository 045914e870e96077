// The search of an open dossier: the readers, the merge, the debounce, the request sets,
// the flags, and which hits survive the service's answer.
#include <gtest/gtest.h>

#include "host/panel/model/panel_fakes.h"
#include "host/panel/model/panel_overview_json.h"
#include "panel_search.h"

using namespace Qt::StringLiterals;
using namespace kvtest::panel;
using kv::panel::Json;

namespace {

// The title follows from the id ("t3" for 3), so hits with the same id share a title unless a test
// sets another one. A value in `local` is what later tells a hit with a stored file from one
// without.
QxHit hit(QxHit::Group group, qint64 id, std::optional<qint64> local = {}, std::optional<QString> snippet = {})
{
    return {
        .group = group, .remoteId = id, .title = u"t"_s + QString::number(id), .snippet = snippet, .localFile = local};
}

// Reduces hits to strings such as "sale-3", so one expectation checks both which hits are present
// and in which order, and a failure prints readable names.
QStringList ids(const QList<QxHit>& hits)
{
    QStringList out;
    for (const auto& h : hits)
        out.append(kv::panel::hitId(h));
    return out;
}

TEST(PanelSearchReaders, ReadEveryItemWithFallbacks)
{
    // The results come back in the order documents, bank, imports, which the indexes below rely
    // on. The number 7 among the imports makes that whole array count as empty, so "scan.png" is
    // lost with it and 2 documents + 2 bank lines give 4.
    const auto search = parseSearch(Json::parse(R"({
        "documents": [{"id": 3, "kind": "expense"}, {"id": 4, "kind": "purchase", "number": "A-1", "subject": "Fût",
                       "amount": 12, "file_url": "https://f/a.pdf"}],
        "bank": [{"id": 5, "party": "Acme", "text": "transfer", "amount": -2.5}, {"id": 6, "text": "transfer"}],
        "imports": [{"name": "scan.png", "snippet": "x"}, 7]})"));
    ASSERT_EQ(search.size(), 4) << "an imports array with a non-object counts as empty";
    // "expense" is no known group, and the document is kept as a sale rather than dropped. Having
    // no number, it gets a dash as its title.
    EXPECT_EQ(search[0].group, QxHit::Group::sale);
    EXPECT_EQ(search[0].title, u"—"_s);
    EXPECT_EQ(search[1].title, u"A-1"_s);
    EXPECT_EQ(search[1].snippet, u"Fût"_s);
    EXPECT_EQ(search[1].amount, 12.0);
    EXPECT_EQ(search[1].fileUrl, u"https://f/a.pdf"_s);
    // A bank line takes its party as title and its text as snippet. When the party is missing, as
    // with id 6, the text moves up to be the title.
    EXPECT_EQ(search[2].title, u"Acme"_s);
    EXPECT_EQ(search[2].snippet, u"transfer"_s);
    EXPECT_EQ(search[3].title, u"transfer"_s);

    // Amounts may arrive as numbers or as strings with a decimal point. "12,50" with a comma gives
    // no amount, and the hit itself stays in the list with its title.
    const auto cloud = parseCloud(Json::parse(
        R"({"items": [{"id": 1, "amount": "12.50"}, {"id": 2, "amount": "12,50", "number": "N"}, {"id": 3, "amount": 4}]})"));
    ASSERT_EQ(cloud.size(), 3);
    EXPECT_EQ(cloud[0].amount, 12.5);
    EXPECT_FALSE(cloud[1].amount);
    EXPECT_EQ(cloud[1].title, u"N"_s);
    EXPECT_EQ(cloud[2].amount, 4.0);

    // The four matches cover the places a sender's name can be in: an object with a name,
    // `sender_name`, a plain string, and nowhere, which gives the dash. In the second match `body`
    // is a number, so the reader passes over it and takes `content`.
    const auto messages = parseMessages(Json::parse(R"({"matches": [
        {"id": 1, "sender": {"name": "Ann"}, "created_at": "2024-05-03T10:15:00Z", "text": "hello"},
        {"id": 2, "sender_name": "Bob", "body": 3, "content": "c"},
        {"id": 3, "sender": "Cy"}, {"id": 4}]})"));
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0].title, u"Ann"_s);
    // The timestamp is reduced to its day.
    EXPECT_EQ(messages[0].date, u"2024-05-03"_s);
    EXPECT_EQ(messages[0].snippet, u"hello"_s);
    EXPECT_EQ(messages[1].title, u"Bob"_s);
    EXPECT_EQ(messages[1].snippet, u"c"_s);
    EXPECT_EQ(messages[2].title, u"Cy"_s);
    EXPECT_EQ(messages[3].title, u"—"_s);
    // An empty optional would not compare equal to a QString, so this also demands that the
    // snippet is present, with no text in it.
    EXPECT_EQ(messages[3].snippet, QString());
}

TEST(PanelSearchMerge, KeepsFirstPlacesAddsLocalFilesOrdersByGroup)
{
    struct Case {
        const char* name;
        QList<QxHit> first, second;
        QStringList order;
    };
    // In the first case the hits arrive as cloud, bank, sale, then message, purchase, and leave in
    // group order. In the second, sale-9 is in both lists: it appears once, at its place in the
    // first list, and sale-5 follows the hits that were there before it.
    const std::vector<Case> cases{
        {"group order whatever the arrival",
         {hit(QxHit::Group::cloud, 1), hit(QxHit::Group::bank, 2), hit(QxHit::Group::sale, 3)},
         {hit(QxHit::Group::message, 4), hit(QxHit::Group::purchase, 5)},
         {u"sale-3"_s, u"purchase-5"_s, u"bank-2"_s, u"message-4"_s, u"cloud-1"_s}},
        {"equal groups keep their first appearance",
         {hit(QxHit::Group::sale, 9), hit(QxHit::Group::sale, 1)},
         {hit(QxHit::Group::sale, 5), hit(QxHit::Group::sale, 9)},
         {u"sale-9"_s, u"sale-1"_s, u"sale-5"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(mergeHits(c.first, c.second)), c.order) << c.name;

    // A service hit gains the local copy and, lacking one, the local snippet.
    QxHit service = hit(QxHit::Group::purchase, 12);
    // Both hits would otherwise be titled "t12", and the check could not tell whose title survived
    // the merge.
    service.title = u"service"_s;
    const QxHit local = hit(QxHit::Group::purchase, 12, 77, u"local words"_s);
    const auto merged = mergeHits({service}, {local});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].title, u"service"_s);
    // The local file and snippet are copied over because the service hit had neither, while its
    // own title stays.
    EXPECT_EQ(merged[0].localFile, 77);
    EXPECT_EQ(merged[0].snippet, u"local words"_s);
    // A kept hit with a local file ignores later duplicates.
    QxHit later = hit(QxHit::Group::purchase, 12, 99, u"other"_s);
    EXPECT_EQ(mergeHits({local}, {later})[0].localFile, 77);
}

// Brings a model to the point where dossier "d1" is open and no request is waiting. It is created
// inside each test rather than used through TEST_F, because `linked` differs by case and a loop
// needs a fresh model every time round. An unlinked dossier sends one search request, a linked one
// three.
struct OpenDossier : PanelFixture {
    explicit OpenDossier(bool linked = true)
    {
        make();
        model->load(true);
        Json answer = overview(4, {{"d1", "Acme"}});
        // Has to be set before the reply: the model takes the flag from this answer, and
        // `openDossier` below is handed the dossier read from it.
        answer["dossiers"][0]["linked"] = linked;
        api.reply(u"panel/overview"_s, answer);
        model->openDossier(model->state().dossiers[0]);
        api.replyAll(); // inbox and mandate
        // Forgets the requests made while opening, so that `sent[0]` in a test is the first
        // request of the search.
        api.sent.clear();
    }
};

TEST(PanelSearch, TypingFacAsksTheServiceOnceAfterTheWait)
{
    // Typing has two speeds here: the local index is asked at every change from two characters on,
    // while the service waits for the debounce and then gets just the last text.
    OpenDossier f;
    f.model->setQuery(u"f"_s);
    EXPECT_TRUE(f.index.searches.empty());
    EXPECT_TRUE(f.model->state().hits.isEmpty());
    f.model->setQuery(u"fa"_s);
    f.model->setQuery(u"fac"_s);
    // Three changes give two index searches, since "f" alone is too short to be looked up.
    ASSERT_EQ(f.index.searches.size(), 2u);
    EXPECT_EQ(f.index.searches[1].query, u"fac"_s);
    EXPECT_EQ(f.index.searches[1].dossier, u"d1"_s);
    EXPECT_TRUE(f.api.sent.empty());
    // The fake debounce records the wait instead of letting time pass, so the test decides below
    // when it is over.
    EXPECT_EQ(f.debounce->delays.back(), std::chrono::milliseconds(160));
    f.debounce->fire();
    // The three requests go out in a fixed order, search, cloud, messenger, and other tests answer
    // them by that order. All carry "fac"; "fa" never reaches the service.
    ASSERT_EQ(f.api.sent.size(), 3u);
    EXPECT_EQ(f.api.sent[0].path, u"companies/d1/panel/search"_s);
    EXPECT_EQ(f.api.sent[0].query, (QMap<QString, QString>{{u"q"_s, u"fac"_s}}));
    EXPECT_EQ(f.api.sent[1].query, (QMap<QString, QString>{{u"q"_s, u"fac"_s}, {u"per_page"_s, u"20"_s}}));
    EXPECT_EQ(f.api.sent[2].path, u"companies/d1/messenger/search"_s);
    EXPECT_TRUE(f.model->state().searching);
}

TEST(PanelSearch, OneLetterBetweenBlanksAsksNothing)
{
    OpenDossier f;
    // Three characters as typed, but one once the blanks are trimmed, so the length has to be
    // measured after trimming. Too short a query must also leave the debounce unarmed, or a
    // request would follow later.
    f.model->setQuery(u" \u00e9 "_s);
    EXPECT_TRUE(f.index.searches.empty());
    EXPECT_FALSE(f.debounce->pending());
    EXPECT_FALSE(f.model->state().searching);
    EXPECT_FALSE(f.model->state().searchFailed);
}

TEST(PanelSearch, FailureFlagsByRequestSet)
{
    struct Case {
        const char* name;
        bool linked;
        // Its size is also the number of requests expected: one for an unlinked dossier, three for
        // a linked one.
        std::vector<bool> succeeds; // search, cloud, messenger
        bool failed;
    };
    // One success among the requests is enough to clear the failure flag; it is raised when all of
    // them fail. For a dossier with a single request, that one decides.
    const std::vector<Case> cases{
        {"unlinked fails", false, {false}, true},
        {"unlinked succeeds", false, {true}, false},
        {"linked, one succeeds", true, {false, true, false}, false},
        {"linked, all fail", true, {false, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDossier f(c.linked);
        f.model->setQuery(u"acme"_s);
        f.debounce->fire();
        ASSERT_EQ(f.api.sent.size(), c.succeeds.size());
        for (std::size_t i = 0; i < c.succeeds.size(); ++i) {
            const QString path = f.api.sent[i].path;
            // An empty object is a successful answer that holds no hits, so finding nothing must
            // not be taken for a failure.
            f.api.reply(path, c.succeeds[i] ? QxPanelAnswer(Json::object()) : QxPanelAnswer(QxPanelFailure{}));
            // The search is over at the last answer, whether good or bad. With three requests,
            // `searching` is still true after the first and second and turns false after the
            // third.
            EXPECT_EQ(f.model->state().searching, i + 1 < c.succeeds.size());
        }
        EXPECT_EQ(f.model->state().searchFailed, c.failed);
    }
}

// The service's answer merges with the local hits of that same search: those with a stored
// file, or all of them when no request succeeded.
TEST(PanelSearch, ServiceAnswerKeepsTheLocalHitsOfItsOwnSearch)
{
    struct Case {
        const char* name;
        bool online;
        QStringList hits;
    };
    // Online, bank-3 goes because it has no stored file, and purchase-2 stays because it has file
    // 20; sale-1 is the service's own. Offline there is nothing to replace the local hits, so both
    // remain.
    const std::vector<Case> cases{
        {"online", true, {u"sale-1"_s, u"purchase-2"_s}},
        {"offline keeps the bank line", false, {u"purchase-2"_s, u"bank-3"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDossier f(false);
        // An earlier query's local hit stays on display while typing, not after the answer.
        f.model->setQuery(u"old"_s);
        // import-8 has a stored file on purpose: when it disappears after the answer, the reason
        // can only be that it belongs to the earlier query.
        f.index.answer({hit(QxHit::Group::import, 8, 80)});
        f.model->setQuery(u"loyer"_s);
        f.index.answer({hit(QxHit::Group::purchase, 2, 20), hit(QxHit::Group::bank, 3)});
        // The new local hits are merged with those on display, and group order puts the older
        // import last.
        EXPECT_EQ(ids(f.model->state().hits), (QStringList{u"purchase-2"_s, u"bank-3"_s, u"import-8"_s}));
        f.debounce->fire();
        const Json service = Json::parse(R"({"documents": [{"id": 1, "kind": "sale"}]})");
        f.api.reply(u"companies/d1/panel/search"_s,
                    c.online ? QxPanelAnswer(service) : QxPanelAnswer(QxPanelFailure{}));
        EXPECT_EQ(ids(f.model->state().hits), c.hits);
    }
}

TEST(PanelSearch, SelectionClampsWhenHitsShrink)
{
    struct Case {
        int hits;
        int selection;
    };
    // The selection starts at 7. With 3 hits it falls to the last index, 2; with none it becomes
    // 0, not -1; with 12 it is still in range and stays at 7.
    for (const Case& c : std::vector<Case>{{3, 2}, {0, 0}, {12, 7}}) {
        OpenDossier f(false);
        f.model->setQuery(u"acme"_s);
        QList<QxHit> many;
        for (int i = 0; i < 10; ++i)
            many.append(hit(QxHit::Group::sale, i)); // no stored file: gone once the service answers
        f.index.answer(many);
        // Ten hits leave room for seven steps, so the selection reaches 7 without meeting the end
        // of the list.
        for (int i = 0; i < 7; ++i)
            f.model->move(1);
        ASSERT_EQ(f.model->state().selection, 7);
        f.debounce->fire();
        Json docs = Json::array();
        // Ids from 100 on cannot coincide with the local hits 0 to 9, so no local hit is merged
        // into an answer and the count is exactly `c.hits`.
        for (int i = 0; i < c.hits; ++i)
            docs.push_back({{"id", 100 + i}});
        f.api.reply(u"companies/d1/panel/search"_s, Json{{"documents", docs}});
        EXPECT_EQ(f.model->state().selection, c.selection) << c.hits;
    }
}

TEST(PanelSearch, LateAnswersAfterLeavingChangeNothing)
{
    OpenDossier f;
    f.model->setQuery(u"acme"_s);
    f.debounce->fire();
    // Leaves while the index and all three requests are still unanswered. The search has to end
    // here, because the late answers are ignored and could not end it.
    f.model->backToCabinet();
    EXPECT_FALSE(f.model->state().searching);
    // This hit has a stored file and would outlive a service answer, so an empty list afterwards
    // shows that the late answer itself was dropped.
    f.index.answer({hit(QxHit::Group::sale, 1, 1)});
    f.api.reply(u"companies/d1/panel/search"_s, Json::parse(R"({"documents": [{"id": 1}]})"));
    EXPECT_TRUE(f.model->state().hits.isEmpty());
    EXPECT_FALSE(f.model->state().searching);
    EXPECT_FALSE(f.model->state().searchFailed);
}

} // namespace
