/*
 * Checks the connector's rules as plain functions, without a service or a window: each test parses
 * JSON, calls the rules and compares what they return. The readers come first, because the rules
 * meet the same loose values, such as a number written as text. Filtering, tile counts and the
 * header check share the rows of kRows; filtering yields positions in that list, while a selection
 * holds row keys. Tests whose expected texts depend on the language set it with a
 * ConnectorLanguage, which puts French back when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "connector_fixture.h"
#include "features/connector/logic/connector_rules.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::connector;

namespace {

// One row of each kind the filters tell apart.
const char* kRows = R"([
  {"key":"p1","category":"pending","date":"2024-03-01","direction":"sale","number":"V-2024-001","party":"ACME sa","amount":"121.00","can_send":true,"rq_id":11},
  {"key":"p2","category":"pending","date":"01/03/2024","direction":"purchase","number":"A-17","party":"Brico Dépôt","amount":80.5,"can_send":true,"rq_id":12},
  {"key":"d1","category":"sent","date":"2023-11-20","direction":"purchase","number":"A-09","party":"Proximus","amount":"45.10","duplicate":{"kind":"local"}},
  {"key":"i1","category":"pending","ignored":true,"date":"2024-01-05","direction":"sale","number":"V-2024-000","party":"Dupont","duplicate":{"kind":"accountant"}},
  {"key":"e1","category":"error","date":"2024-02-02","direction":"sale","number":"V-2024-002","party":"Lemaire sprl","ref":"WA-77","can_retry":true,"id":4},
  {"key":"x1","category":"unknown_kind","date":"2024-04-04","direction":"sale"}
])";

// Turns the positions given by visibleRows into keys, in the same order, so a comparison checks
// the order of the rows as well as their presence. Each position must be valid in `items`.
QStringList keysOf(const std::vector<Json>& items, const std::vector<std::size_t>& rows)
{
    QStringList out;
    for (std::size_t i : rows)
        out << rowKey(items[i]);
    return out;
}

} // namespace

TEST(ConnectorReaders, IntegersAndRealsFromAnyValue)
{
    // A fraction reads through its printed text, cut at the "." and never rounded (7.9999999 is
    // 7, not 8); a whole value an int64 holds keeps all its digits; the exponent form and what
    // no int64 holds give 0, with no cast out of range.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12", 12},
        {R"("12.7")", 12},
        {"12.7", 12},
        {R"("abc")", 0},
        {"null", 0},
        {"true", 0},
        {R"("-3.9")", -3},
        {"[]", 0},
        {"7.9999999", 7},
        {"-0.9999999", 0},
        {"9.21e18", 9210000000000000000LL},
        {"1e19", 0},
        {"1e30", 0},
        {"-1e30", 0},
        {"1e-7", 0},
        {R"("7,9")", 0},
        {R"("9223372036854775808")", 0},
        {"18446744073709551615", 0},
    };
    // The two values too large for an int64 arrive differently: 1e19 is parsed as a floating-point
    // number and 18446744073709551615 as an unsigned integer, and both must give 0.
    for (const auto& [text, expected] : cases) {
        const Json value = Json::parse(text);
        EXPECT_EQ(integerOf(&value), expected) << text;
    }
    // A null pointer reads as 0, just like a JSON null.
    EXPECT_EQ(integerOf(nullptr), 0);
    const Json real = "80.5";
    EXPECT_DOUBLE_EQ(realOf(&real), 80.5);
    const Json word = "soon";
    EXPECT_DOUBLE_EQ(realOf(&word), 0);
}

TEST(ConnectorReaders, DatesShowTheirOwnDayAndInstantsTheUsersTime)
{
    // The object needs a name: a temporary would be destroyed at the end of the statement and put
    // French back at once, which matters for any other language.
    const kvtest::ConnectorLanguage french(u"fr"_s);
    struct Case {
        const char* json;
        QString brussels;
        QString newYork;
    };
    // In May, 08:15 UTC is 10:15 in Brussels and 04:15 in New York. A bare day has no time to
    // shift, so it is the same in both zones; text that is no date comes back as it was, and null
    // gives an empty string.
    const Case cases[] = {
        {R"("2024-05-02T08:15:00Z")", u"02/05/2024 10:15"_s, u"02/05/2024 04:15"_s},
        {R"("2024-05-02")", u"02/05/2024"_s, u"02/05/2024"_s},
        {R"("soon")", u"soon"_s, u"soon"_s},
        {"null", QString(), QString()},
    };
    for (const Case& c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(dateTimeText(&value, u"Europe/Brussels"_s), c.brussels) << c.json;
        EXPECT_EQ(dateTimeText(&value, u"America/New_York"_s), c.newYork) << c.json;
    }
    // A document's date keeps its own day whatever the zone; a late instant too, cut to its date.
    const Json day = "2024-05-02";
    EXPECT_EQ(dateText(&day), u"02/05/2024"_s);
    // This instant is already 3 May, 01:30, in Brussels, yet dateText takes no zone and keeps the
    // 2 May that is written.
    const Json late = "2024-05-02T23:30:00Z";
    EXPECT_EQ(dateText(&late), u"02/05/2024"_s);
}

TEST(ConnectorRules, CategoryFilterAndVisibleRows)
{
    const std::vector<Json> items = kvtest::rowsOf(kRows);
    struct Case {
        Filters filters;
        QStringList keys;
    };
    // Without a filter only the ignored i1 is left out; x1 stays although its category is unknown.
    // For 2024, p2 drops out because its date text starts with "01/03". The search ignores case
    // and outer blanks and also looks in the reference and in an amount sent as a number; filters
    // set together must all match.
    const Case cases[] = {
        {{}, {u"p1"_s, u"p2"_s, u"d1"_s, u"e1"_s, u"x1"_s}},
        {{.category = u"ignored"_s}, {u"i1"_s}},
        // Duplicates whatever their category; the ignored one only under "ignored".
        {{.category = u"duplicate"_s}, {u"d1"_s}},
        {{.category = u"pending"_s}, {u"p1"_s, u"p2"_s}},
        // The year compares the start of the date text.
        {{.year = 2024}, {u"p1"_s, u"e1"_s, u"x1"_s}},
        {{.direction = u"purchase"_s}, {u"p2"_s, u"d1"_s}},
        {{.search = u"  acme "_s}, {u"p1"_s}},
        {{.search = u"wa-77"_s}, {u"e1"_s}},
        {{.search = u"80.5"_s}, {u"p2"_s}},
        {{.category = u"pending"_s, .direction = u"sale"_s}, {u"p1"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(items, visibleRows(items, c.filters)), c.keys) << c.filters.category.toStdString();
    EXPECT_FALSE(Filters{}.differFromStart());
    EXPECT_TRUE(Filters{.search = u"x"_s}.differFromStart());
    // A search of blanks alone filters nothing, so it does not count as a change.
    EXPECT_FALSE(Filters{.search = u"  "_s}.differFromStart());
}

TEST(ConnectorRules, TilesCountLoadedRowsForAllAndTheServiceForTheRest)
{
    const std::vector<Json> items = kvtest::rowsOf(kRows);
    const Json counts = Json::parse(R"({"pending":"7","error":2.0,"sent":"x"})");
    // Six rows are loaded and the ignored one is not counted, which leaves 5.
    EXPECT_EQ(tileCount(u"all"_s, items, counts), 5);
    // The service's figure wins over the rows at hand: 7, although kRows holds only two pending
    // rows that are not ignored.
    EXPECT_EQ(tileCount(u"pending"_s, items, counts), 7);
    EXPECT_EQ(tileCount(u"error"_s, items, counts), 2);
    // One sent row is loaded, but a count that is no number reads as 0 and is not replaced by
    // counting rows; a missing count gives 0 as well.
    EXPECT_EQ(tileCount(u"sent"_s, items, counts), 0);
    EXPECT_EQ(tileCount(u"linked"_s, items, counts), 0);
    // A category the rules do not know still gets a role and an icon, so its row can be drawn.
    EXPECT_EQ(categoryRole(u"unknown_kind"_s), Role::muted);
    EXPECT_EQ(categoryIcon(u"unknown_kind"_s), u"description"_s);
}

TEST(ConnectorRules, HeaderCheckCoversTheVisibleRows)
{
    const std::vector<Json> items = kvtest::rowsOf(kRows);
    const std::vector<std::size_t> pending = visibleRows(items, {.category = u"pending"_s});
    // The selection holds keys, not positions, so it keeps its meaning when the filter changes the
    // visible rows.
    QSet<QString> selected;
    // With no visible row there is nothing to check, which is a state apart from "none selected".
    EXPECT_EQ(headerCheck(items, {}, selected), HeaderCheck::disabled);
    EXPECT_EQ(headerCheck(items, pending, selected), HeaderCheck::none);
    selected.insert(u"p1"_s);
    selected.insert(u"e1"_s); // hidden by the filter: stays selected
    EXPECT_EQ(headerCheck(items, pending, selected), HeaderCheck::some);
    // From "some", the toggle completes the selection: p2 joins p1.
    toggleVisible(items, pending, selected);
    EXPECT_EQ(headerCheck(items, pending, selected), HeaderCheck::all);
    // From "all", it clears only the visible p1 and p2, so the hidden e1 remains.
    toggleVisible(items, pending, selected);
    EXPECT_EQ(selected, QSet<QString>{u"e1"_s});
}

TEST(ConnectorRules, SelectionBarCountsAndLimits)
{
    const Json connected = Json::parse(R"({"connected":true,"send_enabled":true})");
    struct Case {
        const char* name;
        Json answer;
        int rows;         // eligible rows selected
        bool withIgnored; // plus an ignored one
        int eligible;
        int limit;
        bool overLimit;
        bool blockedHint;
    };
    // Adds a connection that can send, unless the case brings its own; that one is then used
    // whole, not merged with the default.
    const auto answerWith = [&](const char* extra) {
        Json answer = Json::parse(extra);
        if (!answer.contains("connection"))
            answer["connection"] = connected;
        return answer;
    };
    // A limit that is missing or 0 becomes 50, and one sent as text is read as a number, so 12
    // rows exceed "10". The blocked hint needs both an eligible row and a connection that cannot
    // send: the last case has no eligible row, hence no hint. A connection without send_enabled
    // counts as unable to send.
    const Case cases[] = {
        {"no send_max: 50", answerWith("{}"), 60, false, 60, 50, true, false},
        {"send_max 0: 50", answerWith(R"({"send_max":0})"), 3, true, 3, 50, false, false},
        {"send_max as text", answerWith(R"({"send_max":"10"})"), 12, false, 12, 10, true, false},
        {"uploads refused",
         answerWith(R"({"connection":{"connected":true,"send_enabled":true,"deposit_allowed":false}})"), 2, false, 2,
         50, false, true},
        {"sending off", answerWith(R"({"connection":{"connected":true}})"), 1, false, 1, 50, false, true},
        {"blocked without eligible", answerWith(R"({"connection":{}})"), 0, true, 0, 50, false, false},
    };
    for (const Case& c : cases) {
        std::vector<Json> items;
        QSet<QString> selected;
        for (int i = 0; i < c.rows; ++i) {
            // The ids start at 1 because an rq_id of 0 means there is no document to send.
            items.push_back(Json{{"key", "k" + std::to_string(i)}, {"can_send", true}, {"rq_id", i + 1}});
            selected.insert(u"k"_s + QString::number(i));
        }
        if (c.withIgnored) {
            // Marked can_send as well, to show that being ignored outweighs it: the row counts as
            // restorable, neither as eligible nor as ignorable.
            items.push_back(Json{{"key", "ign"}, {"can_send", true}, {"ignored", true}});
            selected.insert(u"ign"_s);
        }
        const SelectionSummary summary = summarise(c.answer, items, selected);
        EXPECT_EQ(summary.eligible, c.eligible) << c.name;
        EXPECT_EQ(summary.limit, c.limit) << c.name;
        EXPECT_EQ(summary.overLimit(), c.overLimit) << c.name;
        EXPECT_EQ(summary.blockedHint(), c.blockedHint) << c.name;
        EXPECT_EQ(summary.restorable, c.withIgnored ? 1 : 0) << c.name;
        EXPECT_EQ(summary.ignorable, c.rows) << c.name;
    }
}

TEST(ConnectorRules, SendingTakesOnlyRowsWithADocumentAndSumsExactly)
{
    struct Case {
        const char* name;
        const char* rows;
        std::vector<std::int64_t> ids;
        QString total;
    };
    // A row without a document leaves the total too: its amount of 5 gives 0.00. Of the three
    // rows, the first may not be sent and the third is ignored, so only id 4 and 12.50 remain.
    // can_send must be a real JSON true; the text "true" does not count.
    const Case cases[] = {
        {"0.1 + 0.2",
         R"([{"can_send":true,"rq_id":1,"amount":0.1},{"can_send":true,"rq_id":2,"amount":"0.2"}])",
         {1, 2},
         u"0.30"_s},
        // Counts in the button, but has no document to send.
        {"rq_id 0", R"([{"can_send":true,"rq_id":0,"amount":5}])", {}, u"0.00"_s},
        {"one of three eligible",
         R"([{"can_send":false,"rq_id":3,"amount":9},{"can_send":true,"rq_id":"4","amount":"12.5"},{"can_send":true,"rq_id":5,"ignored":true,"amount":1}])",
         {4},
         u"12.50"_s},
        {"can_send as text", R"([{"can_send":"true","rq_id":6}])", {}, u"0.00"_s},
    };
    for (const Case& c : cases) {
        const SendPlan plan = sendPlan(kvtest::rowsOf(c.rows));
        EXPECT_EQ(plan.ids, c.ids) << c.name;
        EXPECT_EQ(plan.total.toString(2), c.total) << c.name;
    }
    const std::vector<Json> rows = kvtest::rowsOf(R"([{"key":"a"},{"key":"b","ignored":true},{"ignored":true}])");
    // The flag says what is about to be done: true gathers the rows not yet ignored, false those
    // to restore. A row without a key yields an empty string rather than being skipped.
    EXPECT_EQ(ignoreKeys(rows, true), QStringList{u"a"_s});
    EXPECT_EQ(ignoreKeys(rows, false), (QStringList{u"b"_s, QString()}));
}

TEST(ConnectorRules, ProblemsAndQuota)
{
    const kvtest::ConnectorLanguage english(u"en"_s);
    const QString zone = u"Europe/Brussels"_s;
    // Sending switched off is not in itself a problem to report.
    EXPECT_TRUE(problems(Json::parse(R"({"connected":true,"send_enabled":false})"), zone).isEmpty());
    // An empty message from the service falls back to the interface's own text.
    EXPECT_EQ(problems(Json::parse(R"({"connected":true,"deposit_allowed":false,"deposit_denied_message":""})"), zone),
              QStringList{Strings::of(u"wav.deposit_denied"_s)});
    const QStringList all =
        problems(Json::parse(R"({"auth_error":"bad key","last_error":"timeout","halted_at":"2024-05-02",
                                                    "deposit_allowed":false,"deposit_denied_message":"Closed file"})"),
                 zone);
    ASSERT_EQ(all.size(), 4);
    // The service's detail follows the interface's own words after a separator.
    EXPECT_TRUE(all[0].endsWith(u" · bad key"_s));
    EXPECT_TRUE(all[2].contains(u"02/05/2024"_s)) << all[2].toStdString();
    // halted_at is a bare day here, so no time of day may appear beside it.
    EXPECT_FALSE(all[2].contains(u':'));
    EXPECT_EQ(all[3], u"Closed file"_s);

    const QuotaNumbers numbers =
        quota(Json::parse(R"({"requests_today":12,"requests_today_global":5,"quota_per_day":"1000"})"));
    EXPECT_EQ(numbers.forFile, 12);
    // The overall figure sent, 5, is below the file's own 12, so it is raised to 12: the whole is
    // not shown smaller than its part.
    EXPECT_EQ(numbers.all, 12);
    EXPECT_EQ(numbers.max, 1000);
}

TEST(ConnectorRules, LayoutsByWidth)
{
    struct Counter {
        int width;
        int lines;
        int perLine;
        int tileWidth;
    };
    // The figures fit nine tiles with gaps of 8: at 1072, (1072 - 8 × 8) / 9 = 112, and one pixel
    // less breaks them into lines of five, (1071 - 4 × 8) / 5 = 207 rounded down. A narrow width
    // still gets two per line, and at width 0 the tile width stops at 0 instead of going negative.
    const Counter counters[] = {{1000, 2, 5, 193}, {1072, 1, 9, 112}, {1071, 2, 5, 207}, {100, 5, 2, 46}, {0, 5, 2, 0}};
    for (const Counter& c : counters) {
        const CounterLayout layout = counterLayout(c.width);
        EXPECT_EQ(layout.lines, c.lines) << c.width;
        EXPECT_EQ(layout.perLine, c.perLine) << c.width;
        EXPECT_EQ(layout.tileWidth, c.tileWidth) << c.width;
    }
    struct List {
        int width;
        bool table;
        bool type;
        bool side;
    };
    // Each wider step keeps what the one before it had and adds one part: first the table, then
    // the type column, then the side panel.
    const List lists[] = {
        {800, false, false, false}, {900, true, false, false}, {1000, true, true, false}, {1100, true, true, true}};
    for (const List& c : lists) {
        const RowLayout layout = rowLayout(c.width);
        EXPECT_EQ(layout.table, c.table) << c.width;
        EXPECT_EQ(layout.typeColumn, c.type) << c.width;
        EXPECT_EQ(layout.sidePanel, c.side) << c.width;
    }
}

TEST(ConnectorRules, ProgressIsClampedAndShowsTheLastFourNewestFirst)
{
    const Progress high = readProgress(Json::parse(R"({"state":"running","pct":140})"));
    EXPECT_EQ(high.percent, 100);
    EXPECT_FALSE(high.ended());
    // The percentage is held between 0 and 100 at both ends, so -5 reads as 0 just as 140 reads as
    // 100.
    EXPECT_EQ(readProgress(Json::parse(R"({"pct":-5})")).percent, 0);
    const Progress logged =
        readProgress(Json::parse(R"({"state":"idle","log":[{"at":"1","msg":"a"},{"at":"2"},{"at":"3","msg":"c"},
        {"at":"4","msg":"d"},{"at":"5","msg":"e"},{"at":"6","msg":"f"}]})"));
    // Of six entries the last four are kept and turned round, each as its time, two spaces and its
    // message; the second, which has no message, falls outside them.
    EXPECT_EQ(logged.log, (QStringList{u"6  f"_s, u"5  e"_s, u"4  d"_s, u"3  c"_s}));
    // An idle state counts as ended, a running one does not.
    EXPECT_TRUE(logged.ended());
}
