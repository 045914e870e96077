/*
 * Posts changes to the user's compliance notifications as live requests and returns the service's
 * answer as a JSON object. Each method builds a body holding only the selectors it was given, and
 * livePost and mapAnswer give all of them the same request form and the same strict reading.
 */
#include "services/endpoints/compliance_notifications.h"

#include "services/record_answers.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Json idList(const std::vector<std::int64_t>& ids)
{
    // Starting from an array makes an empty vector serialise as [] and not as null.
    Json list = Json::array();
    for (const std::int64_t id : ids)
        list.push_back(id);
    return list;
}

HttpRequest livePost(const QString& path, Json body)
{
    return requests::live(requests::request(u"POST"_s, path, std::move(body)));
}

Json mapAnswer(const HttpResponse& r) { return answers::strictMap(r); }

} // namespace

QCoro::Task<Json> ApiClientComplianceNotifications::readComplianceNotifications(
    std::optional<std::vector<std::int64_t>> ids, bool all)
{
    Json body = Json::object();
    // No ids and an empty list differ: the first omits the key, the second sends "ids": []. With
    // ids {4, 7} and `all` false the body is {"ids": [4, 7]}; with both defaults it is {}.
    if (ids)
        body["ids"] = idList(*ids);
    if (all)
        body["all"] = true;
    co_return mapAnswer(co_await send(livePost(u"/compliance/notifications/read"_s, std::move(body))));
}

QCoro::Task<Json> ApiClientComplianceNotifications::unreadComplianceNotifications(std::vector<std::int64_t> ids)
{
    Json body = Json::object();
    body["ids"] = idList(ids);
    co_return mapAnswer(co_await send(livePost(u"/compliance/notifications/unread"_s, std::move(body))));
}

QCoro::Task<Json> ApiClientComplianceNotifications::deleteComplianceNotifications(
    std::optional<std::vector<std::int64_t>> ids, std::optional<QString> scope)
{
    Json body = Json::object();
    // The two selectors are independent, so both may be sent, and `scope` is passed on without a
    // check of its value.
    if (ids)
        body["ids"] = idList(*ids);
    if (scope)
        body["scope"] = scope->toStdString();
    co_return mapAnswer(co_await send(livePost(u"/compliance/notifications/delete"_s, std::move(body))));
}

} // namespace kv
