/*
 * Creates, polls, downloads and cancels document batches of a company, and binds these calls to
 * one company as a set of callbacks. A batch is addressed by the token that the caller passes back
 * to the later calls. The callbacks look the client up again at each use, so they may outlive it.
 */
#include "services/endpoints/batches.h"

#include <QPointer>

#include "services/api_client.h"
#include "services/api_client_bytes.h"
#include "services/api_values.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Without a tail this is the collection that createDocumentBatch() posts to; the other calls add
// "/" and the batch token, and the download adds "/download" after that.
QString batchesPath(const DossierToken& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/document-batches"_s + tail;
}

} // namespace

Json ApiClientBatches::answerMap(const HttpResponse& answer) { return answers::strictMap(answer); }

QCoro::Task<Json> ApiClientBatches::createDocumentBatch(DossierToken company, QString action, QStringList items)
{
    Json body = Json::object();
    body["action"] = values::text(action);
    // The items go out together in one request, in a single array beside the action.
    body["items"] = values::texts(items);
    co_return answerMap(co_await send(live(u"POST"_s, batchesPath(company), std::move(body))));
}

QCoro::Task<Json> ApiClientBatches::documentBatch(DossierToken company, QString batchToken)
{
    co_return answerMap(co_await send(live(u"GET"_s, batchesPath(company, u"/"_s + seg(batchToken)))));
}

QCoro::Task<QByteArray> ApiClientBatches::documentBatchBytes(DossierToken company, QString batchToken)
{
    // The only call of this group that expects raw bytes, and the only one that sets its own
    // receive timeout, ten minutes.
    HttpRequest r = live(u"GET"_s, batchesPath(company, u"/"_s + seg(batchToken) + u"/download"_s));
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 600s;
    co_return answerBytes(co_await send(std::move(r)));
}

QCoro::Task<void> ApiClientBatches::cancelDocumentBatch(DossierToken company, QString batchToken)
{
    // The same path that documentBatch() reads, with another method. The answer is dropped, but an
    // exception from send() reaches the caller.
    co_await send(live(u"DELETE"_s, batchesPath(company, u"/"_s + seg(batchToken))));
}

DocumentBatchBackend documentBatchBackend(ApiClient& api, DossierToken companyToken,
                                          std::function<QCoro::Task<void>(QString, QByteArray)> print)
{
    QPointer<ApiClient> client(&api);
    // A client that went away (the window closed) fails the call like a lost connection would.
    auto batches = [client]() -> ApiClientBatches& {
        // Checked at each call and not once when the backend is built. The callbacks are plain
        // functions and not coroutines, so this throws from the call itself, before there is a
        // task to await.
        if (!client)
            throw std::runtime_error("the service client is gone");
        return client->batches();
    };
    DocumentBatchBackend b;
    // The company token is captured by value, so the backend does not depend on the caller's copy.
    b.create = [batches, companyToken](QString action, QStringList items) {
        return batches().createDocumentBatch(companyToken, std::move(action), std::move(items));
    };
    b.fetch = [batches, companyToken](QString token) { return batches().documentBatch(companyToken, token); };
    b.download = [batches, companyToken](QString token) { return batches().documentBatchBytes(companyToken, token); };
    b.cancel = [batches, companyToken](QString token) { return batches().cancelDocumentBatch(companyToken, token); };
    b.print = std::move(print);
    return b;
}

} // namespace kv
