// Sales drafts against the test service: the list, one draft, the options, editing under the
// lock, sending, the PDF address and the mandate; every call is live.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/drafts.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientDrafts;

namespace {

// Has no state of its own. What the rows share, such as the lock on the draft, is kept by the
// service they call.
class ApiClientDraftsTest : public CallTableTest {};

} // namespace

// The rows tell one story about a single draft: an edit refused without the lock, the lock, the
// edit, the unlock, a refused send, then the real one. Reordering them changes what the service
// answers.
TEST_F(ApiClientDraftsTest, EveryCall)
{
    const std::string path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/drafts";
    // The first draft's token is kept in two forms: a standard string for building the expected
    // paths, and the QString below as the argument of the client's calls.
    const std::string token = books().draftKeys.at(0);
    const QString draft = QString::fromStdString(token);
    // Path of that one draft. The lock, send and PDF rows append their own suffix to it.
    const std::string one = path + "/" + token;

    runTable(
        "ApiClientDrafts",
        {
            {"drafts",
             "the first 100 drafts with the mandate",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The call has no paging arguments. "page" and "per_page" are filled in by the
                 // client, and the checks below read them from the request that was recorded.
                 const Json page = co_await c.api.drafts().drafts(c.dossier());
                 // at() throws when the key is absent, so an answer of another shape fails the row
                 // instead of passing with an empty value.
                 EXPECT_EQ(page.at("data").size(), 2u);
                 EXPECT_TRUE(page.at("mandate").is_object());
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("page"), "1");
                 EXPECT_EQ(r.queryValue("per_page"), "100");
             },
             {.method = "GET", .path = path, .query = {"page", "per_page"}, .live = true}},
            {"draft",
             "one draft",
             [draft](CallContext& c) -> QCoro::Task<void> {
                 // The draft comes back as plain Json, so the token is compared as a standard
                 // string.
                 const Json d = co_await c.api.drafts().draft(c.dossier(), draft);
                 EXPECT_EQ(d.at("token"), draft.toStdString());
             },
             {.method = "GET", .path = one, .live = true}},
            {"draft",
             "a token is percent-encoded as one path segment",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The token holds a space and a slash on purpose. Sent unencoded, the slash would
                 // split it into two path segments and address something else.
                 const auto e = apiError(co_await failureOf(c.api.drafts().draft(c.dossier(), u"no such/draft"_s)));
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->statusCode, 404);
                 // Looks at the path as the client sent it, where the space is %20 and the slash
                 // %2F. The row's .path holds the decoded form, so both sides of the encoding are
                 // covered.
                 EXPECT_TRUE(c.hook.sent.front().path.endsWith(u"/drafts/no%20such%2Fdraft"_s))
                     << c.hook.sent.front().path.toStdString();
             },
             {.method = "GET", .path = path + "/no such/draft", .live = true}},
            {"draft",
             "\"..\" is refused before anything is sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Percent-encoding leaves dots alone, and ".." as a path segment means the
                 // parent, so encoding could not protect this token. The empty method and path in
                 // the row stand for no request, yet the refusal still arrives as an API error.
                 EXPECT_TRUE(apiError(co_await failureOf(c.api.drafts().draft(c.dossier(), u".."_s))));
             },
             {.method = "", .path = ""}},
            {"draftOptions",
             "no query keys",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json options = co_await c.api.drafts().draftOptions(c.dossier());
                 EXPECT_EQ(options.at("customers").size(), 2u);
             },
             {.method = "GET", .path = path + "/options", .live = true}},
            {"updateDraft",
             "refused without the edit lock",
             [draft](CallContext& c) -> QCoro::Task<void> {
                 // Must run before the lockDraft row, since the refusal depends on the lock not
                 // being held.
                 Json content = Json::object();
                 content["due_date"] = "2025-04-30";
                 const auto e = apiError(co_await failureOf(c.api.drafts().updateDraft(c.dossier(), draft, content)));
                 CO_ASSERT_TRUE(e);
                 // The code is compared, not the status, because it names the exact reason for the
                 // refusal.
                 EXPECT_EQ(e->code, u"lock_required"_s);
             },
             {.method = "PUT", .path = one, .body = std::vector<std::string>{"due_date"}, .live = true}},
            {"lockDraft",
             "takes the lock; no body",
             [draft](CallContext& c) -> QCoro::Task<void> { co_await c.api.drafts().lockDraft(c.dossier(), draft); },
             {.method = "POST", .path = one + "/lock", .live = true}},
            {"updateDraft",
             "the map as the body, the stored draft back",
             [draft](CallContext& c) -> QCoro::Task<void> {
                 // Works because the row above took the lock. Only the two fields to change are in
                 // the map, and the row expects exactly those keys in the body.
                 Json content = Json::object();
                 content["due_date"] = "2025-04-30";
                 content["communication"] = "+++090/9337/55493+++";
                 const Json d = co_await c.api.drafts().updateDraft(c.dossier(), draft, content);
                 // Reads the date from the answer, which shows that the service stored the change
                 // and not just that it accepted the request.
                 EXPECT_EQ(d.at("due_date"), "2025-04-30");
             },
             {.method = "PUT",
              .path = one,
              .body = std::vector<std::string>{"due_date", "communication"},
              .live = true}},
            {"unlockDraft",
             "releases the lock",
             [draft](CallContext& c) -> QCoro::Task<void> { co_await c.api.drafts().unlockDraft(c.dossier(), draft); },
             {.method = "DELETE", .path = one + "/lock", .live = true}},
            {"sendDraft",
             "always \"confirmed\" = true; a channel that changed is refused",
             [draft](CallContext& c) -> QCoro::Task<void> {
                 // The draft's own channel is "peppol", as the next row shows, so asking for
                 // "email" is refused. The draft stays unsent, which the next row needs.
                 const auto e = apiError(co_await failureOf(c.api.drafts().sendDraft(c.dossier(), draft, u"email"_s)));
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->code, u"channel_changed"_s);
                 // "confirmed" is not an argument of sendDraft(), so the client adds it to the
                 // body by itself. The comparison covers both values.
                 EXPECT_EQ(sentBody(c), Json({{"confirmed", true}, {"channel", "email"}}));
             },
             {.method = "POST",
              .path = one + "/send",
              .body = std::vector<std::string>{"confirmed", "channel"},
              .live = true}},
            {"sendDraft",
             "sent over the draft's channel",
             [draft](CallContext& c) -> QCoro::Task<void> {
                 // This ends the draft's editable life in the table: its status becomes "sent",
                 // and the rows after it only ask for its PDF address or deal with the mandate.
                 const Json d = co_await c.api.drafts().sendDraft(c.dossier(), draft, u"peppol"_s);
                 EXPECT_EQ(d.at("status"), "sent");
             },
             {.method = "POST",
              .path = one + "/send",
              .body = std::vector<std::string>{"confirmed", "channel"},
              .live = true}},
            {"draftPdfUrl",
             "the text under \"url\"",
             [draft](CallContext& c) -> QCoro::Task<void> {
                 const QString url = co_await c.api.drafts().draftPdfUrl(c.dossier(), draft);
                 // Only the service's root and the presence of a signature are checked, since the
                 // signature's value is not known beforehand.
                 EXPECT_TRUE(url.startsWith(QString::fromStdString(c.service.rootUrl())));
                 EXPECT_TRUE(url.contains(u"signature="_s));
             },
             {.method = "GET", .path = one + "/pdf-url", .live = true}},
            {"draftPdfUrl",
             "a \"url\" that is not a text fails the read",
             [one, draft](CallContext& c) -> QCoro::Task<void> {
                 // Here a value of the wrong type is a read error. That differs from
                 // createCustomerInvoice(), which answers a number that is not a text with an
                 // empty result.
                 c.service.forceAnswer(one + "/pdf-url", {.status = 200, .body = Json{{"url", 5}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.drafts().draftPdfUrl(c.dossier(), draft))));
             },
             {.method = "GET", .path = one + "/pdf-url", .live = true}},
            {"draftMandate",
             "the mandate in force",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json mandate = co_await c.api.drafts().draftMandate(c.dossier());
                 // "linked" sits beside an inner "mandate" object in the answer, hence the
                 // repeated name in the next line: the levels belong to the inner one.
                 EXPECT_EQ(mandate.at("linked"), true);
                 EXPECT_EQ(mandate.at("mandate").at("levels").at("view"), true);
             },
             {.method = "GET", .path = path + "/mandate", .live = true}},
            {"requestDraftMandate",
             "an empty message: only the levels",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The two flags stand on either side of the message: the first is "edit", the
                 // last is "send". They are easy to swap, so this row gives them different values.
                 const Json mandate = co_await c.api.drafts().requestDraftMandate(c.dossier(), true, QString(), false);
                 EXPECT_TRUE(mandate.at("request").is_object());
                 // The empty message leaves no "message" key at all, not even an empty text. The
                 // nested braces give {"levels": {"edit": true, "send": false}}.
                 EXPECT_EQ(sentBody(c), Json({{"levels", {{"edit", true}, {"send", false}}}}));
             },
             {.method = "POST",
              .path = path + "/mandate/request",
              .body = std::vector<std::string>{"levels"},
              .live = true}},
            {"requestDraftMandate",
             "with a message",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The flags are the reverse of the row above. The answer is not read; the point
                 // is the "message" key in the expected body.
                 co_await c.api.drafts().requestDraftMandate(c.dossier(), false, u"Merci"_s, true);
             },
             {.method = "POST",
              .path = path + "/mandate/request",
              .body = std::vector<std::string>{"levels", "message"},
              .live = true}},
        });
}
