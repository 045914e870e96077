// The records the offline layer answers for writes queued while the service is out of reach,
// built from what the response cache and earlier offline changes know: journals made, edited
// and deleted offline, dossier settings, invoices and entries with their lines and years.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offline/local_store.h"
#include "offline/mutation_routing.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/optimistic.h"
#include "offline/outbox.h"
#include "services/offline_access.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::OfflineHub;
using kv::QueuedMutation;

namespace {

// Opens a real store in a temporary folder, puts a hub over it for user "7", and lets each test
// seed the response cache before queueing writes. A write first goes through the contracts'
// classifier, and its route, path and body then go to the optimistic layer, which gives back the
// queued change and the answer shown for it. Store and hub share one manual clock, so dates can be
// compared exactly.
class OptimisticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        options.now = time.clock();
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        // Opening can succeed and still give a store that is not available, so both are checked. A
        // failure here leaves the hub null.
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        hub = std::make_unique<OfflineHub>(*opened.value, u"device-id"_s, kvtest::offlineContracts(),
                                           kv::OfflineTime{time.clock(), time.sleeper()});
        // The user has to be set before any write is queued: changes carry this id as their scope,
        // and the first test checks for "7".
        kvtest::run(hub->setSessionUser(u"7"_s));
    }
    void TearDown() override
    {
        // The hub is null when SetUp stopped at its assertion. Otherwise pending store writes are
        // finished before the temporary folder goes away.
        if (hub)
            kvtest::run(hub->store().flush());
    }

    // The path is the key the optimistic layer looks records up by, so a test must store a list or
    // record under the path of its dossier, such as "/companies/AB/journals".
    void cache(const QString& path, Json body) { kvtest::run(hub->cache().put(path, {}, std::move(body))); }

    kvtest::Outcome<QueuedMutation> queue(const QString& method, const QString& path, Json body = Json::object(),
                                          std::optional<QString> id = std::nullopt)
    {
        // Classification reads the body, so it has to come before the body is moved into the
        // queueing call.
        const std::optional<kv::OutboxRoute> route = hub->contracts().classify(method, path, body);
        EXPECT_TRUE(route) << path.toStdString();
        if (!route)
            return {};
        // A write without a route returns an empty outcome above; callers then stop at their check
        // of the value.
        return kvtest::run(hub->optimistic().queue(*route, method, path, std::move(body), std::move(id)));
    }

    // The answer of a queued write, JSON null when it failed or gave none.
    Json answerOf(const QString& method, const QString& path, Json body)
    {
        auto out = queue(method, path, std::move(body));
        EXPECT_TRUE(out.value);
        // The inner answer is optional by itself: a deletion, for one, succeeds without an answer.
        return out.value && out.value->answer ? *out.value->answer : Json();
    }

    kvtest::ManualTime time;
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    // Declared last and so destroyed first, while the folder, the secrets and the clock it was
    // built with still exist.
    std::unique_ptr<OfflineHub> hub;
};

TEST_F(OptimisticTest, AJournalMadeEditedAndDeletedOfflineStaysOneChangeAndThenNone)
{
    // The mutation id is passed in so that the test can see it kept on the change; other calls
    // leave it out.
    auto made = queue(u"POST"_s, u"/companies/AB/journals"_s, Json{{"code", "VT"}, {"name", "Sales"}}, u"cm-1"_s);
    ASSERT_TRUE(made.value && made.value->answer);
    const Json record = *made.value->answer;
    EXPECT_EQ(record["name"], "Sales");
    EXPECT_EQ(record["is_active"], true);
    // A fresh store hands out -1 as its first temporary id, and later ones count down from there.
    EXPECT_EQ(record["id"], -1);
    EXPECT_EQ(record["pending_sync"], true);
    const QString tempId = QString::fromStdString(record["client_temp_id"].get<std::string>());
    EXPECT_TRUE(tempId.startsWith(u"tmp-"_s));
    // Four characters of prefix and 36 of identifier.
    EXPECT_EQ(tempId.size(), 40);
    const auto& change = *made.value->change;
    EXPECT_EQ(change.clientMutationId, u"cm-1"_s);
    EXPECT_EQ(change.tempId, -1);
    // The service has given no id yet: the provisional one is kept apart in tempId, and id stays
    // empty.
    EXPECT_FALSE(change.id);
    EXPECT_EQ(change.optimistic, record);
    EXPECT_EQ(change.userScope, u"7"_s);
    EXPECT_EQ(change.subject, u"Sales"_s);

    // The edit lands in the creation, and the answer shows the creation with it.
    const Json edited = answerOf(u"PATCH"_s, u"/companies/AB/journals/-1"_s, Json{{"name", "Sales 2"}});
    EXPECT_EQ(edited["name"], "Sales 2");
    EXPECT_EQ(edited["code"], "VT");
    EXPECT_EQ(edited["client_temp_id"], record["client_temp_id"]);
    ASSERT_EQ(hub->outbox().all().size(), 1u);

    // Deleting a record the service has never heard of needs no push: the creation itself leaves
    // the queue, and there is no record left to answer with.
    auto deleted = queue(u"DELETE"_s, u"/companies/AB/journals/-1"_s);
    ASSERT_TRUE(deleted.value);
    EXPECT_FALSE(deleted.value->answer);
    EXPECT_TRUE(hub->outbox().all().empty());
}

TEST_F(OptimisticTest, DossierSettingsChangeOnlyWhenTheDossierIsCached)
{
    // Nothing is cached for the dossier yet, so there is no record to show the change on. The
    // write fails with a message key and leaves nothing in the queue.
    auto refused = queue(u"PATCH"_s, u"/companies/AB"_s, Json{{"name", "New"}});
    const auto refusal = refused.errorAs<kv::OfflineException>();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->messageKey, u"offline.not_available"_s);
    EXPECT_FALSE(refusal->requiresConnection);
    EXPECT_TRUE(hub->outbox().all().empty());

    cache(u"/companies/AB"_s, Json{{"name", "Old"}, {"version", 4}, {"settings", {{"a", 1}}}});
    // The settings object is merged key by key: {"a": 1} with {"b": 2} gives both. Replacing it
    // whole would drop "a" from what the user sees.
    auto changed = queue(u"PATCH"_s, u"/companies/AB"_s, Json{{"settings", {{"b", 2}}}});
    ASSERT_TRUE(changed.value && changed.value->answer);
    EXPECT_EQ(*changed.value->answer,
              (Json{{"name", "Old"}, {"version", 4}, {"settings", {{"a", 1}, {"b", 2}}}, {"pending_sync", true}}));
    // The version the edit was based on comes from the cached record, here 4, and so does the
    // subject, as the body gives no name.
    EXPECT_EQ(changed.value->change->baseVersion, 4);
    EXPECT_EQ(changed.value->change->subject, u"Old"_s);
    EXPECT_FALSE(changed.value->change->optimistic);
}

TEST_F(OptimisticTest, InvoiceLinesTakeTheJournalsSideWithOneVatLineAndAControlLine)
{
    // The journal's type decides the side of the goods line, so one journal of each type is
    // cached; 99, used below, is deliberately in neither row.
    cache(u"/companies/AB/journals"_s, Json::array({{{"id", 3}, {"code", "ACH"}, {"type", "purchase"}},
                                                    {{"id", 4}, {"code", "VTE"}, {"type", "sale"}}}));
    // The rate is text and a percentage: 21 on an amount of 100 gives a VAT line of 21.00 and a
    // control line of 121.00.
    cache(u"/companies/AB/vat-codes"_s, Json::array({{{"id", 5}, {"code", "V21"}, {"rate", "21"}}}));
    cache(u"/companies/AB/third-parties"_s, Json::array({{{"id", 9}, {"name", "Acme"}}}));
    cache(u"/companies/AB/accounts"_s,
          Json::array({{{"id", 60}, {"number", "604000"}, {"label", "Purchases"}, {"type", "expense"}}}));
    struct Case {
        const char* name;
        int journal;
        // Null means that the line is sent without a vat_code_id key at all.
        Json vatCode;
        // debit and credit of the goods line, the VAT line (none: no such line) and the control line
        std::vector<std::pair<std::string, std::string>> sides;
    };
    // Debits equal credits in each row, for example 100.00 + 21.00 against 121.00. A sale mirrors
    // a purchase, a journal missing from the cache is treated as a purchase, and without a VAT
    // code the control line is just the 100.00.
    const Case cases[] = {
        {"purchase", 3, 5, {{"100.00", "0.00"}, {"21.00", "0.00"}, {"0.00", "121.00"}}},
        {"sale", 4, 5, {{"0.00", "100.00"}, {"0.00", "21.00"}, {"121.00", "0.00"}}},
        {"unknown journal", 99, 5, {{"100.00", "0.00"}, {"21.00", "0.00"}, {"0.00", "121.00"}}},
        {"no VAT code", 3, nullptr, {{"100.00", "0.00"}, {"0.00", "100.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spaces around the amount are intended: it must be read as 100 and come out as
        // "100.00".
        Json line = {{"account_id", 60}, {"amount", " 100 "}, {"label", "Goods"}};
        if (!c.vatCode.is_null())
            line["vat_code_id"] = c.vatCode;
        const Json entry = answerOf(u"POST"_s, u"/companies/AB/entries/invoice"_s,
                                    Json{{"journal_id", c.journal},
                                         {"third_party_id", 9},
                                         {"entry_date", "2026-03-01"},
                                         {"lines", Json::array({line})}});
        const Json& lines = entry["lines"];
        // A fatal check, because the loop below indexes the answer's lines by the expected ones.
        ASSERT_EQ(lines.size(), c.sides.size());
        for (std::size_t i = 0; i < c.sides.size(); ++i) {
            EXPECT_EQ(lines[i]["debit"], c.sides[i].first) << i;
            EXPECT_EQ(lines[i]["credit"], c.sides[i].second) << i;
        }
        EXPECT_EQ(lines[0]["account"]["number"], "604000");
        EXPECT_EQ(lines[0]["label"], "Goods");
        if (c.sides.size() == 3) {
            // No account is known for the VAT line, so it shows id 0, an empty number and the VAT
            // code as its label.
            EXPECT_EQ(lines[1]["account"], (Json{{"id", 0}, {"number", ""}, {"label", "V21"}}));
        }
        // The control line comes last and stands for the third party, whose cached name also
        // labels the entry when the body has no label.
        EXPECT_EQ(lines.back()["account"]["label"], "Acme");
        EXPECT_EQ(lines.back()["third_party_id"], 9);
        EXPECT_EQ(entry["label"], "Acme");
        EXPECT_EQ(entry["third_party"], (Json{{"id", 9}, {"name", "Acme"}}));
        // The definitive number stays 0 in a draft; the provisional one is a separate field.
        EXPECT_EQ(entry["number"], 0);
        EXPECT_EQ(entry["status"], "draft");
        EXPECT_LT(entry["id"].get<int>(), 0);
    }
    // One provisional number per entry of the dossier.
    EXPECT_EQ(hub->outbox().all().back()->optimistic->at("provisional_number"), "HL-0004");
}

TEST_F(OptimisticTest, AnEntryKeepsItsLinesAmountsAsTyped)
{
    // Nothing is cached in this test. The first line's amount is text, the second's is a number,
    // and the third element is no object and has to be dropped.
    const Json entry =
        answerOf(u"POST"_s, u"/companies/AB/entries"_s,
                 Json{{"journal_id", 12},
                      {"label", "Wages"},
                      {"lines", Json::array({{{"account_id", 61}, {"debit", "10.50"}, {"third_party_id", 9}},
                                             {{"account_id", 62}, {"credit", 10.5}},
                                             "not a line"})}});
    const Json& lines = entry["lines"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["debit"], "10.50");
    // The side that was not typed is filled with "0.00"; the typed side keeps its JSON type, so
    // "10.50" stays text and 10.5 stays a number.
    EXPECT_EQ(lines[0]["credit"], "0.00");
    EXPECT_EQ(lines[0]["third_party_id"], 9);
    EXPECT_EQ(lines[1]["debit"], "0.00");
    EXPECT_EQ(lines[1]["credit"], 10.5);
    // A reference that the cache cannot resolve keeps its id and gets empty texts, so a reader
    // finds the same fields as on a resolved one.
    EXPECT_EQ(lines[1]["account"], (Json{{"id", 62}, {"number", ""}, {"label", ""}}));
    EXPECT_EQ(entry["journal"], (Json{{"id", 12}, {"code", ""}, {"label", ""}, {"type", ""}}));
    EXPECT_EQ(entry["label"], "Wages");
    // No date given: today, where the user is.
    EXPECT_EQ(entry["entry_date"], time.now.toLocalTime().date().toString(u"yyyy-MM-dd"_s).toStdString());
    EXPECT_EQ(entry["provisional_number"], "HL-0001");
    // The third party was named on a line, which does not make it the party of the entry.
    EXPECT_FALSE(entry.contains("third_party"));
}

TEST_F(OptimisticTest, AnEntryFallsInTheLastFiscalYearThatHoldsItsDate)
{
    // The second year starts with a time part on its date; only the day may count when an entry
    // date is compared with it.
    cache(u"/companies/AB"_s, Json{{"fiscal_years",
                                    {{{"id", 1}, {"starts_on", "2023-04-01"}, {"ends_on", "2024-03-31"}},
                                     {{"id", 2}, {"starts_on", "2024-04-01T00:00:00Z"}, {"ends_on", "2025-03-31"}},
                                     {{"id", 3}, {"starts_on", "2025-04-01"}}}}});
    // Both ends of a year belong to it: 31 March 2024 is the last day of year 1 and 1 April the
    // first of year 2. A date before the first year gets null.
    const std::pair<const char*, Json> cases[] = {
        {"2024-03-31", 1},
        {"2024-04-01", 2},
        {"2025-06-01", nullptr}, // the open year has no end: it holds no date
        {"2020-01-01", nullptr},
    };
    for (const auto& [date, year] : cases) {
        const Json entry = answerOf(u"POST"_s, u"/companies/AB/entries"_s, Json{{"entry_date", date}});
        EXPECT_EQ(entry["fiscal_year_id"], year) << date;
    }
}

TEST_F(OptimisticTest, ActionsAndEditsShowOnTheCachedRecordWithItsReferences)
{
    // This list is a page, an object with its rows under "data", and document 7 is found inside
    // it. The accounts are cached as a bare array.
    cache(u"/companies/AB/documents"_s,
          Json{{"data", {{{"id", 7}, {"status", "pending"}, {"version", 3}, {"label", "Bill"}}}}});
    cache(u"/companies/AB/accounts"_s, Json::array({{{"id", 60}, {"number", "604000"}}}));
    cache(u"/companies/AB/third-parties/12"_s, Json{{"id", 12}, {"name", "Acme"}, {"version", 8}});

    // The action is the last path segment and needs no body. It turns into a status on the record
    // shown.
    auto booked = queue(u"POST"_s, u"/companies/AB/documents/7/book"_s);
    ASSERT_TRUE(booked.value && booked.value->answer);
    EXPECT_EQ((*booked.value->answer)["status"], "booked");
    EXPECT_EQ((*booked.value->answer)["label"], "Bill");
    // The change stores just what the action alters, while the answer above is the whole cached
    // record with that laid over it.
    EXPECT_EQ(booked.value->change->optimistic, (Json{{"status", "booked"}}));
    EXPECT_EQ(booked.value->change->baseVersion, 3);

    // An id field brings its record along: default_account_id 60 gives default_account from the
    // cached accounts. "x" is no id, so journal becomes null.
    auto edited = queue(u"PUT"_s, u"/companies/AB/third-parties/12"_s,
                        Json{{"name", "Acme SA"}, {"default_account_id", 60}, {"journal_id", "x"}});
    ASSERT_TRUE(edited.value && edited.value->answer);
    const Json& party = *edited.value->answer;
    EXPECT_EQ(party["name"], "Acme SA");
    EXPECT_EQ(party["default_account"]["number"], "604000");
    EXPECT_TRUE(party["journal"].is_null());
    EXPECT_EQ(party["pending_sync"], true);
    EXPECT_EQ(edited.value->change->baseVersion, 8);
    EXPECT_EQ(edited.value->change->subject, u"Acme SA"_s);
    // Just the resolved references are stored here; the new name is not repeated among them.
    EXPECT_EQ(edited.value->change->optimistic,
              (Json{{"journal", nullptr}, {"default_account", {{"id", 60}, {"number", "604000"}}}}));
}

} // namespace
