// Pending changes laid over the answers the views read: lists and records of the dossier,
// the dossier list and record, document lines, and whose changes show at all.
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/outbox.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::PendingMutation;
using Query = QMap<QString, QString>;

namespace {

// Builds a change of user 7 in dossier AB, the user and dossier most of the tests read as. Status,
// temporary id, parent id and action keep the defaults of PendingMutation; a caller that needs
// them sets them on the result.
PendingMutation changeOf(const QString& resource, const QString& op, std::optional<qint64> id = std::nullopt,
                         Json data = Json::object(), std::optional<Json> optimistic = std::nullopt)
{
    PendingMutation m;
    // A fresh id for each change, so two changes held at once in one case are told apart even when
    // their other fields are equal.
    m.clientMutationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.userScope = u"7"_s;
    m.company = u"AB"_s;
    // A fixed moment shared by the changes: it can't tell one from another, so a case that depends
    // on order has to get it from the order of its list.
    m.occurredAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    m.resource = resource;
    m.op = op;
    m.id = id;
    m.data = std::move(data);
    m.optimistic = std::move(optimistic);
    return m;
}

// A journal created offline under the temporary id -1. The id stands both in tempId and in the
// optimistic record, while the data sent has none. Status and scope are parameters because they
// decide whether the change shows: "rejected" or scope "8" must leave the answer as it was.
PendingMutation journalMade(const QString& status = u"pending"_s, const QString& scope = u"7"_s)
{
    PendingMutation m = changeOf(u"journals"_s, u"create"_s, std::nullopt, Json{{"name", "New"}, {"type", "sale"}},
                                 Json{{"id", -1}, {"name", "New"}, {"type", "sale"}, {"pending_sync", true}});
    m.tempId = -1;
    m.status = status;
    m.userScope = scope;
    return m;
}

// The row a list must show for journalMade(). It equals the optimistic record built there, so a
// change to one has to be made in the other, or the expected answers no longer match.
const Json kMade = {{"id", -1}, {"name", "New"}, {"type", "sale"}, {"pending_sync", true}};

// The data is empty, so the new status can reach a row only from the optimistic part. Id 7 is the
// first document of the lists in the tests.
PendingMutation documentBooked()
{
    PendingMutation m = changeOf(u"documents"_s, u"action"_s, 7, Json::object(), Json{{"status", "booked"}});
    m.action = u"book"_s;
    return m;
}

// Id 3 is the line and parentId 7 the document that holds it; both are needed to find the row. The
// expected line shows actual_account from the optimistic part and no account_id, so for a line the
// data sent is not what is displayed.
PendingMutation lineFixed()
{
    PendingMutation m =
        changeOf(u"document_lines"_s, u"update"_s, 3, Json{{"account_id", 60}}, Json{{"actual_account", {{"id", 60}}}});
    m.parentId = 7;
    return m;
}

// Aims at id 12, which one case holds twice: both copies must go and the total fall by two, from 3
// to 1.
const PendingMutation kPartyDeleted = changeOf(u"third_parties"_s, u"delete"_s, 12);
// The new name comes from the data and default_account from the optimistic part; the expected row
// has both, plus the pending_sync flag.
const PendingMutation kPartyEdited =
    changeOf(u"third_parties"_s, u"update"_s, 13, Json{{"name", "Acme SA"}}, Json{{"default_account", {{"id", 60}}}});
// There is no record id: the dossier is known by company alone. It pairs a plain field with a
// nested object because the answers treat them differently: the row in the dossier list takes only
// the name, the dossier record takes both, and the settings answer takes only the nested part.
const PendingMutation kSettings =
    changeOf(u"company_settings"_s, u"update"_s, std::nullopt, Json{{"name", "New"}, {"settings", {{"b", 2}}}});

// One read under a set of pending changes. An answer of nullopt means nothing is cached for the
// path, which differs from an empty list; expected is compared whole, so a stray flag or field
// fails the case.
struct Case {
    const char* name;
    std::vector<PendingMutation> changes;
    QString path;
    Query query;
    std::optional<Json> answer;
    std::optional<Json> expected;
};

// Gives each test its own temporary folder, store and outbox. The tests then run a whole table
// through that one outbox, emptying and refilling it with holdOnly().
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        // A raw pointer to a fixture member. The member is declared ahead of store, so it is
        // destroyed after the fixture's hold on the store is gone.
        options.secrets = &secrets;
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        // Checked before the dereference below. A fatal failure in SetUp keeps googletest from
        // running the test body, which uses outbox without a check.
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        store = *opened.value;
        outbox = std::make_unique<kv::Outbox>(store, kvtest::offlineContracts());
    }
    void TearDown() override
    {
        // The outbox works on the store, so it goes first; the flush then runs with no outbox left
        // to add changes, and ends before the temporary folder is deleted.
        outbox.reset();
        kvtest::run(store->flush());
    }

    // Makes the given changes the whole content of the outbox, queued in list order. That order is
    // part of a case: "added then edited" needs the create ahead of the update.
    void holdOnly(const std::vector<PendingMutation>& changes)
    {
        // Walks a copy, because remove() takes entries out of the outbox during the loop and would
        // disturb a walk over its own list.
        for (const kv::Outbox::Change& c : std::vector<kv::Outbox::Change>(outbox->all()))
            kvtest::run(outbox->remove(c));
        for (const PendingMutation& m : changes)
            ASSERT_TRUE(kvtest::run(outbox->enqueue(m)).value);
    }

    // What the text path makes of a cached answer's text is the text dumpJson writes of the
    // tree overlay() makes of it, byte for byte; gives whether the text path took it at all
    // (none: the caller lays the changes on the tree).
    bool expectTextAgrees(const QString& path, const Query& query, const std::string& text)
    {
        // Both paths start from the same text, so a difference between the results comes from how
        // the changes are laid on, not from the input.
        const std::optional<Json> shown = outbox->overlay(u"7"_s, path, query, kv::parseJson(text));
        const std::optional<std::string> written = outbox->overlayText(u"7"_s, path, query, text);
        // Declining is a valid outcome, not a failure here. Callers that expect the text path to
        // take a read check the returned value themselves.
        if (!written)
            return false;
        // If the text path gives an answer, the tree path must give one too; the test on the next
        // line keeps a missing one from being dereferenced.
        EXPECT_TRUE(shown);
        if (shown)
            EXPECT_EQ(*written, kv::dumpJson(*shown));
        return true;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed last,
    // after the outbox, the store and the secrets.
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::shared_ptr<kv::LocalStore> store;
    std::unique_ptr<kv::Outbox> outbox;
};

// Checks the tree path against answers written out by hand, then holds the text path to the tree.
// The tests below have no written answers and take the tree as their reference, so this table is
// what anchors them.
TEST_F(OverlayTest, PendingChangesShowInEveryAnswerOfTheirDossier)
{
    // The total of 1 matches the single row, so a create that shows must give 2, and one that is
    // filtered out, on page 2 or in another dossier must leave the answer equal to this.
    const Json page = {{"data", {{{"id", 1}}}}, {"total", 1}};
    // Both documents are pending. With the filter status=pending, booking document 7 drops its row
    // and the total goes from 2 to 1; without the filter the row stays as "booked" and the total
    // stays 2.
    const Json pendingDocuments = {{"data", {{{"id", 7}, {"status", "pending"}}, {{"id", 8}, {"status", "pending"}}}},
                                   {"total", 2}};
    // "ABC" begins with "AB", so matching a dossier by prefix would wrongly edit the second row.
    const Json rows = Json::array({{{"public_token", "AB"}, {"name", "Old"}, {"settings", {{"a", 1}}}},
                                   {{"public_token", "ABC"}, {"name", "Other"}}});
    const Json documents = {{"data", {{{"id", 7}, {"lines", {{{"id", 3}}, {{"id", 4}}}}}}}};
    const std::vector<Case> cases = {
        {"made: at the head of the first page",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {},
         page,
         Json{{"data", {kMade, {{"id", 1}}}}, {"total", 2}}},
        {"made: page 1 asked for",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {{u"page"_s, u"1"_s}},
         page,
         Json{{"data", {kMade, {{"id", 1}}}}, {"total", 2}}},
        {"made: not on the second page",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {{u"page"_s, u"2"_s}},
         page,
         page},
        {"made: not in a list filtered on another value",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {{u"type"_s, u"purchase"_s}},
         page,
         page},
        {"made: a filter it has no field for lets it in",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {{u"is_active"_s, u"1"_s}},
         Json::array(),
         Json::array({kMade})},
        {"made: no second copy",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {},
         Json{{"data", {{{"id", -1}, {"name", "Server"}}}}},
         Json{{"data", {{{"id", -1}, {"name", "Server"}}}}}},
        {"made: its own path, never cached", {journalMade()}, u"/companies/AB/journals/-1"_s, {}, std::nullopt, kMade},
        {"made: a total that is no number stays",
         {journalMade()},
         u"/companies/AB/journals"_s,
         {},
         Json{{"data", Json::array()}, {"total", "1"}},
         Json{{"data", {kMade}}, {"total", "1"}}},
        {"made: another dossier", {journalMade()}, u"/companies/ABC/journals"_s, {}, page, page},
        {"booked: leaves the list of pending ones",
         {documentBooked()},
         u"/companies/AB/documents"_s,
         {{u"status"_s, u"pending"_s}},
         pendingDocuments,
         Json{{"data", {{{"id", 8}, {"status", "pending"}}}}, {"total", 1}}},
        {"booked: shows its new status elsewhere",
         {documentBooked()},
         u"/companies/AB/documents"_s,
         {},
         pendingDocuments,
         Json{{"data", {{{"id", 7}, {"status", "booked"}, {"pending_sync", true}}, {{"id", 8}, {"status", "pending"}}}},
              {"total", 2}}},
        {"deleted: every copy goes, the total with them",
         {kPartyDeleted},
         u"/companies/AB/third-parties"_s,
         {},
         Json{{"data", {{{"id", 12}}, {{"id", 13}}, {{"id", 12}}}}, {"total", 3}},
         Json{{"data", {{{"id", 13}}}}, {"total", 1}}},
        {"deleted: its own path still answers the cached record",
         {kPartyDeleted},
         u"/companies/AB/third-parties/12"_s,
         {},
         Json{{"id", 12}},
         Json{{"id", 12}}},
        {"edited: in the list with its references",
         {kPartyEdited},
         u"/companies/AB/third-parties"_s,
         {},
         Json::array({{{"id", 13}, {"name", "Acme"}}, "not a record"}),
         Json::array({{{"id", 13}, {"name", "Acme SA"}, {"default_account", {{"id", 60}}}, {"pending_sync", true}},
                      "not a record"})},
        {"edited: in its record",
         {kPartyEdited},
         u"/companies/AB/third-parties/13"_s,
         {},
         Json{{"id", 13}, {"name", "Acme"}},
         Json{{"id", 13}, {"name", "Acme SA"}, {"default_account", {{"id", 60}}}, {"pending_sync", true}}},
        {"settings: the dossier's row gets its plain fields",
         {kSettings},
         u"/companies"_s,
         {},
         rows,
         Json::array({{{"public_token", "AB"}, {"name", "New"}, {"settings", {{"a", 1}}}, {"pending_sync", true}},
                      {{"public_token", "ABC"}, {"name", "Other"}}})},
        {"settings: the dossier record merges in depth",
         {kSettings},
         u"/companies/AB"_s,
         {},
         Json{{"name", "Old"}, {"settings", {{"a", 1}}}},
         Json{{"name", "New"}, {"settings", {{"a", 1}, {"b", 2}}}, {"pending_sync", true}}},
        {"settings: the settings answer, unflagged",
         {kSettings},
         u"/companies/AB/settings"_s,
         {},
         Json{{"settings", {{"a", 1}}}},
         Json{{"settings", {{"a", 1}, {"b", 2}}}}},
        {"line: in the document list",
         {lineFixed()},
         u"/companies/AB/documents"_s,
         {},
         documents,
         Json{{"data",
               {{{"id", 7},
                 {"lines", {{{"id", 3}, {"actual_account", {{"id", 60}}}, {"pending_sync", true}}, {{"id", 4}}}}}}}}},
        {"line: not in the document read alone",
         {lineFixed()},
         u"/companies/AB/documents/7"_s,
         {},
         Json{{"id", 7}, {"lines", {{{"id", 3}}}}},
         Json{{"id", 7}, {"lines", {{{"id", 3}}}}}},
        {"rejected: shows no more", {journalMade(u"rejected"_s)}, u"/companies/AB/journals"_s, {}, page, page},
        {"conflicted: still shows",
         {journalMade(u"conflict"_s)},
         u"/companies/AB/journals"_s,
         {},
         page,
         Json{{"data", {kMade, {{"id", 1}}}}, {"total", 2}}},
        {"another user's: never shows",
         {journalMade(u"pending"_s, u"8"_s)},
         u"/companies/AB/journals"_s,
         {},
         page,
         page},
        {"made then edited: the edit shows on it",
         {journalMade(), changeOf(u"journals"_s, u"update"_s, -5, Json{{"name", "Other"}})},
         u"/companies/AB/journals"_s,
         {},
         Json{{"data", {{{"id", -5}, {"name", "Mine"}}}}},
         Json{{"data", {kMade, {{"id", -5}, {"name", "Other"}, {"pending_sync", true}}}}}},
    };
    for (const Case& c : cases) {
        // Adds the case name to each failure in this turn of the loop, which would otherwise point
        // at the same line for the whole table.
        SCOPED_TRACE(c.name);
        holdOnly(c.changes);
        // Compares optionals, so "no answer" and an empty answer are different results.
        EXPECT_EQ(outbox->overlay(u"7"_s, c.path, c.query, c.answer), c.expected);
        // With nothing cached there is no text to lay changes on. The returned value is ignored
        // because the table mixes lists with single records, which the text path may leave to the
        // tree; the later tests pin down which path is taken.
        if (c.answer)
            expectTextAgrees(c.path, c.query, kv::dumpJson(*c.answer));
    }
    // The same path answered kMade in the table with nothing cached. Once the outbox is empty it
    // must give nothing, which shows that the record came from the pending change alone.
    holdOnly({});
    EXPECT_EQ(outbox->overlay(u"7"_s, u"/companies/AB/journals/-1"_s, {}, std::nullopt), std::nullopt);
}

// Rows whose values the text and the tree could tell apart, around the rows the changes edit,
// in texts as the cache holds them (dumpJson's).
TEST_F(OverlayTest, ChangesLaidOnAListsTextAgreeWithTheTree)
{
    // Values that are easily altered by a parse and a rewrite: the limits of signed and unsigned
    // 64-bit integers, which a double can't hold exactly, 3 beside 3.0, a very small fraction,
    // escapes, a surrogate pair and nested nulls. It stands next to the rows the changes touch, so
    // any damage to a neighbour shows in the byte comparison.
    const std::string hard = R"({"id":20,"big":9223372036854775807,"low":-9223372036854775808,)"
                             R"("top":18446744073709551615,"whole":3,"fraction":3.0,"tiny":-1.5e-300,)"
                             R"("text":"a\"b\\c\n\u00e9\ud83d\ude00\u0001","none":null,"nested":{"z":[1,2.0,null]}})";
    // The row that the local booked change, id 21, edits or takes out of the filtered list.
    const std::string other = R"({"id":21,"name":null,"status":"pending"})";
    // The total is spliced in as raw text, so a case can pass 3.0 or a quoted "2". It isn't
    // derived from the rows: two rows with the default still say 3. The meta object after it
    // checks that what follows the rows survives as well.
    const auto listOf = [](const std::vector<std::string>& rows, const std::string& total = "3") {
        std::string out = R"({"data":[)";
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += (i ? "," : "") + rows[i];
        return out + R"(],"total":)" + total + R"(,"meta":{"page":1}})";
    };
    // Id 13 is the one kPartyEdited changes. The tag of 1.0 must still read 1.0, not 1, once the
    // row has been rebuilt.
    const std::string edited = R"({"id":13,"name":"Acme","tag":1.0})";
    // Id 12 is the one kPartyDeleted removes.
    const std::string removed = R"({"id":12,"name":"Gone"})";
    const QString parties = u"/companies/AB/third-parties"_s;
    const QString journals = u"/companies/AB/journals"_s;
    const QString documents = u"/companies/AB/documents"_s;
    // Like documentBooked(), but for id 21, the id of the row used in these lists.
    const PendingMutation booked = [] {
        PendingMutation m = changeOf(u"documents"_s, u"action"_s, 21, Json::object(), Json{{"status", "booked"}});
        m.action = u"book"_s;
        return m;
    }();
    // Has no expected answer: the tree's result is the reference, and viaText says whether the
    // text path must take the read or decline it.
    struct TextCase {
        const char* name;
        std::vector<PendingMutation> changes;
        QString path;
        Query query;
        std::string text;
        bool viaText; // false: left to the tree
    };
    // Position matters because the commas around a row differ when it is first, in the middle,
    // last or alone; removing or adding at an edge must not leave one too many or too few.
    const std::vector<TextCase> cases = {
        {"edited row first", {kPartyEdited}, parties, {}, listOf({edited, hard, other}), true},
        {"edited row in the middle", {kPartyEdited}, parties, {}, listOf({hard, edited, other}), true},
        {"edited row last", {kPartyEdited}, parties, {}, listOf({hard, other, edited}), true},
        {"edited row alone", {kPartyEdited}, parties, {}, listOf({edited}, "1"), true},
        {"edited row of a bare list", {kPartyEdited}, parties, {}, "[" + hard + "," + edited + "]", true},
        {"only its first copy edited", {kPartyEdited}, parties, {}, listOf({edited, hard, edited}), true},
        {"removed rows, every copy", {kPartyDeleted}, parties, {}, listOf({removed, hard, removed}), true},
        {"the one row removed", {kPartyDeleted}, parties, {}, listOf({removed}, "1"), true},
        {"nothing removed: a fraction total reads whole", {kPartyDeleted}, parties, {}, listOf({hard}, "3.0"), true},
        {"a total that is no number stays", {kPartyDeleted}, parties, {}, listOf({removed, hard}, "\"2\""), true},
        {"added at the head", {journalMade()}, journals, {}, listOf({hard, other}, "2.0"), true},
        {"added to a bare list", {journalMade()}, journals, {}, "[" + hard + "]", true},
        {"added over a number past 64 bits", {journalMade()}, journals, {},
         R"([{"id":4,"n":123456789012345678901234567890}])", true},
        {"added then edited", {journalMade(), changeOf(u"journals"_s, u"update"_s, -1, Json{{"name", "x"}})},
         journals, {}, listOf({hard}), true},
        {"not added twice", {journalMade()}, journals, {}, listOf({R"({"id":-1,"name":"Server"})", hard}), true},
        {"booked out of a filtered list", {booked}, documents, {{u"status"_s, u"pending"_s}},
         listOf({hard, other, other}), true},
        {"booked in an unfiltered list", {booked}, documents, {}, listOf({hard, other}), true},
        {"a change of another path leaves it", {kPartyEdited}, journals, {}, listOf({hard}), true},
        {"a record's own answer goes to the tree", {kPartyEdited}, parties + u"/13"_s, {}, edited, false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        holdOnly(c.changes);
        // The text is parsed and written once beforehand, so both paths get the form dumpJson
        // gives, whatever the spelling in the table.
        EXPECT_EQ(expectTextAgrees(c.path, c.query, kv::dumpJson(kv::parseJson(c.text))), c.viaText);
    }
}

// A feature's own overlay: a read it leaves as it came goes on as its text, one whose rows it
// edits has those rows alone built; a read it edits otherwise is left to the tree.
TEST_F(OverlayTest, FeatureOverlaysLieOnTheTextOfTheReadsTheyEdit)
{
    // This is document 20, yet it has a line with id 3. A line change matched by line id alone,
    // without its parent 7, would wrongly edit it.
    const std::string hard = R"({"id":20,"big":9223372036854775807,"top":18446744073709551615,"whole":3,)"
                             R"("fraction":3.0,"text":"\u00e9\"","none":null,"lines":[{"id":3,"n":-1.5e-300}]})";
    const std::string lined = R"({"id":7,"name":"Invoice","lines":[{"id":2,"n":1.0},{"id":3,"n":2},{"id":3}]})";
    const std::string bare = R"({"id":7,"lines":[{"id":4}]})";
    const auto listOf = [](const std::vector<std::string>& rows) {
        std::string out = R"({"data":[)";
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += (i ? "," : "") + rows[i];
        return out + R"(],"total":3.0,"meta":{"page":1}})";
    };
    const QString documents = u"/companies/AB/documents"_s;
    const QString journals = u"/companies/AB/journals"_s;
    // Its 5.0 must not turn into 5, and its "name" is also a field of the document row, so a value
    // laid on the document instead of the line would show up. The data is empty; only the
    // optimistic part carries values.
    const PendingMutation lineEdited = [] {
        PendingMutation m = changeOf(u"document_lines"_s, u"update"_s, 3);
        m.parentId = 7;
        m.optimistic = Json{{"n", 5.0}, {"name", "x"}};
        return m;
    }();
    const PendingMutation booked = documentBooked();
    // asItCame means that no held change concerns the path at all. It is false also where a line
    // change finds no matching row, such as "no row of its document": the change still bears on
    // that list, even if it alters nothing in it.
    struct TextCase {
        const char* name;
        std::vector<PendingMutation> changes;
        QString path;
        std::string text;
        bool viaText;
        bool asItCame;
    };
    // The two cases that combine a line edit with a booking hold the same kinds of change in both
    // orders, since one edits inside the row and the other the row itself, and neither may undo
    // the other.
    const std::vector<TextCase> cases = {
        {"line of the first row", {lineFixed()}, documents, listOf({lined, hard, hard}), true, false},
        {"line of the middle row", {lineFixed()}, documents, listOf({hard, lined, hard}), true, false},
        {"line of the last row", {lineFixed()}, documents, listOf({hard, hard, lined}), true, false},
        {"line of the one row", {lineFixed()}, documents, listOf({lined}), true, false},
        {"line of a bare list", {lineFixed()}, documents, "[" + hard + "," + lined + "]", true, false},
        {"line of every copy of its document", {lineFixed()}, documents, listOf({lined, hard, lined}), true, false},
        {"a document without that line", {lineFixed()}, documents, listOf({bare, hard}), true, false},
        {"a document of lines that are no list", {lineFixed()}, documents,
         listOf({R"({"id":7,"lines":{"id":3}})"}), true, false},
        {"no row of its document", {lineFixed()}, documents, listOf({hard, hard}), true, false},
        {"line edited, then the document booked", {lineEdited, booked}, documents, listOf({hard, lined}), true,
         false},
        {"document booked, then a line edited", {booked, lineEdited}, documents, listOf({lined, hard}), true, false},
        {"a line change leaves another list", {lineFixed()}, journals, listOf({hard}), true, true},
        {"a settings change leaves a list", {kSettings}, documents, listOf({lined, hard}), true, true},
        {"a settings change beside a line's", {kSettings, lineFixed()}, documents, listOf({lined}), true, false},
        {"a repeated key, as the service wrote it, in the edited row", {lineFixed()}, documents,
         R"({"data":[{"id":7,"id":7,"lines":[{"id":3}]}],"total":1})", true, false},
        {"a -0, as the service wrote it, in the edited row", {lineFixed()}, documents,
         R"({"data":[{"id":7,"lines":[{"id":3,"n":-0}]}]})", true, false},
        {"the settings change the dossier's own answer on the tree", {kSettings}, u"/companies/AB"_s,
         R"({"id":1,"name":"Old","settings":{"a":1}})", false, false},
        {"and its settings", {kSettings}, u"/companies/AB/settings"_s, R"({"settings":{"a":1}})", false, false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        holdOnly(c.changes);
        // The cache holds what dumpJson wrote; two texts are kept as the service wrote them
        // (dumpJson writes them otherwise), which the edited row, built, reads as the tree does.
        const bool hardText = std::string_view(c.name).find("as the service wrote it") != std::string_view::npos;
        const std::string text = hardText ? c.text : kv::dumpJson(kv::parseJson(c.text));
        EXPECT_EQ(expectTextAgrees(c.path, {}, text), c.viaText);
        // laysOver() is given only the user and the path, not the text, so its answer can't depend
        // on which rows the list holds.
        EXPECT_EQ(outbox->laysOver(u"7"_s, c.path), !c.asItCame);
        // Stricter than the comparison with the tree: where no change concerns the read, the very
        // input text must come back.
        if (c.viaText && c.asItCame)
            EXPECT_EQ(outbox->overlayText(u"7"_s, c.path, {}, text), text);
    }
}

// The dossier list under a pending settings change: the dossier's row, found where it lies,
// is the one row built; every other stays as its text.
TEST_F(OverlayTest, TheDossierListTakesASettingsChangeOnItsText)
{
    // Its token "ABC" starts with "AB", so it also catches a search that stops at a prefix of the
    // token.
    const std::string hard = R"({"public_token":"ABC","big":9223372036854775807,"top":18446744073709551615,)"
                             R"("whole":3,"fraction":3.0,"text":"\u00e9\"","none":null,"nested":{"z":[1,2.0]}})";
    // The settings object is there because a list row takes only the plain fields of a settings
    // change; the 1.0 must keep its fraction when the row is rebuilt.
    const std::string own = R"({"public_token":"AB","name":"Old","id":1.0,"settings":{"a":1}})";
    const auto listOf = [](const std::vector<std::string>& rows) {
        std::string out = R"({"data":[)";
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += (i ? "," : "") + rows[i];
        return out + R"(],"total":3,"meta":{"page":1}})";
    };
    // Changes the token by which the row is found, while the change itself still belongs to
    // dossier AB. Held before kSettings, it can leave no row under "AB" for the second change to
    // find, and the text path must come to the same result as the tree.
    const PendingMutation renamed = changeOf(u"company_settings"_s, u"update"_s, std::nullopt,
                                             Json{{"name", "Newer"}, {"public_token", "AB2"}, {"vat", 1.0}});
    // Aimed at the dossier of the hard row, so one list has two rows to build.
    PendingMutation other = kSettings;
    other.company = u"ABC"_s;
    // Queued in the same outbox under user 8, while the reads are made as user 7.
    PendingMutation theirs = kSettings;
    theirs.userScope = u"8"_s;
    const QString companies = u"/companies"_s;
    // There is no viaText field, since the text path must take each of these lists, including
    // those with no matching row.
    struct TextCase {
        const char* name;
        std::vector<PendingMutation> changes;
        std::string text;
        // Kept as the service wrote it, not as the cache keeps it (dumpJson's text): a row the
        // view reads otherwise than the tree is asked as the tree reads it.
        bool raw = false;
    };
    // The rows that are numbers, strings or null, and the tokens that are a number or null, stand
    // ahead of the real row: the search has to pass over them and still find it.
    const std::vector<TextCase> cases = {
        {"its row first", {kSettings}, listOf({own, hard, hard})},
        {"its row in the middle", {kSettings}, listOf({hard, own, hard})},
        {"its row last", {kSettings}, listOf({hard, hard, own})},
        {"its row alone", {kSettings}, listOf({own})},
        {"a bare list", {kSettings}, "[" + hard + "," + own + "]"},
        {"only the first of two copies", {kSettings}, listOf({own, own})},
        {"no row of its dossier", {kSettings}, listOf({hard, hard})},
        {"an empty list", {kSettings}, "[]"},
        {"rows that are no objects", {kSettings}, R"([1,"AB",null,)" + own + "]"},
        {"a token that is a number", {kSettings}, R"([{"public_token":12},)" + own + "]"},
        {"a null token", {kSettings}, R"([{"public_token":null},)" + own + "]"},
        {"two dossiers changed", {kSettings, other}, listOf({hard, own})},
        {"two changes of its row", {kSettings, renamed}, listOf({own, hard})},
        {"two changes of its row, and a copy of it", {kSettings, renamed}, listOf({own, own})},
        {"a change of its token, then one of the old token", {renamed, kSettings}, listOf({own, hard})},
        {"another user's change leaves it", {theirs}, listOf({own, hard})},
        {"a repeated token in a row", {kSettings}, R"([{"public_token":"X","public_token":"AB"},{"public_token":"AB"}])",
         true},
        {"a -0 in its row and beside it", {kSettings}, R"([{"public_token":"AB","n":-0},{"public_token":"ABC","n":-0}])"},
        {"an integer past 64 bits beside it", {kSettings},
         R"([{"public_token":"ABC","n":123456789012345678901234567890},{"public_token":"AB"}])"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        holdOnly(c.changes);
        // A raw text skips the parse and rewrite, which would merge the repeated token into one
        // and leave nothing to test. The returned value is required to be true, so falling back to
        // the tree fails the case even though the answer would be right.
        EXPECT_TRUE(expectTextAgrees(companies, {}, c.raw ? c.text : kv::dumpJson(kv::parseJson(c.text))));
    }
}

} // namespace
