/*
 * Fetches the update feed with one GET request and hands its text to update_feed, which decides
 * whether it holds an offer. The steps run in order of cost: trust settings, address, transfer,
 * status, then parsing. The first that fails gives nullopt, so a caller cannot tell a failure from
 * having no update.
 */
#include "features/account_security/logic/update/update_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include "features/account_security/logic/update/update_signature.h"
#include "util/json_text.h"
#include "util/json_view.h"

namespace kv::update_check {

using namespace Qt::StringLiterals;

// The manager is held by reference across the wait, so it must outlive the task; the other
// arguments are copies owned by the coroutine.
QCoro::Task<std::optional<UpdateOffer>> offer(QNetworkAccessManager& network, UpdateTrust trust, QString version,
                                              qint64 build, QString language, QString platform)
{
    if (!trust.feed.isValid() || trust.keys.isEmpty())
        co_return std::nullopt;
    // The feed itself obeys the package's rule: https on our hosts, or the loopback test service.
    if (!update_signature::isAllowedUrl(trust.feed.toString(), trust))
        co_return std::nullopt;
    QNetworkRequest request(trust.feed);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(10'000);
    // A redirect is not followed: it ends as a 3xx status, which the test for 200 below turns
    // away.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = network.get(request);
    QObject guard;
    QObject::connect(reply.data(), &QNetworkReply::downloadProgress, &guard, [&](qint64 received, qint64) {
        if (received > kMaxFeedBytes && reply)
            reply->abort();
    });
    co_await qCoro(reply.data()).waitForFinished();
    // The reply can be destroyed during the wait, for instance along with its manager; the
    // QPointer is then null.
    if (!reply)
        co_return std::nullopt;
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply.data(),
                                                                         [](QNetworkReply* r) { r->deleteLater(); });
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    // Read where the feed's text lies: the offer is all it is read for.
    const QByteArray text = reply->read(kMaxFeedBytes + 1);
    const auto read = [&](const auto& feed) -> std::optional<UpdateOffer> {
        if (!feed.is_object())
            return std::nullopt;
        return update_feed::offerOf(feed, version, build, language, platform, trust);
    };
    const auto offered = readJsonText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), read,
                                      nullptr, static_cast<std::size_t>(kMaxFeedBytes));
    // The outer optional is empty when the text was not read, the inner one when the feed holds no
    // offer; both become nullopt.
    co_return offered ? *offered : std::nullopt;
}

} // namespace kv::update_check
