// The dossier's sync protocol as the client's sync engine uses it: push with its ledger and
// conflicts, pull pages, the conflict list, and the switches that make the service misbehave.
#include "http_helpers.h"

#include "support/test_service_fixture.h"
#include "sync/demo_conflict.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace tstest;
using namespace std::chrono_literals;

namespace {

// The records of a list answer, bare or under "data".
Json rowsOf(const Json& answer)
{
    // Any answer that is neither an array nor an object with an array under "data" gives an empty
    // array. A caller that needs a row therefore has to check for it, or fails at at(0).
    if (answer.is_array())
        return answer;
    return answer.is_object() && answer.contains("data") && answer["data"].is_array() ? answer["data"] : Json::array();
}

// Holds what the tests share: a client, the admin's token and the books of one dossier with the
// ids of its records. change() and newParty() build mutations, push() sends them and returns the
// results, and pull(), openConflicts() and party() read back what the service made of them.
class SyncRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        token = adminToken().toStdString();
        dossier = books();
    }

    // The tail is appended as it is, so it may bring its own query, as "conflicts?status=open"
    // does.
    std::string syncPath(const std::string& tail) const { return dossier.path() + "/sync/" + tail; }
    std::string pushPath() const { return syncPath("push"); }

    // Builds one entry of a push. The first argument becomes client_mutation_id, the key by which
    // the service recognises a change it has already applied, so a test sends the same id again on
    // purpose to play a retry.
    static Json change(const std::string& id, const std::string& resource, const std::string& op, const Json& data,
                       std::optional<std::int64_t> recordId = std::nullopt,
                       std::optional<std::int64_t> baseVersion = std::nullopt)
    {
        Json m = {{"client_mutation_id", id},
                  {"operation_id", "op-" + id},
                  {"occurred_at", "2026-01-05T10:00:00Z"},
                  {"resource", resource},
                  {"op", op}};
        // A record id or base version that was not given is left out and not sent as null. A
        // create passes neither; an update normally passes both, such as id 12 with base version
        // 1.
        if (recordId)
            m["id"] = *recordId;
        if (baseVersion)
            m["base_version"] = *baseVersion;
        m["data"] = data;
        return m;
    }

    static Json newParty(const std::string& id, const std::string& name)
    {
        return change(id, "third_parties", "create", {{"type", "customer"}, {"name", name}});
    }

    // Returns the bare result, for tests that expect a refusal or no answer at all. The optional
    // client lets a second thread push without occupying the fixture's own client.
    httplib::Result pushRaw(const Json& mutations, httplib::Client* through = nullptr)
    {
        const Json body = {{"device", {{"id", "dev-1"}, {"name", "Test machine"}, {"platform", "macos"}}},
                           {"mutations", mutations}};
        return postJson(through ? *through : *client, pushPath(), body, bearer(token));
    }

    // The results of a push that the service answered 200.
    Json push(const Json& mutations)
    {
        const auto result = pushRaw(mutations);
        EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no answer");
        // A body without "results" gives an empty array, so the size checks in the tests report
        // it.
        return bodyOf(result).value("results", Json::array());
    }

    // Takes the status that is expected, so a refusal can be checked in one call, and returns the
    // body either way.
    Json get(const std::string& path, int expected = 200)
    {
        const auto result = client->Get(path.c_str(), bearer(token));
        EXPECT_TRUE(result && result->status == expected) << path << ": " << (result ? result->body : "no answer");
        return bodyOf(result);
    }

    // The cursor is handed back just as the service gave it and is encoded because its characters
    // are not known here. An empty one reads the log from its beginning.
    Json pull(const std::string& since, int limit = 500)
    {
        return get(syncPath("pull") + "?since=" + httplib::detail::encode_query_param(since)
                   + "&limit=" + std::to_string(limit));
    }

    // The cursor of the end of the log. Tests take it before they write, so that a later pull from
    // it shows only their own changes.
    std::string bootstrapCursor() { return get(syncPath("bootstrap")).value("cursor", std::string()); }

    // Returned without unwrapping: a bare array by default, an object once the wrapping is
    // switched on. size() counts conflicts only in the first form.
    Json openConflicts() { return get(syncPath("conflicts?status=open")); }

    Json party(std::int64_t id) { return get(dossier.path() + "/third-parties/" + std::to_string(id)); }

    std::unique_ptr<httplib::Client> client;
    std::string token;
    kvts::DossierBooks dossier;
};

} // namespace

TEST_F(SyncRoutes, AChangePushedTwiceIsAppliedOnceAndAnsweredAsADuplicate)
{
    const Json first = push(Json::array({newParty("m-1", "Sync Customer")}));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["client_mutation_id"], "m-1");
    EXPECT_EQ(first[0]["status"], "applied");
    const auto id = first[0]["id"].get<std::int64_t>();
    EXPECT_GT(id, 0);
    EXPECT_EQ(first[0]["data"]["name"], "Sync Customer");
    EXPECT_EQ(first[0]["data"]["id"], id) << "the record as its GET answers it";
    // A created record starts at version 1, the base that its first update has to name.
    EXPECT_EQ(first[0]["version"], 1);

    // The answer was lost; the client sends the same change again, next to a new one.
    const Json again = push(Json::array({newParty("m-1", "Sync Customer"), newParty("m-2", "Second")}));
    // Each change is judged on its own: the repeated one does not hold back the new one sent with
    // it.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]["status"], "duplicate");
    EXPECT_EQ(again[0]["id"], id);
    EXPECT_EQ(again[0]["data"], first[0]["data"]);
    EXPECT_EQ(again[0]["version"], 1);
    EXPECT_EQ(again[1]["status"], "applied");

    const auto state = service().syncState();
    // Counts how often the change was applied, not how often it was sent, so it stays 1 after two
    // pushes.
    EXPECT_EQ(state.appliedCountById.at("m-1"), 1);
    EXPECT_EQ(state.versions.at(dossier.token).at("third_parties").at(id), 1);
    EXPECT_EQ(get(dossier.path() + "/third-parties?q=Sync%20Customer").size(), 1u);
}

TEST_F(SyncRoutes, ChangesApplyInOrderAndRaiseTheRecordsVersion)
{
    const auto id = dossier.firstCustomer;
    // Both changes are in one push, and the second already names version 2, which exists only once
    // the first is applied. The versions run 1, 2, 3; applied in the other order, the change based
    // on 2 would not match.
    const Json results = push(Json::array({
        change("u-1", "third_parties", "update", {{"city", "Namur"}}, id, 1),
        change("u-2", "third_parties", "update", {{"city", "Liège"}}, id, 2),
    }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["status"], "applied");
    EXPECT_EQ(results[0]["version"], 2);
    EXPECT_EQ(results[1]["status"], "applied") << "the second change is based on the first one's version";
    EXPECT_EQ(results[1]["version"], 3);
    EXPECT_EQ(party(id)["city"], "Liège");
}

// A record created offline is pushed first; the changes that point to it are pushed once the
// client has put its real id in place of the temporary one.
// The failures the client's sync engine must get through come from the fault switches; a
// forced answer stops the request before anything is applied.
TEST_F(SyncRoutes, ForcedAnswersOnTheSyncPathsApplyNothing)
{
    struct Case {
        std::string path;
        int status;
        const char* retryAfter;
    };
    const Case cases[] = {
        {pushPath(), 401, nullptr},
        {pushPath(), 404, nullptr},
        {pushPath(), 405, nullptr},
        {pushPath(), 429, "7"},
        {pushPath(), 503, nullptr},
        {syncPath("pull"), 403, nullptr},
        {syncPath("pull"), 404, nullptr},
        {syncPath("pull"), 405, nullptr},
        {syncPath("conflicts"), 404, nullptr},
        {syncPath("bootstrap"), 404, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.status));
        kvts::ForcedAnswer answer{.status = c.status};
        if (c.retryAfter)
            answer.retryAfter = c.retryAfter;
        // The last argument limits the forced answer to one request, so each case uses up its own
        // fault before the next is set.
        service().forceAnswer(c.path, answer, 1);
        // The push is a POST and the other paths are read with GET. The fault was set on the path
        // alone and must still match when the request adds a query.
        const auto result = c.path == pushPath() ? pushRaw(Json::array({newParty("forced", "Forced")}))
                                                 : client->Get((c.path + "?since=&limit=5").c_str(), bearer(token));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // A header that is absent reads as an empty string, so the cases without a value check
        // that no Retry-After was sent.
        EXPECT_EQ(result->get_header_value("Retry-After"), c.retryAfter ? c.retryAfter : "");
    }
    // Five of the cases pushed the id "forced". Had one of them reached the ledger, the push after
    // this would be answered "duplicate" and not "applied".
    EXPECT_TRUE(service().syncState().ledger.empty());
    EXPECT_EQ(push(Json::array({newParty("forced", "Forced")}))[0]["status"], "applied");
}

TEST_F(SyncRoutes, ARecordCreatedThroughThePushCanBePointedToAndChanged)
{
    const Json account =
        push(Json::array({change("a-1", "accounts", "create", {{"number", "550900"}, {"label", "Sync bank"}})}));
    ASSERT_EQ(account[0]["status"], "applied") << account.dump();
    const auto id = account[0]["id"].get<std::int64_t>();
    EXPECT_EQ(account[0]["data"]["number"], "550900");

    // The id comes from the first push, as a client would use it once it knows the real one. The
    // last change reuses the number 550900 and is refused, without undoing the two changes before
    // it.
    const Json later = push(Json::array({
        change("a-2", "accounts", "update", {{"label", "Sync bank, renamed"}}, id, 1),
        change("a-3", "journals", "create",
               {{"code", "SB"}, {"label", "Sync bank"}, {"type", "financial"}, {"control_account_id", id}}),
        change("a-4", "accounts", "create", {{"number", "550900"}, {"label", "Twice"}}),
    }));
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0]["status"], "applied");
    EXPECT_EQ(later[0]["version"], 2);
    EXPECT_EQ(later[0]["data"]["label"], "Sync bank, renamed");
    EXPECT_EQ(later[1]["status"], "applied") << later[1].dump();
    EXPECT_EQ(later[2]["status"], "rejected");
    // The errors are keyed by field, so the client can tell which value was refused.
    EXPECT_TRUE(later[2]["errors"].contains("number"));
}

TEST_F(SyncRoutes, AStaleBaseVersionIsAConflictUntilItIsResolved)
{
    const auto id = dossier.firstCustomer;
    // Raises the record from version 1 to 2. Every case below still names base version 1 and is
    // therefore stale.
    push(Json::array({change("ahead", "third_parties", "update", {{"name", "Changed Online"}}, id, 1)}));

    struct Case {
        const char* choice;
        Json data;
        const char* name; // the record's name afterwards
        std::int64_t version;
    };
    // The cases share one record, so their order matters. "server" keeps name and version 2,
    // "client" writes the offline name as version 3, and "merge" writes the given data as version
    // 4.
    const Case cases[] = {
        {"server", nullptr, "Changed Online", 2},
        {"client", nullptr, "Offline client", 3},
        {"merge", Json{{"name", "Merged"}}, "Merged", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const std::string cmid = std::string("stale-") + c.choice;
        const std::string offline = std::string("Offline ") + c.choice;
        const Json results = push(Json::array({change(cmid, "third_parties", "update", {{"name", offline}}, id, 1)}));
        ASSERT_EQ(results.size(), 1u);
        ASSERT_EQ(results[0]["status"], "conflict");
        const Json& conflict = results[0]["conflict"];
        ASSERT_TRUE(conflict["id"].is_number_integer());
        // The version the record had before this case was settled. For "server" that is the final
        // 2, as nothing is written; for "client" it is 3 - 1 = 2 and for "merge" 4 - 1 = 3.
        EXPECT_EQ(conflict["server_version"], c.version - (std::string(c.choice) == "server" ? 0 : 1));
        EXPECT_TRUE(conflict["server_data"].is_object());
        // Only the name was sent, so only the name may be listed as differing.
        ASSERT_EQ(conflict["fields"].size(), 1u);
        EXPECT_EQ(conflict["fields"][0]["field"], "name");
        EXPECT_EQ(conflict["fields"][0]["client"], offline);
        EXPECT_EQ(conflict["fields"][0]["server"], conflict["server_data"]["name"]);

        const Json open = openConflicts();
        // Exactly one, because the conflict of the case before was settled and has left the open
        // list.
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]["id"], conflict["id"]);
        EXPECT_EQ(open[0]["client_mutation_id"], cmid);
        EXPECT_EQ(open[0]["resource"], "third_parties");
        EXPECT_EQ(open[0]["subject_id"], id);
        EXPECT_EQ(open[0]["client_data"]["name"], offline);

        Json choice = {{"choice", c.choice}};
        // Only a merge brings data of its own; for the other two choices the key is left out.
        if (!c.data.is_null())
            choice["data"] = c.data;
        const std::string resolve =
            syncPath("conflicts/" + std::to_string(conflict["id"].get<std::int64_t>()) + "/resolve");
        const auto resolved = postJson(*client, resolve, choice, bearer(token));
        ASSERT_TRUE(resolved);
        ASSERT_EQ(resolved->status, 200) << resolved->body;
        EXPECT_EQ(bodyOf(resolved)["data"]["name"], c.name);
        EXPECT_EQ(party(id)["name"], c.name);
        // Keeping the server's data is no write and must not raise the version.
        EXPECT_EQ(service().syncState().versions.at(dossier.token).at("third_parties").at(id), c.version);
        EXPECT_TRUE(openConflicts().empty());

        // The same request once more. It must be refused and not applied again, since a second
        // application would raise the version another time.
        const auto twice = postJson(*client, resolve, choice, bearer(token));
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->status, 422) << "a settled conflict stays settled";
    }

    const auto refused =
        postJson(*client, syncPath("conflicts/999999/resolve"), Json{{"choice", "server"}}, bearer(token));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404);
}

TEST_F(SyncRoutes, TheConflictListCanComeWrappedInData)
{
    // The record is at version 1 and the change names 7. A base above the real version is a
    // conflict as well, not only one below it.
    push(Json::array({change("w-1", "third_parties", "update", {{"name", "Elsewhere"}}, dossier.firstCustomer, 7)}));
    EXPECT_EQ(openConflicts().size(), 1u);
    service().wrapConflictList(true);
    const Json wrapped = openConflicts();
    ASSERT_TRUE(wrapped.is_object());
    EXPECT_EQ(wrapped["data"].size(), 1u);
    // The wrapping is one of the switches that clearFaults() takes back; the conflict itself
    // stays, and only the form of the list changes.
    service().clearFaults();
    EXPECT_TRUE(openConflicts().is_array());
}

// A temporary id that reaches the service is a client fault: refused, never stored, counted.
TEST_F(SyncRoutes, ANegativeIdIsRejectedAndCounted)
{
    // The negative id sits in a different place each time: in a plain field, as the text "-2"
    // inside a nested line, and as the id of the record itself. Each place has to be noticed.
    const Json results = push(Json::array({
        change("n-1", "journal_rules", "create", {{"journal_id", -3}, {"match_value", "X"}}),
        change("n-2", "recurring_entries", "create",
               {{"journal_id", dossier.saleJournal},
                {"label", "Rent"},
                {"next_date", "2026-02-01"},
                {"lines", Json::array({{{"account_id", "-2"}, {"debit", 10}}})}}),
        change("n-3", "third_parties", "update", {{"name", "Never"}}, -5),
    }));
    ASSERT_EQ(results.size(), 3u);
    for (const auto& result : results) {
        SCOPED_TRACE(result.dump());
        EXPECT_EQ(result["status"], "rejected");
        EXPECT_TRUE(result["message"].is_string());
    }
    EXPECT_TRUE(results[0]["errors"].contains("journal_id"));
    // A nested field is named by its path, with the index of the line in the middle.
    EXPECT_TRUE(results[1]["errors"].contains("lines.0.account_id"));
    EXPECT_TRUE(results[2]["errors"].contains("id"));

    // Replayed one by one, the same faults answer 422 and are counted too.
    const auto direct = postJson(*client, dossier.path() + "/journal-rules",
                                 Json{{"journal_id", -1}, {"match_value", "X"}}, bearer(token));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->status, 422);
    EXPECT_TRUE(bodyOf(direct)["errors"].contains("journal_id"));
    // Here the negative id is part of the URL and there is no body to look into.
    const auto removal = client->Delete((dossier.path() + "/journals/-2").c_str(), bearer(token));
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->status, 422);

    const auto state = service().syncState();
    // Three from the push, one from the POST and one from the DELETE make 5.
    EXPECT_EQ(state.negativeKeysSeen, 5);
    EXPECT_TRUE(state.appliedCountById.empty());
    // A pull from the start of the log is empty, so the refused changes left no trace for other
    // clients either.
    EXPECT_TRUE(pull("")["changes"].empty());
}

TEST_F(SyncRoutes, RefusedChangesAreRejectedWithTheHandlersErrors)
{
    // Four kinds of refusal: a value the handler does not accept, an operation not allowed for the
    // resource, a record that does not exist, and an entry without id or operation. Even the last
    // gets a result in its own place, so results and changes still line up.
    const Json results = push(Json::array({
        change("r-1", "third_parties", "update", {{"name", ""}}, dossier.firstCustomer),
        change("r-2", "accounts", "delete", Json::object(), dossier.bankAccount),
        change("r-3", "third_parties", "update", {{"name", "Nobody"}}, 99999999),
        Json{{"resource", "journals"}},
    }));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0]["status"], "rejected");
    EXPECT_TRUE(results[0]["errors"].contains("name")) << results[0].dump();
    EXPECT_EQ(results[1]["status"], "rejected") << "accounts are never deleted through the sync";
    EXPECT_EQ(results[2]["status"], "rejected");
    EXPECT_EQ(results[3]["status"], "rejected");
    EXPECT_TRUE(service().syncState().appliedCountById.empty());

    // When "mutations" is not a list there is nothing to answer one by one, so the whole request
    // is refused.
    const auto noList = postJson(*client, pushPath(), Json{{"mutations", "none"}}, bearer(token));
    ASSERT_TRUE(noList);
    EXPECT_EQ(noList->status, 422);
    // The list is valid but the token is missing, so the 401 depends on the session alone.
    const auto anonymous = postJson(*client, pushPath(), Json{{"mutations", Json::array()}});
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);
}

TEST_F(SyncRoutes, APullPagesThroughTheDossiersChanges)
{
    // Taken first, so that the pages below hold only the five changes this test makes.
    const std::string start = bootstrapCursor();
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(pull(start)["changes"].empty());

    const Json created = push(Json::array({change(
        "j-1", "journals", "create", {{"code", "SYN"}, {"label", "Sync journal"}, {"type", "miscellaneous"}})}));
    ASSERT_EQ(created[0]["status"], "applied") << created.dump();
    const auto journal = created[0]["id"].get<std::int64_t>();
    EXPECT_EQ(created[0]["data"]["code"], "SYN");
    push(Json::array({
        change("j-2", "journals", "update", {{"label", "Renamed"}}, journal, 1),
        newParty("p-1", "Pulled One"),
        newParty("p-2", "Pulled Two"),
        change("j-3", "journals", "delete", Json::object(), journal, 2),
    }));

    struct Expected {
        const char* resource;
        const char* op;
        std::int64_t version;
    };
    // In the order they were pushed. Versions count per record: the journal goes 1, 2, 3, its
    // deletion included, while each new party starts at 1.
    const Expected expected[] = {{"journals", "create", 1},
                                 {"journals", "update", 2},
                                 {"third_parties", "create", 1},
                                 {"third_parties", "create", 1},
                                 {"journals", "delete", 3}};
    std::vector<Json> seen;
    std::string cursor = start;
    std::vector<bool> more;
    // Five changes at two a page come as 2, 2, 1 and 0. has_more is therefore true, true, false,
    // and the fourth pull, made from the end of the log, is empty and false again.
    for (int page = 0; page < 4; ++page) {
        const Json answer = pull(cursor, 2);
        EXPECT_EQ(answer["full_resync"], false);
        for (const auto& c : answer["changes"])
            seen.push_back(c);
        more.push_back(answer["has_more"].get<bool>());
        // Each page starts from the cursor of the one before. Keeping the old cursor would read
        // the same two changes again.
        cursor = answer["cursor"].get<std::string>();
    }
    EXPECT_EQ(more, (std::vector<bool>{true, true, false, false}));
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].dump());
        EXPECT_EQ(seen[i]["resource"], expected[i].resource);
        EXPECT_EQ(seen[i]["op"], expected[i].op);
        EXPECT_EQ(seen[i]["version"], expected[i].version);
    }
    EXPECT_EQ(seen[0]["id"], journal);
    EXPECT_EQ(seen[1]["data"]["label"], "Renamed");
    EXPECT_EQ(seen[2]["data"]["name"], "Pulled One");
    // A deletion carries no record, so a client has to go by resource and id.
    EXPECT_TRUE(seen[4]["data"].is_null());

    // Another dossier's log is its own.
    const auto other = service().data().books(seed().dossiers.at(1).publicToken);
    const auto elsewhere = client->Get((other.path() + "/sync/pull?since=&limit=10").c_str(), bearer(token));
    ASSERT_TRUE(elsewhere);
    // Read from the start of its log, the second dossier shows none of the changes pushed to the
    // first.
    EXPECT_TRUE(bodyOf(elsewhere)["changes"].empty());

    get(syncPath("pull?since=&limit=0"), 422);
}

TEST_F(SyncRoutes, AFullResyncIsAnsweredOnceOrForACursorTheServiceCannotRead)
{
    // Puts a change into the log, so that an empty pull from the start can only be the resync and
    // not an empty log.
    push(Json::array({newParty("f-1", "Before Resync")}));
    const std::string start = bootstrapCursor();

    service().fullResyncOnNextPull(dossier.token);
    const Json resync = pull("");
    EXPECT_EQ(resync["full_resync"], true);
    EXPECT_TRUE(resync["changes"].empty());
    EXPECT_EQ(resync["cursor"], start) << "the client starts over from the end of the log";
    EXPECT_EQ(pull("")["full_resync"], false) << "only the next pull";

    const auto other = service().data().books(seed().dossiers.at(1).publicToken);
    // A well-formed cursor, but issued for another dossier. It has to be refused like plain
    // nonsense, as it marks no place in this log.
    const std::string foreign =
        bodyOf(client->Get((other.path() + "/sync/bootstrap").c_str(), bearer(token))).value("cursor", std::string());
    for (const std::string& cursor : {std::string("not a cursor"), foreign}) {
        SCOPED_TRACE(cursor);
        // No switch is set any more: the cursor alone brings the full resync.
        EXPECT_EQ(pull(cursor)["full_resync"], true);
    }
}

TEST_F(SyncRoutes, ADirectWriteWithAKnownClientMutationIdIsAnsweredWithoutApplyingAgain)
{
    const std::string start = bootstrapCursor();
    auto headers = bearer(token);
    // Both posts carry this same header, which gives a direct write the id that a pushed change
    // has in client_mutation_id.
    headers.emplace("X-Client-Mutation-Id", "replay-1");
    const Json body = {{"type", "supplier"}, {"name", "Replayed Supplier"}};
    const auto first = postJson(*client, dossier.path() + "/third-parties", body, headers);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    const auto second = postJson(*client, dossier.path() + "/third-parties", body, headers);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 201);
    // The second answer repeats the first one whole, its 201 included, although nothing is created
    // this time.
    EXPECT_EQ(second->body, first->body);

    EXPECT_EQ(get(dossier.path() + "/third-parties?q=Replayed").size(), 1u);
    EXPECT_EQ(service().syncState().appliedCountById.at("replay-1"), 1);
    const Json changes = pull(start)["changes"];
    // Two posts but one change in the log, so other clients do not see the supplier twice.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["op"], "create");
    EXPECT_EQ(changes[0]["data"]["name"], "Replayed Supplier");

    // The ledger is the push's too.
    const Json pushed = push(Json::array({change("replay-1", "third_parties", "create", body)}));
    // A change first sent directly is recognised in a push as well, and the result names the
    // record that the direct write created.
    EXPECT_EQ(pushed[0]["status"], "duplicate");
    EXPECT_EQ(pushed[0]["id"], bodyOf(first)["id"]);
}

TEST_F(SyncRoutes, AReplayedWriteAnswersAConflictOnlyWhenSwitchedTo)
{
    // The argument is the number of writes to answer this way, here a single one. The PATCH itself
    // names no base version, so the conflict comes from the switch and not from a stale version.
    service().conflictOnReplay(1);
    const std::string path = dossier.path() + "/third-parties/" + std::to_string(dossier.firstCustomer);
    const auto conflicted =
        client->Patch(path.c_str(), bearer(token), Json{{"name", "Late"}}.dump(), "application/json");
    ASSERT_TRUE(conflicted);
    EXPECT_EQ(conflicted->status, 409);
    const Json conflict = bodyOf(conflicted)["conflict"];
    EXPECT_TRUE(conflict["server_data"].is_object());
    EXPECT_EQ(conflict["fields"][0]["client"], "Late");
    // A write answered with a conflict must leave the record alone, though the conflict does join
    // the open list.
    EXPECT_NE(party(dossier.firstCustomer)["name"], "Late");
    EXPECT_EQ(openConflicts().size(), 1u);

    // The very same request now goes through, as the switch was used up by the first one.
    const auto applied = client->Patch(path.c_str(), bearer(token), Json{{"name", "Late"}}.dump(), "application/json");
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->status, 200);
    EXPECT_EQ(party(dossier.firstCustomer)["name"], "Late");
}

TEST_F(SyncRoutes, ARecordEditedElsewhereShowsInThePullAndOutdatesTheClientsVersion)
{
    const std::string start = bootstrapCursor();
    // Plays another device: the record changes inside the service, its version rises from 1 to 2,
    // and the change enters the log that the client pulls from.
    const auto edit = service().editElsewhere(dossier.token, "third_parties", dossier.firstCustomer,
                                              Json{{"email", "elsewhere@example.test"}});
    EXPECT_EQ(edit.version, 2);
    EXPECT_EQ(edit.record["email"], "elsewhere@example.test");

    const Json changes = pull(start)["changes"];
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["resource"], "third_parties");
    EXPECT_EQ(changes[0]["id"], dossier.firstCustomer);
    EXPECT_EQ(changes[0]["op"], "update");
    EXPECT_EQ(changes[0]["version"], 2);
    EXPECT_EQ(changes[0]["data"]["email"], "elsewhere@example.test");

    const Json results = push(Json::array(
        {change("late-1", "third_parties", "update", {{"email", "mine@example.test"}}, dossier.firstCustomer, 1)}));
    // The client still names version 1, which the other edit has outdated.
    EXPECT_EQ(results[0]["status"], "conflict");
    EXPECT_EQ(results[0]["conflict"]["server_version"], 2);

    // An edit that cannot be made must throw, so that a test with a wrong resource or dossier does
    // not go on as if the record had changed.
    EXPECT_THROW(service().editElsewhere(dossier.token, "fixed_assets", 801, Json{{"name", "x"}}),
                 std::invalid_argument);
    EXPECT_THROW(service().editElsewhere("no-such-dossier", "third_parties", 1, Json{{"name", "x"}}),
                 std::invalid_argument);
}

TEST_F(SyncRoutes, PushResultsCanBeLeftOut)
{
    const Json three =
        Json::array({newParty("o-1", "Kept One"), newParty("o-2", "Left Out"), newParty("o-3", "Kept Two")});

    // Every other result left out, and those changes not applied: the client sends them again.
    service().omitPushResults({.clientMutationIds = {}, .everyOther = true, .times = 1});
    // Of three changes the first and third are answered and the second is skipped, so a client has
    // to match results by id and not by position.
    Json results = push(three);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["client_mutation_id"], "o-1");
    EXPECT_EQ(results[1]["client_mutation_id"], "o-3");
    // count() and not at(), because at() would throw for an id that was never applied.
    EXPECT_EQ(service().syncState().appliedCountById.count("o-2"), 0u);
    results = push(three);
    // The switch was set for one push, so the repeated one gets all three results. Only the change
    // that was skipped is new to the service.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["status"], "duplicate");
    EXPECT_EQ(results[1]["status"], "applied");
    EXPECT_EQ(results[2]["status"], "duplicate");

    // Left out by id but applied all the same: the answer lost it.
    service().omitPushResults({.clientMutationIds = {"o-4"}, .everyOther = false, .applyOmitted = true, .times = 1});
    results = push(Json::array({newParty("o-4", "Lost Answer")}));
    // From outside this looks the same as a change that was not applied. Only sending it again
    // tells the two apart, here by the answer "duplicate".
    EXPECT_TRUE(results.empty());
    results = push(Json::array({newParty("o-4", "Lost Answer")}));
    EXPECT_EQ(results[0]["status"], "duplicate");
}

TEST_F(SyncRoutes, APushCanBeAppliedAndThenLoseItsAnswer)
{
    service().dropAnswers(pushPath(), 1);
    const auto dropped = pushRaw(Json::array({newParty("d-1", "Dropped Answer")}));
    EXPECT_FALSE(dropped && dropped->status == 200) << "the connection closes without an answer";
    // The count shows that the change was applied before the connection closed. The client cannot
    // know this, and its retry must not create a second party.
    EXPECT_EQ(service().syncState().appliedCountById.at("d-1"), 1);
    EXPECT_EQ(push(Json::array({newParty("d-1", "Dropped Answer")}))[0]["status"], "duplicate");
}

TEST_F(SyncRoutes, AHeldPushIsAppliedBeforeItsAnswerIsReleased)
{
    service().holdAnswers(pushPath(), std::chrono::minutes(5), 1);
    // Written by the pushing thread and read by the test. 0 means no answer yet, and -1 that the
    // request ended without one.
    std::atomic<int> status{0};
    std::thread pushing([&] {
        const auto result = pushRaw(Json::array({newParty("h-1", "Held Answer")}));
        status = result ? result->status : -1;
    });
    // Waits until the change is applied. Only then does the status of 0 below show a held answer;
    // earlier it could just mean that the push had not arrived.
    EXPECT_TRUE(eventually([&] { return service().syncState().appliedCountById.count("h-1") == 1; }));
    EXPECT_EQ(status.load(), 0) << "the answer waits";
    // Must come before the join, which would otherwise wait until the hold of five minutes runs
    // out.
    service().releaseDelays();
    pushing.join();
    EXPECT_EQ(status.load(), 200);
}

// The same switches and state for a service run as a separate process.
TEST_F(SyncRoutes, TheSyncControlsWorkOverHttp)
{
    // Sends one control request and expects a 200. It carries no token, so the controls work
    // without a session.
    const auto control = [&](const std::string& path, const Json& body) {
        const auto result = postJson(*client, "/__control/" + path, body);
        EXPECT_TRUE(result && result->status == 200) << path << ": " << (result ? result->body : "no answer");
    };
    control("sync/omit-results", {{"ids", {"c-2"}}, {"times", 1}});
    // One result for two changes. The one left out is not applied either, so "c-2" is missing from
    // the counts at the end.
    EXPECT_EQ(push(Json::array({newParty("c-1", "One"), newParty("c-2", "Two")})).size(), 1u);

    control("sync/edit-elsewhere", {{"company", dossier.token},
                                    {"resource", "third_parties"},
                                    {"id", dossier.firstSupplier},
                                    {"changes", {{"city", "Mons"}}}});
    // Set for one pull, which the next line uses up.
    control("sync/full-resync", {{"company", dossier.token}});
    EXPECT_EQ(pull("")["full_resync"], true);
    control("sync/conflict-list", {{"wrapped", true}});
    EXPECT_TRUE(openConflicts().is_object());
    control("sync/replay-conflicts", {{"times", 1}});
    // Takes back the wrapped conflict list, as the next line shows, in the same way as
    // clearFaults().
    control("clear", Json::object());
    EXPECT_TRUE(openConflicts().is_array());

    // With "after" the request is handled first and the connection is closed afterwards, so "c-3"
    // is counted below although its push gets no answer.
    control("drop", {{"path", pushPath()}, {"times", 1}, {"after", true}});
    EXPECT_FALSE(pushRaw(Json::array({newParty("c-3", "Three")})));
    control("delay", {{"path", pushPath()}, {"ms", 300000}, {"times", 1}, {"after", true}});
    // A client of its own: the controls go on meanwhile.
    std::thread pushing([&] { pushRaw(Json::array({newParty("c-4", "Four")}), clientFor(service()).get()); });
    // The push is known to be applied at this point, with its answer still held for up to 300000
    // ms. The release that follows lets the thread end.
    EXPECT_TRUE(eventually([&] { return service().syncState().appliedCountById.count("c-4") == 1; }));
    control("release", Json::object());
    pushing.join();

    const auto state = client->Get("/__control/state");
    ASSERT_TRUE(state);
    const Json body = bodyOf(state);
    EXPECT_EQ(body["negative_keys_seen"], 0);
    // The whole object is compared, so an extra id fails as well as a missing one.
    EXPECT_EQ(body["applied_count_by_id"], (Json{{"c-1", 1}, {"c-3", 1}, {"c-4", 1}}));
    EXPECT_EQ(body["ledger"].size(), 3u);
    EXPECT_EQ(body["ledger"][0]["client_mutation_id"], "c-1");
    EXPECT_EQ(body["ledger"][0]["status"], "applied");
    // The seeded record counts as version 1 and the edit made elsewhere raised it to 2. Record ids
    // are object keys in this answer and therefore text.
    EXPECT_EQ(body["versions"][dossier.token]["third_parties"][std::to_string(dossier.firstSupplier)], 2);

    const auto refused = postJson(*client, "/__control/sync/omit-results", Json::object());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
}

// What a client reads is the version it later sends as the base of an offline change.
TEST_F(SyncRoutes, ReadAnswersCarryTheVersionEachRecordIsAt)
{
    const auto customer = dossier.firstCustomer;
    // Raises one record to version 2, so that the cases can tell a real version from a constant 1.
    ASSERT_EQ(push(Json::array({change("v-1", "third_parties", "update", {{"name", "Read Back"}}, customer, 1)}))
                  .at(0)["version"],
              2);
    const std::int64_t journal = rowsOf(get(dossier.path() + "/journals")).at(0)["id"].get<std::int64_t>();

    struct Case {
        const char* what;
        std::string path;
        std::int64_t id;
        std::int64_t version;
    };
    const Case cases[] = {
        {"a list, a written record", dossier.path() + "/third-parties", customer, 2},
        {"a list, a record never written", dossier.path() + "/third-parties", dossier.firstSupplier, 1},
        {"a single record", dossier.path() + "/third-parties/" + std::to_string(customer), customer, 2},
        {"another collection", dossier.path() + "/journals", journal, 1},
        {"the dossier itself", dossier.path(), seed().dossiers.at(0).id, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json answer = get(c.path);
        // A single record is put into an array of its own, so that one search by id serves both
        // lists and single answers.
        const Json rows = answer.is_object() && answer.contains("id") ? Json::array({answer}) : rowsOf(answer);
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const Json& r) { return r.value("id", 0) == c.id; });
        // Fatal, because the iterator is dereferenced on the next line.
        ASSERT_NE(found, rows.end());
        EXPECT_EQ((*found)["version"], c.version);
    }
}

// The demo record changes behind the client's back the first time the whole service is cut
// (the running service's rule, main.cpp), so an edit made on the version read before is a
// conflict once the service is back.
TEST_F(SyncRoutes, CuttingTheWholeServiceLetsTheDemoRecordChangeElsewhere)
{
    const kvts::DemoRecord demo = kvts::demoRecord(service());
    // The checks below read this dossier's journals, so the demo record has to be one of them.
    ASSERT_EQ(demo.dossierToken, dossier.token);
    ASSERT_EQ(demo.resource, "journals");
    const Json rows = rowsOf(get(dossier.path() + "/journals"));
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.at(0)["id"], demo.id) << "the first journal the dossier lists";
    // The version a client would hold from before the cut. It is the base of the offline edit
    // pushed at the end.
    const std::int64_t read = rows.at(0)["version"].get<std::int64_t>();
    // The write names the linked account by its id, the read nests it: the same account is no change.
    const Json& control = rows.at(0)["control_account"];
    // The nested account must be there, since its id is sent back below as control_account_id.
    ASSERT_TRUE(control.is_object()) << rows.at(0);

    std::atomic<int> cuts{0};
    // Counts the cuts and makes the edit, as the running service would. It refers to a local
    // variable, so it is taken off again before the test ends.
    service().onCut([&] {
        ++cuts;
        kvts::editDemoRecordElsewhere(service());
    });
    struct Case {
        const char* what;
        Json body;
        int cuts;
    };
    // The last number is how often the handler has run in total. Only a drop of every path,
    // without "after", is a cut; a single path or answers dropped after handling are not.
    const Case cases[] = {
        {"one path", {{"path", "/v1/companies"}}, 0},
        {"every answer, once handled", {{"path", "*"}, {"after", true}}, 0},
        {"every connection", {{"path", "*"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = postJson(*client, "/__control/drop", c.body);
        ASSERT_TRUE(result && result->status == 200);
        // Read right after the answer to the control request, so the handler must have run by the
        // time that answer arrives.
        EXPECT_EQ(cuts.load(), c.cuts);
        // The drop set by this case would otherwise still be in force for the next control request
        // and for the push.
        service().clearFaults();
    }
    service().onCut({});

    const Json results = push(Json::array(
        {change("demo-1", "journals", "update",
                {{"label", "Saisi hors ligne"}, {"description", "Hors ligne"}, {"control_account_id", control["id"]}},
                demo.id, read)}));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0]["status"], "conflict");
    const Json& conflict = results[0]["conflict"];
    // One above the version read before, so the record was edited exactly once during the three
    // cases.
    EXPECT_EQ(conflict["server_version"], read + 1);
    EXPECT_EQ(conflict["server_data"]["description"].get<std::string>().rfind("Changé sur un autre appareil", 0), 0u)
        << conflict["server_data"];
    std::vector<std::string> fields;
    for (const Json& f : conflict["fields"])
        fields.push_back(f["field"].get<std::string>());
    // Three fields were pushed but only two conflict: the linked account has the same id as before
    // and does not count as a change. The comparison also fixes the order of the fields.
    EXPECT_EQ(fields, (std::vector<std::string>{"label", "description"}));
}
