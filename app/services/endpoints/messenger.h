#pragma once
// The conversations between the firm and each client dossier: conversation lists, message
// pages, polling, sending with mentions and attachments, the typing signal, the filing of
// attachments, search, the people of a dossier, the user's inbox and avatar, and messenger
// links. Answers stay raw JSON objects (any other answer fails the read). Every call
// reaches the service directly: nothing is answered from the offline cache or queued.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "services/api_group.h"
#include "util/picked_file.h"

namespace kv {

class ApiClientMessenger : ApiGroup {
public:
    // A conversation is the dossier's group conversation unless a private one is named.
    using Conversation = std::optional<QString>;
    // Called with the fraction of the upload sent (0 while the total is unknown).
    using Progress = std::function<void(double)>;

    QCoro::Task<Json> messengerConversations(DossierToken company);
    // A page of at most 50 messages; `offset` counts the messages the thread already holds.
    QCoro::Task<Json> messengerThread(DossierToken company, Conversation conversation, int offset = 0);
    // Messages after `afterId`, marking them read.
    QCoro::Task<Json> messengerPoll(DossierToken company, std::int64_t afterId, Conversation conversation);
    // `mutationId` names the message: a retry of a send whose answer was lost carries the same
    // one, so that the service stores it once (empty: the offline hook gives one).
    QCoro::Task<Json> messengerSend(DossierToken company, Conversation conversation, std::vector<PickedFile> files,
                                    std::vector<std::int64_t> mentionIds, QString message, Progress progress = {},
                                    std::optional<std::int64_t> replyToId = std::nullopt, QString mutationId = {});
    // The answer is not read.
    QCoro::Task<void> messengerTyping(DossierToken company, Conversation conversation);
    QCoro::Task<Json> messengerFilings(DossierToken company, std::vector<std::int64_t> attachmentIds);
    QCoro::Task<Json> messengerPeople(DossierToken company);
    QCoro::Task<Json> messengerInbox();
    QCoro::Task<Json> messengerAvatar();
    // {"company": dossier token, "name": display name} of a messenger link.
    QCoro::Task<Json> messengerResolve(std::optional<QString> fid, QString shop);

    QCoro::Task<Json> messengerOpenPrivate(DossierToken company, std::vector<std::int64_t> userIds);
    // `cls`: "auto" to let the service classify again, or one of the classes it offered.
    QCoro::Task<Json> messengerCorrectFiling(DossierToken company, std::int64_t attachmentId, QString cls);
    QCoro::Task<Json> messengerSearch(DossierToken company, QString q, Conversation conversation = std::nullopt);
    QCoro::Task<void> messengerDeleteAttachment(DossierToken company, std::int64_t attachmentId);
    QCoro::Task<void> messengerDeleteMessage(DossierToken company, std::int64_t messageId);
    QCoro::Task<Json> messengerUploadAvatar(PickedFile file);
    QCoro::Task<Json> messengerDeleteAvatar();

    // {"conversation": id} for a private conversation, empty for the group conversation.
    static Json conv(const Conversation& conversation);
    // A copy of the answer, which must be an object.
    static Json answerMap(const Json& body);
    static Json answerMap(const JsonView& body);
    // Live, with an empty client mutation id (the typing signal is not a change to replay).
    static HttpRequest signalRequest(HttpRequest request);
    // The form of a message: fields, then one "files[]" part per file.
    static MultipartForm sendForm(const Conversation& conversation, const std::vector<PickedFile>& files,
                                  const std::vector<std::int64_t>& mentionIds, const QString& message,
                                  std::optional<std::int64_t> replyToId);
    static double progressFraction(qint64 sent, qint64 total);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientMessenger(ApiClient& api) : ApiGroup(api) {}
    QCoro::Task<Json> mapCall(HttpRequest request);
};

} // namespace kv
