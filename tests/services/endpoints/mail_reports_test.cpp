// Mailed reports against the test service: recipients, templates, preview, sending and the
// history; every call is live with a receive time-out of 180 s and never fails on the shape
// of the answer.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/mail_reports.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientMailReports;

namespace {

// Runs the mail-report calls of a dossier through runTable, from choosing recipients and a
// template to previewing, sending and listing. Preview and send share reportMail() as the source
// of their bodies, and the rows name the top-level keys expected in each request. The last two
// rows force answers of the wrong JSON type and expect an empty object instead of an exception.
class ApiClientMailReportsTest : public CallTableTest {};

// Builds the body in one of two shapes with a common core of template, params and message. True
// adds recipients and cc_me for sending; false adds preview_name for the preview. A key added or
// dropped here must also change in the body lists of the rows that use that shape.
Json reportMail(bool withRecipients)
{
    // Nested braces of string-first pairs become JSON objects, so params is {"year": 2025,
    // "period": 1} and counts as one top-level key.
    Json body = {{"template", "vat_summary"}, {"params", {{"year", 2025}, {"period", 1}}}, {"message", "Bonjour"}};
    if (withRecipients) {
        // Json::array makes this a list even though it has one entry.
        body["recipients"] = Json::array({"client@example.test"});
        body["cc_me"] = false;
    } else {
        body["preview_name"] = "";
    }
    return body;
}

} // namespace

TEST_F(ApiClientMailReportsTest, EveryCall)
{
    // The bare path is the history itself; the other calls append their own segment to it.
    const std::string path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/mail-reports";

    runTable(
        "ApiClientMailReports",
        {
            {"mailReportRecipients",
             "who may receive the dossier's reports",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json recipients = co_await c.api.mailReports().mailReportRecipients(c.dossier());
                 // at() throws when the key is missing, so an answer without "data" fails the row
                 // instead of passing as empty.
                 EXPECT_FALSE(recipients.at("data").empty());
                 EXPECT_EQ(recipients.at("max_typed"), 10);
             },
             {.method = "GET", .path = path + "/recipients", .live = true, .receiveSeconds = 180}},
            {"mailReportTemplates",
             "the template cards",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json templates = co_await c.api.mailReports().mailReportTemplates(c.dossier());
                 EXPECT_EQ(templates.at("templates").front().at("key"), "vat_summary");
                 EXPECT_EQ(templates.at("fiscal_years").size(), 2u);
             },
             {.method = "GET", .path = path + "/templates", .live = true, .receiveSeconds = 180}},
            {"mailReportPreview",
             "the dialog's map as the body",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json preview = co_await c.api.mailReports().mailReportPreview(c.dossier(), reportMail(false));
                 EXPECT_TRUE(preview.at("subject").is_string());
             },
             {.method = "POST",
              .path = path + "/preview",
              .body = std::vector<std::string>{"template", "params", "message", "preview_name"},
              .live = true,
              .receiveSeconds = 180}},
            {"mailReportSend",
             "with the recipients",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json sent = co_await c.api.mailReports().mailReportSend(c.dossier(), reportMail(true));
                 // One recipient and cc_me set to false add up to a single mail sent.
                 EXPECT_EQ(sent.at("sent"), 1);
                 EXPECT_EQ(sent.at("failed"), 0);
             },
             {.method = "POST",
              .path = path + "/send",
              .body = std::vector<std::string>{"template", "params", "message", "recipients", "cc_me"},
              .live = true,
              .receiveSeconds = 180}},
            {"mailReportSend",
             "a refusal with field errors",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Built by hand because reportMail() cannot leave out both the recipients and the
                 // other fields. With nothing but a template the service answers 422 and names
                 // recipients as a faulty field.
                 Json mail = Json::object();
                 mail["template"] = "unpaid";
                 const auto e = apiError(co_await failureOf(c.api.mailReports().mailReportSend(c.dossier(), mail)));
                 // Ends the row when no API error came back, since e is dereferenced right after.
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->statusCode, 422);
                 EXPECT_FALSE(e->fieldMessages(u"recipients"_s).isEmpty());
             },
             {.method = "POST",
              .path = path + "/send",
              .body = std::vector<std::string>{"template"},
              .live = true,
              .receiveSeconds = 180}},
            {"mailReportHistory",
             "the first 50 mailed reports",
             [](CallContext& c) -> QCoro::Task<void> {
                 // No paging arguments are passed, so page 1 and 50 per page have to come from the
                 // client, as the logged query shows.
                 const Json history = co_await c.api.mailReports().mailReportHistory(c.dossier());
                 CO_ASSERT_EQ(history.at("data").size(), 1u);
                 EXPECT_EQ(history.at("data").front().at("template"), "vat_summary");
                 // auto without a reference copies the entry, so r stays valid after the log
                 // returned by requests() is gone.
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("page"), "1");
                 EXPECT_EQ(r.queryValue("per_page"), "50");
             },
             {.method = "GET", .path = path, .query = {"page", "per_page"}, .live = true, .receiveSeconds = 180}},
            {"mailReportHistory",
             "an answer that is a list: an empty map",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // The list is not empty, which shows that its content is dropped and not wrapped:
                 // [{"id": 1}] turns into {}.
                 c.service.forceAnswer(path, {.status = 200, .body = Json::array({Json{{"id", 1}}})}, 1);
                 const Json history = co_await c.api.mailReports().mailReportHistory(c.dossier());
                 EXPECT_EQ(history, Json::object());
             },
             {.method = "GET", .path = path, .query = {"page", "per_page"}, .live = true, .receiveSeconds = 180}},
            {"mailReportPreview",
             "an answer that is not an object: an empty map",
             [path](CallContext& c) -> QCoro::Task<void> {
                 // A JSON string that holds markup, not an object. Status 200 makes it count as a
                 // success, so the shape is all the client can react to.
                 c.service.forceAnswer(path + "/preview", {.status = 200, .body = Json("<html>")}, 1);
                 const Json preview = co_await c.api.mailReports().mailReportPreview(c.dossier(), reportMail(false));
                 EXPECT_EQ(preview, Json::object());
             },
             {.method = "POST",
              .path = path + "/preview",
              .body = std::vector<std::string>{"template", "params", "message", "preview_name"},
              .live = true,
              .receiveSeconds = 180}},
        });
}
