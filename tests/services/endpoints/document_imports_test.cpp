// Document imports against the test service: listing, uploading (streamed files and a file
// held in memory), analysis, the engines, duplicates, correction, validation (with the
// service's duplicate refusal), merging, deleting, and the e-mail invoice inbox settings.
#include <QFile>
#include <QTemporaryDir>

#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/document_imports.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientDocumentImports;

namespace {

// Drives document imports from upload to deletion, then checks two pieces of pure logic that need
// no service. prepare() gathers the seeded ids into this struct, and the table rows copy it to
// build paths and expected values. The rows share the service's state and c.saved: the first
// upload stores "upload" and "batch", and later rows analyse, validate and merge that same import,
// while the seeded ones move on from their starting status. The order of the rows is therefore
// part of the test. Forced answers cover shapes that the readers must accept or refuse.
struct Imports {
    std::string path; // "/v1/companies/<token>/document-imports"
    // Batch id of the seeded imports, built in prepare() as "seed-" plus the dossier's code.
    std::string batch;
    std::int64_t ready = 0;  // seeded, analysed
    std::int64_t failed = 0; // seeded, analysis failed
    std::int64_t supplier = 0;
    // A purchase already on the books. Its number and supplier below are sent on purpose to
    // provoke the duplicate refusal, so the three values must describe the same document.
    std::int64_t pendingPurchase = 0;
    std::string pendingNumber;
    std::int64_t pendingSupplier = 0;
};

class ApiClientDocumentImportsTest : public CallTableTest {
protected:
    // Reads the seeded books into one value that the rows can copy.
    Imports prepare()
    {
        const auto d = books();
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // Imports. With fewer than two imports this check records a failure and the at() calls
        // below then throw.
        EXPECT_GE(d.documentImports.size(), 2u);
        return Imports{.path = d.path() + "/document-imports",
                       .batch = "seed-" + d.code,
                       .ready = d.documentImports.at(0),
                       .failed = d.documentImports.at(1),
                       .supplier = d.firstSupplier,
                       .pendingPurchase = d.pendingPurchase,
                       .pendingNumber = d.pendingPurchaseNumber,
                       .pendingSupplier = d.pendingPurchaseSupplier};
    }
};

// Reads a text that an earlier row stored. It throws when the key is missing or holds something
// other than a string, so a row that runs too early fails instead of sending an empty value.
QString savedText(const CallContext& c, const char* key)
{
    return QString::fromStdString(c.saved.at(key).get<std::string>());
}

} // namespace

TEST_F(ApiClientDocumentImportsTest, EveryCall)
{
    // Rows capture this by value, because their coroutines run later from inside the table.
    const Imports i = prepare();
    const std::string ready = i.path + "/" + std::to_string(i.ready);
    const std::string failed = i.path + "/" + std::to_string(i.failed);
    // Built from the first seeded dossier, while i.path comes from books(). Both sets of rows call
    // with c.dossier(), so the two must name the same dossier.
    const std::string inbox = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/invoice-inbox";
    // The upper-case extension is deliberate input: the part must still be sent as
    // application/pdf, and the original name must come back unchanged.
    const QString pdf = fileWith(u"Facture-Mars.PDF"_s, "%PDF-1.4 test");
    // A name with no extension at all, which has to fall back to application/octet-stream.
    const QString bare = fileWith(u"LISEZMOI"_s, "plain bytes");

    runTable(
        "ApiClientDocumentImports",
        {
            {"documentImports",
             "nothing given: only \"page\" = 1 and \"per_page\" = 100",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto page = co_await c.api.documentImports().documentImports(c.dossier());
                 // Counts the two seeded imports, so this row has to run before the uploads add
                 // more.
                 EXPECT_EQ(page.data.size(), 2u);
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("page"), "1");
                 EXPECT_EQ(r.queryValue("per_page"), "100");
             },
             {.method = "GET", .path = i.path, .query = {"page", "per_page"}}},
            {"documentImports",
             "an empty status and an empty batch are not sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A filter set to an empty text is treated like one that is not set. The page
                 // size is still sent, so the query holds the same two keys as in the row above.
                 const kv::DocumentImportListOptions options{.batchId = QString(), .perPage = 200, .status = QString()};
                 co_await c.api.documentImports().documentImports(c.dossier(), options);
             },
             {.method = "GET", .path = i.path, .query = {"page", "per_page"}}},
            {"documentImports",
             "a batch and a status",
             [i](CallContext& c) -> QCoro::Task<void> {
                 const kv::DocumentImportListOptions options{.batchId = QString::fromStdString(i.batch),
                                                             .status = u"ready"_s};
                 const auto page = co_await c.api.documentImports().documentImports(c.dossier(), options);
                 // The gtest ASSERT macros contain a plain return, which a coroutine does not
                 // allow. The CO_ form ends the row here, so front() is not called on an empty
                 // list.
                 CO_ASSERT_EQ(page.data.size(), 1u);
                 EXPECT_EQ(page.data.front().id, i.ready);
             },
             {.method = "GET", .path = i.path, .query = {"batch_id", "status", "page", "per_page"}}},
            {"documentImports",
             "does a filed document of the sibling product have an import",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An existence check needs one row at most, so perPage = 1 replaces the default
                 // of 100. An empty page means that the document has no import.
                 const kv::DocumentImportListOptions options{.brevalundDocumentId = u"77"_s, .perPage = 1};
                 const auto page = co_await c.api.documentImports().documentImports(c.dossier(), options);
                 EXPECT_TRUE(page.data.empty());
                 EXPECT_EQ(c.service.requests().front().queryValue("per_page"), "1");
             },
             {.method = "GET", .path = i.path, .query = {"brevalund_document_id", "page", "per_page"}}},
            {"uploadDocumentImports",
             "two files, no batch: exactly two \"files[]\" parts, streamed",
             [pdf, bare](CallContext& c) -> QCoro::Task<void> {
                 // Each file is given by path alone. The empty batch text adds no "batch_id" part,
                 // so the file parts start at index 0, in the order of this list.
                 std::vector<kv::ImportFile> files{{.path = pdf}, {.path = bare}};
                 const auto batch =
                     co_await c.api.documentImports().uploadDocumentImports(c.dossier(), files, QString());
                 CO_ASSERT_EQ(batch.imports.size(), 2u);
                 EXPECT_FALSE(batch.batchId.isEmpty());
                 EXPECT_EQ(batch.imports.front().originalName, u"Facture-Mars.PDF"_s);
                 const auto parts = c.service.requests().front().parts;
                 EXPECT_EQ(parts.at(0).contentType, "application/pdf");
                 EXPECT_EQ(parts.at(0).content, "%PDF-1.4 test");
                 EXPECT_EQ(parts.at(1).fileName, "LISEZMOI");
                 EXPECT_EQ(parts.at(1).contentType, "application/octet-stream");
                 // Stores the first import, the PDF. The choice matters because the documentImport
                 // row expects the kind "pdf", and the analysis, validation and merge rows work on
                 // this id.
                 save(c, "upload", batch.imports.front().id);
                 // Stored as a plain string so that savedText can read it back for the next
                 // upload.
                 save(c, "batch", batch.batchId.toStdString());
             },
             {.method = "POST",
              .path = i.path,
              .parts = {"files[]", "files[]"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"uploadDocumentImports",
             "a later file joins the batch; a file held in memory",
             [](CallContext& c) -> QCoro::Task<void> {
                 const QString batchId = savedText(c, "batch");
                 // With an empty path the content comes from bytes. There is no file name to take
                 // an extension from, so the type falls back to application/octet-stream.
                 std::vector<kv::ImportFile> files{{.path = QString(), .bytes = "in memory"}};
                 const auto batch = co_await c.api.documentImports().uploadDocumentImports(c.dossier(), files, batchId);
                 EXPECT_EQ(batch.batchId, batchId);
                 const auto parts = c.service.requests().front().parts;
                 // With a batch given, "batch_id" is the first part and the file moves to index 1.
                 // Here the front of the request log is this row's own upload, not the one before
                 // it.
                 EXPECT_EQ(QString::fromStdString(parts.at(0).content), batchId);
                 EXPECT_EQ(parts.at(1).content, "in memory");
                 EXPECT_EQ(parts.at(1).contentType, "application/octet-stream");
             },
             {.method = "POST",
              .path = i.path,
              .parts = {"batch_id", "files[]"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"uploadDocumentImports",
             "a file that cannot be read: nothing is sent, and no ApiException",
             [this, pdf](CallContext& c) -> QCoro::Task<void> {
                 // The readable file comes first on purpose: the missing second one must stop the
                 // whole upload, not just its own part. The empty method and path in the
                 // expectation mean that no request went out.
                 std::vector<kv::ImportFile> picked{{.path = pdf}, {.path = filePath(u"missing.pdf"_s)}};
                 const auto failure = co_await failureOf(
                     c.api.documentImports().uploadDocumentImports(c.dossier(), picked, std::nullopt));
                 // The failure arises on the local disk before the service is asked, so callers
                 // that handle ApiException alone will not catch it.
                 EXPECT_FALSE(apiError(failure));
                 try {
                     // Rethrowing is how the type behind the stored exception is found. The
                     // catch-all turns any other type into a recorded failure with a clear
                     // message.
                     std::rethrow_exception(failure.error);
                 } catch (const kv::UploadFileError& e) {
                     // Compares the end of the path only, because the directory in front of it
                     // comes from filePath() and is not fixed.
                     EXPECT_TRUE(e.path.endsWith(u"missing.pdf"_s));
                 } catch (...) {
                     ADD_FAILURE() << "not an UploadFileError";
                 }
             },
             {.method = "", .path = ""}},
            {"documentImport",
             "the import under \"data\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto import = co_await c.api.documentImports().documentImport(c.dossier(), savedId(c, "upload"));
                 // Uploading does not start the analysis: the import waits as "queued" until
                 // processDocumentImport is called, so this row has to stay ahead of that one.
                 EXPECT_EQ(import.status, u"queued"_s);
                 EXPECT_EQ(import.kind, u"pdf"_s);
             },
             {.method = "GET", .path = i.path + "/{upload}"}},
            {"documentImport",
             "the bare import object reads the same",
             [ready, i](CallContext& c) -> QCoro::Task<void> {
                 // Has no "data" wrapper. The reader has to accept the import itself at the top
                 // level as well as the wrapped form of the row above.
                 c.service.forceAnswer(ready, {.status = 200, .body = Json{{"id", i.ready}, {"status", "ready"}}}, 1);
                 const auto import = co_await c.api.documentImports().documentImport(c.dossier(), i.ready);
                 EXPECT_EQ(import.id, i.ready);
                 EXPECT_EQ(import.status, u"ready"_s);
             },
             {.method = "GET", .path = ready}},
            {"documentImport",
             "a list answer: an import read from an empty map",
             [ready, i](CallContext& c) -> QCoro::Task<void> {
                 // A list is neither form, and the id 4 inside it must not be picked up. The
                 // result is a default import, id 0 and "queued", not a read error, so a caller
                 // cannot rely on an exception here.
                 c.service.forceAnswer(ready, {.status = 200, .body = Json::array({Json{{"id", 4}}})}, 1);
                 const auto import = co_await c.api.documentImports().documentImport(c.dossier(), i.ready);
                 EXPECT_EQ(import.id, 0);
                 EXPECT_EQ(import.status, u"queued"_s);
             },
             {.method = "GET", .path = ready}},
            {"processDocumentImport",
             "starts the analysis; waits up to three minutes",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto import =
                     co_await c.api.documentImports().processDocumentImport(c.dossier(), savedId(c, "upload"));
                 // The analysis runs on; the batch's polls bring its steps and its end.
                 EXPECT_EQ(import.status, u"analyzing"_s);
                 EXPECT_EQ(import.step, u"text"_s);
             },
             {.method = "POST", .path = i.path + "/{upload}/process", .receiveSeconds = 180}},
            {"retryDocumentImport",
             "restarts a failed analysis",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // The call returns as soon as the analysis is running again, with the old error
                 // cleared. Later rows still use this import as a merge source.
                 const auto import = co_await c.api.documentImports().retryDocumentImport(c.dossier(), i.failed);
                 EXPECT_EQ(import.status, u"analyzing"_s);
                 EXPECT_FALSE(import.error);
             },
             {.method = "POST", .path = failed + "/retry", .receiveSeconds = 180}},
            {"retryDocumentImport",
             "the service's refusal for an analysis that did not fail",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // The seeded ready import was analysed without failing, so the service refuses
                 // the retry. Callers can tell this case by its code and need not parse the
                 // message.
                 const auto e =
                     apiError(co_await failureOf(c.api.documentImports().retryDocumentImport(c.dossier(), i.ready)));
                 // Stops the row when the call succeeded or failed in another way, since e would
                 // then be empty and must not be dereferenced.
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->code, u"not_failed"_s);
             },
             {.method = "POST", .path = ready + "/retry", .receiveSeconds = 180}},
            {"documentImportFileUrl",
             "the client's base URL and the file's path; no request",
             [i](CallContext& c) -> QCoro::Task<void> {
                 const QString url = c.api.documentImports().documentImportFileUrl(c.dossier(), i.ready);
                 // substr(3) cuts the leading "/v1", so "/v1/companies/..." is joined to the base
                 // URL as "/companies/...". The 3 is the length of that prefix and has to change
                 // with it.
                 EXPECT_EQ(url.toStdString(),
                           c.service.baseUrl() + i.path.substr(3) + "/" + std::to_string(i.ready) + "/file");
                 // Nothing is awaited in this row, so this co_return is what makes the lambda a
                 // coroutine. Without it the function would end without returning the Task it
                 // promises.
                 co_return;
             },
             {.method = "", .path = ""}},
            {"documentImportEngines",
             "the engines the dossier may use",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto engines = co_await c.api.documentImports().documentImportEngines(c.dossier());
                 CO_ASSERT_EQ(engines.size(), 2u);
                 EXPECT_TRUE(engines.front().configured);
             },
             {.method = "GET", .path = i.path + "/engines"}},
            {"documentImportEngines",
             "\"engines\" of one object and one text: one engine",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // Entries that are not objects are skipped one by one: of {"id": "ocr"} and "ai"
                 // the first remains, and the text does not fail the whole read.
                 c.service.forceAnswer(
                     i.path + "/engines",
                     {.status = 200, .body = Json{{"engines", Json::array({Json{{"id", "ocr"}}, "ai"})}}}, 1);
                 const auto engines = co_await c.api.documentImports().documentImportEngines(c.dossier());
                 CO_ASSERT_EQ(engines.size(), 1u);
                 EXPECT_EQ(engines.front().id, u"ocr"_s);
             },
             {.method = "GET", .path = i.path + "/engines"}},
            {"documentImportEngines",
             "\"engines\" null: the list under \"data\"",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // A null "engines" counts as absent, so the reader goes on to "data". Together
                 // with the rows around it this fixes the order: "engines" first, then "data",
                 // then an empty list.
                 c.service.forceAnswer(
                     i.path + "/engines",
                     {.status = 200, .body = Json{{"engines", nullptr}, {"data", Json::array({Json{{"id", "x"}}})}}},
                     1);
                 EXPECT_EQ((co_await c.api.documentImports().documentImportEngines(c.dossier())).size(), 1u);
             },
             {.method = "GET", .path = i.path + "/engines"}},
            {"documentImportEngines",
             "an empty object: no engines",
             [i](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(i.path + "/engines", {.status = 200, .body = Json::object()}, 1);
                 EXPECT_TRUE((co_await c.api.documentImports().documentImportEngines(c.dossier())).empty());
             },
             {.method = "GET", .path = i.path + "/engines"}},
            {"documentImportEngines",
             "engines that are no list fail the read",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // A text in place of the list is an error, in contrast to null or a missing key.
                 // An answer with the wrong shape is not shown as "no engines".
                 c.service.forceAnswer(i.path + "/engines", {.status = 200, .body = Json{{"engines", "ocr"}}}, 1);
                 EXPECT_TRUE(
                     isReadError(co_await failureOf(c.api.documentImports().documentImportEngines(c.dossier()))));
             },
             {.method = "GET", .path = i.path + "/engines"}},
            {"documentImportDuplicates",
             "fresh candidates on every call (\"refresh\" = 1), with the merge choices",
             [i](CallContext& c) -> QCoro::Task<void> {
                 const auto found = co_await c.api.documentImports().documentImportDuplicates(c.dossier(), i.ready);
                 EXPECT_EQ(found.mergeOptions.size(), 4u);
                 // The client adds "refresh" by itself, as the caller passes nothing but the
                 // dossier and the import.
                 EXPECT_EQ(c.service.requests().front().queryValue("refresh"), "1");
             },
             {.method = "GET", .path = ready + "/duplicates", .query = {"refresh"}}},
            {"updateDocumentImport",
             "the corrected extraction under \"extracted\"",
             [i](CallContext& c) -> QCoro::Task<void> {
                 Json extracted = Json::object();
                 extracted["number"] = "F-2025-77";
                 extracted["date"] = "2025-03-09";
                 const auto import =
                     co_await c.api.documentImports().updateDocumentImport(c.dossier(), i.ready, extracted);
                 // A correction moves the import from "ready" to "needs_review". The list row that
                 // filters on "ready" therefore has to run earlier.
                 EXPECT_EQ(import.status, u"needs_review"_s);
                 CO_ASSERT_TRUE(import.extracted);
                 EXPECT_EQ(import.extracted->number, u"F-2025-77"_s);
             },
             {.method = "PATCH", .path = ready, .body = std::vector<std::string>{"extracted"}}},
            {"validateDocumentImport",
             "the document already exists: the duplicates and the merge choices",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // Supplier and number repeat the pending purchase, which is what the service
                 // refuses. The uploaded import is used so that the refusal leaves it free for the
                 // merge row further down.
                 Json reviewed = Json::object();
                 reviewed["third_party_id"] = i.pendingSupplier;
                 reviewed["number"] = i.pendingNumber;
                 reviewed["date"] = "2025-02-25";
                 const auto e = apiError(co_await failureOf(
                     c.api.documentImports().validateDocumentImport(c.dossier(), savedId(c, "upload"), reviewed)));
                 CO_ASSERT_TRUE(e);
                 EXPECT_TRUE(e->isDuplicate());
                 // Guards the front() below: a refusal without candidates ends the row here.
                 CO_ASSERT_TRUE(!e->duplicates().empty());
                 EXPECT_EQ(e->duplicates().front().id, i.pendingPurchase);
                 EXPECT_EQ(e->mergeOptions().size(), 4u);
             },
             {.method = "POST",
              .path = i.path + "/{upload}/validate",
              .body = std::vector<std::string>{"third_party_id", "number", "date"},
              .receiveSeconds = 120}},
            {"validateDocumentImport",
             "the reviewed data turn the import into a document",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // The same number and date as in the correction above, now with a supplier, and
                 // this time no booked document matches. The import becomes "validated" and
                 // carries the id of the document made from it.
                 Json reviewed = Json::object();
                 reviewed["third_party_id"] = i.supplier;
                 reviewed["number"] = "F-2025-77";
                 reviewed["date"] = "2025-03-09";
                 const auto result =
                     co_await c.api.documentImports().validateDocumentImport(c.dossier(), i.ready, reviewed);
                 EXPECT_EQ(result.import.status, u"validated"_s);
                 EXPECT_TRUE(result.import.importedDocumentId);
                 EXPECT_EQ(result.brevalund.status, u"skipped"_s);
             },
             {.method = "POST",
              .path = ready + "/validate",
              .body = std::vector<std::string>{"third_party_id", "number", "date"},
              .receiveSeconds = 120}},
            {"validateDocumentImport",
             "an answer that is not an object fails",
             [ready, i](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(ready + "/validate", {.status = 200, .body = Json::array()}, 1);
                 // An empty reviewed map is sent as an object without keys, hence the empty key
                 // list in the expectation. The list in the answer must fail, because a default
                 // result could be mistaken for a finished validation.
                 EXPECT_TRUE(isReadError(co_await failureOf(
                     c.api.documentImports().validateDocumentImport(c.dossier(), i.ready, Json::object()))));
             },
             {.method = "POST",
              .path = ready + "/validate",
              .body = std::vector<std::string>{},
              .receiveSeconds = 120}},
            {"mergeDocumentImport",
             "no lines choice, no push flag: the three keys only",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // keepLines and pushToBrevalund are left unset and so are absent from the body.
                 // The absent push flag also leaves brevalundStatus empty in the result.
                 const kv::ImportMerge merge{
                     .targetType = u"document"_s, .targetId = i.pendingPurchase, .strategy = u"attach_file"_s};
                 const auto merged =
                     co_await c.api.documentImports().mergeDocumentImport(c.dossier(), savedId(c, "upload"), merge);
                 // Both parts are optional in the result and are dereferenced below, so both have
                 // to be present before the row goes on.
                 CO_ASSERT_TRUE(merged.import && merged.document);
                 EXPECT_EQ(merged.import->status, u"merged"_s);
                 EXPECT_EQ(merged.document->id, i.pendingPurchase);
                 EXPECT_FALSE(merged.brevalundStatus);
             },
             {.method = "POST",
              .path = i.path + "/{upload}/merge",
              .body = std::vector<std::string>{"target_type", "target_id", "strategy"},
              .receiveSeconds = 120}},
            {"mergeDocumentImport",
             "a lines choice and the push flag, into another import",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // Merging into an import fills targetImport, where merging into a document fills
                 // document. The target is the import validated above, the source is the one whose
                 // analysis was restarted.
                 const kv::ImportMerge merge{.targetType = u"import"_s,
                                             .targetId = i.ready,
                                             .strategy = u"fill_missing"_s,
                                             .keepLines = u"imported"_s,
                                             .pushToBrevalund = true};
                 const auto merged = co_await c.api.documentImports().mergeDocumentImport(c.dossier(), i.failed, merge);
                 CO_ASSERT_TRUE(merged.targetImport);
                 EXPECT_EQ(merged.targetImport->id, i.ready);
                 EXPECT_EQ(merged.brevalundStatus, u"pushed"_s);
                 EXPECT_EQ(sentBody(c).at("push_to_brevalund"), true);
             },
             {.method = "POST",
              .path = failed + "/merge",
              .body =
                  std::vector<std::string>{"target_type", "target_id", "strategy", "keep_lines", "push_to_brevalund"},
              .receiveSeconds = 120}},
            {"mergeDocumentImport",
             "a merge answer that is not an object gives a result of defaults",
             [failed, i](CallContext& c) -> QCoro::Task<void> {
                 // A bare text gives a result with nothing set, not an exception, unlike
                 // validateDocumentImport. A caller has to look at import or document to know what
                 // was merged.
                 c.service.forceAnswer(failed + "/merge", {.status = 200, .body = Json("merged")}, 1);
                 const kv::ImportMerge merge{.targetType = u"document"_s,
                                             .targetId = 1,
                                             .strategy = u"attach_file"_s,
                                             .pushToBrevalund = false};
                 const auto merged = co_await c.api.documentImports().mergeDocumentImport(c.dossier(), i.failed, merge);
                 EXPECT_FALSE(merged.import);
                 // A flag set to false is sent as false, while an unset one leaves the key out.
                 // The two must not be folded together, or the service could not tell a refusal
                 // from no choice.
                 EXPECT_EQ(sentBody(c).at("push_to_brevalund"), false);
             },
             {.method = "POST",
              .path = failed + "/merge",
              .body = std::vector<std::string>{"target_type", "target_id", "strategy", "push_to_brevalund"},
              .receiveSeconds = 120}},
            {"deleteDocumentImport",
             "removes the import",
             [i](CallContext& c) -> QCoro::Task<void> {
                 // Comes after the merge rows because they still use this import as their source.
                 co_await c.api.documentImports().deleteDocumentImport(c.dossier(), i.failed);
             },
             {.method = "DELETE", .path = failed}},
            {"invoiceInboxConfig",
             "the inbox settings",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json config = co_await c.api.documentImports().invoiceInboxConfig(c.dossier());
                 // The seeded inbox is switched off. This row has to run before the update row,
                 // which turns it on.
                 EXPECT_EQ(config.at("enabled"), false);
                 EXPECT_TRUE(config.at("address").is_string());
             },
             {.method = "GET", .path = inbox}},
            {"invoiceInboxConfig",
             "an answer that is not an object fails the read",
             [inbox](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(inbox, {.status = 200, .body = Json::array()}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.documentImports().invoiceInboxConfig(c.dossier()))));
             },
             {.method = "GET", .path = inbox}},
            {"updateInvoiceInboxConfig",
             "the card's map as the body, the settings back",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The map goes out as it is, with no wrapper key, so the body holds exactly the
                 // two keys set here. The checks then read the answer, showing that the service
                 // returns the stored settings.
                 Json settings = Json::object();
                 settings["enabled"] = true;
                 settings["auto_process"] = false;
                 const Json config = co_await c.api.documentImports().updateInvoiceInboxConfig(c.dossier(), settings);
                 EXPECT_EQ(config.at("enabled"), true);
                 EXPECT_EQ(config.at("auto_process"), false);
             },
             {.method = "PUT", .path = inbox, .body = std::vector<std::string>{"enabled", "auto_process"}}},
        });
}

// Checks the static helpers without a client or a service, so it needs no fixture.
TEST(DocumentImportUpload, ContentTypeOfTheLastExtension)
{
    struct Case {
        QString name;
        QString type;
    };
    // The text after the last dot decides, whatever its case: "archive.tar.gz" is looked up as
    // "gz", not "tar.gz". No dot, nothing after the dot, an unknown extension and an empty name
    // all give application/octet-stream, so the caller always has a type to send.
    const std::vector<Case> cases{
        {u"scan.PDF"_s, u"application/pdf"_s},          {u"photo.JpG"_s, u"image/jpeg"_s},
        {u"facture.xml"_s, u"application/xml"_s},       {u"archive.tar.gz"_s, u"application/gzip"_s},
        {u"README"_s, u"application/octet-stream"_s},   {u"trailing."_s, u"application/octet-stream"_s},
        {u"odd.zzqx"_s, u"application/octet-stream"_s}, {QString(), u"application/octet-stream"_s},
    };
    // The file name is added to the message because the loop would otherwise not show which case
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(kv::ApiClientDocumentImports::contentTypeOf(c.name), c.type) << c.name.toStdString();
    // The part's name is the last path segment, so the user's folders are not sent. An empty path
    // gives an empty name, and QString compares null and empty as equal, so either would pass.
    EXPECT_EQ(kv::ApiClientDocumentImports::uploadName(u"/home/me/a/b.pdf"_s), u"b.pdf"_s);
    EXPECT_EQ(kv::ApiClientDocumentImports::uploadName(QString()), QString());
}

// Reads the refusal details straight from exceptions built by hand, with no request involved.
TEST(RefusedImportReaders, DuplicatesAndMergeChoices)
{
    using kv::ApiException;
    // No code and no body: the readers must return empty lists here and not throw, so that callers
    // can use them on any refusal.
    const ApiException bare(u"refused"_s, 422);
    EXPECT_FALSE(bare.isDuplicate());
    EXPECT_TRUE(bare.duplicates().empty());
    EXPECT_TRUE(bare.mergeOptions().empty());

    Json body = Json::object();
    // Scores 40, 95 and 70 with ids 1, 2 and 3 have to come out as ids 2, 3, 1, the best match
    // first. The text between them is not an object and is skipped, which leaves three candidates.
    body["duplicates"] = Json::array(
        {Json{{"id", 1}, {"score", 40}}, "x", Json{{"id", 2}, {"score", 95}}, Json{{"id", 3}, {"score", 70}}});
    // Of four entries two survive: the one with an empty strategy and the number 3 are dropped.
    // The others keep the order of the answer.
    body["merge_options"] =
        Json::array({Json{{"strategy", ""}}, Json{{"strategy", "attach_file"}}, 3,
                     Json{{"strategy", "replace_data"}, {"available", false}, {"reason", "document_booked"}}});
    const ApiException refused(u"already there"_s, 409, {}, u"duplicate"_s, body);
    EXPECT_TRUE(refused.isDuplicate());
    const auto candidates = refused.duplicates();
    // ASSERT works here because this test is an ordinary function, and it keeps the at() calls
    // below from throwing on a short list.
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates.at(0).id, 2);
    EXPECT_EQ(candidates.at(1).id, 3);
    EXPECT_EQ(candidates.at(2).id, 1);
    const auto options = refused.mergeOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options.at(0).strategy, u"attach_file"_s);
    // "available" was not given for this choice and reads as true, so a choice is closed off only
    // when the service says so. The next one is still listed with its reason, which lets a caller
    // show why it cannot be used.
    EXPECT_TRUE(options.at(0).available);
    EXPECT_FALSE(options.at(1).available);
    EXPECT_EQ(options.at(1).reason, u"document_booked"_s);
}
