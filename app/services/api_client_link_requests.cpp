/*
 * Lists a firm's link requests and accepts or rejects one of them by its token. All three calls
 * extend linkRequestsPath, go out through live and read their answer with readLinkMap, so
 * accepting and rejecting also return a JSON map.
 */
#include "services/api_client_link_requests.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString linkRequestsPath(const QString& firm)
{
    return u"/firms/"_s + seg(firm) + u"/link-requests"_s;
}

Json readLinkMap(const HttpResponse& r)
{
    return ApiClientLinkRequests::lrMap_(r.body.value());
}

// Takes no body: accept and reject are told apart by the last path segment alone.
HttpRequest live(const QString& method, const QString& path)
{
    return ApiClient::live_(ApiClient::request_(method, path));
}

} // namespace

QCoro::Task<Json> ApiClientLinkRequests::firmLinkRequests(QString firm)
{
    co_return co_await m_api.call_(m_api.send_(live(u"GET"_s, linkRequestsPath(firm))), readLinkMap);
}

QCoro::Task<Json> ApiClientLinkRequests::acceptLinkRequest(QString firm, QString requestToken)
{
    co_return co_await m_api.call_(
        m_api.send_(live(u"POST"_s, linkRequestsPath(firm) + u'/' + seg(requestToken) + u"/accept"_s)), readLinkMap);
}

QCoro::Task<Json> ApiClientLinkRequests::rejectLinkRequest(QString firm, QString requestToken)
{
    co_return co_await m_api.call_(
        m_api.send_(live(u"POST"_s, linkRequestsPath(firm) + u'/' + seg(requestToken) + u"/reject"_s)), readLinkMap);
}

} // namespace kv
