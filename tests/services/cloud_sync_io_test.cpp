// The cloud mirror against the test service: what a run fetches, prunes and evicts, the byte
// budget, what an edited index can reach, and the folder's permissions.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>

#include "cloud/routes_cloud.h"
#include "services/call_table.h"
#include "services/cloud_sync_io.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
namespace mirror = kv::cloudmirror;

namespace {

constexpr std::int64_t kMirrorUser = 7;

class CloudMirrorTest : public calltable::CallTableTest {
protected:
    QString root() const { return m_root.path(); }
    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string companyPath() const { return "/v1/companies/" + seed().dossiers.at(0).publicToken; }
    QString folder() const { return mirror::dossierFolder(kMirrorUser, token(), root()); }

    // The next manifest answers exactly this.
    void manifest(const Json& answer) { service().forceAnswer(companyPath() + "/cloud/manifest", {200, answer}, 1); }
    // Every download answers these bytes.
    void downloadsAnswer(const std::string& bytes)
    {
        service().forceAnswer(companyPath() + "/cloud/items/*",
                              {.status = 200, .body = Json(bytes), .contentType = "application/octet-stream"});
    }

    kv::CloudSyncReport sync(std::function<void(int, int)> progress = {}, kv::Now now = {})
    {
        mirror::Options options;
        options.onProgress = std::move(progress);
        options.now = std::move(now);
        options.root = root();
        auto out = kvtest::run(mirror::syncCompany(*client, kMirrorUser, token(), options));
        EXPECT_TRUE(out.done && !out.error) << "the run failed";
        return out.value.value_or(kv::CloudSyncReport{});
    }

    Json index() const
    {
        QFile f(folder() + u"/index.json"_s);
        if (!f.open(QIODevice::ReadOnly))
            return Json::object();
        const QByteArray bytes = f.readAll();
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    }
    void writeIndex(const Json& index) const
    {
        QDir().mkpath(folder());
        QFile f(folder() + u"/index.json"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(index.dump()));
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::size_t downloads()
    {
        std::size_t n = 0;
        for (const auto& r : service().requests())
            n += r.path.find("/cloud/items/") != std::string::npos;
        return n;
    }

    static Json item(Json id, std::int64_t size, const std::string& extension = "pdf", Json version = 1)
    {
        return Json{{"id", std::move(id)}, {"version", std::move(version)}, {"size", size}, {"extension", extension},
                    {"name", "doc"},       {"category", "purchase"},        {"year", 2025}};
    }

private:
    QTemporaryDir m_root;
};

TEST(CloudMirrorNames, ExtensionsAndTokens)
{
    const struct {
        Json value;
        const char* expected;
    } extensions[] = {
        {"JPEG", "jpeg"},     {"tar.gz", "bin"},        {"", "bin"},     {Json(), "bin"},
        {"abcdefghi", "bin"}, {"abcdefgh", "abcdefgh"}, {"p df", "bin"}, {"../x", "bin"},
    };
    for (const auto& c : extensions)
        EXPECT_EQ(mirror::cleanExtension(&c.value), QString::fromLatin1(c.expected)) << c.value.dump();
    EXPECT_EQ(mirror::cleanExtension(nullptr), u"bin"_s);

    EXPECT_EQ(mirror::safeToken(u"Ab-9_z"_s), u"Ab-9_z"_s);
    const QString slashBlank = mirror::safeToken(u"a/b c"_s);
    EXPECT_TRUE(slashBlank.startsWith(u"a_b_c_"_s)) << slashBlank.toStdString();
    EXPECT_EQ(slashBlank.size(), 6 + 8);
    // Tokens that differ only in unsafe characters never share a folder.
    EXPECT_NE(mirror::safeToken(u"a/b"_s), mirror::safeToken(u"a b"_s));
    EXPECT_NE(mirror::safeToken(u"a/b"_s), mirror::safeToken(u"a_b"_s));
    for (const QString& t : {u""_s, u".."_s, u"../x"_s}) {
        const QString safe = mirror::safeToken(t);
        EXPECT_FALSE(safe.isEmpty() || safe.contains(u'.') || safe.contains(u'/')) << safe.toStdString();
    }
}

TEST_F(CloudMirrorTest, FetchesTheServiceBytesPrivatelyAndListsThem)
{
    Json items = Json::array();
    for (const auto& d : kvts::cloudDocuments())
        items.push_back(Json{{"id", d.id},
                             {"version", 1},
                             {"size", d.bytes.size()},
                             {"extension", d.extension},
                             {"name", d.title},
                             {"category", d.category},
                             {"year", d.year ? Json(*d.year) : Json()}});
    manifest(Json{{"items", items}});
    const auto report = sync();
    EXPECT_EQ(report.downloaded, static_cast<int>(items.size()));
    EXPECT_EQ(report.failed, 0);

    const auto files = mirror::localFiles(kMirrorUser, token(), root());
    ASSERT_EQ(files.size(), items.size());
    EXPECT_EQ(files.front().year, std::optional<int>(2025));
    EXPECT_EQ(files.back().year, std::nullopt); // no year comes last
    for (const auto& f : files) {
        const auto* d = kvts::cloudDocument(f.id);
        ASSERT_TRUE(d);
        const auto bytes = mirror::readLocal(f.path, root());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, QByteArray::fromStdString(d->bytes)) << f.path.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(f.path.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.path.toStdString();
    }
    // The capitals the service used are not kept.
    EXPECT_TRUE(QFileInfo::exists(folder() + u"/3.pdf"_s));
    for (const QString& dir : {root(), mirror::userFolder(kMirrorUser, root()), folder()}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir.toStdString();
    }
    EXPECT_TRUE(index().contains("synced_at"));

    // Everything is in place: a second run fetches nothing and reports (0, 0) once.
    service().clearRequests();
    manifest(Json{{"items", items}});
    std::vector<std::pair<int, int>> calls;
    sync([&](int done, int total) { calls.emplace_back(done, total); });
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(downloads(), 0u);

    // An empty manifest removes every file and entry.
    manifest(Json{{"items", Json::array()}});
    const auto emptied = sync();
    EXPECT_EQ(emptied.removed, static_cast<int>(items.size()));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{u"index.json"_s});
}

TEST_F(CloudMirrorTest, WritesTheIndexEveryTwentyFiles)
{
    Json items = Json::array();
    for (int id = 1; id <= 45; ++id)
        items.push_back(item(id, 3));
    manifest(Json{{"items", items}});
    downloadsAnswer("abc");
    std::map<int, std::size_t> onDisk; // done -> entries in the index on disk at that moment
    std::vector<int> totals;
    const auto report = sync([&](int done, int total) {
        totals.push_back(total);
        onDisk[done] = index().value("items", Json::object()).size();
    });
    EXPECT_EQ(report.downloaded, 45);
    EXPECT_EQ(totals.size(), 46u);
    // Each file is reported before the index that records it is written.
    EXPECT_EQ(onDisk[0], 0u);
    EXPECT_EQ(onDisk[20], 0u);
    EXPECT_EQ(onDisk[21], 20u);
    EXPECT_EQ(onDisk[40], 20u);
    EXPECT_EQ(onDisk[41], 40u);
    EXPECT_EQ(onDisk[45], 40u);
    EXPECT_EQ(index().value("items", Json::object()).size(), 45u);
}

TEST_F(CloudMirrorTest, TheBudget)
{
    const struct {
        const char* name;
        std::int64_t maxBytes;
        std::vector<std::int64_t> announced;
        std::string served;
        int downloaded;
        int failed;
        bool limitReached;
    } cases[] = {
        // 10 + 10 meets 20 exactly; the 1 after it would pass it and stops the run, and the
        // smaller one behind it is not tried.
        {"exactly met, then stopped", 20, {10, 10, 1, 0}, "0123456789", 2, 0, true},
        // The service announces 5 but sends 30: stopped at the 20 left, counted as failed.
        {"longer than announced", 20, {5}, std::string(30, 'x'), 0, 1, false},
        {"announced within, served within", 20, {5}, std::string(20, 'x'), 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mirror::purgeEverything(root());
        Json items = Json::array();
        for (std::size_t i = 0; i < c.announced.size(); ++i)
            items.push_back(item(static_cast<std::int64_t>(i + 1), c.announced[i]));
        manifest(Json{{"settings", Json{{"max_bytes", c.maxBytes}}}, {"items", items}});
        downloadsAnswer(c.served);
        const auto report = sync();
        EXPECT_EQ(report.downloaded, c.downloaded);
        EXPECT_EQ(report.failed, c.failed);
        EXPECT_EQ(report.limitReached, c.limitReached);
        EXPECT_LE(mirror::usedBytes(kMirrorUser, root()), c.maxBytes);
        for (const QString& name : QDir(folder()).entryList(QDir::Files))
            EXPECT_FALSE(name.endsWith(u".part"_s)) << name.toStdString();
        service().clearFaults();
    }
}

TEST_F(CloudMirrorTest, EvictsByAgeAndFetchesAnEvictedFileOnlyWhenItChanges)
{
    const QDateTime now = QDateTime(QDate(2025, 6, 30), QTime(12, 0), Qt::UTC);
    const auto stamp = [&](qint64 secondsAgo) {
        return now.addSecs(-secondsAgo).toString(Qt::ISODateWithMs).toStdString();
    };
    const struct {
        const char* id;
        std::string at;
        bool evicted;
    } entries[] = {
        {"1", stamp(30LL * 86400), true},
        {"2", stamp(30LL * 86400 - 3600), false}, // 29 days and 23 hours
        {"3", stamp(-86400), false},              // a date in the future
        {"4", "not a date", false},
    };
    Json index = Json{{"items", Json::object()}, {"kept", "as it was"}};
    Json items = Json::array();
    for (const auto& e : entries) {
        const QString file = QString::fromLatin1(e.id) + u".pdf"_s;
        writeFile(folder() + u'/' + file, "1234");
        index["items"][e.id] = Json{{"file", file.toStdString()}, {"size", 4}, {"version", 1}, {"at", e.at}};
        items.push_back(item(std::stoll(e.id), 4));
    }
    writeIndex(index);
    manifest(Json{{"settings", Json{{"keep_days", 30}}}, {"items", items}});
    const auto report = sync({}, [now] { return now; });
    EXPECT_EQ(report.removed, 1);
    EXPECT_EQ(downloads(), 0u);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(QFileInfo::exists(folder() + u'/' + QString::fromLatin1(e.id) + u".pdf"_s), !e.evicted);
        EXPECT_EQ(this->index()["items"][e.id].value("evicted", false), e.evicted);
    }
    EXPECT_EQ(this->index().value("kept", ""), "as it was");
    EXPECT_EQ(mirror::localFiles(kMirrorUser, token(), root()).size(), 3u);

    // The same version again: still evicted, not fetched. A new version: fetched.
    manifest(Json{{"settings", Json{{"keep_days", 30}}}, {"items", items}});
    sync({}, [now] { return now; });
    EXPECT_EQ(downloads(), 0u);
    items[0]["version"] = 2;
    manifest(Json{{"items", items}});
    downloadsAnswer("fresh");
    const auto again = sync({}, [now] { return now; });
    EXPECT_EQ(again.downloaded, 1);
    EXPECT_FALSE(this->index()["items"]["1"].contains("evicted"));
}

TEST_F(CloudMirrorTest, OddItemsAndAChangedExtension)
{
    writeFile(folder() + u"/5.pdf"_s, "old");
    writeIndex(Json{{"items", Json{{"5", Json{{"file", "5.pdf"}, {"size", 3}, {"version", 1}}}}}});
    Json items = Json::array({item(5, 4, "JPEG", 2), item("12", 4), item(-3, 4)});
    manifest(Json{{"items", items}});
    downloadsAnswer("data");
    const auto report = sync();
    EXPECT_EQ(report.downloaded, 1);
    EXPECT_EQ(report.failed, 2); // a text id and a negative one: nothing written for either
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), (QStringList{u"5.jpeg"_s, u"index.json"_s}));
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(CloudMirrorTest, AnEditedIndexReachesNothingOutsideItsFolder)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(u"keep.txt"_s);
    writeFile(victim, "mine");
    writeFile(folder() + u"/8.pdf"_s, "ok");
    const QString climb = QDir(folder()).relativeFilePath(victim);
    writeIndex(Json{{"items", Json{{"9", Json{{"file", climb.toStdString()}, {"version", 1}}},
                                   {"10", Json{{"file", victim.toStdString()}, {"version", 1}}},
                                   {"8", Json{{"file", "8.pdf"}, {"version", 1}}}}}});
    // Listed, then pruned: the names are refused in both cases.
    EXPECT_EQ(mirror::localFiles(kMirrorUser, token(), root()).size(), 1u);
    manifest(Json{{"items", Json::array()}});
    sync();
    EXPECT_TRUE(QFileInfo::exists(victim));

    const struct {
        QString path;
        bool read;
    } reads[] = {
        {victim, false},
        {folder() + u"/../../../"_s + QFileInfo(victim).fileName(), false},
        {folder() + u"/index.json"_s, false},
        {folder() + u"/8.pdf"_s, true},
    };
    writeFile(folder() + u"/8.pdf"_s, "ok");
    for (const auto& r : reads)
        EXPECT_EQ(mirror::readLocal(r.path, root()).has_value(), r.read) << r.path.toStdString();
    // A link named like a mirror file is not followed out.
    std::filesystem::create_symlink(victim.toStdString(), QString(folder() + u"/11.txt"_s).toStdString());
    EXPECT_FALSE(mirror::readLocal(folder() + u"/11.txt"_s, root()).has_value());
}

TEST_F(CloudMirrorTest, UsedBytes)
{
    EXPECT_EQ(mirror::usedBytes(kMirrorUser, root()), 0);
    QDir().mkpath(folder());
    writeFile(folder() + u"/index.json"_s, "{}");
    writeFile(folder() + u"/1.pdf"_s, "12345");
    writeFile(folder() + u"/2.pdf.part"_s, "123");
    writeFile(folder() + u"/index.json.tmp"_s, "12");
    QTemporaryDir outside;
    writeFile(outside.filePath(u"big"_s), QByteArray(1000, 'x'));
    std::filesystem::create_symlink(outside.path().toStdString(), QString(folder() + u"/linked"_s).toStdString());
    EXPECT_EQ(mirror::usedBytes(kMirrorUser, root()), 5 + 3 + 2);
}

TEST_F(CloudMirrorTest, TwoRunsOfOneDossierTakeTurns)
{
    Json items = Json::array({item(1, 3), item(2, 3)});
    service().forceAnswer(companyPath() + "/cloud/manifest", {200, Json{{"items", items}}}, 2);
    downloadsAnswer("abc");
    mirror::Options options;
    options.root = root();
    auto first = mirror::syncCompany(*client, kMirrorUser, token(), options);
    auto second = mirror::syncCompany(*client, kMirrorUser, token(), options);
    const auto a = kvtest::run(std::move(first));
    const auto b = kvtest::run(std::move(second));
    ASSERT_TRUE(a.done && b.done && !a.error && !b.error);
    // The second found the first's files in place.
    EXPECT_EQ(a.value->downloaded + b.value->downloaded, 2);
    EXPECT_EQ(downloads(), 2u);
}

} // namespace

TEST_F(CloudMirrorTest, SigningOutDeletesEveryMirroredFile)
{
    // Two users' mirrors on this device; whoever signs out, nothing of either stays behind.
    manifest(Json{{"items", Json::array({item(1, 3)})}});
    downloadsAnswer("abc");
    sync();
    ASSERT_EQ(mirror::localFiles(kMirrorUser, token(), root()).size(), 1u);
    writeFile(mirror::userFolder(kMirrorUser + 1, root()) + u"/other/1.pdf"_s, "xyz");

    mirror::purgeOnSignOut(*client, root());
    // The service refusing the sign-out does not keep the files: the sign-out is local first.
    service().forceAnswer("/v1/auth/logout", {500, Json::object()}, 1);
    auto out = kvtest::run(client->logout());
    ASSERT_TRUE(out.done && !out.error);
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_FALSE(client->token().has_value());
}
