// Exports against the test service: the catalogue in the interface language, direct
// downloads (named by the service or by default, kept offline under their key), the Wings
// pack, the export of entries, and the user's export jobs from creation to dismissal.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/exports.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClient;
using kv::ApiClientExports;
using kv::Decimal;

namespace {

// A plain copy of the values the rows need. The lambdas capture it by value, so they do not refer
// back to the fixture or to the books.
struct Dossier {
    std::string path; // "/v1/companies/<token>"
    std::string code;
    std::int64_t fiscalYear = 0;
    std::int64_t journal = 0;
    std::int64_t entry = 0;
    std::int64_t party = 0;
};

// Exists for two reasons: to gather the dossier's values once, and to put the interface language
// back, since that is shared by the whole process and not held per test.
class ApiClientExportsTest : public CallTableTest {
protected:
    // Picks the journal, entry and party that the export filter rows use together. The designated
    // initialisers must stay in the order in which the members are declared.
    Dossier prepare()
    {
        const auto d = books();
        return Dossier{.path = d.path(),
                       .code = d.code,
                       .fiscalYear = d.firstEntryYear,
                       .journal = d.firstEntryJournal,
                       .entry = d.firstEntry,
                       .party = d.firstThirdParty};
    }

    void TearDown() override
    {
        // The first catalogue row switches to Dutch and does not switch back, and a row that fails
        // midway skips its own reset. Restoring French here keeps either from reaching the next
        // test.
        kv::AppLocale::instance().code.set(u"fr"_s);
        // Called last, so the base class is still intact while the language is being restored.
        CallTableTest::TearDown();
    }
};

// Reads the id that the createExportJob row stored under "job". at() throws if that row did not
// get as far as saving it, so the later job rows fail too. The expected paths use the same name,
// as {job}.
std::int64_t savedJob(CallContext& c) { return c.saved.at("job").get<std::int64_t>(); }

} // namespace

// The export job rows form a chain: create, list, read, mark as downloaded, dismiss. The status
// they expect moves from "queued" to "running" to "done", so their order counts.
TEST_F(ApiClientExportsTest, EveryCall)
{
    const Dossier d = prepare();
    // Not below a dossier: jobs are created under a dossier's path, but listed, read and dismissed
    // under the user's.
    const std::string jobs = "/v1/me/export-jobs";

    runTable(
        "ApiClientExports",
        {
            {"exportCatalog",
             "asked in the interface language",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Has to be set before the call, because exportCatalog() takes no language
                 // argument and reads it from the shared locale.
                 kv::AppLocale::instance().code.set(u"nl"_s);
                 const auto catalog = co_await c.api.exports().exportCatalog(c.dossier());
                 CO_ASSERT_EQ(catalog.definitions.size(), 25u);
                 // The Dutch label shows that the language had an effect on the answer, while the
                 // next line shows that it was sent in the query.
                 EXPECT_EQ(catalog.definitions.front().label, u"Dagboeken (alle boekingen)"_s);
                 EXPECT_EQ(c.service.requests().front().queryValue("lang"), "nl");
             },
             {.method = "GET", .path = d.path + "/exports", .query = {"lang"}}},
            {"exportCatalog",
             "a language the service does not speak: English",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Italian is replaced by English before sending: the service receives "en" and
                 // never sees "it".
                 kv::AppLocale::instance().code.set(u"it"_s);
                 co_await c.api.exports().exportCatalog(c.dossier());
                 EXPECT_EQ(c.service.requests().front().queryValue("lang"), "en");
                 // Puts French back for the rows that follow. If the call above throws, this line
                 // is skipped and TearDown() does the work.
                 kv::AppLocale::instance().code.set(u"fr"_s);
             },
             {.method = "GET", .path = d.path + "/exports", .query = {"lang"}}},
            {"exportCatalog",
             "an answer that is not an object fails the read",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // An array where an object is expected has to be a read error, not a catalogue
                 // without definitions.
                 c.service.forceAnswer(d.path + "/exports", {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.exports().exportCatalog(c.dossier()))));
             },
             {.method = "GET", .path = d.path + "/exports", .query = {"lang"}}},
            {"downloadExport",
             "named values first; a blank parameter is left out, a \"from\" parameter replaces the date",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // Sets the start date both here and in the parameters below, to show which of the
                 // two wins.
                 kv::ExportDownloadOptions options{
                     .fiscalYearId = d.fiscalYear, .from = QDate(2025, 1, 1), .to = QDate(2025, 12, 31)};
                 // Traced through: " 2025-02-01 " is trimmed and replaces 2025-01-01 as "from",
                 // the blank value is dropped after trimming, and "level" is added as it is. "to"
                 // has no parameter and keeps 2025-12-31.
                 options.params = {{u"from"_s, u" 2025-02-01 "_s}, {u"blank"_s, u"   "_s}, {u"level"_s, u"2"_s}};
                 const auto file =
                     co_await c.api.exports().downloadExport(c.dossier(), u"journals"_s, u"csv"_s, options);
                 EXPECT_EQ(file.fileName.toStdString(), "journals-" + d.code + ".csv");
                 // The bytes must come from the service. A copy kept from an earlier download
                 // would leave the request checks below without a request.
                 EXPECT_FALSE(file.fromCache);
                 // The file opens with the UTF-8 byte order mark. The hex escape ends before the
                 // "J" because that is not a hexadecimal digit.
                 EXPECT_TRUE(file.bytes.startsWith("\xEF\xBB\xBFJournal;Exercice;"))
                     << file.bytes.left(60).toStdString();
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("from"), "2025-02-01");
                 // Rebuilds the query after trimming and replacement, with the year as a number,
                 // because the key of the offline copy is made from these final values and not
                 // from the options as given.
                 Json query = Json::object();
                 query["format"] = "csv";
                 query["fiscal_year_id"] = d.fiscalYear;
                 query["from"] = "2025-02-01";
                 query["to"] = "2025-12-31";
                 query["level"] = "2";
                 // substr(3) removes the three characters "/v1", so "/v1/companies/x" becomes
                 // "/companies/x". The key is computed by the client's own function, so the check
                 // covers which path and query go into it, not the format of the key.
                 EXPECT_EQ(
                     c.hook.sent.front().extra.cacheFile,
                     ApiClient::downloadKey(QString::fromStdString(d.path.substr(3) + "/exports/journals"), query));
             },
             {.method = "GET",
              .path = d.path + "/exports/journals",
              .query = {"format", "fiscal_year_id", "from", "to", "level"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadExport",
             "the service names no file: the code, a dot and the format",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Called without options, so "format" is the only query key. The fallback name is
                 // put together from the arguments: "bank-statements", a dot and "zip".
                 const auto file = co_await c.api.exports().downloadExport(c.dossier(), u"bank-statements"_s, u"zip"_s);
                 EXPECT_EQ(file.fileName, u"bank-statements.zip"_s);
                 // "PK" is how a ZIP archive begins, which shows that the bytes arrive undecoded.
                 EXPECT_TRUE(file.bytes.startsWith("PK"));
             },
             {.method = "GET",
              .path = d.path + "/exports/bank-statements",
              .query = {"format"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadExport",
             "a format the export does not offer: the service's refusal",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The call asks for bytes, yet a refusal still has to be read as an API error
                 // with its status and not be saved as a file.
                 const auto e = apiError(
                     co_await failureOf(c.api.exports().downloadExport(c.dossier(), u"third-parties"_s, u"pdf"_s)));
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->statusCode, 422);
             },
             {.method = "GET",
              .path = d.path + "/exports/third-parties",
              .query = {"format"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadFullDossier",
             "one archive of the fiscal year",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // The fiscal year is part of the path here, unlike in downloadExport(), where it
                 // is a query key. The row therefore expects no query.
                 const auto file = co_await c.api.exports().downloadFullDossier(c.dossier(), d.fiscalYear);
                 EXPECT_EQ(file.fileName.toStdString(),
                           "dossier-" + d.code + "-" + std::to_string(d.fiscalYear) + ".zip");
             },
             {.method = "GET",
              .path = d.path + "/exports/full-dossier/" + std::to_string(d.fiscalYear),
              .receiveSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadFullDossier",
             "named by default when the service names none",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // The forced answer gives a content type but no file name, which makes the client
                 // fall back. The path must match the call's exactly, year included.
                 c.service.forceAnswer(d.path + "/exports/full-dossier/" + std::to_string(d.fiscalYear),
                                       {.status = 200, .body = Json("PK-bytes"), .contentType = "application/zip"}, 1);
                 const auto file = co_await c.api.exports().downloadFullDossier(c.dossier(), d.fiscalYear);
                 // The fallback is a fixed name that contains neither the dossier's code nor the
                 // year, unlike the name the service gave in the row before.
                 EXPECT_EQ(file.fileName, u"dossier-complet.zip"_s);
             },
             {.method = "GET",
              .path = d.path + "/exports/full-dossier/" + std::to_string(d.fiscalYear),
              .receiveSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadWingsExport",
             "without dates: no query",
             [d](CallContext& c) -> QCoro::Task<void> {
                 const auto file = co_await c.api.exports().downloadWingsExport(c.dossier());
                 EXPECT_EQ(file.fileName.toStdString(), "wings-" + d.code + ".zip");
             },
             {.method = "GET",
              .path = d.path + "/integrations/wings/export",
              .receiveSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadWingsExport",
             "each date only when given",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The first date is the start and is skipped with std::nullopt. Only "to" may
                 // appear in the query, so an absent date is left out and not sent empty.
                 co_await c.api.exports().downloadWingsExport(c.dossier(), std::nullopt, QDate(2025, 6, 30));
                 EXPECT_EQ(c.service.requests().front().queryValue("to"), "2025-06-30");
             },
             {.method = "GET",
              .path = d.path + "/integrations/wings/export",
              .query = {"to"},
              .receiveSeconds = 300,
              .responseType = kv::ResponseType::Bytes}},
            {"exportEntries",
             "the format and the fiscal year only; no sort means no \"dir\"",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // ascending is set without a sort field. The expected body has only two keys, so
                 // the direction is dropped when there is nothing to sort by.
                 const kv::EntryExportFilter filter{
                     .format = u"csv"_s, .fiscalYearId = d.fiscalYear, .ascending = true};
                 const QByteArray csv = co_await c.api.exports().exportEntries(c.dossier(), filter);
                 EXPECT_TRUE(csv.startsWith("entry;journal;"));
                 // More than five line ends means real entries follow the header, without tying
                 // the row to the exact number in the books.
                 EXPECT_GT(csv.count('\n'), 5);
             },
             {.method = "POST",
              .path = d.path + "/entries/export",
              .body = std::vector<std::string>{"format", "fiscal_year_id"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"exportEntries",
             "the selected ids beside every filter, in the service's order",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // The order of these assignments does not matter, since they only fill a struct.
                 // The client decides the order of the keys in the body.
                 kv::EntryExportFilter filter{.format = u"csv"_s, .fiscalYearId = d.fiscalYear};
                 // Selecting an id does not switch the other filters off: "ids" is expected in the
                 // body beside all of them.
                 filter.ids.push_back(d.entry);
                 filter.journalId = d.journal;
                 filter.from = QDate(2025, 1, 1);
                 filter.to = QDate(2025, 12, 31);
                 filter.thirdPartyId = d.party;
                 // Zero is a real lower bound. "amount_min" is among the expected keys, so zero
                 // must not be treated as no limit.
                 filter.amountMin = Decimal(0);
                 // parse() returns an optional, dereferenced at once because the text is fixed.
                 // The exponent must not reach the service: 1e6 is checked further down as
                 // "1000000.00".
                 filter.amountMax = *Decimal::parse(u"1e6"_s);
                 filter.accountPrefix = u"40"_s;
                 filter.q = u"Facture"_s;
                 filter.sort = u"date"_s;
                 filter.ascending = true;
                 const QByteArray csv = co_await c.api.exports().exportEntries(c.dossier(), filter);
                 EXPECT_EQ(csv.count('\n'), 2); // the header and the customer's line of the first sale
                 // With a sort field present the direction is sent, and true becomes "asc". This
                 // is the counterpart of the row above, where it was left out.
                 EXPECT_EQ(sentBody(c).at("dir"), "asc");
                 EXPECT_EQ(sentBody(c).at("amount_max"), "1000000.00");
             },
             {.method = "POST",
              .path = d.path + "/entries/export",
              .body =
                  std::vector<std::string>{"format", "ids", "journal_id", "fiscal_year_id", "from", "to",
                                           "third_party_id", "amount_min", "amount_max", "account", "q", "sort", "dir"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"createExportJob",
             "the body as given; the queued job under \"data\"",
             [d](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json::object();
                 body["kind"] = "export";
                 body["type"] = "journals";
                 body["format"] = "pdf";
                 body["label"] = "Journaux";
                 // A single pair in double braces gives an object, so "params" is
                 // {"fiscal_year_id": ...} and not a list.
                 body["params"] = Json{{"fiscal_year_id", d.fiscalYear}};
                 // The client has already taken the job out of "data", so its fields are read
                 // directly from the result.
                 const Json job = co_await c.api.exports().createExportJob(c.dossier(), body);
                 EXPECT_EQ(job.at("status"), "queued");
                 // Kept for the rows below, which read it through savedJob(). Without it they have
                 // no job to ask for.
                 save(c, "job", job.at("id"));
             },
             {.method = "POST",
              .path = d.path + "/export-jobs",
              .body = std::vector<std::string>{"kind", "type", "format", "label", "params"}}},
            {"createExportJob",
             "an answer without a \"data\" object fails the read",
             [d](CallContext& c) -> QCoro::Task<void> {
                 // The id stands at the top level and not under "data", which must fail even
                 // though the status is 201. The row has to leave no second job behind, as the
                 // next one counts exactly one.
                 c.service.forceAnswer(d.path + "/export-jobs", {.status = 201, .body = Json{{"id", 1}}}, 1);
                 Json body = Json::object();
                 body["kind"] = "full-dossier";
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.exports().createExportJob(c.dossier(), body))));
             },
             {.method = "POST", .path = d.path + "/export-jobs", .body = std::vector<std::string>{"kind"}}},
            {"exportJobs",
             "the user's jobs over all dossiers",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto list = co_await c.api.exports().exportJobs();
                 // Ends the row before front() is called, which is undefined on an empty list.
                 CO_ASSERT_EQ(list.size(), 1u);
                 EXPECT_EQ(list.front().at("id"), savedJob(c));
                 // The job was "queued" when created and has moved on by now, so the expected
                 // status depends on the place of this row in the table.
                 EXPECT_EQ(list.front().at("status"), "running");
             },
             {.method = "GET", .path = jobs}},
            {"exportJobs",
             "\"data\" null: no jobs",
             [jobs](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(jobs, {.status = 200, .body = Json{{"data", nullptr}}}, 1);
                 // The parentheses are needed: without them .empty() would be applied to the task
                 // and not to the list it yields.
                 EXPECT_TRUE((co_await c.api.exports().exportJobs()).empty());
             },
             {.method = "GET", .path = jobs}},
            {"exportJobs",
             "an element that is not an object fails the read",
             [jobs](CallContext& c) -> QCoro::Task<void> {
                 // The first element is valid and the second is not. The whole read has to fail;
                 // returning the one good job would hide the bad element.
                 c.service.forceAnswer(jobs, {.status = 200, .body = Json{{"data", Json::array({Json::object(), 1})}}},
                                       1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.exports().exportJobs())));
             },
             {.method = "GET", .path = jobs}},
            {"exportJobs",
             "a bare list fails the read",
             [jobs](CallContext& c) -> QCoro::Task<void> {
                 // The jobs must be under "data". An array at the top level is refused even when
                 // it is empty, in contrast to "data" being null, which counts as no jobs.
                 c.service.forceAnswer(jobs, {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.exports().exportJobs())));
             },
             {.method = "GET", .path = jobs}},
            {"exportJob",
             "polled until done, with the signed address of its file",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json job = co_await c.api.exports().exportJob(savedJob(c));
                 // The listing before still showed "running". Once the job is done, the answer
                 // also carries the address of the file as text.
                 EXPECT_EQ(job.at("status"), "done");
                 EXPECT_TRUE(job.at("download_url").is_string());
             },
             {.method = "GET", .path = jobs + "/{job}"}},
            {"exportJob",
             "an answer without \"data\" fails",
             [jobs](CallContext& c) -> QCoro::Task<void> {
                 // The id and status are both right and only the "data" wrapper is absent, so
                 // nothing else in the answer can explain the failure. The real id is needed
                 // because the forced path must match the one requested.
                 c.service.forceAnswer(jobs + "/" + std::to_string(savedJob(c)),
                                       {.status = 200, .body = Json{{"id", savedJob(c)}, {"status", "done"}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.exports().exportJob(savedJob(c)))));
             },
             {.method = "GET", .path = jobs + "/{job}"}},
            {"markExportJobDownloaded",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> { co_await c.api.exports().markExportJobDownloaded(savedJob(c)); },
             {.method = "POST", .path = jobs + "/{job}/downloaded"}},
            {"dismissExportJob",
             "removes the job from the list",
             [](CallContext& c) -> QCoro::Task<void> { co_await c.api.exports().dismissExportJob(savedJob(c)); },
             {.method = "DELETE", .path = jobs + "/{job}"}},
        });
}

// Uses plain TEST without the fixture, because catalogLanguage() is a static function that needs
// neither a service nor the shared locale.
TEST(ExportCatalogLanguage, SpokenOrEnglish)
{
    // Four languages pass through unchanged and the rest become English. "FR" is one of those, so
    // the comparison is case-sensitive, and an empty text also gives "en". The vector is a
    // temporary, but the range-based for keeps it alive for the whole loop.
    for (const auto& [asked, sent] : std::vector<std::pair<QString, QString>>{{u"fr"_s, u"fr"_s},
                                                                              {u"nl"_s, u"nl"_s},
                                                                              {u"en"_s, u"en"_s},
                                                                              {u"de"_s, u"de"_s},
                                                                              {u"it"_s, u"en"_s},
                                                                              {u"FR"_s, u"en"_s},
                                                                              {QString(), u"en"_s}})
        EXPECT_EQ(ApiClientExports::catalogLanguage(asked), sent) << asked.toStdString();
}
