// The user's server-side settings, the dossier's audit trail and cloud archive, downloads
// with their Content-Disposition names, previews and signed files, against the test service.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "cloud/routes_cloud.h"
#include "services/call_table.h"
#include "services/client_access.h"
#include "services/endpoints/cloud.h"
#include "support/fake_clock.h"
#include "support/wait.h"
#include "util/app_preferences.h"
#include "util/preferences.h"
#include "util/preferences_sync.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientCloud;
using kv::ApiClientUiPreferences;

namespace {

// Checks the client's user settings, audit, cloud archive and download calls against the test
// service, then how preferences and time zones behave across clients. The table runs first and its
// rows build on each other: a saved zone, preference object, signed address or sync setting is
// read back by a later row. The separate tests after it drive the preference sync by hand through
// ManualSync, which connects a store, a debounce and the client for one test. The last test runs
// two clients over one preference file to keep their users' zones apart.
class ApiClientCloudTest : public CallTableTest {};

using Keys = std::vector<std::string>;

// The stored content of a document in the test service's archive, used as the expected result of
// downloads. The id must exist there, since the lookup result is dereferenced unchecked. Passing
// the size explicitly keeps zero bytes inside the document from cutting it short.
QByteArray cloudBytes(std::int64_t id)
{
    const std::string& bytes = kvts::cloudDocument(id)->bytes;
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

TEST_F(ApiClientCloudTest, EveryCall)
{
    const std::string company = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    const std::string cloudSync = "/v1/firms/" + seed().firmToken + "/cloud-sync";
    // Must outlive the table run, because several rows write into it; the directory is deleted
    // with its files when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(u"one.pdf"_s);

    runTable(
        "ApiClientCloud",
        {
            {"saveUserTimezone",
             "the zone, then kept locally",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Also sets the stage for the next row, which expects the service to hold
                 // Europe/Paris.
                 co_await c.api.cloud().saveUserTimezone(u"Europe/Paris"_s);
                 EXPECT_EQ(c.api.userTime()->zone.value(), u"Europe/Paris"_s);
             },
             {.method = "PUT", .path = "/v1/me/timezone", .body = Keys{"timezone"}, .live = true}},
            {"refreshUserTimezone",
             "the service's zone applies",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Puts a different zone in place first, so the check passes only if the service's
                 // Europe/Paris really replaces it.
                 c.api.userTime()->remember(u"Europe/Brussels"_s);
                 co_await c.api.cloud().refreshUserTimezone();
                 EXPECT_EQ(c.api.userTime()->zone.value(), u"Europe/Paris"_s);
             },
             {.method = "GET", .path = "/v1/me/timezone", .live = true}},
            {"refreshUserTimezone",
             "no \"timezone\": Brussels",
             [](CallContext& c) -> QCoro::Task<void> {
                 kvts::ForcedAnswer a;
                 a.status = 200;
                 // A successful answer that lacks the key, which is not the same as a failed read:
                 // that one falls back to a remembered zone or the machine's own, as the last test
                 // of this file shows.
                 a.body = Json::object();
                 c.service.forceAnswer("/v1/me/timezone", a, 1);
                 co_await c.api.cloud().refreshUserTimezone();
                 EXPECT_EQ(c.api.userTime()->zone.value(), u"Europe/Brussels"_s);
             },
             {.method = "GET", .path = "/v1/me/timezone", .live = true}},
            {"saveUiPreferences",
             "the whole object under \"preferences\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // theme and density must not appear at the top level of the request; the expected
                 // body has the single key "preferences" around them.
                 const Json prefs = Json::parse(R"({"theme": "dark", "density": 2})");
                 co_await c.api.uiPreferences().saveUiPreferences(prefs);
             },
             {.method = "PUT", .path = "/v1/me/ui-preferences", .body = Keys{"preferences"}, .live = true}},
            {"uiPreferences",
             "the stored object",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Relies on the row before having stored this object, and shows that the wrapper
                 // key is taken off again on the way back.
                 const Json prefs = co_await c.api.uiPreferences().uiPreferences();
                 EXPECT_EQ(prefs, Json::parse(R"({"theme": "dark", "density": 2})"));
             },
             {.method = "GET", .path = "/v1/me/ui-preferences", .live = true}},
            {"uiPreferences",
             "no \"preferences\": the empty object",
             [](CallContext& c) -> QCoro::Task<void> {
                 kvts::ForcedAnswer a;
                 a.status = 200;
                 a.body = Json::object();
                 c.service.forceAnswer("/v1/me/ui-preferences", a, 1);
                 EXPECT_EQ(co_await c.api.uiPreferences().uiPreferences(), Json::object());
             },
             {.method = "GET", .path = "/v1/me/ui-preferences", .live = true}},
            {"auditTrail",
             "no filter: the page only",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The default filter adds no names to the query, so page and per_page are what
                 // remains.
                 const Json page = co_await c.api.cloud().auditTrail(c.dossier());
                 EXPECT_EQ(page.value("per_page", 0), 50);
             },
             {.method = "GET", .path = company + "/audit", .query = {"page", "per_page"}, .live = true}},
            {"auditTrail",
             "every filter in order",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The fields are set in a different order from the one expected in the query,
                 // family, q, user_id, from, to: the client decides the order, not the caller.
                 kv::AuditFilter f;
                 f.family = u"entries"_s;
                 f.from = QDate(2024, 1, 1);
                 f.to = QDate(2024, 12, 31);
                 f.search = u"a+b"_s;
                 f.userId = 7;
                 co_await c.api.cloud().auditTrail(c.dossier(), f, 2);
                 const auto logged = c.service.requests();
                 // The CO_ variant is needed because the ordinary gtest ASSERT macros use a plain
                 // return, which a coroutine does not allow.
                 CO_ASSERT_EQ(logged.size(), 1u);
                 const auto& r = logged.front();
                 EXPECT_EQ(r.queryValue("from"), std::optional<std::string>("2024-01-01"));
                 // The last day counts in full: the end goes out as 2024-12-31 23:59:59, so an
                 // entry made that afternoon is still inside the range. The start needs no time,
                 // as a bare date already means its beginning.
                 EXPECT_EQ(r.queryValue("to"), std::optional<std::string>("2024-12-31 23:59:59"));
                 // A raw plus in a query is commonly read as a space, so it has to be escaped on
                 // the way out to arrive as "a+b".
                 EXPECT_EQ(r.queryValue("q"), std::optional<std::string>("a+b"));
                 EXPECT_EQ(r.queryValue("page"), std::optional<std::string>("2"));
             },
             {.method = "GET",
              .path = company + "/audit",
              .query = {"family", "q", "user_id", "from", "to", "page", "per_page"},
              .live = true}},
            {"auditExport",
             "bytes; the format first",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Takes the same filter type as the trail, but the expected query has no page
                 // names. The result is raw bytes, here CSV with semicolons between the columns.
                 kv::AuditFilter f;
                 f.search = u"x"_s;
                 const QByteArray bytes = co_await c.api.cloud().auditExport(c.dossier(), u"csv"_s, f);
                 EXPECT_TRUE(bytes.startsWith("id;family"));
             },
             {.method = "GET",
              .path = company + "/audit/export",
              .query = {"format", "q"},
              .live = true,
              .responseType = kv::ResponseType::Bytes}},
            {"cloudItems",
             "year 2024 and an empty search: no \"q\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 kv::CloudFilter f;
                 f.year = 2024;
                 const Json page = co_await c.api.cloud().cloudItems(c.dossier(), f);
                 // Checked before items[0] is read, so a short list stops the row instead of
                 // indexing past its end.
                 CO_ASSERT_EQ(page.value("items", Json::array()).size(), 2u);
                 EXPECT_EQ(page.at("items")[0].value("id", 0), 1);
             },
             {.method = "GET", .path = company + "/cloud/items", .query = {"year", "page", "per_page"}, .live = true}},
            {"cloudItems",
             "every filter in order",
             [](CallContext& c) -> QCoro::Task<void> {
                 // thirdParty and search go out as third_party and q; the 3 passed below is the
                 // page.
                 kv::CloudFilter f;
                 f.category = u"sales"_s;
                 f.year = 2023;
                 f.thirdParty = u"tp"_s;
                 f.tag = u"t"_s;
                 f.search = u"facture"_s;
                 co_await c.api.cloud().cloudItems(c.dossier(), f, 3);
             },
             {.method = "GET",
              .path = company + "/cloud/items",
              .query = {"category", "year", "third_party", "tag", "q", "page", "per_page"},
              .live = true}},
            {"cloudTree",
             "the folders",
             [](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_TRUE((co_await c.api.cloud().cloudTree(c.dossier())).contains("tree"));
             },
             {.method = "GET", .path = company + "/cloud/tree", .live = true}},
            {"cloudManifest",
             "nobody chose to mirror yet: the settings and no item",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json manifest = co_await c.api.cloud().cloudManifest(c.dossier());
                 EXPECT_TRUE(manifest.contains("settings"));
                 // A missing list reads as an empty one here, so the settings key above is the
                 // firm part of this check.
                 EXPECT_EQ(manifest.value("items", Json::array()).size(), 0u);
             },
             {.method = "GET", .path = company + "/cloud/manifest", .live = true}},
            {"cloudFileBytes",
             "the document's bytes",
             [](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_EQ(co_await c.api.cloud().cloudFileBytes(c.dossier(), 2), cloudBytes(2));
             },
             {.method = "GET",
              .path = company + "/cloud/items/2/download",
              .live = true,
              .responseType = kv::ResponseType::Bytes}},
            {"cloudDownloadTo",
             "straight into the file",
             [target](CallContext& c) -> QCoro::Task<void> {
                 co_await c.api.cloud().cloudDownloadTo(c.dossier(), 1, target);
                 QFile file(target);
                 const bool opened = file.open(QIODevice::ReadOnly);
                 // Stops here if the file was not written, rather than comparing the document with
                 // the empty result of reading an unopened file.
                 CO_ASSERT_TRUE(opened);
                 EXPECT_EQ(file.readAll(), cloudBytes(1));
             },
             {.method = "GET",
              .path = company + "/cloud/items/1/download",
              .live = true,
              .responseType = kv::ResponseType::Bytes}},
            {"cloudDownloadTo",
             "a cap of exactly the size: the whole file",
             [dir = dir.path()](CallContext& c) -> QCoro::Task<void> {
                 // The lambda captures the directory's path and not the QTemporaryDir, which
                 // cannot be copied.
                 const QString path = dir + u"/exact.pdf"_s;
                 const qint64 size = cloudBytes(3).size();
                 // The cap is inclusive: a document of exactly that many bytes is still accepted.
                 // The next row lowers the cap by one and expects a refusal.
                 co_await c.api.cloud().cloudDownloadTo(c.dossier(), 3, path, size);
                 EXPECT_EQ(QFileInfo(path).size(), size);
             },
             {.method = "GET",
              .path = company + "/cloud/items/3/download",
              .live = true,
              .responseType = kv::ResponseType::Bytes}},
            {"cloudDownloadTo",
             "one byte over the cap: refused and nothing written",
             [dir = dir.path()](CallContext& c) -> QCoro::Task<void> {
                 const QString path = dir + u"/over.pdf"_s;
                 const qint64 cap = cloudBytes(3).size() - 1;
                 // Starts false, so a download that wrongly succeeds, or an HttpError raised for
                 // another reason, fails the check below.
                 bool tooLarge = false;
                 try {
                     co_await c.api.cloud().cloudDownloadTo(c.dossier(), 3, path, cap);
                 } catch (const kv::HttpError& e) {
                     tooLarge = e.tooLarge;
                 }
                 EXPECT_TRUE(tooLarge);
                 EXPECT_FALSE(QFileInfo::exists(path));
                 // Looks for leftovers of a partial download beside the target, hidden ones
                 // included. The over* pattern leaves out one.pdf and exact.pdf, which earlier
                 // rows wrote to the same directory.
                 EXPECT_TRUE(QDir(dir).entryList({u"over*"_s}, QDir::Files | QDir::Hidden).isEmpty());
             },
             {.method = "GET",
              .path = company + "/cloud/items/3/download",
              .live = true,
              .responseType = kv::ResponseType::Bytes}},
            {"cloudFileUrl",
             "a signed address",
             [](CallContext& c) -> QCoro::Task<void> {
                 const QString url = co_await c.api.cloud().cloudFileUrl(c.dossier(), 1);
                 EXPECT_TRUE(url.contains(u"/signed-files/1?signature="_s));
                 // The next row fetches this address, so the two must stay in this order.
                 c.saved["signed"] = str(url);
             },
             {.method = "GET", .path = company + "/cloud/items/1/url", .live = true}},
            {"fetchSignedBytes",
             "another origin: the bytes, and no bearer token",
             [](CallContext& c) -> QCoro::Task<void> {
                 QString url = QString::fromStdString(c.saved["signed"].get<std::string>());
                 // Both names reach the same local service, but the host text differs, so the
                 // client has to treat the address as another origin.
                 url.replace(u"127.0.0.1"_s, u"localhost"_s);
                 EXPECT_EQ(co_await c.api.fetchSignedBytes(url), cloudBytes(1));
                 // The signature in the address grants access by itself; the user's token must not
                 // leave for a different origin.
                 EXPECT_FALSE(c.service.requests().front().header("Authorization").has_value());
             },
             {.method = "GET",
              .path = "/signed-files/1",
              .query = {"signature"},
              .receiveSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"download",
             "the extended Content-Disposition name wins",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The path is given without /v1, which the client adds, as the expected path
                 // shows. The 60 seconds must reach the request as its receive timeout.
                 const auto file = co_await kv::ApiClientTestAccess::download(
                     c.api, u"/companies/"_s + c.company() + u"/cloud/items/1/download"_s, u"default.bin"_s,
                     std::chrono::seconds(60));
                 // default.bin is passed in as the fallback, so getting this name proves the
                 // header was read and its non-ASCII characters decoded.
                 EXPECT_EQ(file.fileName, u"résumé.pdf"_s);
                 EXPECT_EQ(file.bytes, cloudBytes(1));
                 EXPECT_FALSE(file.fromCache);
                 CO_ASSERT_EQ(c.hook.sent.size(), 1u);
                 // The cache entry is keyed by "download|" and the path as the caller gave it,
                 // without the /v1 prefix.
                 EXPECT_EQ(
                     c.hook.sent.front().extra.cacheFile,
                     std::optional<QString>(u"download|/companies/"_s + c.company() + u"/cloud/items/1/download"_s));
             },
             {.method = "GET",
              .path = company + "/cloud/items/1/download",
              .receiveSeconds = 60,
              .responseType = kv::ResponseType::Bytes}},
            {"download",
             "a blank in the name survives the encoding",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto file = co_await kv::ApiClientTestAccess::download(
                     c.api, u"/companies/"_s + c.company() + u"/cloud/items/2/download"_s, u"default.bin"_s,
                     std::chrono::seconds(120));
                 EXPECT_EQ(file.fileName, u"facture 2023.pdf"_s);
             },
             {.method = "GET",
              .path = company + "/cloud/items/2/download",
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
            {"download",
             "no Content-Disposition: the default name",
             [](CallContext& c) -> QCoro::Task<void> {
                 kvts::ForcedAnswer a;
                 a.status = 200;
                 // With this content type the text must arrive as it is, nine bytes without JSON
                 // quotes around them.
                 a.body = Json("raw bytes");
                 a.contentType = "application/octet-stream";
                 c.service.forceAnswer("/v1/companies/" + str(c.company()) + "/cloud/items/9/download", a, 1);
                 const auto file = co_await kv::ApiClientTestAccess::download(
                     c.api, u"/companies/"_s + c.company() + u"/cloud/items/9/download"_s, u"default.bin"_s,
                     std::chrono::seconds(60));
                 EXPECT_EQ(file.fileName, u"default.bin"_s);
                 EXPECT_EQ(file.bytes, QByteArray("raw bytes"));
             },
             {.method = "GET",
              .path = company + "/cloud/items/9/download",
              .receiveSeconds = 60,
              .responseType = kv::ResponseType::Bytes}},
            {"previewUrl",
             "another address costs one relay request",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An address outside the service cannot be shown directly; the client sends it as
                 // the url parameter and gets a signed one in return.
                 const QString url = co_await c.api.previewUrl(c.dossier(), u"https://files.example/doc.pdf"_s);
                 // A signed link on the storage host beside the service.
                 EXPECT_TRUE(url.startsWith(QString::fromStdString(c.service.signedFileHostUrl()) + u"/signed/"_s))
                     << url.toStdString();
                 EXPECT_TRUE(url.contains(u"signature="_s));
             },
             {.method = "GET", .path = company + "/files/preview-url", .query = {"url"}}},
            {"previewUrl",
             "the service's own address: unchanged, no request",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Built from the client's own base address. The expected request below is left
                 // empty to say that nothing may be sent.
                 const QString own = c.api.baseUrl() + u"/v1/doc.pdf"_s;
                 EXPECT_EQ(co_await c.api.previewUrl(c.dossier(), own), own);
             },
             {}},
            {"saveCloudSyncSettings",
             "the settings object as the body",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json settings = Json::parse(
                     R"({"scope": "user", "accounting_files": true, "messenger_files": false, "all_companies": true,
                         "companies": [], "max_bytes": 1073741824, "keep_days": 30})");
                 const Json stored = co_await c.api.cloud().saveCloudSyncSettings(c.firm(), settings);
                 // The answer is not an echo of the body: the settings that apply sit under
                 // "effective", and the defaults make a missing object or field read as false.
                 EXPECT_EQ(stored.value("effective", Json::object()).value("accounting_files", false), true);
             },
             {.method = "PUT",
              .path = cloudSync,
              .body = Keys{"scope", "accounting_files", "messenger_files", "all_companies", "companies", "max_bytes",
                           "keep_days"},
              .live = true}},
            {"cloudSyncSettings",
             "reads the stored settings",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json answer = co_await c.api.cloud().cloudSyncSettings(c.firm());
                 // The 30 comes from the settings saved in the row before; a missing value would
                 // read as 0.
                 EXPECT_EQ(answer.value("effective", Json::object()).value("keep_days", 0), 30);
                 EXPECT_EQ(answer.value("can_edit_firm", false), true);
             },
             {.method = "GET", .path = cloudSync, .live = true}},
        });
}

namespace {

using kvtest::ManualDebounce;

// The signed-in session's preference sync (that layer sits above this one) on a store of the
// test's own, installed on the client and pushed through a debounce the test fires by hand;
// disconnected and taken back from the client (if it is still there) when it goes.
class ManualSync {
public:
    explicit ManualSync(kv::ApiClient& client) : m_client(&client)
    {
        // AppPreferences is one instance for the whole process, so it is pointed at this test's
        // store before the sync is set up, and released again in the destructor.
        kv::AppPreferences::instance().init(&m_store);
        auto debounce = std::make_unique<ManualDebounce>();
        // The raw pointer is taken before ownership moves into the sync, and it can be used for as
        // long as the sync keeps that debounce.
        timer = debounce.get();
        sync.setTimer(std::move(debounce));
        client.setPreferencesSync(&sync);
    }
    ~ManualSync()
    {
        // Disconnected before the store is taken away. Members are destroyed in reverse order of
        // declaration, so m_store goes before sync, and neither the sync nor the global
        // preferences may still be using it by then.
        sync.disconnect();
        // The client may have been destroyed during the test; QPointer turns null when that
        // happens, so a dead client is not touched.
        if (m_client)
            m_client->setPreferencesSync(nullptr);
        kv::AppPreferences::instance().init(nullptr);
    }
    // The client and the global preferences hold the addresses of sync and m_store, which a copy
    // would not take over.
    ManualSync(const ManualSync&) = delete;
    ManualSync& operator=(const ManualSync&) = delete;

    kv::PreferencesSync sync;
    // Not owned: it points at the debounce held by sync, so that a test can fire it instead of
    // waiting for a delay.
    ManualDebounce* timer = nullptr;

private:
    kv::Preferences m_store;
    // A guarded pointer, because the fixture owns the client and a test may reset it while this
    // object lives on.
    QPointer<kv::ApiClient> m_client;
};

} // namespace

TEST_F(ApiClientCloudTest, PreferenceSyncNeverReachesAClientThatIsGone)
{
    ManualSync manual(*client);
    auto& sync = manual.sync;
    ManualDebounce* timer = manual.timer;

    // Sign-in data first, then the preferences: the sync is expected to be connected after both,
    // and without that the test would pass for the wrong reason.
    ASSERT_TRUE(kvtest::run(client->me()).done);
    ASSERT_TRUE(kvtest::run(client->cloud().refreshUiPreferences()).done);
    ASSERT_TRUE(sync.connected());
    // Lets running requests finish before the client goes, so none of them can land in the log
    // that is cleared below.
    ASSERT_TRUE(kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; }));
    // Destroys the client while the sync is still alive and holds a pending role in the test; the
    // order is the whole point of this case.
    client.reset();

    // A change after the client went: the push finds it gone and sends nothing.
    service().clearRequests();
    kv::AppPreferences::instance().setDensity(kv::Density::compact);
    timer->fire();
    // Gives queued work a chance to run, so a request sent by mistake would be in the log before
    // it is checked.
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo("/v1/me/ui-preferences").empty());
}

// The push does not read the service's answer: one without a body still counts as stored.
TEST_F(ApiClientCloudTest, APushAnsweredWithoutABodyCountsAsStored)
{
    ManualSync manual(*client);
    auto& sync = manual.sync;
    ManualDebounce* timer = manual.timer;
    ASSERT_TRUE(kvtest::run(client->me()).done);
    ASSERT_TRUE(kvtest::run(client->cloud().refreshUiPreferences()).done);
    ASSERT_TRUE(sync.connected());
    ASSERT_TRUE(kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; }));

    // 204 means success without content, so there is no JSON for the client to read.
    service().forceAnswer("/v1/me/ui-preferences", {.status = 204, .body = Json("")}, 1);
    // Picks the opposite of the current density. Setting the value already in place would be no
    // change, and there might be nothing to push.
    const bool compact = kv::AppPreferences::instance().current().density == kv::Density::compact;
    kv::AppPreferences::instance().setDensity(compact ? kv::Density::comfortable : kv::Density::compact);
    // Checked before the timer fires, so that the clean state at the end is known to come from the
    // push.
    EXPECT_TRUE(kv::AppPreferences::instance().syncDirty());
    timer->fire();
    ASSERT_TRUE(kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    // The last request to this path is the push; reads of the same address may come before it in
    // the log.
    EXPECT_EQ(service().requestsTo("/v1/me/ui-preferences").back().method, "PUT");
    EXPECT_FALSE(kv::AppPreferences::instance().syncDirty());
}

// Two users of one machine: when the service cannot tell a user's zone, the zone they chose
// before applies, or the machine's own; never the zone the other user chose.
TEST_F(ApiClientCloudTest, AFailedZoneReadNeverAppliesAnotherUsersZone)
{
    // Has to differ from the machine's zone, or the two fallbacks could not be told apart. On a
    // machine set to Asia/Tokyo the test uses Europe/Lisbon.
    const QString chosen = kv::UserTime::deviceZone() == u"Asia/Tokyo"_s ? u"Europe/Lisbon"_s : u"Asia/Tokyo"_s;
    // As the signed-in session does: the zone is kept in the machine's preference file.
    userTime.setPreferences(&prefs);
    ASSERT_TRUE(kvtest::run(client->me()).done);
    ASSERT_TRUE(kvtest::run(client->cloud().saveUserTimezone(chosen)).done);
    ASSERT_EQ(userTime.zone.value(), chosen);

    // The next user's session has a zone of its own, over the same preference file.
    kv::UserTime otherTime;
    otherTime.setPreferences(&prefs);
    // Shares the preference file, vault and device with the first client; the token is what makes
    // it another user, the seeded collaborator.
    auto other = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(QString::fromStdString(service().rootUrl())),
                                                 prefs, vault, device, tokenFor(seed().collaborator.email));
    other->setDemoMode(&demoFlag);
    other->setUserTime(&otherTime);
    // Set after the first user's zone was saved, since that call had to succeed. The reads behind
    // both me() calls below depend on this failure.
    service().forceStatus("/v1/me/timezone", 500);
    ASSERT_TRUE(kvtest::run(other->me()).done);
    // This user never chose a zone, so the machine's own applies even though the shared file holds
    // the first user's choice.
    EXPECT_EQ(otherTime.zone.value(), kv::UserTime::deviceZone());

    // The first user's own choice still stands in for the service's answer.
    userTime.configure(std::nullopt);
    ASSERT_TRUE(kvtest::run(client->me()).done);
    EXPECT_EQ(userTime.zone.value(), chosen);

    // Both clients must be idle before the test ends, because the second one and its UserTime are
    // locals that disappear here.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return client->httpClient()->inFlight() == 0 && other->httpClient()->inFlight() == 0; }));
}
