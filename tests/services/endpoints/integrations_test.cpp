// A dossier's integrations, the sibling product's reads, the connector's documents and the
// document-sharing settings, against the test service.
#include <QFile>
#include <QTemporaryDir>

#include "l10n/strings.h"
#include "services/api_client_bytes.h"
#include "services/call_table.h"
#include "services/endpoints/integrations.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientIntegrations;
using kv::ApiException;
using kv::ResponseType;

namespace {

class ApiClientIntegrationsTest : public CallTableTest {};

// The rows' lambdas mostly capture nothing, so they build the path to force from the context,
// while the expected requests below use a path made from the seed.
std::string integrationsPath(CallContext& c) { return "/v1/companies/" + str(c.company()) + "/integrations"; }

} // namespace

// The rows are not independent. One stores a document in c.saved that later rows send and ignore,
// and the progress row looks at the job an action row started, so moving a row can break another
// further down.
TEST_F(ApiClientIntegrationsTest, EveryCall)
{
    // The directory and the file in it are removed when the test ends, so it has to live as long
    // as the table runs.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file whose name holds backslashes, as a path typed on another system would arrive.
    const QString windowsPath = dir.path() + u"/C:\\Users\\anne\\releve-mars.csv"_s;
    {
        // The inner block closes the file before the table runs, so its content is on disk when
        // the upload reads it. The name needs a file system that takes backslashes and colons as
        // ordinary characters; elsewhere the open fails and the test stops here.
        QFile f(windowsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("date;amount\n2025-03-01;12.50\n");
    }

    // The first seeded dossier, which the expected paths below take for the one c.dossier() gives
    // when called without an index.
    const std::string company = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    const std::string integrations = company + "/integrations";

    // Each row names the method, says what is checked, makes the call and lists the request it
    // should have sent. An expected body is a list of its top-level keys: an empty list stands for
    // an empty object, while a row that sends no body leaves the field out.
    runTable(
        "ApiClientIntegrations",
        {
            // ---- catalogue and runs ----
            {"integrations",
             "the catalogue under \"integrations\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto list = co_await c.api.integrations().integrations(c.dossier());
                 // The CO_ form is needed because the plain ASSERT macros leave with a return
                 // statement, which a coroutine does not allow. It has to stop the row here, as
                 // the indexing below would read past the end of a shorter list.
                 CO_ASSERT_EQ(list.size(), 16u);
                 EXPECT_EQ(list[0].slug, u"winauditor"_s);
                 EXPECT_TRUE(list[2].isComingSoon());
             },
             {.method = "GET", .path = integrations}},
            {"integrations",
             "a null \"integrations\" falls back to \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The key is there but null, and that counts like a missing key: the reader goes
                 // on to "data" instead of giving an empty list or failing.
                 c.service.forceAnswer(
                     integrationsPath(c),
                     jsonAnswer({{"integrations", nullptr}, {"data", Json::array({{{"slug", "x"}}})}}), 1);
                 const auto list = co_await c.api.integrations().integrations(c.dossier());
                 CO_ASSERT_EQ(list.size(), 1u);
                 EXPECT_EQ(list[0].slug, u"x"_s);
             },
             {.method = "GET", .path = integrations}},
            {"integrations",
             "a bare array is the list",
             [](CallContext& c) -> QCoro::Task<void> {
                 // With no object around it there is no key to look up, so the array itself is
                 // taken as the list.
                 c.service.forceAnswer(integrationsPath(c), jsonAnswer(Json::array({{{"slug", "a"}}, {{"slug", "b"}}})),
                                       1);
                 const auto list = co_await c.api.integrations().integrations(c.dossier());
                 EXPECT_EQ(list.size(), 2u);
             },
             {.method = "GET", .path = integrations}},
            {"integrations",
             "an empty object is no integrations",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Neither key is present, and this gives an empty list, not an error. A caller
                 // therefore cannot tell it from a dossier that has no integrations.
                 c.service.forceAnswer(integrationsPath(c), jsonAnswer(Json::object()), 1);
                 EXPECT_TRUE((co_await c.api.integrations().integrations(c.dossier())).empty());
             },
             {.method = "GET", .path = integrations}},
            {"integrations",
             "an element that is not an object fails the read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // One bad element spoils the whole read; it is not skipped, so a caller does not
                 // get a silently shortened list.
                 c.service.forceAnswer(integrationsPath(c), jsonAnswer({{"integrations", Json::array({"x"})}}), 1);
                 bool failed = false;
                 // Only the read error is caught. Another exception leaves the coroutine and is
                 // not mistaken for the expected failure.
                 try {
                     co_await c.api.integrations().integrations(c.dossier());
                 } catch (const kv::RecordReadError&) {
                     failed = true;
                 }
                 EXPECT_TRUE(failed);
             },
             {.method = "GET", .path = integrations}},
            {"integrationRuns",
             "the 20 most recent runs",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The caller passes no limit: the method adds limit=20 itself, as the query check
                 // below shows. The service has three runs for this connector, so the list is
                 // shorter than the limit.
                 const auto runs = co_await c.api.integrations().integrationRuns(c.dossier(), u"winauditor"_s);
                 CO_ASSERT_EQ(runs.size(), 3u);
                 EXPECT_EQ(runs[1].status, u"error"_s);
                 EXPECT_EQ(c.service.requests().front().queryValue("limit"), "20");
             },
             {.method = "GET", .path = integrations + "/winauditor/runs", .query = {"limit"}}},
            {"integrationRuns",
             "\"runs\" absent falls back to \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The forced run has a status and nothing else. Its missing end time must come
                 // out as no value, not as some default date, so that a run still going on can be
                 // told from a finished one.
                 c.service.forceAnswer(integrationsPath(c) + "/winauditor/runs",
                                       jsonAnswer({{"data", Json::array({{{"status", "running"}}})}}), 1);
                 const auto runs = co_await c.api.integrations().integrationRuns(c.dossier(), u"winauditor"_s);
                 CO_ASSERT_EQ(runs.size(), 1u);
                 EXPECT_FALSE(runs[0].finishedAt.has_value());
             },
             {.method = "GET", .path = integrations + "/winauditor/runs", .query = {"limit"}}},
            {"integrationOverview",
             "a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json overview = co_await c.api.integrations().integrationOverview(c.dossier(), u"winauditor"_s);
                 // value() gives its second argument when the key is missing, so an absent slug
                 // fails the comparison instead of throwing.
                 EXPECT_EQ(overview.value("slug", ""), "winauditor");
             },
             {.method = "GET", .path = integrations + "/winauditor/overview", .receiveSeconds = 60}},
            {"integrationOverview",
             "an answer that is no object is an empty map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The overview is lenient: an array becomes an empty object and the caller sees
                 // no error. The inventory call further down treats the same answer as a failure.
                 c.service.forceAnswer(integrationsPath(c) + "/winauditor/overview", jsonAnswer(Json::array()), 1);
                 const Json overview = co_await c.api.integrations().integrationOverview(c.dossier(), u"winauditor"_s);
                 EXPECT_EQ(overview, Json::object());
             },
             {.method = "GET", .path = integrations + "/winauditor/overview", .receiveSeconds = 60}},

            // ---- the sibling product ----
            {"syncBrevalund",
             "no body, no query",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.integrations().syncBrevalund(c.dossier());
                 EXPECT_EQ(result.documents, 2);
                 EXPECT_EQ(result.bankTransactions, 5);
                 EXPECT_FALSE(result.coalesced.has_value());
             },
             {.method = "POST", .path = company + "/sync/brevalund"}},
            {"brevalundInventory",
             "without a warehouse: date and method only",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The date goes out as year-month-day. The query also holds a locale that is not
                 // among the arguments here, so the client adds it on its own.
                 const Json inventory =
                     co_await c.api.integrations().brevalundInventory(c.dossier(), QDate(2025, 12, 31), u"wac"_s);
                 // at() throws when the key is missing, so this checks both that the key is there
                 // and that it holds a list.
                 EXPECT_TRUE(inventory.at("warehouses").is_array());
                 EXPECT_EQ(c.service.requests().front().queryValue("date"), "2025-12-31");
             },
             {.method = "GET",
              .path = company + "/brevalund/inventory",
              .query = {"date", "method", "locale"},
              .receiveSeconds = 60}},
            {"brevalundInventory",
             "a warehouse goes between date and method",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The warehouse is an optional last argument, yet it stands second in the
                 // expected query. When it is left out, as in the row above, the parameter is
                 // absent altogether and not sent empty.
                 const Json inventory = co_await c.api.integrations().brevalundInventory(
                     c.dossier(), QDate(2025, 6, 30), u"last"_s, u"2"_s);
                 EXPECT_EQ(inventory.value("method", ""), "last");
                 EXPECT_EQ(c.service.requests().front().queryValue("warehouse_id"), "2");
             },
             {.method = "GET",
              .path = company + "/brevalund/inventory",
              .query = {"date", "warehouse_id", "method", "locale"},
              .receiveSeconds = 60}},
            {"brevalundInventory",
             "an answer that is no object fails the read",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An array instead of an object is an error here, so the caller cannot mistake an
                 // unreadable answer for an empty stock.
                 c.service.forceAnswer("/v1/companies/" + str(c.company()) + "/brevalund/inventory",
                                       jsonAnswer(Json::array()), 1);
                 bool failed = false;
                 try {
                     co_await c.api.integrations().brevalundInventory(c.dossier(), QDate(2025, 6, 30), u"wac"_s);
                 } catch (const kv::RecordReadError&) {
                     failed = true;
                 }
                 EXPECT_TRUE(failed);
             },
             {.method = "GET",
              .path = company + "/brevalund/inventory",
              .query = {"date", "method", "locale"},
              .receiveSeconds = 60}},
            {"downloadBrevalundInventoryCsv",
             "the default name when the service names none",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto file = co_await c.api.integrations().downloadBrevalundInventoryCsv(
                     c.dossier(), QDate(2025, 12, 31), u"wac"_s);
                 // The default name is made from the date asked for, so files of different days
                 // get different names.
                 EXPECT_EQ(file.fileName, u"inventaire-brevalund-2025-12-31.csv"_s);
                 EXPECT_TRUE(file.bytes.startsWith("sku;name"));
                 EXPECT_FALSE(file.fromCache);
                 const auto& sent = c.hook.sent.front();
                 // The key under which the download is kept comes from the path and the parameters
                 // that choose the content. The map holds the date and the method but not the
                 // locale, although the query carries one.
                 EXPECT_EQ(sent.extra.cacheFile,
                           kv::ApiClient::downloadKey(sent.path, Json{{"date", "2025-12-31"}, {"method", "wac"}}));
             },
             {.method = "GET",
              .path = company + "/brevalund/inventory.csv",
              .query = {"date", "method", "locale"},
              .receiveSeconds = 60,
              .responseType = ResponseType::Bytes}},
            {"brevalundPayroll",
             "the year",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The year is a number in the call and text in the query, and the answer's year
                 // is compared as a number again. The default of 0 makes a missing year fail.
                 const Json payroll = co_await c.api.integrations().brevalundPayroll(c.dossier(), 2024);
                 EXPECT_EQ(payroll.value("year", 0), 2024);
                 EXPECT_EQ(c.service.requests().front().queryValue("year"), "2024");
             },
             {.method = "GET",
              .path = company + "/brevalund/payroll",
              .query = {"year", "locale"},
              .receiveSeconds = 60}},
            {"brevalundPayrollFile",
             "the bytes of a payslip",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Uses the fourth seeded dossier, so the expected path is built from index 3 and
                 // not from the shared company path. The kind of file and its number become path
                 // segments.
                 const QByteArray pdf =
                     co_await c.api.integrations().brevalundPayrollFile(c.dossier(3), u"payslip"_s, 25011);
                 EXPECT_TRUE(pdf.startsWith("%PDF"));
             },
             {.method = "GET",
              .path = "/v1/companies/" + seed().dossiers.at(3).publicToken + "/brevalund/payroll/payslip/25011/file",
              .query = {"locale"},
              .receiveSeconds = 60,
              .responseType = ResponseType::Bytes}},
            {"winauditorDocuments",
             "a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json docs = co_await c.api.integrations().winauditorDocuments(c.dossier());
                 // Checked first because the next line reads the first item; at() would throw on a
                 // missing key or an empty list.
                 CO_ASSERT_TRUE(docs.contains("items"));
                 // Kept for the rows that send and ignore a document, which need an id and a key
                 // the service knows.
                 c.saved["document"] = docs.at("items").at(0);
             },
             {.method = "GET", .path = integrations + "/winauditor/documents", .receiveSeconds = 60}},
            {"carrowbyConfig",
             "the settings object",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json settings = co_await c.api.integrations().carrowbyConfig(c.dossier());
                 // The default is the opposite of the expected value, so a missing "enabled" fails
                 // instead of passing as false.
                 EXPECT_EQ(settings.value("enabled", true), false);
             },
             {.method = "GET", .path = company + "/carrowby"}},

            // ---- activation, settings and runs ----
            {"activateIntegration",
             "an empty settings map and no consent post an empty object",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty settings map is left out of the body instead of being sent as an empty
                 // "config", but the body itself is still an object.
                 const auto integration =
                     co_await c.api.integrations().activateIntegration(c.dossier(), u"file_import"_s, Json::object());
                 EXPECT_EQ(integration.slug, u"file_import"_s);
                 // The connection is optional and appears with activation; the deactivation row
                 // further down checks that it is gone again.
                 EXPECT_TRUE(integration.connection.has_value());
             },
             {.method = "POST", .path = integrations + "/file_import/activate", .body = std::vector<std::string>{}}},
            {"activateIntegration",
             "settings and consent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The consent is compared as a whole with what was sent, so neither its wording
                 // nor its time may be changed on the way.
                 const Json consent = {{"given", true},
                                       {"text", "J'accepte"},
                                       {"channel", "app"},
                                       {"given_at", "2025-03-05T10:00:00.000Z"}};
                 const Json config{{"folder", "AC-12"}};
                 const auto integration =
                     co_await c.api.integrations().activateIntegration(c.dossier(), u"winauditor"_s, config, consent);
                 EXPECT_EQ(integration.status, u"connected"_s);
                 EXPECT_EQ(sentBody(c).at("consent"), consent);
             },
             {.method = "POST",
              .path = integrations + "/winauditor/activate",
              .body = std::vector<std::string>{"config", "consent"}}},
            {"activateIntegration",
             "\"data\" and \"integration\" wrappers give the same record",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json record = {{"slug", "winauditor"}, {"name", "WinAuditor"}, {"status", "connected"}};
                 const std::string path = integrationsPath(c) + "/winauditor/activate";
                 // The "integration" value here is a string and not a record, so the reader has to
                 // pass over it and take "data". A reader that stopped at the first key it found
                 // would fail on this answer.
                 c.service.forceAnswer(path, jsonAnswer({{"integration", "x"}, {"data", record}}), 1);
                 // Settings and consent are both left out, and the expected body is still an empty
                 // object.
                 const auto viaData = co_await c.api.integrations().activateIntegration(c.dossier(), u"winauditor"_s);
                 EXPECT_EQ(viaData.name, u"WinAuditor"_s);
                 EXPECT_EQ(viaData.status, u"connected"_s);
                 // This row makes two calls but describes one request. Both records of the first
                 // call, the service's and the hook's, are emptied so that only the second is left
                 // to compare.
                 c.service.clearRequests();
                 c.hook.sent.clear();
                 c.service.forceAnswer(path, jsonAnswer({{"integration", record}}), 1);
                 const auto viaIntegration =
                     co_await c.api.integrations().activateIntegration(c.dossier(), u"winauditor"_s);
                 // The second answer has the same record under "integration", so the two results
                 // must agree field by field.
                 EXPECT_EQ(viaIntegration.name, viaData.name);
                 EXPECT_EQ(viaIntegration.status, viaData.status);
             },
             {.method = "POST", .path = integrations + "/winauditor/activate", .body = std::vector<std::string>{}}},
            {"updateIntegrationConfig",
             "the settings under \"config\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json config{{"folder", "AC-13"}};
                 const auto integration =
                     co_await c.api.integrations().updateIntegrationConfig(c.dossier(), u"winauditor"_s, config);
                 // The new folder can be read in the masked settings, so the answer reflects the
                 // change. The arrow relies on the connection being set, which holds because the
                 // connector was activated in the rows above.
                 EXPECT_EQ(integration.connection->configMasked.value(u"folder"_s), u"AC-13"_s);
             },
             {.method = "PATCH",
              .path = integrations + "/winauditor/config",
              .body = std::vector<std::string>{"config"}}},
            {"testIntegration",
             "the test result",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.integrations().testIntegration(c.dossier(), u"winauditor"_s);
                 // ok alone tells that the connection works. The address is an optional extra and
                 // must stay unset when the service gives none, so that a caller does not send the
                 // user anywhere.
                 EXPECT_TRUE(result.ok);
                 EXPECT_FALSE(result.authorizeUrl.has_value());
             },
             {.method = "POST", .path = integrations + "/winauditor/test", .receiveSeconds = 60}},
            {"syncIntegration",
             "a plain synchronisation posts an empty object",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.integrations().syncIntegration(c.dossier(), u"winauditor"_s);
                 // The service counts 3 documents for a plain synchronisation and 42 for a full
                 // one in the next row, so the number also shows which of the two it understood.
                 EXPECT_EQ(result.summary.documents, 3);
                 EXPECT_EQ(result.run.status, u"success"_s);
             },
             {.method = "POST",
              .path = integrations + "/winauditor/sync",
              .body = std::vector<std::string>{},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"syncIntegration",
             "a full synchronisation posts {\"full\": true}",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The flag comes after the optional file in the argument list, so a full run
                 // without a file has to pass nullopt in its place.
                 const auto result =
                     co_await c.api.integrations().syncIntegration(c.dossier(), u"winauditor"_s, std::nullopt, true);
                 EXPECT_EQ(result.summary.documents, 42);
                 EXPECT_EQ(sentBody(c).at("full"), true);
             },
             {.method = "POST",
              .path = integrations + "/winauditor/sync",
              .body = std::vector<std::string>{"full"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"syncIntegration",
             "a file goes alone, named after the part behind the last backslash",
             [windowsPath](CallContext& c) -> QCoro::Task<void> {
                 // The import takes files once activated.
                 co_await c.api.integrations().activateIntegration(c.dossier(), u"file_import"_s);
                 // The activation above is a request too. Without this, the first recorded request
                 // would be the activation, and the check of the parts would look at the wrong
                 // one.
                 c.service.clearRequests();
                 c.hook.sent.clear();
                 // The full flag is passed as true together with the file, yet the expected
                 // request has the part "file" alone: when a file is given, the flag is not sent.
                 const auto result =
                     co_await c.api.integrations().syncIntegration(c.dossier(), u"file_import"_s, windowsPath, true);
                 // The service builds this message from the name it received, so it confirms the
                 // shortened name from the other end.
                 EXPECT_EQ(result.summary.message, u"releve-mars.csv importé."_s);
                 const auto parts = c.service.requests().front().parts;
                 CO_ASSERT_EQ(parts.size(), 1u);
                 // Only the name that is sent is cut. The file is still opened by its whole path,
                 // backslashes included, and its content arrives byte for byte.
                 EXPECT_EQ(parts[0].fileName, "releve-mars.csv");
                 EXPECT_EQ(parts[0].content, "date;amount\n2025-03-01;12.50\n");
             },
             {.method = "POST",
              .path = integrations + "/file_import/sync",
              .parts = {"file"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"syncIntegration",
             "a synchronisation already running fails with status 202",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The answer has no run and no result, just the word that another synchronisation
                 // is going on. The client turns this into an exception, so a caller cannot take
                 // it for a finished run that found nothing.
                 c.service.forceAnswer(integrationsPath(c) + "/winauditor/sync",
                                       jsonAnswer({{"coalesced", "in_progress"}}), 1);
                 // A copy is kept outside the try block, so the checks run after it and a call
                 // that did not throw is caught by the next assertion.
                 std::optional<ApiException> failure;
                 try {
                     co_await c.api.integrations().syncIntegration(c.dossier(), u"winauditor"_s);
                 } catch (const ApiException& e) {
                     failure = e;
                 }
                 CO_ASSERT_TRUE(failure.has_value());
                 // The status and the code let a caller tell this case from a real failure, for
                 // instance to wait instead of reporting an error.
                 EXPECT_EQ(failure->statusCode, 202);
                 EXPECT_EQ(failure->code, u"sync_in_progress"_s);
                 EXPECT_EQ(failure->message, kv::Strings::of(u"sync.in_progress"_s));
                 // Should the lookup hand back the key when it has no text, the comparison above
                 // would still pass. This line makes sure the user gets a real sentence.
                 EXPECT_NE(failure->message, u"sync.in_progress"_s);
                 EXPECT_TRUE(failure->fieldErrors.isEmpty());
             },
             {.method = "POST",
              .path = integrations + "/winauditor/sync",
              .body = std::vector<std::string>{},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"integrationAction",
             "an action on one document",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The document's number goes into the body as "document_id", and the service
                 // repeats it in its answer, which shows it arrived unchanged.
                 const Json started =
                     co_await c.api.integrations().integrationAction(c.dossier(), u"winauditor"_s, u"resend"_s, 7);
                 EXPECT_EQ(started.value("document_id", 0), 7);
             },
             {.method = "POST",
              .path = integrations + "/winauditor/action",
              .body = std::vector<std::string>{"action", "document_id"},
              .receiveSeconds = 300}},
            {"integrationAction",
             "without a document only the action",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Without a document the key is absent from the body; it is not sent as null or
                 // 0, so the action concerns no single document.
                 const Json started =
                     co_await c.api.integrations().integrationAction(c.dossier(), u"winauditor"_s, u"rebuild"_s);
                 EXPECT_EQ(started.value("status", ""), "started");
             },
             {.method = "POST",
              .path = integrations + "/winauditor/action",
              .body = std::vector<std::string>{"action"},
              .receiveSeconds = 300}},
            {"integrationProgress",
             "a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json progress = co_await c.api.integrations().integrationProgress(c.dossier(), u"winauditor"_s);
                 // The job the action above started, at its first step.
                 EXPECT_EQ(progress.value("state", ""), "queued");
                 // The default is false, so an answer without "running" fails here.
                 EXPECT_EQ(progress.value("running", false), true);
             },
             {.method = "GET", .path = integrations + "/winauditor/progress"}},
            {"integrationInterest",
             "registered",
             [](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_TRUE(co_await c.api.integrations().integrationInterest(c.dossier(), u"quillon"_s));
             },
             {.method = "POST", .path = integrations + "/quillon/interest"}},
            {"integrationInterest",
             "an empty answer counts as yes",
             [](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(integrationsPath(c) + "/quillon/interest", jsonAnswer(Json(""), 200), 1);
                 EXPECT_TRUE(co_await c.api.integrations().integrationInterest(c.dossier(), u"quillon"_s));
             },
             {.method = "POST", .path = integrations + "/quillon/interest"}},
            {"integrationInterest",
             "\"registered\": \"0\" is no",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The flag comes as a string. Taken by whether it is empty, "0" would count as
                 // yes, so the reader has to look at its content.
                 c.service.forceAnswer(integrationsPath(c) + "/quillon/interest", jsonAnswer({{"registered", "0"}}), 1);
                 EXPECT_FALSE(co_await c.api.integrations().integrationInterest(c.dossier(), u"quillon"_s));
             },
             {.method = "POST", .path = integrations + "/quillon/interest"}},
            {"deactivateIntegration",
             "a bare record",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Ends the file_import activation made by the rows above, so it must stay behind
                 // them. The answer is the record itself, with no wrapper around it, and its
                 // connection is unset again.
                 const auto integration =
                     co_await c.api.integrations().deactivateIntegration(c.dossier(), u"file_import"_s);
                 EXPECT_EQ(integration.status, u"available"_s);
                 EXPECT_FALSE(integration.connection.has_value());
             },
             {.method = "POST", .path = integrations + "/file_import/deactivate"}},
            {"updateCarrowbyConfig",
             "the map as passed",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The settings become the body as they are, so their keys are the body's keys.
                 // updateIntegrationConfig, by contrast, puts its map under "config".
                 const Json settings{{"enabled", true}, {"share_sales", false}};
                 const Json stored = co_await c.api.integrations().updateCarrowbyConfig(c.dossier(), settings);
                 EXPECT_EQ(stored.value("enabled", false), true);
             },
             {.method = "PUT",
              .path = company + "/carrowby",
              .body = std::vector<std::string>{"enabled", "share_sales"}}},
            {"winauditorSendDocuments",
             "the ids under \"rq_ids\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The id comes from the row that listed the documents. If that row did not run or
                 // did not get that far, at() throws here.
                 const std::int64_t id = c.saved.at("document").at("id").get<std::int64_t>();
                 const std::vector<std::int64_t> ids{id};
                 const Json sent = co_await c.api.integrations().winauditorSendDocuments(c.dossier(), ids);
                 EXPECT_EQ(sent.value("sent", 0), 1);
                 // A single id still goes out as a list.
                 EXPECT_EQ(sentBody(c).at("rq_ids"), Json::array({id}));
             },
             {.method = "POST",
              .path = integrations + "/winauditor/documents/send",
              .body = std::vector<std::string>{"rq_ids"},
              .receiveSeconds = 180}},
            {"winauditorIgnoreDocuments",
             "keys and the flag",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Ignoring works by the document's key, a text, where sending works by its
                 // number; the two fields are not interchangeable. The flag is sent along, so the
                 // same call can presumably carry false as well as true.
                 const QString key = QString::fromStdString(c.saved.at("document").at("key").get<std::string>());
                 const QStringList keys{key};
                 const Json done = co_await c.api.integrations().winauditorIgnoreDocuments(c.dossier(), keys, true);
                 EXPECT_EQ(done.value("ignored", false), true);
             },
             {.method = "POST",
              .path = integrations + "/winauditor/documents/ignore",
              .body = std::vector<std::string>{"keys", "ignored"}}},
            {"winauditorRetryDocument",
             "the id",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The id of a row whose take-over failed: the only ones that may be retried.
                 const Json done = co_await c.api.integrations().winauditorRetryDocument(c.dossier(), 800009);
                 EXPECT_EQ(done.value("retried", false), true);
             },
             {.method = "POST",
              .path = integrations + "/winauditor/documents/retry",
              .body = std::vector<std::string>{"id"}}},
            {"winauditorRetryDocument",
             "an answer that is no object is an empty map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The answer is forced, so the id does not have to exist. A plain text in place
                 // of an object gives an empty map, as it does for the overview, and not an error.
                 c.service.forceAnswer(integrationsPath(c) + "/winauditor/documents/retry", jsonAnswer(Json("ok")), 1);
                 EXPECT_EQ(co_await c.api.integrations().winauditorRetryDocument(c.dossier(), 9), Json::object());
             },
             {.method = "POST",
              .path = integrations + "/winauditor/documents/retry",
              .body = std::vector<std::string>{"id"}}},
        });
}

// Calls the readers directly on bodies put together by hand, so neither the service nor the table
// is needed.
TEST(ApiClientIntegrationsReaders, PayrollBytesAndUploadNames)
{
    // A file answer that came as a list of byte values is the same bytes.
    kv::HttpResponse listAnswer;
    listAnswer.body.kind = kv::HttpBody::Kind::Json;
    // 37, 80, 68 and 70 are the character codes of %PDF, and 255 is a byte above the ASCII range,
    // which must come through as one byte and not be encoded as text.
    listAnswer.body.json = Json::array({37, 80, 68, 70, 255});
    EXPECT_EQ(kv::answerBytes(listAnswer), QByteArray("%PDF\xff"));

    kv::HttpResponse bytesAnswer;
    bytesAnswer.body.kind = kv::HttpBody::Kind::Bytes;
    // Bytes that came as bytes are handed over as they are, with no look at their content.
    bytesAnswer.body.bytes = QByteArray("raw");
    EXPECT_EQ(kv::answerBytes(bytesAnswer), QByteArray("raw"));

    // An object holds no bytes to take, so the reader throws instead of giving an empty file that
    // could be saved as if it were good.
    kv::HttpResponse objectAnswer;
    objectAnswer.body.kind = kv::HttpBody::Kind::Json;
    objectAnswer.body.json = Json::object();
    EXPECT_THROW(kv::answerBytes(objectAnswer), kv::RecordReadError);

    struct Case {
        QString path;
        QString name;
    };
    // The name starts behind the last separator of either kind. In `mixed/dir\file.csv` the slash
    // comes first and the backslash later, so cutting at the slash alone would leave
    // `dir\file.csv`. A path without a separator stays whole.
    for (const Case& c : std::vector<Case>{{u"C:\\Users\\anne\\releve.csv"_s, u"releve.csv"_s},
                                           {u"/home/anne/releve.csv"_s, u"releve.csv"_s},
                                           {u"mixed/dir\\file.csv"_s, u"file.csv"_s},
                                           {u"plain.csv"_s, u"plain.csv"_s}})
        EXPECT_EQ(ApiClientIntegrations::uploadName(c.path), c.name) << str(c.path);
}
