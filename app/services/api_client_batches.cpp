/*
 * Creates, reads, downloads and cancels a company's document batches. Each call builds its path
 * with batchesPath, wraps it in a request through live, and awaits m_api.call_ over m_api.send_
 * with a reader that turns the answer into the result. The two JSON calls share map_ as that
 * reader, while the download reads bytes and the cancel returns nothing.
 */
#include "services/api_client_batches.h"

#include "services/api_client_bytes.h"
#include "services/api_values.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tail brings its own leading slash; left empty, the path names the whole collection, which
// createDocumentBatch posts to.
QString batchesPath(const QString& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/document-batches"_s + tail;
}

HttpRequest live(const QString& method, const QString& path, std::optional<Json> body = std::nullopt)
{
    return ApiClient::live_(ApiClient::request_(method, path, std::move(body)));
}

} // namespace

Json ApiClientBatches::map_(const HttpResponse& answer)
{
    return ApiClient::strictMap_(answer.body.value());
}

QCoro::Task<Json> ApiClientBatches::createDocumentBatch(QString company, QString action, QStringList items)
{
    Json body = Json::object();
    body["action"] = values::text(action);
    body["items"] = values::texts(items);
    co_return co_await m_api.call_(m_api.send_(live(u"POST"_s, batchesPath(company), std::move(body))), &map_);
}

QCoro::Task<Json> ApiClientBatches::documentBatch(QString company, QString batchToken)
{
    co_return co_await m_api.call_(m_api.send_(live(u"GET"_s, batchesPath(company, u"/"_s + seg(batchToken)))),
                                   &map_);
}

QCoro::Task<QByteArray> ApiClientBatches::documentBatchBytes(QString company, QString batchToken)
{
    HttpRequest r = live(u"GET"_s, batchesPath(company, u"/"_s + seg(batchToken) + u"/download"_s));
    // Type and timeout have to be set before r is moved into send_; the wait allowed here is ten
    // minutes.
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 600s;
    co_return co_await m_api.call_(m_api.send_(std::move(r)), bytesAnswer_);
}

QCoro::Task<void> ApiClientBatches::cancelDocumentBatch(QString company, QString batchToken)
{
    co_await m_api.call_(m_api.send_(live(u"DELETE"_s, batchesPath(company, u"/"_s + seg(batchToken)))),
                         &ApiClient::ignore_);
}

} // namespace kv
