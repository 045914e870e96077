// Dossier transfers, former firms' accesses and dossier imports against the test service:
// every call live.
#include <QFile>
#include <QTemporaryDir>

#include "services/call_table.h"
#include "models/json_read.h"
#include "services/endpoints/transfer.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientTransfer;
using kv::ApiException;
using kv::ResponseType;

namespace {

// Adds nothing to CallTableTest; the derived name only groups these tests under their own suite.
class ApiClientTransferTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientTransferTest, EveryCall)
{
    // Lives until the end of the test body, because the directory and its CSV are deleted with
    // this object and the import rows in the table still have to read the file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath(u"plan.csv"_s);
    {
        // The inner block closes the file before any row runs. QFile buffers its writes, so an
        // import that opened the CSV while this handle was still open could read an empty or
        // partial file.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two accounts the dossier's chart lacks: the report counts them to create.
        f.write("number;label;vat_code\n612310;Entretien du four;V21\n612320;Entretien de la vitrine;V21\n");
    }
    // Serves both as the whole path of the list call and as the prefix for claim, accept and
    // refuse. The last row also uses it as the key for its forced answer, so it has to match the
    // requested path exactly.
    const std::string transfers = "/v1/firms/" + seed().firmToken + "/dossier-transfers";
    // Built from the first seeded dossier, so the import rows hold only while c.dossier() stands
    // for that same dossier.
    const std::string import = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/dossier-import";

    // Each row gives the method name, what the row shows, a coroutine that makes the call and
    // checks the result, and the request expected on the wire. A change to a path, body key or
    // part name must therefore be made in the expectation as well as in the client.
    runTable(
        "ApiClientTransfer",
        {
            {"dossierTransfers",
             "rows and the right to act",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json list = co_await c.api.transfer().dossierTransfers(c.firm());
                 EXPECT_EQ(list.at("items").size(), 6u);
                 // The fallback is the opposite of the expected value, so an answer without
                 // "can_manage" fails here instead of passing by default.
                 EXPECT_EQ(list.value("can_manage", false), true);
             },
             {.method = "GET", .path = transfers, .live = true}},
            {"claimDossierTransfer",
             "the code",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json claimed = co_await c.api.transfer().claimDossierTransfer(c.firm(), u"KV-4821"_s);
                 EXPECT_EQ(claimed.at("transfer").value("status", ""), "pending");
                 // Compares the whole body, so an additional key fails as surely as a wrong code.
                 EXPECT_EQ(sentBody(c), (Json{{"code", "KV-4821"}}));
             },
             {.method = "POST", .path = transfers + "/claim", .body = std::vector<std::string>{"code"}, .live = true}},
            {"claimDossierTransfer",
             "an unknown code is refused with field errors",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Declared outside the try block so that the exception, copied in the handler,
                 // can still be examined after it.
                 std::optional<ApiException> failure;
                 try {
                     co_await c.api.transfer().claimDossierTransfer(c.firm(), u"KV-0000"_s);
                 } catch (const ApiException& e) {
                     failure = e;
                 }
                 // The CO_ form is needed because a plain ASSERT leaves with "return", which a
                 // coroutine may not contain. Stopping here also keeps the lines below from
                 // dereferencing an empty optional.
                 CO_ASSERT_TRUE(failure.has_value());
                 EXPECT_EQ(failure->statusCode, 422);
                 EXPECT_FALSE(failure->fieldMessages(u"code"_s).isEmpty());
             },
             {.method = "POST", .path = transfers + "/claim", .body = std::vector<std::string>{"code"}, .live = true}},
            {"acceptDossierTransfer",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Accept uses tr-in-1 and refuse uses tr-in-2, so neither row decides the
                 // transfer that the other one needs.
                 const Json done = co_await c.api.transfer().acceptDossierTransfer(c.firm(), u"tr-in-1"_s);
                 EXPECT_EQ(done.at("transfer").value("status", ""), "accepted");
             },
             {.method = "POST", .path = transfers + "/tr-in-1/accept", .live = true}},
            {"refuseDossierTransfer",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json done = co_await c.api.transfer().refuseDossierTransfer(c.firm(), u"tr-in-2"_s);
                 EXPECT_EQ(done.at("transfer").value("status", ""), "refused");
             },
             {.method = "POST", .path = transfers + "/tr-in-2/refuse", .live = true}},
            {"formerFirmAccesses",
             "the rows under \"items\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Takes neither a firm nor a dossier, and the expected path accordingly carries
                 // no token.
                 const Json accesses = co_await c.api.transfer().formerFirmAccesses();
                 EXPECT_EQ(accesses.at("items").size(), 1u);
             },
             {.method = "GET", .path = "/v1/former-firm-accesses", .live = true}},
            {"dossierImport",
             "a dry run without update sends \"0\" twice, then the file",
             [csv](CallContext& c) -> QCoro::Task<void> {
                 // The upload name differs on purpose from the file on disk: the CSV is plan.csv,
                 // the argument says "plan comptable.csv". The check on the "file" part thus shows
                 // that the name comes from the argument and not from the path.
                 const Json report = co_await c.api.transfer().dossierImport(c.dossier(), u"accounts"_s, false,
                                                                             u"plan comptable.csv"_s, csv, false);
                 // The CSV has three lines, but the header is not counted: rows is 2, for 612310
                 // and 612320.
                 EXPECT_EQ(report.value("rows", 0), 2);
                 // Falls back to -1 so that a missing count cannot be mistaken for a real one.
                 EXPECT_EQ(report.value("create", -1), 2);
                 EXPECT_EQ(report.value("committed", true), false);
                 // Form parts carry text, so the flag is compared with the string "0" and not with
                 // a boolean.
                 EXPECT_EQ(partNamed(c, "commit").content, "0");
                 EXPECT_EQ(partNamed(c, "update_existing").content, "0");
                 EXPECT_EQ(partNamed(c, "file").fileName, "plan comptable.csv");
             },
             {.method = "POST",
              .path = import + "/accounts",
              .parts = {"commit", "update_existing", "file"},
              .live = true,
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"dossierImport",
             "the commit with update sends \"1\" twice",
             [csv](CallContext& c) -> QCoro::Task<void> {
                 const Json report = co_await c.api.transfer().dossierImport(c.dossier(), u"accounts"_s, true,
                                                                             u"plan.csv"_s, csv, true);
                 // Both accounts are still counted as new although update is on, since neither
                 // number exists in the chart.
                 EXPECT_EQ(report.value("create", 0), 2);
                 EXPECT_EQ(report.value("committed", false), true);
                 EXPECT_EQ(partNamed(c, "commit").content, "1");
                 EXPECT_EQ(partNamed(c, "update_existing").content, "1");
             },
             {.method = "POST",
              .path = import + "/accounts",
              .parts = {"commit", "update_existing", "file"},
              .live = true,
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"dossierImportTemplate",
             "the CSV bytes",
             [](CallContext& c) -> QCoro::Task<void> {
                 const QByteArray bytes =
                     co_await c.api.transfer().dossierImportTemplate(c.dossier(), u"third-parties"_s);
                 // Only the start of the header is fixed, which leaves the template free to gain
                 // columns after "kind".
                 EXPECT_TRUE(bytes.startsWith("name;kind;"));
             },
             {.method = "GET",
              .path = import + "/third-parties/template",
              .live = true,
              .responseType = ResponseType::Bytes}},
            // The list itself is never guessed from an answer of another shape: an empty map would
            // show a firm without transfers where the list could not be read.
            {"dossierTransfers",
             "an answer that is no object fails its read",
             [transfers](CallContext& c) -> QCoro::Task<void> {
                 // Status 200 with a valid but empty JSON array leaves the shape as the only
                 // reason to fail; an error status would take the ApiException route instead.
                 kvts::ForcedAnswer a;
                 a.status = 200;
                 a.body = Json::array();
                 c.service.forceAnswer(transfers, a, 1);
                 bool refused = false;
                 // Only RecordReadError counts as the refusal. An exception of another type leaves
                 // the coroutine, and a normal return leaves the flag false, so neither can pass
                 // for it.
                 try {
                     co_await c.api.transfer().dossierTransfers(c.firm());
                 } catch (const kv::RecordReadError&) {
                     refused = true;
                 }
                 EXPECT_TRUE(refused);
             },
             {.method = "GET", .path = transfers, .live = true}},
        });
}

// Stands outside the table because a row describes an expected request, and here there must be
// none.
TEST_F(ApiClientTransferTest, UnreadableImportFileFailsBeforeAnythingIsSent)
{
    // Runs the task to its end and keeps the outcome, so the failure can be read as a value
    // without a try block.
    auto out = kvtest::run(
        client->transfer().dossierImport(kv::DossierToken{QString::fromStdString(seed().dossiers.at(0).publicToken)},
                                         u"entries"_s, false, u"x.csv"_s, u"/nonexistent/folder/x.csv"_s, false));
    const auto failure = out.errorAs<ApiException>();
    ASSERT_TRUE(failure.has_value());
    // No answer was received, so there is no status to report. This separates a local failure from
    // a refusal by the service, such as the 422 for an unknown code.
    EXPECT_FALSE(failure->statusCode.has_value());
    // Proves the order inside the import: the file is opened before the request goes out, so a bad
    // path leaves nothing half sent.
    EXPECT_TRUE(service().requests().empty());
}
