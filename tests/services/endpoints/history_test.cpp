// A dossier's history, trash and activity against the test service, the reverts, the CSV
// export, and the previews kept for offline use. The common request hook adds "locale" to
// every history, trash and activity path, so it closes each of their queries.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/history.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientHistory;
using kv::HistoryFilter;

namespace {

// The offline layer as far as previews see it: a store of files by key.
class FakeOffline : public kv::OfflineAccess {
public:
    // Meta reads find nothing and meta writes are dropped, so the only thing a row can leave
    // behind in this fake is an entry in files.
    std::optional<Json> readMeta(const QString&) override { return std::nullopt; }
    void writeMeta(const QString&, const Json&) override {}
    void enterDemoScope() override {}
    void leaveDemoScope() override {}
    // The key is taken by value because this is a coroutine: the copy lives in its frame and stays
    // valid however late the body runs.
    QCoro::Task<std::optional<QByteArray>> readFile(QString key) override
    {
        // An unknown key gives nullopt, while a key kept with empty bytes gives an engaged
        // optional around an empty array. The fake keeps the two apart, so treating an empty file
        // as none has to happen in localPreviewBytes.
        const auto it = files.find(key);
        if (it == files.end())
            co_return std::nullopt;
        co_return it->second;
    }
    // Public so that a row can put files in directly. One instance serves the whole table, so
    // entries written by one row are still there for the rows after it.
    std::map<QString, QByteArray> files;
};

// Installs the offline layer on the client for one row.
class WithOffline {
public:
    // The client gets a raw pointer and this guard owns nothing, so the offline layer and the
    // client must both outlive it.
    WithOffline(kv::ApiClient& api, kv::OfflineAccess* offline) : m_api(api) { m_api.setOffline(offline); }
    // Resets to null, not to whatever was installed before, so guards on one client must not be
    // nested. It also runs when a row leaves early through an exception or a failed CO_ASSERT, so
    // the pointer doesn't stay behind on the client.
    ~WithOffline() { m_api.setOffline(nullptr); }

private:
    kv::ApiClient& m_api;
};

// Adds nothing to the fixture; it gives these tests a suite name of their own and takes seed(),
// service() and runTable() from the base.
class ApiClientHistoryTest : public CallTableTest {};

const QString kPreview = u"https://cdn.test/previews/p1.png?w=200&signature=abc&expires=1700000000"_s;

} // namespace

// historyQuery is static and needs neither client nor service, so its rules are checked here
// without a request.
TEST(HistoryQuery, KeysOnlyUnderTheirConditions)
{
    // Nothing given, no page: no query at all.
    EXPECT_TRUE(ApiClientHistory::historyQuery({}).empty());
    // An empty action or subject type is left out; an empty date that is given is sent.
    const Json sparse = ApiClientHistory::historyQuery(
        {.action = QString(), .from = QString(), .subjectType = QString(), .to = QString()});
    // Passing QString() for a date still counts as giving it, unlike leaving the field out as the
    // {} above does. That is why "from" and "to" appear here with empty values and "action" and
    // "subject_type" don't appear at all.
    EXPECT_EQ(sparse, (Json{{"from", ""}, {"to", ""}}));
    // Designated initialisers have to follow the order in which HistoryFilter declares its fields,
    // which is not the order the keys are sent in. The search field goes out as "q".
    const Json full = ApiClientHistory::historyQuery({.action = u"updated"_s,
                                                      .from = u"2025-01-01"_s,
                                                      .search = u"loyer"_s,
                                                      .subjectType = u"entries"_s,
                                                      .to = u"2025-03-31"_s,
                                                      .userId = 7},
                                                     2);
    // The keys are collected by iterating because their order is what is being tested. A Json type
    // that sorted its keys would put "action" first and fail here, so the object has to keep
    // insertion order.
    std::vector<std::string> keys;
    for (auto it = full.begin(); it != full.end(); ++it)
        keys.push_back(it.key());
    // The page comes last because it is a separate argument and not part of the filter; with no
    // page given, the key is missing altogether.
    EXPECT_EQ(keys, (std::vector<std::string>{"subject_type", "user_id", "action", "from", "to", "q", "page"}));
}

// A link signed again for the same file has a new signature and expiry. If those were part of the
// key, a kept preview could not be found again under the newer link.
TEST(PreviewStoreKey, SignedLinksOfOneFileShareTheirKey)
{
    struct Case {
        QString address;
        QString key;
    };
    // The second case has the same parameters as kPreview in another order and with other signing
    // values, yet gives the same key. In the third nothing is left after the signing values go, so
    // the "?" goes too. In the fourth "b=2&a=1" is sorted to "a=1&b=2". Text that is no address is
    // kept unchanged behind the prefix.
    const std::vector<Case> cases = {
        {kPreview, u"preview|https://cdn.test/previews/p1.png?w=200"_s},
        {u"https://cdn.test/previews/p1.png?expires=1&signature=zz&w=200"_s,
         u"preview|https://cdn.test/previews/p1.png?w=200"_s},
        {u"https://cdn.test/a.pdf?signature=s&expires=2"_s, u"preview|https://cdn.test/a.pdf"_s},
        {u"https://cdn.test/a.pdf?b=2&a=1"_s, u"preview|https://cdn.test/a.pdf?a=1&b=2"_s},
        {u"not an address"_s, u"preview|not an address"_s},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the streamed address tells which
    // one failed.
    for (const Case& c : cases)
        EXPECT_EQ(ApiClientHistory::previewStoreKey(c.address), c.key) << c.address.toStdString();
}

// Each row names the method, says what is special about the call, makes the call in a coroutine
// and lists the request expected from it. An empty {} at the end stands for a call that sends no
// request.
TEST_F(ApiClientHistoryTest, EveryCall)
{
    const auto& dossier = seed().dossiers.at(0);
    // The path as the service sees it, with the "/v1" prefix. Paths read from the request hook,
    // and download keys, start at "/companies/" without it.
    const std::string path = "/v1/companies/" + dossier.publicToken;
    // This one id serves as the subject of an entry's history, as the revision to revert and,
    // behind "op-", as the operation to revert.
    const std::int64_t entryId = service().data().books(dossier.publicToken).saleEntry;
    const std::int64_t adminId = seed().admin.id;
    // Rows that need the fake capture this shared pointer by value, so it lives as long as they
    // do; WithOffline only borrows the raw pointer.
    auto offline = std::make_shared<FakeOffline>();

    // The captures of a coroutine lambda live in the lambda object, not in the coroutine frame. A
    // row must therefore stay alive until its task has finished, or path, entryId and the like
    // would dangle after a suspension.
    runTable(
        "ApiClientHistory",
        {
            {"history",
             "a page without filters",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto page = co_await c.api.history().history(c.dossier(), {}, 1);
                 // A lower bound, so the row still holds when the history has more than these four
                 // revisions.
                 EXPECT_GE(page.data.size(), 4u);
                 EXPECT_EQ(page.currentPage, 1);
                 EXPECT_EQ(c.service.requests().front().queryValue("locale"), "fr");
             },
             {.method = "GET", .path = path + "/history", .query = {"page", "locale"}}},
            {"history",
             "every filter in order",
             [adminId](CallContext& c) -> QCoro::Task<void> {
                 const auto page = co_await c.api.history().history(c.dossier(),
                                                                    {.action = u"created"_s,
                                                                     .from = u"2025-01-01"_s,
                                                                     .search = u"Fact"_s,
                                                                     .subjectType = u"entries"_s,
                                                                     .to = u"2025-12-31"_s,
                                                                     .userId = adminId},
                                                                    1);
                 // The plain ASSERT macros contain a return statement, which a coroutine may not
                 // have, hence the CO_ form. It has to stop the row here, since front() on an
                 // empty list is undefined.
                 CO_ASSERT_TRUE(!page.data.empty());
                 // A missing label becomes an empty string, so the check fails normally instead of
                 // throwing on an empty optional.
                 EXPECT_TRUE(page.data.front().subjectLabel.value_or(QString()).contains(u"Fact"_s));
             },
             {.method = "GET",
              .path = path + "/history",
              .query = {"subject_type", "user_id", "action", "from", "to", "q", "page", "locale"}}},
            {"history",
             "a \"data\" that is an object fails the read",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // The status is 200, so the call can only fail while the answer is being read:
                 // "data" is there but holds an object where a list of rows is needed.
                 c.service.forceAnswer(path + "/history", {.status = 200, .body = Json{{"data", Json::object()}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.history().history(c.dossier(), {}, 1))));
             },
             {.method = "GET", .path = path + "/history", .query = {"page", "locale"}}},
            {"subjectHistory",
             "one entry's revisions",
             [entryId](CallContext& c) -> QCoro::Task<void> {
                 // The subject type becomes a path segment, "/entries/<id>/history", and there is
                 // no page argument, so the hook's locale is the whole query.
                 const auto page = co_await c.api.history().subjectHistory(c.dossier(), u"entries"_s, entryId);
                 CO_ASSERT_EQ(page.data.size(), 1u);
                 EXPECT_EQ(page.data.front().subjectId, entryId);
             },
             {.method = "GET", .path = path + "/entries/" + std::to_string(entryId) + "/history", .query = {"locale"}}},
            {"subjectHistory",
             "a bare array is read as the rows",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // The answer has no "data" envelope, and its single row holds just an id and an
                 // action, so a revision must be readable without its other fields.
                 c.service.forceAnswer(path + "/third-parties/5/history",
                                       {.status = 200, .body = Json::array({Json{{"id", 9}, {"action", "deleted"}}})},
                                       1);
                 const auto page = co_await c.api.history().subjectHistory(c.dossier(), u"third-parties"_s, 5);
                 CO_ASSERT_EQ(page.data.size(), 1u);
                 EXPECT_EQ(page.data.front().action, u"deleted"_s);
             },
             {.method = "GET", .path = path + "/third-parties/5/history", .query = {"locale"}}},
            {"historyUsers",
             "the users under \"data\"",
             [adminId](CallContext& c) -> QCoro::Task<void> {
                 const auto users = co_await c.api.history().historyUsers(c.dossier());
                 CO_ASSERT_TRUE(!users.empty());
                 EXPECT_EQ(users.front().id, adminId);
             },
             {.method = "GET", .path = path + "/history/users", .query = {"locale"}}},
            {"historyUsers",
             "elements that are not objects are skipped",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // Of the three elements only the object survives; 3 and "x" are dropped without
                 // failing the call. This leniency covers elements only: in the next row a wrong
                 // type for "data" itself is a read error.
                 c.service.forceAnswer(
                     path + "/history/users",
                     {.status = 200, .body = Json{{"data", Json::array({Json{{"id", 3}, {"name", "Ann"}}, 3, "x"})}}},
                     1);
                 const auto users = co_await c.api.history().historyUsers(c.dossier());
                 CO_ASSERT_EQ(users.size(), 1u);
                 EXPECT_EQ(users.front().name, u"Ann"_s);
             },
             {.method = "GET", .path = path + "/history/users", .query = {"locale"}}},
            {"historyUsers",
             "a \"data\" that is not a list fails the read",
             [path](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(path + "/history/users", {.status = 200, .body = Json{{"data", "none"}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.history().historyUsers(c.dossier()))));
             },
             {.method = "GET", .path = path + "/history/users", .query = {"locale"}}},
            {"trash",
             "no search and no type send no query of their own",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The search argument is required, so an empty string is how a caller says there
                 // is none; the type can be left out.
                 const auto trash = co_await c.api.history().trash(c.dossier(), QString());
                 EXPECT_EQ(trash.data.size(), 2u);
                 EXPECT_EQ(trash.total(), 2);
             },
             {.method = "GET", .path = path + "/trash", .query = {"locale"}}},
            {"trash",
             "a type and a search",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The search comes before the type in the arguments, but the query sends "type"
                 // before "q".
                 const auto trash = co_await c.api.history().trash(c.dossier(), u"Caisse"_s, u"journals"_s);
                 CO_ASSERT_EQ(trash.data.size(), 1u);
                 EXPECT_EQ(trash.data.front().type, u"journals"_s);
             },
             {.method = "GET", .path = path + "/trash", .query = {"type", "q", "locale"}}},
            {"trash",
             "an empty type is not sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Passing an empty type must give the same request as leaving it out in the first
                 // trash row.
                 co_await c.api.history().trash(c.dossier(), QString(), QString());
             },
             {.method = "GET", .path = path + "/trash", .query = {"locale"}}},
            {"restoreTrash",
             "no body, nothing read",
             [](CallContext& c) -> QCoro::Task<void> {
                 co_await c.api.history().restoreTrash(c.dossier(), u"journals"_s, 9001);
             },
             {.method = "POST", .path = path + "/trash/journals/9001/restore", .query = {"locale"}}},
            {"activity",
             "no filter",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto items = co_await c.api.history().activity(c.dossier());
                 EXPECT_GE(items.size(), 4u);
             },
             {.method = "GET", .path = path + "/activity", .query = {"locale"}}},
            {"activity",
             "user, start and end in that order",
             [adminId](CallContext& c) -> QCoro::Task<void> {
                 // The arguments run start, end, user, while the query puts "user_id" first.
                 const auto items =
                     co_await c.api.history().activity(c.dossier(), u"2025-01-01"_s, u"2025-01-31"_s, adminId);
                 EXPECT_FALSE(items.empty());
             },
             {.method = "GET", .path = path + "/activity", .query = {"user_id", "from", "to", "locale"}}},
            {"activity",
             "a bare array; non-objects skipped",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // nullptr becomes a JSON null, which is skipped like any other non-object. The
                 // accented label also shows that the text is decoded as UTF-8.
                 c.service.forceAnswer(path + "/activity",
                                       {.status = 200, .body = Json::array({Json{{"action_label", "Créé"}}, nullptr})},
                                       1);
                 const auto items = co_await c.api.history().activity(c.dossier());
                 CO_ASSERT_EQ(items.size(), 1u);
                 EXPECT_EQ(items.front().actionLabel, u"Créé"_s);
             },
             {.method = "GET", .path = path + "/activity", .query = {"locale"}}},

            {"localPreviewBytes",
             "without the offline layer: none",
             [](CallContext& c) -> QCoro::Task<void> {
                 const std::optional<QByteArray> none = co_await c.api.history().localPreviewBytes(kPreview);
                 EXPECT_FALSE(none.has_value());
             },
             {}},
            {"localPreviewBytes",
             "the kept file; an empty one is none",
             [offline](CallContext& c) -> QCoro::Task<void> {
                 // The guard needs a name: an unnamed temporary would be destroyed at the end of
                 // this statement and take the offline layer away before the first read.
                 WithOffline installed(c.api, offline.get());
                 ApiClientHistory& history = c.api.history();
                 // The file goes in under the stripped key while the lookup below passes the full
                 // signed link, so it is found only if localPreviewBytes derives the same key.
                 offline->files[ApiClientHistory::previewStoreKey(kPreview)] = "PNG";
                 const std::optional<QByteArray> kept = co_await history.localPreviewBytes(kPreview);
                 EXPECT_EQ(kept, QByteArray("PNG"));
                 // Replaces the kept bytes under the same key. The fake now answers with an
                 // engaged but empty value, so the nullopt expected below comes from
                 // localPreviewBytes.
                 offline->files[ApiClientHistory::previewStoreKey(kPreview)] = QByteArray();
                 const std::optional<QByteArray> empty = co_await history.localPreviewBytes(kPreview);
                 EXPECT_FALSE(empty.has_value());
                 const QString other = u"https://cdn.test/other.png"_s;
                 const std::optional<QByteArray> elsewhere = co_await history.localPreviewBytes(other);
                 EXPECT_FALSE(elsewhere.has_value());
             },
             {}},
            {"previewBytes",
             "without the offline layer: none and no request",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The inner parentheses are needed because the member call binds tighter than
                 // co_await; without them has_value() would be applied to the task and not to its
                 // result.
                 EXPECT_FALSE(
                     (co_await c.api.history().previewBytes(kPreview, u"/files/previews/p1.png"_s)).has_value());
             },
             {}},
            {"previewBytes",
             "the bytes, kept under the preview's key whatever address was fetched",
             [offline](CallContext& c) -> QCoro::Task<void> {
                 WithOffline installed(c.api, offline.get());
                 c.service.forceAnswer("/v1/files/previews/p1-fresh.png",
                                       {.status = 200, .body = Json("PNGDATA"), .contentType = "image/png"}, 1);
                 // The first address only decides the key, and the second is the one fetched,
                 // relative to "/v1". The two name different files here, so a key wrongly built
                 // from the fetched address would show up below.
                 const auto bytes = co_await c.api.history().previewBytes(kPreview, u"/files/previews/p1-fresh.png"_s);
                 // Comparing the optional directly makes a missing result a plain mismatch, where
                 // dereferencing it would be undefined.
                 EXPECT_EQ(bytes, QByteArray("PNGDATA"));
                 // The key travels with the request as its cacheFile. It has to match what
                 // localPreviewBytes looks up, or a preview kept from this answer would not be
                 // found later.
                 EXPECT_EQ(c.hook.sent.front().extra.cacheFile, ApiClientHistory::previewStoreKey(kPreview));
                 EXPECT_FALSE(c.hook.sent.front().extra.offlineBypass);
             },
             {.method = "GET",
              .path = "/v1/files/previews/p1-fresh.png",
              .receiveSeconds = 60,
              .responseType = kv::ResponseType::Bytes}},
            {"previewBytes",
             "an empty answer is none",
             [offline](CallContext& c) -> QCoro::Task<void> {
                 WithOffline installed(c.api, offline.get());
                 // A successful answer with no bytes counts as no preview, the same rule
                 // localPreviewBytes applies to a kept file that is empty.
                 c.service.forceAnswer("/v1/files/previews/empty.png",
                                       {.status = 200, .body = Json(""), .contentType = "image/png"}, 1);
                 EXPECT_FALSE(
                     (co_await c.api.history().previewBytes(kPreview, u"/files/previews/empty.png"_s)).has_value());
             },
             {.method = "GET",
              .path = "/v1/files/previews/empty.png",
              .receiveSeconds = 60,
              .responseType = kv::ResponseType::Bytes}},
            {"previewBytes",
             "a failure is none, never raised",
             [offline](CallContext& c) -> QCoro::Task<void> {
                 WithOffline installed(c.api, offline.get());
                 // The 404 must end up as nullopt inside previewBytes. An exception would leave
                 // this coroutine before the check could run.
                 c.service.forceStatus("/v1/files/previews/gone.png", 404, 1);
                 EXPECT_FALSE(
                     (co_await c.api.history().previewBytes(kPreview, u"/files/previews/gone.png"_s)).has_value());
             },
             {.method = "GET",
              .path = "/v1/files/previews/gone.png",
              .receiveSeconds = 60,
              .responseType = kv::ResponseType::Bytes}},

            {"revertRevision",
             "an empty reason posts {}",
             [entryId](CallContext& c) -> QCoro::Task<void> {
                 co_await c.api.history().revertRevision(c.dossier(), entryId, QString());
                 // The raw text is compared because the service must receive an empty object, not
                 // an empty body. The empty key list in the expected request stands for that
                 // object; calls without a body, such as restoreTrash, leave the field out.
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST",
              .path = path + "/history/" + std::to_string(entryId) + "/revert",
              .query = {"locale"},
              .body = std::vector<std::string>{}}},
            {"revertRevision",
             "a reason is sent",
             [entryId](CallContext& c) -> QCoro::Task<void> {
                 co_await c.api.history().revertRevision(c.dossier(), entryId, u"Doublon"_s);
                 EXPECT_EQ(sentBody(c), (Json{{"reason", "Doublon"}}));
             },
             {.method = "POST",
              .path = path + "/history/" + std::to_string(entryId) + "/revert",
              .query = {"locale"},
              .body = std::vector<std::string>{"reason"}}},
            {"revertOperation",
             "the operation's text id in the path",
             [entryId](CallContext& c) -> QCoro::Task<void> {
                 // Unlike a revision, an operation is named by text, so the id goes into the path
                 // as the string "op-<entryId>".
                 co_await c.api.history().revertOperation(c.dossier(), u"op-"_s + QString::number(entryId),
                                                          u"Erreur"_s);
             },
             {.method = "POST",
              .path = path + "/history/operations/op-" + std::to_string(entryId) + "/revert",
              .query = {"locale"},
              .body = std::vector<std::string>{"reason"}}},
            {"revertOperation",
             "an operation id is one path segment, whatever it holds",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // The forced answer is registered under the decoded path, which is how the
                 // service matches it, while the client sends the id encoded.
                 c.service.forceAnswer(path + "/history/operations/a/b c/revert", {.status = 200}, 1);
                 co_await c.api.history().revertOperation(c.dossier(), u"a/b c"_s, QString());
                 // The percent signs in the path must not disturb the query: the locale still has
                 // to arrive behind it.
                 EXPECT_NE(c.service.requests().front().rawQuery.find("locale"), std::string::npos);
                 // The decoded path at the service looks the same whether or not the slash in "a/b
                 // c" was encoded, so only the path given to the hook can prove it. Sent bare, the
                 // id would split into the segments "a" and "b c"; as "a%2Fb%20c" it stays one.
                 EXPECT_EQ(c.hook.sent.front().path,
                           QString::fromStdString("/companies/" + c.seed.dossiers.at(0).publicToken)
                               + u"/history/operations/a%2Fb%20c/revert"_s);
             },
             {.method = "POST",
              .path = path + "/history/operations/a/b c/revert",
              .query = {"locale"},
              .body = std::vector<std::string>{}}},
            {"exportHistoryCsv",
             "no filter: no filter keys and a download key without \"?\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto file = co_await c.api.history().exportHistoryCsv(c.dossier(), {});
                 // Here the name comes with the service's answer; the next export row covers the
                 // fallback for an answer without one.
                 EXPECT_EQ(file.fileName.toStdString(), "historique-" + c.seed.dossiers.at(0).publicToken + ".csv");
                 EXPECT_TRUE(file.bytes.startsWith("id;action"));
                 EXPECT_FALSE(file.fromCache);
                 // The key is "download|" and the path without "/v1". The locale is not part of
                 // it, although the request itself carries one.
                 EXPECT_EQ(c.hook.sent.front().extra.cacheFile,
                           QString::fromStdString("download|/companies/" + c.seed.dossiers.at(0).publicToken
                                                  + "/history/export"));
             },
             {.method = "GET",
              .path = path + "/history/export",
              .query = {"locale"},
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
            {"exportHistoryCsv",
             "the filters of the list without a page; \"history.csv\" when no name comes",
             [path](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(path + "/history/export",
                                       {.status = 200, .body = Json("id;action\n"), .contentType = "text/csv"}, 1);
                 // The dates and the user are left out, so only three filter keys are sent, in the
                 // list's order: "subject_type", "action", "q". An export covers the whole
                 // filtered history, hence no "page".
                 const auto file = co_await c.api.history().exportHistoryCsv(
                     c.dossier(), {.action = u"created"_s, .search = u"loyer"_s, .subjectType = u"entries"_s});
                 EXPECT_EQ(file.fileName, u"history.csv"_s);
             },
             {.method = "GET",
              .path = path + "/history/export",
              .query = {"subject_type", "action", "q", "locale"},
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
            {"purgeTrash",
             "nothing read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The type goes into the path exactly as given, here with an underscore, whereas
                 // subjectHistory above is called with "third-parties". Neither spelling is
                 // converted to the other.
                 co_await c.api.history().purgeTrash(c.dossier(), u"third_parties"_s, 9002);
             },
             {.method = "DELETE", .path = path + "/trash/third_parties/9002", .query = {"locale"}}},
        });
}
