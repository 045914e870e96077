/*
 * Lists a firm's link requests and accepts or rejects one of them by its token, each time sending
 * a live request under the same firm path and reading the answer as an object.
 */
#include "services/endpoints/link_requests.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

QString linkRequestsPath(const QString& firm) { return u"/firms/"_s + seg(firm) + u"/link-requests"_s; }

// The generic lambda takes the body as Json or as JsonView, so lrMap needs an overload for both.
Json readLinkMap(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return ApiClientLinkRequests::lrMap(body); });
}

} // namespace

QCoro::Task<Json> ApiClientLinkRequests::firmLinkRequests(QString firm)
{
    co_return readLinkMap(co_await send(live(u"GET"_s, linkRequestsPath(firm))));
}

QCoro::Task<Json> ApiClientLinkRequests::acceptLinkRequest(QString firm, QString requestToken)
{
    co_return readLinkMap(
        co_await send(live(u"POST"_s, linkRequestsPath(firm) + u'/' + seg(requestToken) + u"/accept"_s)));
}

QCoro::Task<Json> ApiClientLinkRequests::rejectLinkRequest(QString firm, QString requestToken)
{
    co_return readLinkMap(
        co_await send(live(u"POST"_s, linkRequestsPath(firm) + u'/' + seg(requestToken) + u"/reject"_s)));
}

} // namespace kv
