/*
 * Carries the messenger's traffic: conversations, threads, sending with attachments, filings,
 * search and avatars. Requests go out live, and those with an answer to show pass through mapCall,
 * which sends them and reads the body as an object. Typing signals and the deletion of messages
 * and attachments await the sending only and drop the answer. The conversation is optional
 * throughout: conv adds it to a query and sendForm to a form, and both leave it out when there is
 * none. Files become upload parts in filePart, for messages and avatars alike.
 */
#include "services/endpoints/messenger.h"
#include "services/endpoints/document_imports.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// The tail must start with a slash and have its variable pieces already encoded, since it is
// appended unchanged.
QString messengerPath(const DossierToken& company, const QString& tail)
{
    return u"/companies/"_s + seg(company) + u"/messenger"_s + tail;
}

// Adds the entries of `extra` after those of `query`, keeping their order.
Json withEntries(Json query, const Json& extra)
{
    // A key found in both would take the value from `extra`; the callers here add only
    // "conversation", which their own queries do not use.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        query[it.key()] = it.value();
    return query;
}

Json intList(const std::vector<std::int64_t>& ids)
{
    Json list = Json::array();
    for (const std::int64_t id : ids)
        list.push_back(id);
    return list;
}

// A file on disk is passed on by its path with the bytes left empty; only a file without a path
// carries its bytes in memory.
MultipartFile filePart(const QString& field, const PickedFile& file)
{
    MultipartFile part;
    part.field = field;
    part.path = file.path;
    if (file.path.isEmpty()) {
        part.bytes = file.bytes;
        part.fileName = file.name;
    } else {
        // Named by the file on disk; a path without a name part still keeps the picked name.
        const QString fromPath = file.path.mid(file.path.lastIndexOf(u'/') + 1);
        // "/tmp/a.pdf" gives "a.pdf". Without a slash lastIndexOf returns -1, so the cut starts at
        // 0 and the whole path is the name. "/tmp/" gives an empty piece, and the picked name is
        // used.
        part.fileName = fromPath.isEmpty() ? file.name : fromPath;
    }
    // Without a media type the service files a PDF or a picture as an unknown download.
    part.contentType = ApiClientDocumentImports::contentTypeOf(part.fileName);
    return part;
}

} // namespace

// Without a conversation the result is an empty object, so the key is absent and not sent as an
// empty value.
Json ApiClientMessenger::conv(const Conversation& conversation)
{
    Json query = Json::object();
    if (conversation)
        query["conversation"] = u8(*conversation);
    return query;
}

Json ApiClientMessenger::answerMap(const Json& body) { return answers::strictMap(body); }
Json ApiClientMessenger::answerMap(const JsonView& body) { return answers::strictMap(body); }

// The header is set after live() so that it is present, though empty, by the time the request is
// sent.
HttpRequest ApiClientMessenger::signalRequest(HttpRequest request)
{
    request = requests::live(std::move(request));
    // The offline hook only fills in a mutation id that is missing altogether.
    request.headers.set(u"X-Client-Mutation-Id"_s, QString());
    return request;
}

// An unknown total, reported as 0 or less, gives 0.0 and avoids a division by zero. The casts come
// before the division, as whole numbers would turn 512 of 2048 into 0 and not 0.25.
double ApiClientMessenger::progressFraction(qint64 sent, qint64 total)
{
    return total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 0.0;
}

// Lists are sent by repeating a field: mention ids 4 and 9 make two "mentions[]" fields, and the
// files share "files[]" in the order picked. An empty message adds no field, so attachments can be
// sent without text.
MultipartForm ApiClientMessenger::sendForm(const Conversation& conversation, const std::vector<PickedFile>& files,
                                           const std::vector<std::int64_t>& mentionIds, const QString& message,
                                           std::optional<std::int64_t> replyToId)
{
    MultipartForm form;
    if (conversation)
        form.fields.append({u"conversation"_s, *conversation});
    for (const std::int64_t id : mentionIds)
        form.fields.append({u"mentions[]"_s, QString::number(id)});
    if (!message.isEmpty())
        form.fields.append({u"message"_s, message});
    if (replyToId)
        form.fields.append({u"reply_to_id"_s, QString::number(*replyToId)});
    for (const PickedFile& file : files)
        form.files.append(filePart(u"files[]"_s, file));
    return form;
}

// The request is taken by value, so the coroutine's own frame keeps it alive while the sending is
// suspended.
QCoro::Task<Json> ApiClientMessenger::mapCall(HttpRequest request)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return answerMap(body); });
    };
    co_return read(co_await send(std::move(request)));
}

QCoro::Task<Json> ApiClientMessenger::messengerConversations(DossierToken company)
{
    co_return co_await mapCall(live(u"GET"_s, messengerPath(company, u"/conversations"_s)));
}

QCoro::Task<Json> ApiClientMessenger::messengerThread(DossierToken company, Conversation conversation, int offset)
{
    // A page holds 50 messages at most, so callers step the offset by that: 0, 50, 100.
    Json query = Json::object();
    query["offset"] = offset;
    query["limit"] = 50;
    co_return co_await mapCall(live(u"GET"_s, messengerPath(company, u"/thread"_s), std::nullopt,
                                    withEntries(std::move(query), conv(conversation))));
}

QCoro::Task<Json> ApiClientMessenger::messengerPoll(DossierToken company, std::int64_t afterId,
                                                    Conversation conversation)
{
    Json query = Json::object();
    query["after"] = afterId;
    // Sent with each poll; callers have no way to poll without it.
    query["read"] = 1;
    co_return co_await mapCall(live(u"GET"_s, messengerPath(company, u"/poll"_s), std::nullopt,
                                    withEntries(std::move(query), conv(conversation))));
}

QCoro::Task<Json> ApiClientMessenger::messengerSend(DossierToken company, Conversation conversation,
                                                    std::vector<PickedFile> files, std::vector<std::int64_t> mentionIds,
                                                    QString message, Progress progress,
                                                    std::optional<std::int64_t> replyToId, QString mutationId)
{
    HttpRequest r = requests::live(requests::request(u"POST"_s, messengerPath(company, u"/messages"_s)));
    // A given id is set after live(). An empty one leaves the header missing, unlike in
    // signalRequest, so the offline hook can still fill it in.
    if (!mutationId.isEmpty())
        r.headers.set(u"X-Client-Mutation-Id"_s, mutationId);
    // Both directions get five minutes, as attachments can be large and the service answers only
    // after receiving them.
    r.sendTimeout = std::chrono::seconds(300);
    r.receiveTimeout = std::chrono::seconds(300);
    r.multipart = sendForm(conversation, files, mentionIds, message, replyToId);
    if (progress) {
        // Qt closes every upload with a (0, 0) report; once the size was known that report
        // would send the bar back to zero, so it is dropped.
        r.onSendProgress = [progress, sized = false](qint64 sent, qint64 total) mutable {
            // With reports (0, 0), (50, 200), (200, 200), (0, 0), the callback gets 0.0, 0.25 and
            // 1.0; the last report is dropped because `sized` is true by then.
            if (total <= 0 && sized)
                return;
            // Once true it stays true, which is why the lambda is mutable and keeps the flag
            // between reports.
            sized = sized || total > 0;
            progress(progressFraction(sent, total));
        };
    }
    co_return co_await mapCall(std::move(r));
}

QCoro::Task<void> ApiClientMessenger::messengerTyping(DossierToken company, Conversation conversation)
{
    // The conversation travels in the query even though this is a POST; the body stays empty.
    co_await send(signalRequest(
        requests::request(u"POST"_s, messengerPath(company, u"/typing"_s), std::nullopt, conv(conversation))));
}

QCoro::Task<Json> ApiClientMessenger::messengerFilings(DossierToken company, std::vector<std::int64_t> attachmentIds)
{
    // The ids go out as one comma-separated parameter, so 3 and 7 become "3,7", not a repeated
    // key.
    QStringList ids;
    for (const std::int64_t id : attachmentIds)
        ids << QString::number(id);
    Json query = Json::object();
    query["ids"] = u8(ids.join(u','));
    co_return co_await mapCall(live(u"GET"_s, messengerPath(company, u"/filings"_s), std::nullopt, std::move(query)));
}

QCoro::Task<Json> ApiClientMessenger::messengerPeople(DossierToken company)
{
    co_return co_await mapCall(live(u"GET"_s, messengerPath(company, u"/people"_s)));
}

QCoro::Task<Json> ApiClientMessenger::messengerInbox()
{
    co_return co_await mapCall(live(u"GET"_s, u"/messenger/inbox"_s));
}

QCoro::Task<Json> ApiClientMessenger::messengerAvatar()
{
    co_return co_await mapCall(live(u"GET"_s, u"/messenger/avatar"_s));
}

QCoro::Task<Json> ApiClientMessenger::messengerResolve(std::optional<QString> fid, QString shop)
{
    // The shop is always sent, even when empty, whereas "fid" appears only when it was given.
    Json query = Json::object();
    query["shop"] = u8(shop);
    if (fid)
        query["fid"] = u8(*fid);
    co_return co_await mapCall(live(u"GET"_s, u"/messenger/resolve"_s, std::nullopt, std::move(query)));
}

QCoro::Task<Json> ApiClientMessenger::messengerOpenPrivate(DossierToken company, std::vector<std::int64_t> userIds)
{
    Json body = Json::object();
    // Ids are sent as a list of numbers, not as texts; no ids give an empty list.
    body["user_ids"] = intList(userIds);
    co_return co_await mapCall(live(u"POST"_s, messengerPath(company, u"/private"_s), std::move(body)));
}

QCoro::Task<Json> ApiClientMessenger::messengerCorrectFiling(DossierToken company, std::int64_t attachmentId,
                                                             QString cls)
{
    Json body = Json::object();
    // The key is a reserved word in C++, so the parameter cannot carry the same name.
    body["class"] = u8(cls);
    co_return co_await mapCall(
        live(u"POST"_s, messengerPath(company, u"/filings/"_s + seg(attachmentId)), std::move(body)));
}

QCoro::Task<Json> ApiClientMessenger::messengerSearch(DossierToken company, QString q, Conversation conversation)
{
    Json query = Json::object();
    query["q"] = u8(q);
    co_return co_await mapCall(live(u"GET"_s, messengerPath(company, u"/search"_s), std::nullopt,
                                    withEntries(std::move(query), conv(conversation))));
}

QCoro::Task<void> ApiClientMessenger::messengerDeleteAttachment(DossierToken company, std::int64_t attachmentId)
{
    // The body of the answer is not read, so the call ends once send() does, and an exception from
    // it reaches the caller.
    co_await send(live(u"DELETE"_s, messengerPath(company, u"/attachments/"_s + seg(attachmentId))));
}

QCoro::Task<void> ApiClientMessenger::messengerDeleteMessage(DossierToken company, std::int64_t messageId)
{
    co_await send(live(u"DELETE"_s, messengerPath(company, u"/messages/"_s + seg(messageId))));
}

QCoro::Task<Json> ApiClientMessenger::messengerUploadAvatar(PickedFile file)
{
    HttpRequest r = live(u"POST"_s, u"/messenger/avatar"_s);
    MultipartForm form;
    // filePart names a file on disk after its path, which the picked name then replaces where
    // there is one.
    MultipartFile part = filePart(u"avatar"_s, file);
    // The avatar keeps the picked file's own name, from disk or from memory.
    if (!file.name.isEmpty()) {
        part.fileName = file.name;
        // The type must be worked out again after the renaming: for a path ending in "upload1" and
        // a picked name "me.png", the first type came from "upload1".
        part.contentType = ApiClientDocumentImports::contentTypeOf(part.fileName);
    }
    form.files.append(std::move(part));
    r.multipart = std::move(form);
    co_return co_await mapCall(std::move(r));
}

QCoro::Task<Json> ApiClientMessenger::messengerDeleteAvatar()
{
    co_return co_await mapCall(live(u"DELETE"_s, u"/messenger/avatar"_s));
}

} // namespace kv
