// The sibling product's history of one document against the test service.
#include "core/database.h"
#include "services/call_table.h"
#include "services/endpoints/qx_sync.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientQxSync;

namespace {

// Runs one endpoint call through a table whose rows pair a coroutine that makes the call with the
// request it must produce. The first row reads the service's own answer, the second puts a 200 of
// the wrong shape in its place, and the third asks for the same document through another dossier.
// The fixture adds nothing to CallTableTest; ids and paths are taken from the seed before the
// table is built and are captured by value.
class ApiClientQxSyncTest : public CallTableTest {};

} // namespace

TEST_F(ApiClientQxSyncTest, EveryCall)
{
    const std::int64_t documentId = books().documents.at(0);
    // Used both as the expected path and as the path of the forced answer, so the two cannot drift
    // apart; the last row builds its own for the other dossier.
    const std::string history = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/documents/"
                                + std::to_string(documentId) + "/brevalund-history";

    runTable("ApiClientQxSync",
             {
                 {"brevalundDocumentHistory",
                  "live, 40 s, in the user's language",
                  [documentId](CallContext& c) -> QCoro::Task<void> {
                      const Json h = co_await c.api.qxSync().brevalundDocumentHistory(c.dossier(), documentId);
                      EXPECT_EQ(h.value("document_id", 0), documentId);
                      EXPECT_EQ(h.at("events").size(), 2u);
                      EXPECT_EQ(c.service.requests().front().queryValue("locale"), "fr");
                  },
                  {.method = "GET", .path = history, .query = {"locale"}, .live = true, .receiveSeconds = 40}},
                 {"brevalundDocumentHistory",
                  "an answer that is no object fails the read",
                  [documentId, history](CallContext& c) -> QCoro::Task<void> {
                      kvts::ForcedAnswer a;
                      // The status is a success, so the failure can come only from reading the
                      // body.
                      a.status = 200;
                      a.body = Json::array();
                      c.service.forceAnswer(history, a, 1);
                      bool failed = false;
                      try {
                          co_await c.api.qxSync().brevalundDocumentHistory(c.dossier(), documentId);
                      } catch (const kv::RecordReadError&) {
                          failed = true;
                      }
                      EXPECT_TRUE(failed);
                  },
                  {.method = "GET", .path = history, .query = {"locale"}, .live = true, .receiveSeconds = 40}},
                 {"brevalundDocumentHistory",
                  "a document of another dossier is not found",
                  [documentId](CallContext& c) -> QCoro::Task<void> {
                      // Stays empty when nothing is thrown, so a call that succeeds also fails the
                      // comparison with 404.
                      std::optional<int> status;
                      try {
                          // The id exists in the first dossier, but the path carries the second
                          // one's token. No answer is forced, so the 404 is the service's own.
                          co_await c.api.qxSync().brevalundDocumentHistory(c.dossier(1), documentId);
                      } catch (const kv::ApiException& e) {
                          status = e.statusCode;
                      }
                      EXPECT_EQ(status, 404);
                  },
                  {.method = "GET",
                   .path = "/v1/companies/" + seed().dossiers.at(1).publicToken + "/documents/"
                           + std::to_string(documentId) + "/brevalund-history",
                   .query = {"locale"},
                   .live = true,
                   .receiveSeconds = 40}},
             });
}
