// The period ZIP of CODA files assembled on the device: which cached files belong to the period,
// the names they go in under, "missing.txt", and the refusals when the device cannot answer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zip.h>

#include <map>
#include <memory>

#include "local_export/local_export.h"
#include "local_export/local_zips.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The archive's entries by name, read back with libzip.
std::map<QString, QByteArray> zipsEntries(const QByteArray& bytes)
{
    std::map<QString, QByteArray> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    EXPECT_NE(archive, nullptr) << "not a readable ZIP";
    if (!archive) {
        zip_source_free(source);
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        QByteArray data(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        out[QString::fromUtf8(stat.name)] = data;
    }
    zip_close(archive);
    return out;
}

Json zipsFile(std::int64_t id, const char* name, const char* from, const char* to)
{
    Json j = {{"id", id}, {"filename", name}};
    if (*from)
        j["period_from"] = from;
    if (*to)
        j["period_to"] = to;
    return j;
}

TEST(LocalZips, PeriodOverlapKeepsFilesWithMissingDates)
{
    const QDate from(2025, 1, 1);
    const QDate to(2025, 12, 31);
    const struct {
        const char* from;
        const char* to;
        bool in;
    } cases[] = {
        {"2025-03-01", "2025-03-31", true},  {"2024-12-25", "2025-01-01", true},  {"2025-12-31", "2026-01-06", true},
        {"2024-12-01", "2024-12-31", false}, {"2026-01-01", "2026-01-07", false}, {"", "", true},
        {"2026-02-01", "", false},           {"", "2024-02-01", false},           {"", "2025-02-01T00:00:00Z", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codaFileInPeriod(zipsFile(1, "x", c.from, c.to), from, to), c.in) << c.from << " " << c.to;

    EXPECT_EQ(codaEntryName(zipsFile(3, "bank/2025/stmt-01.cod", "", "")), u"stmt-01.cod"_s);
    EXPECT_EQ(codaEntryName(zipsFile(3, "", "", "")), u"coda-3.cod"_s);
    EXPECT_EQ(codaEntryName({{"id", 4}}), u"coda-4.cod"_s);
}

TEST(LocalZips, NamesAreCleanedAndUniqueAndTheAbsentListed)
{
    const std::vector<LocalZipEntry> entries{
        {u"a.cod"_s, QByteArray("one")},
        {u"A.cod"_s, QByteArray("two")},
        {u"../../etc/passwd"_s, QByteArray("three")},
        {u"missing.txt"_s, QByteArray("four")},
        {u"ab\"c?.cod"_s, QByteArray("five")},
        {u"gone.cod"_s, std::nullopt},
    };
    const LocalFilesZip zip = buildLocalZip(entries);
    EXPECT_EQ(zip.count, 5);
    EXPECT_EQ(zip.missing, QStringList{u"gone.cod"_s});
    const std::map<QString, QByteArray> got = zipsEntries(zip.bytes);
    const std::map<QString, QByteArray> want{
        {u"a.cod"_s, "one"},      {u"A (1).cod"_s, "two"},
        {u"passwd"_s, "three"},   {u"missing (1).txt"_s, "four"},
        {u"ab_c_.cod"_s, "five"}, {u"missing.txt"_s, "gone.cod\n"},
    };
    EXPECT_EQ(got, want);
    // Without absent files there is no list.
    EXPECT_EQ(zipsEntries(buildLocalZip({{u"x.cod"_s, QByteArray("x")}}).bytes).count(u"missing.txt"_s), 0u);
}

class LocalCodaZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s);
    }
    void cacheList(const QString& company, const QMap<QString, QString>& query, Json body)
    {
        const QString key =
            LocalStore::cacheKey(hub->userScope(), u"/companies/"_s + company + u"/coda-files"_s, query);
        kvtest::run(hub->store().writeCache(key, std::move(body)));
    }
    void keepFile(const QString& company, std::int64_t id, const QByteArray& bytes)
    {
        kvtest::run(hub->store().writeFile(
            u"download|/companies/"_s + company + u"/coda-files/"_s + QString::number(id) + u"/download"_s, bytes));
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    std::unique_ptr<OfflineHub> hub;
};

TEST_F(LocalCodaZipTest, BuildsThePeriodFromCachedListsAndKeptFiles)
{
    cacheList(u"ACME"_s, {{u"page"_s, u"1"_s}},
              {{"data", Json::array({zipsFile(1, "jan.cod", "2025-01-01", "2025-01-07"),
                                     zipsFile(2, "dec.cod", "2024-12-01", "2024-12-31"),
                                     zipsFile(3, "feb.cod", "2025-02-01", "2025-02-07")})},
               {"total", 3}});
    // Another filter listing file 1 again and a file only it holds.
    cacheList(u"ACME"_s, {{u"journal_id"_s, u"5"_s}},
              {{"data", Json::array({zipsFile(1, "jan.cod", "2025-01-01", "2025-01-07"),
                                     zipsFile(4, "x/mar.cod", "2025-03-01", "2025-03-07")})}});
    keepFile(u"ACME"_s, 1, "JAN");
    keepFile(u"ACME"_s, 2, "DEC");
    keepFile(u"ACME"_s, 4, "MAR");

    auto made = kvtest::run(localCodaZip(hub.get(), u"ACME"_s, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(made.value) << (made.error ? describeLocalExportError(made.error).value_or(u"?"_s).toStdString() : "");
    EXPECT_EQ(made.value->count, 2);
    EXPECT_EQ(made.value->missing, QStringList{u"feb.cod"_s});
    const std::map<QString, QByteArray> want{
        {u"jan.cod"_s, "JAN"}, {u"mar.cod"_s, "MAR"}, {u"missing.txt"_s, "feb.cod\n"}};
    EXPECT_EQ(zipsEntries(made.value->bytes), want);
}

TEST_F(LocalCodaZipTest, RefusesWhatTheDeviceCannotAnswer)
{
    auto noHub = kvtest::run(localCodaZip(nullptr, u"ACME"_s, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(noHub.errorAs<LocalExportRefused>());
    EXPECT_EQ(noHub.errorAs<LocalExportRefused>()->reasonKey, u"lx.denied.storage"_s);

    auto unknown = kvtest::run(localCodaZip(hub.get(), u"OTHER"_s, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(unknown.errorAs<LocalExportRefused>());
    EXPECT_EQ(unknown.errorAs<LocalExportRefused>()->reasonKey, u"lx.denied.outside"_s);

    const QString key = LocalStore::cacheKey(hub->userScope(), u"/companies/ACME/journals"_s, {});
    kvtest::run(hub->store().writeCache(key, Json::array()));
    auto uncached = kvtest::run(localCodaZip(hub.get(), u"ACME"_s, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(uncached.errorAs<LocalExportUnavailable>());
    EXPECT_EQ(uncached.errorAs<LocalExportUnavailable>()->reason, u"not_cached"_s);
}

} // namespace
