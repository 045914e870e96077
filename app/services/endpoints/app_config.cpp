#include "services/endpoints/app_config.h"

#include <memory>

#include "services/http/http_client.h"
#include "services/record_answers.h"

namespace kv {

QCoro::Task<Json> ApiClientAppConfig::appConfig(qint64 minute) const
{
    // A client for this request alone, so nothing of the signed-in session can leak into it.
    const auto http = std::make_unique<HttpClient>(m_address.toString(QUrl::StripTrailingSlash));
    http->connectTimeout = kConnectTimeout;
    http->receiveTimeout = kReceiveTimeout;

    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.path = QStringLiteral("/v1/app-config");
    request.query["_"] = minute;
    request.responseType = ResponseType::Json;
    const HttpResponse response = co_await http->fetch(std::move(request));
    if (!response.body.isObject())
        throw RecordReadError("app configuration is not an object");
    // An object, as just checked: the whole of it is handed on.
    co_return answers::mapOrEmpty(response);
}

} // namespace kv
