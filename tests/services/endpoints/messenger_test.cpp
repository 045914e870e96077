// The messenger against the test service: every call is live, answers must be objects,
// sending is a multipart form with upload options, the typing signal carries an empty
// client mutation id.
#include <QFile>
#include <QTemporaryDir>

#include "services/call_table.h"
#include "services/caught_failure.h"
#include "services/endpoints/messenger.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using caught::failure;
using kv::ApiClientMessenger;
using kv::PickedFile;

namespace {

// Names the messenger suite and adds nothing to the shared fixture. The form test at the end does
// not use it, because it needs no service.
class ApiClientMessengerTest : public CallTableTest {};

// Reads one query parameter from the first request in the service's log, so it suits rows that
// make a single call. With an empty log it gives nullopt, which makes the caller's comparison fail
// where front() on an empty list would be undefined behaviour.
std::optional<std::string> query(CallContext& c, const char* key)
{
    const auto logged = c.service.requests();
    return logged.empty() ? std::nullopt : logged.front().queryValue(key);
}

// Finds a multipart part by name in the first logged request, where nth counts from 0 among the
// parts of that name. For "files[]" with nth 1, the first match compares 1 with 0, fails and
// lowers nth to 0; the second match then returns.
kvts::LoggedPart nthPart(CallContext& c, const std::string& name, std::size_t nth = 0)
{
    const auto logged = c.service.requests();
    // The name is compared before nth is lowered, and && skips the decrement for other names.
    // Swapping the two conditions would count every part and return the wrong one.
    if (!logged.empty())
        for (const auto& p : logged.front().parts)
            if (p.name == name && nth-- == 0)
                return p;
    // A part that was not sent comes back as a placeholder with empty content, so the caller's
    // comparison fails with a readable name instead of the test crashing.
    return {"<missing>", {}, {}, {}};
}

// Turns a saved JSON value into an id. A value that was never saved is null and gives 0, so a row
// that follows a failed one sends id 0 instead of throwing.
std::int64_t idOf(const Json& value) { return value.is_number_integer() ? value.get<std::int64_t>() : 0; }

} // namespace

// The rows run against one service and build on each other through c.saved: "last" and
// "before_last" come from the first thread row, "text" and "attachment" from the two sends,
// "conversation" from opening the private one. Names in braces in an expected path, such as
// {attachment}, refer to those saved values. Moving a row can therefore break later ones.
TEST_F(ApiClientMessengerTest, EveryCall)
{
    const std::string messenger = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/messenger";
    // The photo is 64 KiB on disk, so the upload row can compare the sent size with 65,536 bytes.
    const QString photo = fileWith(u"photo.jpg"_s, QByteArray(64 * 1024, 'j'));
    // The name on disk has no extension and differs from the picked name "profil.png", so an
    // upload named after its path would be caught.
    const QString avatarFile = fileWith(u"tmp-upload-1"_s, "PNG-DATA");
    const std::int64_t collaborator = seed().collaborator.id;
    // The fractions are held by a shared pointer because both the row's lambda and the callback
    // inside it keep a copy, and the callback appends while the upload is running.
    auto progress = std::make_shared<std::vector<double>>();

    runTable("ApiClientMessenger",
             {
                 {"messengerConversations",
                  "the group conversation first",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json list = co_await c.api.messenger().messengerConversations(c.dossier());
                      // The list must be non-empty before front() is read on the next line.
                      CO_ASSERT_TRUE(!list.at("conversations").empty());
                      EXPECT_EQ(list.at("conversations").front().value("kind", ""), "group");
                      EXPECT_TRUE(list.at("private_enabled").get<bool>());
                  },
                  {.method = "GET", .path = messenger + "/conversations", .live = true}},
                 {"messengerThread",
                  "offset 0 and limit 50; no conversation key",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // No conversation means the group one, and the offset is left to its
                      // default, which has to reach the service as "0".
                      const Json page = co_await c.api.messenger().messengerThread(c.dossier(), std::nullopt);
                      // Both reads further down, back() and index 48, depend on a full page of 50.
                      CO_ASSERT_EQ(page.at("messages").size(), 50u);
                      EXPECT_TRUE(page.at("pagination").at("has_more").get<bool>());
                      EXPECT_TRUE(page.at("can_write").get<bool>());
                      // The last element is the newest message. Its id later serves as the message
                      // replied to and as the starting point of the poll.
                      c.saved["last"] = page.at("messages").back().at("id");
                      // Index 48 of 50 is the message just before the newest, which the next row
                      // expects at the end of its page.
                      c.saved["before_last"] = page.at("messages").at(48).at("id");
                      EXPECT_EQ(query(c, "offset"), std::optional<std::string>("0"));
                      EXPECT_EQ(query(c, "limit"), std::optional<std::string>("50"));
                  },
                  {.method = "GET", .path = messenger + "/thread", .query = {"offset", "limit"}, .live = true}},
                 {"messengerThread",
                  "older messages from an offset",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The offset counts back from the newest message: 1 leaves out the last one,
                      // so this page ends with "before_last". That holds only while no message has
                      // been added since the previous row, so the sends must stay below.
                      const Json page = co_await c.api.messenger().messengerThread(c.dossier(), std::nullopt, 1);
                      // One message further back: the pages overlap by all but one.
                      EXPECT_EQ(page.at("messages").back().at("id"), c.saved["before_last"]);
                      EXPECT_EQ(query(c, "offset"), std::optional<std::string>("1"));
                  },
                  {.method = "GET", .path = messenger + "/thread", .query = {"offset", "limit"}, .live = true}},
                 {"messengerSend",
                  "text only: \"message\" and no file part; 300 s each way",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Both empty lists are locals rather than temporaries in the awaited call,
                      // for the compiler reason given in the next row.
                      const std::vector<PickedFile> noFiles;
                      const std::vector<std::int64_t> noMentions;
                      const Json sent = co_await c.api.messenger().messengerSend(
                          c.dossier(), std::nullopt, noFiles, noMentions, u"Voici les extraits de février."_s);
                      // The id is kept for the deletion row, whose path names it as {text}.
                      c.saved["text"] = sent.at("message").at("id");
                      // The accented letter also checks that the text arrives as UTF-8, unchanged.
                      EXPECT_EQ(nthPart(c, "message").content, "Voici les extraits de février.");
                      // No callback was passed, so the request must not carry a progress handler.
                      EXPECT_FALSE(c.hook.sent.front().onSendProgress);
                  },
                  {.method = "POST",
                   .path = messenger + "/messages",
                   .parts = {"message"},
                   .live = true,
                   .receiveSeconds = 300,
                   .sendSeconds = 300}},
                 {"messengerSend",
                  "files only: mentions, reply, one part per file, progress reported",
                  [photo, progress](CallContext& c) -> QCoro::Task<void> {
                      // The two files cover both sources: the first is read from its path on disk,
                      // the second has an empty path and is sent from the bytes it holds.
                      std::vector<PickedFile> files{PickedFile{u"photo.jpg"_s, photo, {}},
                                                    PickedFile{u"note.txt"_s, QString(), QByteArray("note")}};
                      const std::vector<std::int64_t> mentions{c.seed.collaborator.id, c.seed.admin.id};
                      // The reply points at the newest message of the first thread row, which the
                      // service already holds.
                      const std::optional<std::int64_t> reply = idOf(c.saved["last"]);
                      // Named, not a temporary inside the co_await: g++ 12 frees such temporaries too early.
                      const std::function<void(double)> onProgress = [progress](double f) { progress->push_back(f); };
                      ApiClientMessenger& messenger = c.api.messenger();
                      // The empty text must not produce a "message" part; the row's list of parts
                      // has mentions, reply and files only.
                      const Json sent = co_await messenger.messengerSend(c.dossier(), std::nullopt, files, mentions,
                                                                         QString(), onProgress, reply);
                      const Json& attachments = sent.at("message").at("attachments");
                      // Two attachments are required before the first one is read. Its id is then
                      // used by the filing rows and by the attachment's deletion.
                      CO_ASSERT_EQ(attachments.size(), 2u);
                      c.saved["attachment"] = attachments.front().at("id");
                      EXPECT_EQ(nthPart(c, "files[]", 0).fileName, "photo.jpg");
                      // 64 times 1024 is 65,536, the size of the file written at the top, so the
                      // whole file was read and sent.
                      EXPECT_EQ(nthPart(c, "files[]", 0).content.size(), 64u * 1024u);
                      EXPECT_EQ(nthPart(c, "files[]", 1).fileName, "note.txt");
                      EXPECT_EQ(nthPart(c, "files[]", 1).content, "note");
                      // Each part carries the media type of its name.
                      EXPECT_EQ(nthPart(c, "files[]", 0).contentType, "image/jpeg");
                      EXPECT_EQ(nthPart(c, "files[]", 1).contentType, "text/plain");
                      // With nth 1 this reads the second "mentions[]" part, which must be the
                      // admin: repeated fields keep the order of the list.
                      EXPECT_EQ(nthPart(c, "mentions[]", 1).content, std::to_string(c.seed.admin.id));
                      // Without a single report, back() below would be undefined behaviour.
                      CO_ASSERT_TRUE(!progress->empty());
                      // The last report must be the full fraction, so a progress bar fed by it
                      // ends complete.
                      EXPECT_DOUBLE_EQ(progress->back(), 1.0);
                      // A report outside 0 to 1 fails and prints its value.
                      for (const double f : *progress)
                          EXPECT_TRUE(f >= 0.0 && f <= 1.0) << f;
                  },
                  {.method = "POST",
                   .path = messenger + "/messages",
                   .parts = {"mentions[]", "mentions[]", "reply_to_id", "files[]", "files[]"},
                   .live = true,
                   .receiveSeconds = 300,
                   .sendSeconds = 300}},
                 {"messengerPoll",
                  "after the last id held, read=1",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The poll starts from the newest message as it was before the two sends, so
                      // it must return those two and nothing else. Another send placed above, or a
                      // deletion moved ahead of this row, would change the count.
                      const Json fresh =
                          co_await c.api.messenger().messengerPoll(c.dossier(), idOf(c.saved["last"]), std::nullopt);
                      EXPECT_EQ(fresh.at("messages").size(), 2u);
                      EXPECT_TRUE(fresh.at("deleted_ids").is_array());
                      EXPECT_EQ(query(c, "read"), std::optional<std::string>("1"));
                  },
                  {.method = "GET", .path = messenger + "/poll", .query = {"after", "read"}, .live = true}},
                 {"messengerTyping",
                  "an empty client mutation id, no body",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // No content is sent and nothing is read back. What matters is the header,
                      // taken from the hook as the client set it.
                      co_await c.api.messenger().messengerTyping(c.dossier(), std::nullopt);
                      // Sent empty (see HttpOnTheWire.EmptyHeaderIsSent); the service's log drops empty headers.
                      EXPECT_EQ(c.hook.sent.front().headers.value(u"X-Client-Mutation-Id"_s),
                                std::optional<QString>(QString()));
                  },
                  {.method = "POST", .path = messenger + "/typing", .live = true}},
                 {"messengerFilings",
                  "the ids joined by commas",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The saved attachment comes first and 999999 second, and the order is kept:
                      // an attachment with id 7 would give "7,999999".
                      const std::vector<std::int64_t> ids{idOf(c.saved["attachment"]), 999999};
                      const Json filings = co_await c.api.messenger().messengerFilings(c.dossier(), ids);
                      // Files the firm sends are not filed: no record, but the classes are offered.
                      EXPECT_TRUE(filings.at("filings").empty());
                      EXPECT_FALSE(filings.at("options").empty());
                      EXPECT_EQ(query(c, "ids"), std::optional<std::string>(std::to_string(ids.front()) + ",999999"));
                  },
                  {.method = "GET", .path = messenger + "/filings", .query = {"ids"}, .live = true}},
                 {"messengerCorrectFiling",
                  "{\"class\": the class}",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The correction is accepted although the row above found no filing for this
                      // attachment, and the answer carries the class just sent.
                      const Json filed = co_await c.api.messenger().messengerCorrectFiling(
                          c.dossier(), idOf(c.saved["attachment"]), u"purchase_invoice"_s);
                      EXPECT_EQ(filed.at("filing").value("class", ""), "purchase_invoice");
                  },
                  {.method = "POST",
                   .path = messenger + "/filings/{attachment}",
                   .body = std::vector<std::string>{"class"},
                   .live = true}},
                 {"messengerPeople",
                  "who may take part",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json people = co_await c.api.messenger().messengerPeople(c.dossier());
                      // A lower bound is enough here, so adding people to the seed does not break
                      // the row.
                      EXPECT_GE(people.at("people").size(), 2u);
                  },
                  {.method = "GET", .path = messenger + "/people", .live = true}},
                 {"messengerOpenPrivate",
                  "{\"user_ids\": the list}",
                  [collaborator](CallContext& c) -> QCoro::Task<void> {
                      const std::vector<std::int64_t> users{collaborator};
                      const Json opened = co_await c.api.messenger().messengerOpenPrivate(c.dossier(), users);
                      // The id is kept for the private thread and the private search below, so
                      // this row must run before both.
                      c.saved["conversation"] = opened.at("conversation").at("id");
                      // Comparing the whole body also rules out extra keys, which a check of
                      // "user_ids" alone would miss.
                      EXPECT_EQ(sentBody(c), (Json{{"user_ids", Json::array({collaborator})}}));
                  },
                  {.method = "POST",
                   .path = messenger + "/private",
                   .body = std::vector<std::string>{"user_ids"},
                   .live = true}},
                 {"messengerThread",
                  "a private conversation adds its key last",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The saved id is a number, while the client takes the conversation as text,
                      // hence the conversion.
                      const QString conversation = QString::number(idOf(c.saved["conversation"]));
                      const Json page = co_await c.api.messenger().messengerThread(c.dossier(), conversation);
                      // The conversation was opened by an earlier row and nothing has been sent in
                      // it, so its thread is empty while the group's is not.
                      EXPECT_TRUE(page.at("messages").empty());
                      EXPECT_TRUE(page.at("conversation").at("private").get<bool>());
                  },
                  {.method = "GET",
                   .path = messenger + "/thread",
                   .query = {"offset", "limit", "conversation"},
                   .live = true}},
                 {"messengerSearch",
                  "the group conversation sends only \"q\"",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json hits = co_await c.api.messenger().messengerSearch(c.dossier(), u"extraits"_s);
                      // The one match comes from the text sent earlier, which contains "extraits".
                      // The row therefore has to stay after that send and before the message is
                      // deleted.
                      EXPECT_EQ(hits.at("matches").size(), 1u);
                  },
                  {.method = "GET", .path = messenger + "/search", .query = {"q"}, .live = true}},
                 {"messengerSearch",
                  "\"q\", then the conversation",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const QString conversation = QString::number(idOf(c.saved["conversation"]));
                      const Json hits =
                          co_await c.api.messenger().messengerSearch(c.dossier(), u"extraits"_s, conversation);
                      // The same word that matched in the group finds nothing here, which shows
                      // that the search stays within the given conversation.
                      EXPECT_TRUE(hits.at("matches").empty());
                  },
                  {.method = "GET", .path = messenger + "/search", .query = {"q", "conversation"}, .live = true}},
                 {"messengerDeleteAttachment",
                  "no body, nothing read",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // This has to come after the filing rows, which still use the attachment's
                      // id.
                      co_await c.api.messenger().messengerDeleteAttachment(c.dossier(), idOf(c.saved["attachment"]));
                  },
                  {.method = "DELETE", .path = messenger + "/attachments/{attachment}", .live = true}},
                 {"messengerDeleteMessage",
                  "no body, nothing read",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The text message goes last, once the poll and the group search that count
                      // on it are done.
                      co_await c.api.messenger().messengerDeleteMessage(c.dossier(), idOf(c.saved["text"]));
                  },
                  {.method = "DELETE", .path = messenger + "/messages/{text}", .live = true}},
                 {"messengerInbox",
                  "the dossiers with messages",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json inbox = co_await c.api.messenger().messengerInbox();
                      // Guards the front() on the next line.
                      CO_ASSERT_TRUE(!inbox.at("items").empty());
                      EXPECT_EQ(inbox.at("items").front().value("company", ""), c.seed.dossiers.at(0).publicToken);
                      EXPECT_TRUE(inbox.at("enabled").get<bool>());
                  },
                  {.method = "GET", .path = "/v1/messenger/inbox", .live = true}},
                 {"messengerInbox",
                  "an answer that is not an object fails the read",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // An empty array is valid JSON with status 200, so only the check of the
                      // answer's shape can reject it.
                      c.service.forceAnswer("/v1/messenger/inbox", {.status = 200, .body = Json::array()}, 1);
                      // The parentheses around co_await are needed: without them the member call
                      // would bind first, to the task instead of the awaited failure.
                      EXPECT_TRUE((co_await failure(c.api.messenger().messengerInbox())).isReadError());
                  },
                  {.method = "GET", .path = "/v1/messenger/inbox", .live = true}},
                 {"messengerAvatar",
                  "none yet",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json avatar = co_await c.api.messenger().messengerAvatar();
                      // This holds only before the upload rows, because they set an avatar on the
                      // same service.
                      EXPECT_TRUE(avatar.at("avatar").is_null());
                  },
                  {.method = "GET", .path = "/v1/messenger/avatar", .live = true}},
                 {"messengerUploadAvatar",
                  "picked without a path: sent from its bytes under its name",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // With an empty path the bytes are the only source, and the name supplies
                      // both the file name and the media type: "moi.png" gives image/png.
                      const PickedFile file{u"moi.png"_s, QString(), QByteArray("PNG-BYTES")};
                      const Json avatar = co_await c.api.messenger().messengerUploadAvatar(file);
                      EXPECT_TRUE(avatar.at("avatar").is_string());
                      EXPECT_EQ(nthPart(c, "avatar").contentType, "image/png");
                      EXPECT_EQ(nthPart(c, "avatar").fileName, "moi.png");
                      EXPECT_EQ(nthPart(c, "avatar").content, "PNG-BYTES");
                  },
                  {.method = "POST", .path = "/v1/messenger/avatar", .parts = {"avatar"}, .live = true}},
                 {"messengerUploadAvatar",
                  "picked with a path: read from disk under its own name",
                  [avatarFile](CallContext& c) -> QCoro::Task<void> {
                      const PickedFile file{u"profil.png"_s, avatarFile, {}};
                      co_await c.api.messenger().messengerUploadAvatar(file);
                      // The part is named "profil.png" as picked, not "tmp-upload-1" as on disk,
                      // while the content below proves that the file on disk was read.
                      EXPECT_EQ(nthPart(c, "avatar").fileName, "profil.png");
                      EXPECT_EQ(nthPart(c, "avatar").content, "PNG-DATA");
                  },
                  {.method = "POST", .path = "/v1/messenger/avatar", .parts = {"avatar"}, .live = true}},
                 {"messengerDeleteAvatar",
                  "the avatar is gone",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json avatar = co_await c.api.messenger().messengerDeleteAvatar();
                      // Two uploads came before, so a null here shows that the deletion took
                      // effect.
                      EXPECT_TRUE(avatar.at("avatar").is_null());
                  },
                  {.method = "DELETE", .path = "/v1/messenger/avatar", .live = true}},
                 {"messengerResolve",
                  "without \"fid\" only \"shop\"",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The first argument is the optional "fid". Without a value it is left out
                      // of the query altogether, not sent empty.
                      const Json link = co_await c.api.messenger().messengerResolve(std::nullopt, c.company());
                      EXPECT_EQ(link.value("company", ""), c.seed.dossiers.at(0).publicToken);
                      EXPECT_EQ(link.value("name", ""), c.seed.dossiers.at(0).name);
                  },
                  {.method = "GET", .path = "/v1/messenger/resolve", .query = {"shop"}, .live = true}},
                 {"messengerResolve",
                  "\"shop\", then \"fid\"",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The query order is the reverse of the argument order: "fid" is passed
                      // first but follows "shop" on the wire.
                      co_await c.api.messenger().messengerResolve(u"42"_s, c.company());
                  },
                  {.method = "GET", .path = "/v1/messenger/resolve", .query = {"shop", "fid"}, .live = true}},
                 {"messengerResolve",
                  "a link to no dossier of the user: the service's code",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // failure() awaits the call and hands back the error it ended with, so the
                      // row can inspect it as a value.
                      const auto failed =
                          co_await failure(c.api.messenger().messengerResolve(std::nullopt, u"unknown"_s));
                      // Only an error answered by the service carries these details, so their
                      // presence is required before the code is read through the optional.
                      CO_ASSERT_TRUE(failed.api().has_value());
                      EXPECT_EQ(failed.api()->code, u"not_linked"_s);
                  },
                  {.method = "GET", .path = "/v1/messenger/resolve", .query = {"shop"}, .live = true}},
             });
}

// A plain TEST without the fixture, because sendForm, progressFraction and conv are static and can
// be checked without a client or a service.
TEST(ApiClientMessengerForm, OrderAndProgress)
{
    // Conversation, mentions, text, reply, then the files; an empty text is left out.
    const std::vector<PickedFile> files{PickedFile{u"a.pdf"_s, u"/tmp/x/a.pdf"_s, {}},
                                        PickedFile{u"notes"_s, QString(), QByteArray("n")}};
    // Values are given for all the fields at once: conversation p7, mentions 3 and 4, a text, and
    // a reply to 9. That makes five fields, since each mention is a field of its own.
    const kv::MultipartForm form =
        ApiClientMessenger::sendForm(u"p7"_s, files, {3, 4}, u"Bonjour"_s, std::optional<std::int64_t>(9));
    QStringList names;
    // The names are gathered from a sequence of pairs, where "mentions[]" can occur twice. A map
    // keyed by name would lose one of them.
    for (const auto& [name, value] : form.fields)
        names << name;
    EXPECT_EQ(names,
              (QStringList{u"conversation"_s, u"mentions[]"_s, u"mentions[]"_s, u"message"_s, u"reply_to_id"_s}));
    ASSERT_EQ(form.files.size(), 2);
    EXPECT_EQ(form.files.front().fileName, u"a.pdf"_s);
    // The media type of the name; without an extension, plain bytes.
    EXPECT_EQ(form.files.front().contentType, u"application/pdf"_s);
    EXPECT_EQ(form.files.back().contentType, u"application/octet-stream"_s);
    // The text fields are to be written ahead of the files, which matches the order of parts
    // expected in the live send row.
    EXPECT_FALSE(form.filesFirst);

    // With no conversation, mentions, text or reply, no field may remain, not even an empty one;
    // the files alone make up the form.
    const kv::MultipartForm noText = ApiClientMessenger::sendForm(std::nullopt, files, {}, QString(), std::nullopt);
    EXPECT_TRUE(noText.fields.isEmpty());

    // A total of 0 must give 0.0 instead of dividing by zero.
    EXPECT_EQ(ApiClientMessenger::progressFraction(0, 0), 0.0);
    // A negative total is treated like none: 5 of -1 gives 0.0, where a plain division would
    // report -5.
    EXPECT_EQ(ApiClientMessenger::progressFraction(5, -1), 0.0);
    EXPECT_EQ(ApiClientMessenger::progressFraction(5, 10), 0.5);

    // No conversation gives an empty object, so merging it into a query or body adds no key. A
    // private conversation gives the single "conversation" pair.
    EXPECT_EQ(ApiClientMessenger::conv(std::nullopt), Json::object());
    EXPECT_EQ(ApiClientMessenger::conv(u"p7"_s), (Json{{"conversation", "p7"}}));
}
