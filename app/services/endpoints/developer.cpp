/*
 * Creates, changes, tests and deletes integration tokens and firm webhooks. Calls that return
 * something read the answer with rowOf; the deletions ignore the body, so a failure reaches the
 * caller only as an exception from send. Operations on an existing item come in two overloads, one
 * for a numeric id and one for a text id, which build the same route and need to be changed
 * together.
 */
#include "services/endpoints/developer.h"

#include "services/api_client.h"
#include "services/record_answers.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Json rowOf(const HttpResponse& r) { return answers::row(r); }

// The shared prefix for webhook routes. It ends without a slash, so callers add u'/' before an id.
QString webhooksPath(const QString& firm) { return u"/firms/"_s + seg(firm) + u"/webhooks"_s; }

// An empty list becomes [], which the service can tell apart from a key that was left out.
Json textList(const QStringList& values)
{
    Json list = Json::array();
    for (const QString& v : values)
        list.push_back(v.toStdString());
    return list;
}

} // namespace

// Converting to UTC before formatting keeps the instant and changes only its notation: 10:00 at
// +01:00 on 1 March 2025 becomes "2025-03-01T09:00:00.000Z". Formatting the local value directly
// would lose that fixed form.
QString ApiClientDeveloper::utcText(const QDateTime& instant) { return instant.toUTC().toString(Qt::ISODateWithMs); }

QCoro::Task<Json> ApiClientDeveloper::createIntegrationToken(QStringList abilities,
                                                             std::optional<QStringList> companies,
                                                             std::optional<QDateTime> expiresAt, QString name)
{
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["abilities"] = textList(abilities);
    // An absent expiry leaves the key out rather than sending null. The same goes for `companies`,
    // where absence means every dossier, so an empty list must not be passed in its place: it
    // would go out as "companies": [].
    if (expiresAt)
        body["expires_at"] = utcText(*expiresAt).toStdString();
    if (companies)
        body["companies"] = textList(*companies);
    co_return rowOf(co_await send(requests::request(u"POST"_s, u"/auth/tokens"_s, std::move(body))));
}

QCoro::Task<void> ApiClientDeveloper::deleteIntegrationToken(std::int64_t tokenId)
{
    co_await send(requests::request(u"DELETE"_s, u"/auth/tokens/"_s + seg(tokenId)));
}

QCoro::Task<Json> ApiClientDeveloper::createFirmWebhook(QString firm, Json fields)
{
    co_return rowOf(co_await send(requests::request(u"POST"_s, webhooksPath(firm), std::move(fields))));
}

QCoro::Task<Json> ApiClientDeveloper::updateFirmWebhook(QString firm, std::int64_t webhookId, Json fields)
{
    // `fields` is forwarded untouched, so a body of {"is_active": false} mentions no other
    // setting.
    co_return rowOf(
        co_await send(requests::request(u"PATCH"_s, webhooksPath(firm) + u'/' + seg(webhookId), std::move(fields))));
}

QCoro::Task<Json> ApiClientDeveloper::testFirmWebhook(QString firm, std::int64_t webhookId)
{
    co_return rowOf(
        co_await send(requests::request(u"POST"_s, webhooksPath(firm) + u'/' + seg(webhookId) + u"/test"_s)));
}

QCoro::Task<void> ApiClientDeveloper::deleteFirmWebhook(QString firm, std::int64_t webhookId)
{
    co_await send(requests::request(u"DELETE"_s, webhooksPath(firm) + u'/' + seg(webhookId)));
}

QCoro::Task<void> ApiClientDeveloper::deleteIntegrationToken(QString tokenId)
{
    co_await send(requests::request(u"DELETE"_s, u"/auth/tokens/"_s + seg(tokenId)));
}

QCoro::Task<Json> ApiClientDeveloper::updateFirmWebhook(QString firm, QString webhookId, Json fields)
{
    co_return rowOf(
        co_await send(requests::request(u"PATCH"_s, webhooksPath(firm) + u'/' + seg(webhookId), std::move(fields))));
}

QCoro::Task<Json> ApiClientDeveloper::testFirmWebhook(QString firm, QString webhookId)
{
    co_return rowOf(
        co_await send(requests::request(u"POST"_s, webhooksPath(firm) + u'/' + seg(webhookId) + u"/test"_s)));
}

QCoro::Task<void> ApiClientDeveloper::deleteFirmWebhook(QString firm, QString webhookId)
{
    co_await send(requests::request(u"DELETE"_s, webhooksPath(firm) + u'/' + seg(webhookId)));
}

} // namespace kv
