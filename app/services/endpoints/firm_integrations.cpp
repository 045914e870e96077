/*
 * Reads a firm's integrations and saves, tests or deletes the one under the winauditor path. Each
 * call sends a live request and passes the answer through readMap, which applies fiMap to the
 * body. No state is kept between calls.
 */
#include "services/endpoints/firm_integrations.h"

#include "services/api_client.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString integrationsPath(const QString& firm) { return u"/firms/"_s + seg(firm) + u"/integrations"_s; }

// The one firm integration the desktop configures.
QString winauditorPath(const QString& firm) { return integrationsPath(firm) + u"/winauditor"_s; }

Json readMap(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return ApiClientFirmIntegrations::fiMap(body); });
}

} // namespace

QCoro::Task<Json> ApiClientFirmIntegrations::firmIntegrations(QString firm)
{
    co_return readMap(co_await send(requests::live(requests::request(u"GET"_s, integrationsPath(firm)))));
}

QCoro::Task<Json> ApiClientFirmIntegrations::saveFirmIntegration(QString firm, FirmIntegrationFields fields)
{
    // The name is always sent, even when blank. A login of two spaces trims to nothing and its key
    // is left out, so a blank field is never sent as an empty value.
    Json body = Json::object();
    body["name"] = fields.name.trimmed().toStdString();
    auto optional = [&body](const char* key, const QString& value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            body[key] = trimmed.toStdString();
    };
    optional("login", fields.login);
    optional("secret", fields.secret);
    optional("totp_secret", fields.totpSecret);
    co_return readMap(
        co_await send(requests::live(requests::request(u"PUT"_s, winauditorPath(firm), std::move(body)))));
}

QCoro::Task<Json> ApiClientFirmIntegrations::testFirmIntegration(QString firm)
{
    HttpRequest request = requests::live(requests::request(u"POST"_s, winauditorPath(firm) + u"/test"_s));
    // Set after live() so that this limit stands.
    request.receiveTimeout = std::chrono::seconds(120);
    co_return readMap(co_await send(std::move(request)));
}

QCoro::Task<Json> ApiClientFirmIntegrations::deleteFirmIntegration(QString firm)
{
    co_return readMap(co_await send(requests::live(requests::request(u"DELETE"_s, winauditorPath(firm)))));
}

} // namespace kv
