// The engine over the offline store: a file made by the worker, a kept server copy standing in
// with what it differs in, the reasons when neither can give the file, and the full dossier
// written to a private file of the archives' folder, which goes however the export ends and
// which is the only file of the worker's answer the engine reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "l10n/strings.h"
#include "local_export/cached_exports.h"
#include "local_export/engine.h"
#include "local_export/local_export.h"
#include "offline/prefetch.h"
#include "offline_fixture.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "zip_entries.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each test fills the offline store, builds an engine over it and runs one export to its end, then
// looks at the result or at what remains on disk. The fixture prepares the company ACME with
// fiscal year 12 and one account, which is enough for the accounts export. A derived fixture
// replaces the worker program with a stub steered by environment variables, so failures, cancels
// and odd answers can be produced at will. The options are handed over when an engine is built, so
// a change to them must come before that.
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
        // The ACME record has no locale, so the language falls to this one. That is why the full
        // dossier below is expected to use the folder name 07-Bank-CODA.
        options.interfaceLanguage = [] { return u"nl"_s; };
    }
    kvtest::Outcome<LocalExportResult> produce(const QString& type, const QString& format,
                                               QMap<QString, QString> params = {})
    {
        LocalExportEngine engine(*hub, options);
        ExportCancelToken token;
        LocalExportRequest request{DossierToken{u"ACME"_s}, type, format, 12, std::nullopt, std::nullopt,
                                   std::move(params)};
        // The engine and the token are locals of this call, so the task has to be run to its end
        // here; only the outcome leaves the function.
        return kvtest::run(engine.produce(request, token, {}));
    }

    // What is left in the archives' folder, its own job folders and what they hold.
    QStringList leftBehind() const
    {
        // Hidden entries are listed too, so a leftover dot file can't go unnoticed. A folder that
        // was never created gives an empty list, the same as one that was emptied.
        QStringList found;
        const QDir root(options.archiveFolder);
        for (const QString& name : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            found << name;
            for (const QString& inner :
                 QDir(root.filePath(name)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                found << name + u'/' + inner;
        }
        return found;
    }

    LocalExportEngineOptions options;
};

// The stub worker's archive job, told by its environment what to do.
class StubDossierTest : public LocalExportEngineTest {
protected:
    void SetUp() override
    {
        // The base sets the program to the ordinary worker, so the stub must be put in after it or
        // it would be overwritten.
        LocalExportEngineTest::SetUp();
        options.workerProgram = QStringLiteral(KV_EXPORT_WORKER_STUB);
    }
    void TearDown() override
    {
        // The environment belongs to the whole test process. Without this, a mode set by one test
        // would still be there for the next.
        qunsetenv("KV_STUB_DOSSIER");
        qunsetenv("KV_STUB_SINGLE");
    }
    kvtest::Outcome<LocalExportResult> dossier(const QString& mode, bool cancelWhenWritten = false)
    {
        // The mode has to be in the environment before the engine runs, because a child process
        // gets its copy when it starts.
        qputenv("KV_STUB_DOSSIER", mode.toUtf8());
        LocalExportEngine engine(*hub, options);
        ExportCancelToken token;
        // The cancel is tied to the step "written" and not to a delay, so it comes at the same
        // point on every run. The lambda refers to the local token, which lives until the run has
        // returned.
        ExportProgress progress = [&token, cancelWhenWritten](double, const QString& step) {
            if (cancelWhenWritten && step == u"written"_s)
                token.cancel();
        };
        return kvtest::run(engine.fullDossier(DossierToken{u"ACME"_s}, 12, token, progress));
    }
};

TEST_F(LocalExportEngineTest, TheDeviceFirstThenAKeptCopyThenTheReason)
{
    const auto made = produce(u"accounts"_s, u"csv"_s);
    ASSERT_TRUE(made.value) << (made.error ? "failed" : "");
    EXPECT_EQ(made.value->origin, LocalExportOrigin::device);
    EXPECT_EQ(made.value->filename, u"ACME_accounts_2024.csv"_s);
    EXPECT_TRUE(made.value->bytes.contains("550000"));
    EXPECT_TRUE(made.value->dataAt);

    // The catalogue has annual-accounts among the types the device doesn't make, so only a kept
    // copy can answer. This one is stored without a meeting date and the request below gives one,
    // which makes it a near copy with that single difference.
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

    // The first three are types the device never makes, and each has its own reason. fixed-assets
    // is one it can make, but this test has put no assets in the store, so the general reason is
    // given.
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
    // The same request succeeded at the top of the test and its data is still in the store: only
    // the emptied company list makes the difference.
    const auto denied = produce(u"accounts"_s, u"csv"_s);
    ASSERT_TRUE(denied.errorAs<LocalExportDenied>());
}

TEST_F(LocalExportEngineTest, TheFullDossierInAPrivateFile)
{
    LocalExportEngine engine(*hub, options);
    ExportCancelToken token;
    // Year 99 isn't in the cached list of fiscal years, so the whole dossier is unavailable and
    // not merely incomplete.
    const auto none = kvtest::run(engine.fullDossier(DossierToken{u"ACME"_s}, 99, token, {}));
    ASSERT_TRUE(none.errorAs<LocalExportUnavailable>());
    EXPECT_EQ(std::string(none.errorAs<LocalExportUnavailable>()->what()),
              "local export unavailable: full-dossier (not_cached)");

    // The list names two bank files but only number 5 gets its bytes below. It becomes the one
    // server copy counted in the result, and number 6 is reported as missing. Number 6 has no
    // filename either, so its path is made from its id: coda-6.cod. The other name holds both
    // kinds of separator and a "..".
    cache(u"/companies/ACME/coda-files"_s, {},
          Json{{"data", Json::array({Json{{"id", 5}, {"filename", "a/b\\..\\jan.cod"}}, Json{{"id", 6}}})}});
    keep(u"download|/companies/ACME/coda-files/5/download"_s, "CODA");
    std::vector<QString> steps;
    const auto made = kvtest::run(engine.fullDossier(DossierToken{u"ACME"_s}, 12, token,
                                                     [&steps](double, const QString& step) { steps.push_back(step); }));
    ASSERT_TRUE(made.value);
    ASSERT_TRUE(made.value->file);
    // A dossier is handed over as a file path and its bytes stay empty; a caller has to look at
    // the file member first.
    EXPECT_TRUE(made.value->bytes.isEmpty());
    EXPECT_EQ(made.value->filename, u"ACME_dossier-complet_2024.zip"_s);
    EXPECT_EQ(made.value->serverCopies, 1);
    EXPECT_TRUE(QFile::exists(*made.value->file));
    EXPECT_EQ(QFile::permissions(options.archiveFolder) & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
              QFile::Permissions());
    bool codaMissing = false;
    // The list is searched as a whole, because other parts of the dossier may be missing too and
    // their order isn't fixed here.
    for (const Json& gone : made.value->missing)
        codaMissing |= gone["path"] == "07-Bank-CODA/coda-6.cod"; // the folder in the user's Dutch
    EXPECT_TRUE(codaMissing);
    ASSERT_FALSE(steps.empty());
    // The first step reported comes from reading the store, before any step of the archive itself.
    EXPECT_EQ(steps.front(), u"cache"_s);
}

TEST(LocalExportEngineLocale, TheCompanysLanguageThenTheInterfacesThenFrench)
{
    // Each candidate must match a known language exactly, or the next one is tried. "NL" in
    // capitals isn't recognised, and neither is "it", so that pair ends at French. An empty locale
    // counts the same as none.
    const struct {
        const char* company; // none: the record has no "locale"
        const char* interface;
        const char* files;
    } cases[] = {
        {"de", "nl", "de"},    {"it", "nl", "nl"}, {"it", "it", "fr"},
        {nullptr, "en", "en"}, {"NL", "it", "fr"}, {"", "de", "de"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.company ? c.company : "(none)") + " / " + c.interface);
        Json company = Json::object();
        if (c.company)
            company["locale"] = c.company;
        EXPECT_EQ(LocalExportEngine::localeOf(company, QString::fromLatin1(c.interface)), QString::fromLatin1(c.files));
    }
}

// Of the documents the list names, the archive takes the files kept on the device for the
// ones dated within the year, by their service address, up to 25 MiB each.
TEST_F(LocalExportEngineTest, TheArchiveTakesTheYearsKeptDocumentFilesUpTo25MiB)
{
    constexpr qsizetype kLimit = 25 * 1024 * 1024;
    // The header is part of the requested size: for 100 bytes, 9 are the header and 91 are
    // padding. The two documents around the limit therefore have exactly kLimit and kLimit + 1
    // bytes.
    const auto pdfOf = [](qsizetype size) {
        QByteArray bytes("%PDF-1.4\n");
        bytes.resize(size, '0');
        return bytes;
    };
    // Each document left out fails on one condition only, so a wrong result points to its cause.
    // The limit itself is still allowed: number 6 has exactly 25 MiB and is taken, while number 7
    // is one byte over.
    const struct {
        int id;
        const char* date;
        const char* address;
        qsizetype kept; // 0: no file on the device
        bool archived;
    } documents[] = {
        {1, "2024-03-15T00:00:00", "https://files.example/1.pdf", 100, true},
        {2, "2024-03", "https://files.example/2.pdf", 100, false},    // no whole date
        {3, "2023-12-31", "https://files.example/3.pdf", 100, false}, // the year before
        {4, "2025-01-01", "https://files.example/4.pdf", 100, false}, // the year after
        {5, "2024-06-01", "files.example/5.pdf", 100, false},         // no address of the service's
        {6, "2024-07-01", "https://files.example/6.pdf", kLimit, true},
        {7, "2024-08-01", "https://files.example/7.pdf", kLimit + 1, false},
        {8, "2024-09-01", "https://files.example/8.pdf", 0, false},
    };
    Json list = Json::array();
    for (const auto& d : documents) {
        list.push_back(Json{
            {"id", d.id}, {"number", "N" + std::to_string(d.id)}, {"document_date", d.date}, {"pdf_url", d.address}});
        // The key comes from the prefetcher's own function, so the file is stored under the name a
        // real prefetch would use. Number 8 skips this and is only known from the list.
        if (d.kept > 0)
            keep(OfflinePrefetcher::fileKeyOf(QString::fromLatin1(d.address)), pdfOf(d.kept));
    }
    cache(u"/companies/ACME/documents"_s, {}, Json{{"data", list}, {"total", list.size()}});

    LocalExportEngine engine(*hub, options);
    ExportCancelToken token;
    const auto made = kvtest::run(engine.fullDossier(DossierToken{u"ACME"_s}, 12, token, {}));
    ASSERT_TRUE(made.value && made.value->file);
    QFile archive(*made.value->file);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // The document number is read back from the entry name: a name with 20240315_N1_ in it gives
    // 1. Entries of other shapes, such as reports, don't match and are passed over.
    static const QRegularExpression documentFileName(u"/\\d{8}_N(\\d+)_\\d+\\.pdf$"_s);
    QSet<int> archived;
    for (const auto& [name, bytes] : kvtest::zipEntriesInOrder(archive.readAll()))
        if (const QRegularExpressionMatch m = documentFileName.match(name); m.hasMatch())
            archived.insert(m.captured(1).toInt());
    // Both directions are checked, so a document wrongly taken fails as surely as one wrongly left
    // out.
    for (const auto& d : documents)
        EXPECT_EQ(archived.contains(d.id), d.archived) << "document " << d.id;
}

TEST_F(StubDossierTest, NoArchiveOutlivesItsExport)
{
    // A failed worker, and a cancel that comes once the archive is written in full.
    {
        // The outcome is still alive while the folder is listed, so the cleaning can't depend on
        // the caller letting go of a failed result.
        const auto failed = dossier(u"fail"_s);
        EXPECT_TRUE(failed.errorAs<LocalExportWorkerFailed>());
        EXPECT_EQ(leftBehind(), QStringList());
    }
    {
        // The cancel arrives when a complete archive already exists, so the engine has to remove a
        // finished file and not just a partial one.
        const auto cancelled = dossier(u"hang"_s, true);
        EXPECT_TRUE(cancelled.errorAs<LocalExportCancelled>());
        EXPECT_EQ(leftBehind(), QStringList());
    }
    // Made: a file of the user's alone in a folder of its own, gone with the last copy of the
    // result, whether it was saved or the screen went before.
    std::optional<LocalExportResult> made = dossier(u"ok"_s).value;
    ASSERT_TRUE(made && made->file);
    EXPECT_EQ(QFileInfo(*made->file).dir().dirName().left(8), u"dossier-"_s);
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(*made->file) & others, QFile::Permissions());
    // The folder is checked as well as the file, since rights on a folder decide who can list it
    // or reach what it holds.
    EXPECT_EQ(QFile::permissions(QFileInfo(*made->file).path()) & others, QFile::Permissions());
    // The path is copied because the result it comes from is reset before the file is looked for
    // again.
    const QString file = *made->file;
    {
        // Copies of a result share one file. Resetting the original leaves it in place, and it
        // goes when this copy leaves the block.
        const LocalExportResult copy = *made;
        made.reset();
        EXPECT_TRUE(QFile::exists(file)) << "a copy still holds it";
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(leftBehind(), QStringList());
}

TEST_F(StubDossierTest, OnlyAFileInsideTheJobsFolderIsTakenForTheArchive)
{
    QFile mine(dir.filePath(u"accounts-2024.ods"_s));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    // No engine has run yet in this test, so the archives' folder has to be made before files can
    // be put in it.
    QDir().mkpath(options.archiveFolder);
    QFile beside(QDir(options.archiveFolder).filePath(u"other.zip"_s));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    const QString link = QDir(options.archiveFolder).filePath(u"link.zip"_s);
    ASSERT_TRUE(QFile::link(mine.fileName(), link));
    // Five paths that lie outside the job's own folder: a file elsewhere, a file beside the job
    // folders, the archives' folder itself, a link there that leads out, and a path that climbs
    // out with "..". Comparing only the start of the path with the archives' folder would let the
    // last four through.
    for (const QString& named : {mine.fileName(), beside.fileName(), options.archiveFolder, link,
                                 QDir(options.archiveFolder).filePath(u"../accounts-2024.ods"_s)}) {
        SCOPED_TRACE(named.toStdString());
        const auto out = dossier(named);
        EXPECT_TRUE(out.errorAs<LocalExportWorkerFailed>());
        // Reading the file again after each path shows that it was neither removed nor changed, as
        // the engine's cleaning of a failed job might do. It is closed again so that the next
        // round can open it.
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
        EXPECT_EQ(mine.readAll(), QByteArray("the user's own file"));
        mine.close();
        EXPECT_TRUE(QFile::exists(beside.fileName()));
    }
}

TEST_F(StubDossierTest, AnExportWithoutContentIsAFailureSaidAsOne)
{
    const auto saysEmpty = [](const kvtest::Outcome<LocalExportResult>& out) {
        EXPECT_FALSE(out.value);
        // An error without a description becomes "(none)", so the comparison fails with a readable
        // text instead of reading an empty optional.
        EXPECT_EQ(describeLocalExportError(out.error).value_or(u"(none)"_s), Strings::of(u"lx.empty_export"_s));
    };
    // The two stub modes must end in the same message, so the user is told the same thing in both
    // cases.
    for (const char* single : {"empty", "none"}) {
        SCOPED_TRACE(single);
        qputenv("KV_STUB_SINGLE", single);
        saysEmpty(produce(u"accounts"_s, u"csv"_s));
    }
    // The archive job takes its mode from the other variable, so the single-export mode left set
    // by the loop stays in place until TearDown.
    saysEmpty(dossier(u"empty"_s));
    EXPECT_EQ(leftBehind(), QStringList());
}

} // namespace
