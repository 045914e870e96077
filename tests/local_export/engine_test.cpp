// The engine over the offline store: a file made by the worker, a kept server copy standing in
// with what it differs in, the reasons when neither can give the file, and the full dossier
// written to a private file of the archives' folder.
#include <gtest/gtest.h>

#include <QFile>

#include "local_export/cached_exports.h"
#include "local_export/engine.h"
#include "offline_fixture.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class LocalExportEngineTest : public kvtest::OfflineExportTest {
protected:
    void SetUp() override
    {
        kvtest::OfflineExportTest::SetUp();
        perimeter(Json::array({Json{{"public_token", "ACME"}, {"code", "ACME"}, {"name", "Acme"}}}));
        cache(
            u"/companies/ACME/fiscal-years"_s, {},
            Json::array({Json{{"id", 12}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}}}));
        cache(u"/companies/ACME/accounts"_s, {{u"postable"_s, u"0"_s}},
              Json::array({Json{{"id", 1}, {"number", "550000"}, {"label", "Banque"}}}));
        options.workerProgram = QStringLiteral(KV_EXPORT_WORKER);
        options.archiveFolder = dir.filePath(u"archives"_s);
        options.interfaceLanguage = [] { return u"nl"_s; };
    }
    kvtest::Outcome<LocalExportResult> produce(const QString& type, const QString& format,
                                               QMap<QString, QString> params = {})
    {
        LocalExportEngine engine(*hub, options);
        ExportCancelToken token;
        LocalExportRequest request{u"ACME"_s, type, format, 12, std::nullopt, std::nullopt, std::move(params)};
        return kvtest::run(engine.produce(request, token, {}));
    }

    LocalExportEngineOptions options;
};

TEST_F(LocalExportEngineTest, TheDeviceFirstThenAKeptCopyThenTheReason)
{
    const auto made = produce(u"accounts"_s, u"csv"_s);
    ASSERT_TRUE(made.value) << (made.error ? "failed" : "");
    EXPECT_EQ(made.value->origin, LocalExportOrigin::device);
    EXPECT_EQ(made.value->filename, u"ACME_accounts_2024.csv"_s);
    EXPECT_TRUE(made.value->bytes.contains("550000"));
    EXPECT_TRUE(made.value->dataAt);

    keep(CachedExportFinder::keyOf(u"/companies/ACME/exports/annual-accounts"_s,
                                   {{u"format"_s, u"pdf"_s}, {u"fiscal_year_id"_s, u"12"_s}}),
         "%PDF-annual");
    const auto kept = produce(u"annual-accounts"_s, u"pdf"_s, {{u"general_meeting_date"_s, u"2025-06-01"_s}});
    ASSERT_TRUE(kept.value);
    EXPECT_EQ(kept.value->origin, LocalExportOrigin::serverCopy);
    EXPECT_EQ(kept.value->bytes, QByteArray("%PDF-annual"));
    EXPECT_EQ(kept.value->filename, u"ACME_annual-accounts_2024.pdf"_s);
    EXPECT_EQ(kept.value->differences, QStringList{u"general_meeting_date"_s});
    EXPECT_TRUE(kept.value->dataAt) << "the copy's stored time";

    const struct {
        const char* type;
        const char* reason;
    } unavailable[] = {{"audit-trail", "audit_log"},
                       {"intracom-listing", "intracom_data"},
                       {"third-party-ledger", "all_years"},
                       {"fixed-assets", "not_cached"}};
    for (const auto& u : unavailable) {
        const auto out = produce(QString::fromLatin1(u.type), u"csv"_s);
        ASSERT_TRUE(out.errorAs<LocalExportUnavailable>()) << u.type;
        EXPECT_EQ(out.errorAs<LocalExportUnavailable>()->reason, QString::fromLatin1(u.reason));
    }

    // Denied before anything is read.
    perimeter(Json::array());
    const auto denied = produce(u"accounts"_s, u"csv"_s);
    ASSERT_TRUE(denied.errorAs<LocalExportDenied>());
}

TEST_F(LocalExportEngineTest, TheFullDossierInAPrivateFile)
{
    LocalExportEngine engine(*hub, options);
    ExportCancelToken token;
    const auto none = kvtest::run(engine.fullDossier(u"ACME"_s, 99, token, {}));
    ASSERT_TRUE(none.errorAs<LocalExportUnavailable>());
    EXPECT_EQ(std::string(none.errorAs<LocalExportUnavailable>()->what()),
              "local export unavailable: full-dossier (not_cached)");

    cache(u"/companies/ACME/coda-files"_s, {},
          Json{{"data", Json::array({Json{{"id", 5}, {"filename", "a/b\\..\\jan.cod"}}, Json{{"id", 6}}})}});
    keep(u"download|/companies/ACME/coda-files/5/download"_s, "CODA");
    std::vector<QString> steps;
    const auto made = kvtest::run(
        engine.fullDossier(u"ACME"_s, 12, token, [&steps](double, const QString& step) { steps.push_back(step); }));
    ASSERT_TRUE(made.value);
    ASSERT_TRUE(made.value->file);
    EXPECT_TRUE(made.value->bytes.isEmpty());
    EXPECT_EQ(made.value->filename, u"ACME_dossier-complet_2024.zip"_s);
    EXPECT_EQ(made.value->serverCopies, 1);
    EXPECT_TRUE(QFile::exists(*made.value->file));
    EXPECT_EQ(QFile::permissions(options.archiveFolder) & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
              QFile::Permissions());
    bool codaMissing = false;
    for (const Json& gone : made.value->missing)
        codaMissing |= gone["path"] == "07-Banque-CODA/coda-6.cod";
    EXPECT_TRUE(codaMissing);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), u"cache"_s);
}

} // namespace
