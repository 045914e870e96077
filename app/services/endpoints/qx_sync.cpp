/*
 * Builds one live GET for a document's history, allows 40 seconds for the answer and hands its
 * JSON object back without interpreting the fields.
 */
#include "services/endpoints/qx_sync.h"

#include "services/api_client.h"
#include "services/record_answers.h"

namespace kv {

using namespace Qt::StringLiterals;

QCoro::Task<Json> ApiClientQxSync::brevalundDocumentHistory(DossierToken company, std::int64_t documentId)
{
    HttpRequest request = requests::live(requests::request(u"GET"_s, u"/companies/"_s + seg(company) + u"/documents/"_s
                                                                         + seg(documentId) + u"/brevalund-history"_s));
    // Must be set before the request is moved into send below.
    request.receiveTimeout = std::chrono::seconds(40);
    const auto read = [](const HttpResponse& r) { return answers::strictMap(r); };
    co_return read(co_await send(std::move(request)));
}

} // namespace kv
