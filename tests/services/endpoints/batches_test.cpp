// Document batches against the test service: created, polled until ready, fetched, and
// cancelled; every call is live.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/batches.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientBatches;

namespace {

// Adds nothing to the base fixture, but TEST_F takes the name of the test suite from the class.
class ApiClientBatchesTest : public CallTableTest {};

// Reads the token that the first createDocumentBatch row stored under "batch". If that row has not
// run or failed before saving, at() throws here, so the rows that use the token cannot run on
// their own.
QString savedToken(CallContext& c) { return QString::fromStdString(c.saved.at("batch").get<std::string>()); }

} // namespace

TEST_F(ApiClientBatchesTest, EveryCall)
{
    // The rows append "/{batch}" to this path. The token is not known until the service has
    // created the batch, so the expected path carries a placeholder under the name used in save().
    const std::string path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/document-batches";
    // The dossier's first two documents.
    QStringList documents;
    // Turns ids into selection keys, so id 7 becomes "document:7". The loop has no break and
    // simply skips the rest once it has two. The seed must hold at least two documents, because
    // the first row reads both positions and expects a total of 2.
    for (const std::int64_t id : books().documents)
        if (documents.size() < 2)
            documents << u"document:"_s + QString::number(id);

    // The first rows follow one batch through its life: created, polled three times, downloaded,
    // cancelled, then looked up once more. They depend on this order. The last two rows create
    // batches of their own and do not save a token.
    runTable("ApiClientBatches",
             {
                 {"createDocumentBatch",
                  "the action and the selection's keys; the batch as a map",
                  [documents](CallContext& c) -> QCoro::Task<void> {
                      // The answer stays plain JSON instead of a typed model, so the checks use
                      // the service's own key names. at() throws on a missing key rather than
                      // yielding null.
                      const Json batch = co_await c.api.batches().createDocumentBatch(c.dossier(), u"zip"_s, documents);
                      EXPECT_EQ(batch.at("status"), "queued");
                      EXPECT_EQ(batch.at("total"), 2);
                      EXPECT_EQ(sentBody(c).at("items"),
                                Json::array({documents.at(0).toStdString(), documents.at(1).toStdString()}));
                      // Saved last, after the checks on the fresh batch. The rows below find the
                      // token through savedToken().
                      save(c, "batch", batch.at("token"));
                  },
                  {.method = "POST",
                   .path = path,
                   .query = {"locale"},
                   .body = std::vector<std::string>{"action", "items"},
                   .live = true}},
                 {"documentBatch",
                  "polled: queued, then running",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // In the test service the batch moves on from poll to poll: queued when
                      // created, then running, running with one done, and ready. Adding or
                      // removing a documentBatch row in this stretch shifts what the following
                      // ones see.
                      const Json batch = co_await c.api.batches().documentBatch(c.dossier(), savedToken(c));
                      EXPECT_EQ(batch.at("status"), "running");
                  },
                  {.method = "GET", .path = path + "/{batch}", .query = {"locale"}, .live = true}},
                 {"documentBatch",
                  "still running, its count climbing",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json batch = co_await c.api.batches().documentBatch(c.dossier(), savedToken(c));
                      EXPECT_EQ(batch.at("status"), "running");
                      // The status is the same as in the row above, so the count is what shows
                      // that the batch has advanced: 1 of the 2 documents.
                      EXPECT_EQ(batch.at("done"), 1);
                  },
                  {.method = "GET", .path = path + "/{batch}", .query = {"locale"}, .live = true}},
                 {"documentBatch",
                  "then ready",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The third poll finds the batch ready. The download row below needs this
                      // state, and the name ends in ".zip" because the batch was created with the
                      // action "zip".
                      const Json batch = co_await c.api.batches().documentBatch(c.dossier(), savedToken(c));
                      EXPECT_EQ(batch.at("status"), "ready");
                      EXPECT_TRUE(batch.at("file_name").get<std::string>().ends_with(".zip"));
                  },
                  {.method = "GET", .path = path + "/{batch}", .query = {"locale"}, .live = true}},
                 {"documentBatch",
                  "an answer that is not an object fails the read",
                  [path](CallContext& c) -> QCoro::Task<void> {
                      // The forced path needs the real token, as this is the address the client
                      // will call; the placeholder belongs to the expected path alone. By now the
                      // batch is ready, so the forced answer does not disturb the sequence of
                      // polls.
                      c.service.forceAnswer(path + "/" + savedToken(c).toStdString(),
                                            {.status = 200, .body = Json::array()}, 1);
                      EXPECT_TRUE(
                          isReadError(co_await failureOf(c.api.batches().documentBatch(c.dossier(), savedToken(c)))));
                  },
                  {.method = "GET", .path = path + "/{batch}", .query = {"locale"}, .live = true}},
                 {"documentBatchBytes",
                  "the file of a ready batch, waited for up to ten minutes",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Comes after the ready poll and before the cancellation, since the file
                      // exists just between the two.
                      const QByteArray zip = co_await c.api.batches().documentBatchBytes(c.dossier(), savedToken(c));
                      EXPECT_TRUE(zip.startsWith("PK"));
                  },
                  {.method = "GET",
                   .path = path + "/{batch}/download",
                   .query = {"locale"},
                   .live = true,
                   .receiveSeconds = 600,
                   .responseType = kv::ResponseType::Bytes}},
                 {"cancelDocumentBatch",
                  "the batch is gone",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The call returns nothing, so this row checks the request alone. The effect
                      // shows in the next row.
                      co_await c.api.batches().cancelDocumentBatch(c.dossier(), savedToken(c));
                  },
                  {.method = "DELETE", .path = path + "/{batch}", .query = {"locale"}, .live = true}},
                 {"documentBatch",
                  "a cancelled batch is not found",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The saved token outlives the batch, which makes it possible to ask for it
                      // again. The failure must be the service's 404 and not a read error.
                      const auto e =
                          apiError(co_await failureOf(c.api.batches().documentBatch(c.dossier(), savedToken(c))));
                      CO_ASSERT_TRUE(e);
                      EXPECT_EQ(e->statusCode, 404);
                  },
                  {.method = "GET", .path = path + "/{batch}", .query = {"locale"}, .live = true}},
                 {"createDocumentBatch",
                  "cloud archive rows: the PDF gathered, the picture not printable",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // total counts what was asked for, including what is left out: two items,
                      // one of them skipped, still give 2. The skipped list names the item and the
                      // reason, so a caller can tell the user which one is missing.
                      const QStringList items{u"cloud:1"_s, u"cloud:4"_s};
                      const Json batch = co_await c.api.batches().createDocumentBatch(c.dossier(), u"print"_s, items);
                      EXPECT_EQ(batch.at("total"), 2);
                      EXPECT_EQ(batch.at("skipped_count"), 1);
                      EXPECT_EQ(batch.at("skipped").at(0).at("item"), "cloud:4");
                      EXPECT_EQ(batch.at("skipped").at(0).at("reason"), "not_printable");
                  },
                  {.method = "POST",
                   .path = path,
                   .query = {"locale"},
                   .body = std::vector<std::string>{"action", "items"},
                   .live = true}},
                 {"createDocumentBatch",
                  "a print batch of an unknown item: a PDF with the item skipped",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // An unknown item does not make the service refuse the batch; it is reported
                      // as skipped. The file name already ends in ".pdf" on creation, as it
                      // follows from the action "print" and not from the items.
                      const QStringList items{u"import:999999"_s};
                      const Json batch = co_await c.api.batches().createDocumentBatch(c.dossier(), u"print"_s, items);
                      EXPECT_EQ(batch.at("skipped_count"), 1);
                      EXPECT_TRUE(batch.at("file_name").get<std::string>().ends_with(".pdf"));
                  },
                  {.method = "POST",
                   .path = path,
                   .query = {"locale"},
                   .body = std::vector<std::string>{"action", "items"},
                   .live = true}},
             });
}
