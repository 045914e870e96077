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

using namespace Qt::StringLiterals;
using kv::Json;
using kv::PendingMutation;
using Query = QMap<QString, QString>;

namespace {

PendingMutation changeOf(const QString& resource, const QString& op, std::optional<qint64> id = std::nullopt,
                         Json data = Json::object(), std::optional<Json> optimistic = std::nullopt)
{
    PendingMutation m;
    m.clientMutationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.userScope = u"7"_s;
    m.company = u"AB"_s;
    m.occurredAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    m.resource = resource;
    m.op = op;
    m.id = id;
    m.data = std::move(data);
    m.optimistic = std::move(optimistic);
    return m;
}

PendingMutation journalMade(const QString& status = u"pending"_s, const QString& scope = u"7"_s)
{
    PendingMutation m = changeOf(u"journals"_s, u"create"_s, std::nullopt, Json{{"name", "New"}, {"type", "sale"}},
                                 Json{{"id", -1}, {"name", "New"}, {"type", "sale"}, {"pending_sync", true}});
    m.tempId = -1;
    m.status = status;
    m.userScope = scope;
    return m;
}

const Json kMade = {{"id", -1}, {"name", "New"}, {"type", "sale"}, {"pending_sync", true}};

PendingMutation documentBooked()
{
    PendingMutation m = changeOf(u"documents"_s, u"action"_s, 7, Json::object(), Json{{"status", "booked"}});
    m.action = u"book"_s;
    return m;
}

PendingMutation lineFixed()
{
    PendingMutation m =
        changeOf(u"document_lines"_s, u"update"_s, 3, Json{{"account_id", 60}}, Json{{"actual_account", {{"id", 60}}}});
    m.parentId = 7;
    return m;
}

const PendingMutation kPartyDeleted = changeOf(u"third_parties"_s, u"delete"_s, 12);
const PendingMutation kPartyEdited =
    changeOf(u"third_parties"_s, u"update"_s, 13, Json{{"name", "Acme SA"}}, Json{{"default_account", {{"id", 60}}}});
const PendingMutation kSettings =
    changeOf(u"company_settings"_s, u"update"_s, std::nullopt, Json{{"name", "New"}, {"settings", {{"b", 2}}}});

struct Case {
    const char* name;
    std::vector<PendingMutation> changes;
    QString path;
    Query query;
    std::optional<Json> answer;
    std::optional<Json> expected;
};

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto opened = kvtest::run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(opened.value && (*opened.value)->available());
        store = *opened.value;
        outbox = std::make_unique<kv::Outbox>(store, kvtest::offlineContracts());
    }
    void TearDown() override
    {
        outbox.reset();
        kvtest::run(store->flush());
    }

    void holdOnly(const std::vector<PendingMutation>& changes)
    {
        for (const kv::Outbox::Change& c : std::vector<kv::Outbox::Change>(outbox->all()))
            kvtest::run(outbox->remove(c));
        for (const PendingMutation& m : changes)
            ASSERT_TRUE(kvtest::run(outbox->enqueue(m)).value);
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::shared_ptr<kv::LocalStore> store;
    std::unique_ptr<kv::Outbox> outbox;
};

TEST_F(OverlayTest, PendingChangesShowInEveryAnswerOfTheirDossier)
{
    const Json page = {{"data", {{{"id", 1}}}}, {"total", 1}};
    const Json pendingDocuments = {{"data", {{{"id", 7}, {"status", "pending"}}, {{"id", 8}, {"status", "pending"}}}},
                                   {"total", 2}};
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
        SCOPED_TRACE(c.name);
        holdOnly(c.changes);
        EXPECT_EQ(outbox->overlay(u"7"_s, c.path, c.query, c.answer), c.expected);
    }
    holdOnly({});
    EXPECT_EQ(outbox->overlay(u"7"_s, u"/companies/AB/journals/-1"_s, {}, std::nullopt), std::nullopt);
}

} // namespace
