/*
 * Reads, withdraws and sends a dossier's invitation over one base path: a GET on the path itself,
 * and POSTs on its revoke and send tails. Each request is marked live before it goes out, and each
 * answer passes through readZorvMap, so one that is not an object reaches the view as an empty
 * object without a message.
 */
#include "services/endpoints/zorv.h"

#include "services/api_client.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString activationPath(const DossierToken& company)
{
    return u"/companies/"_s + seg(company) + u"/brevalund-activation"_s;
}

Json readZorvMap(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return ApiClientZorv::zorvMap(body); });
}

} // namespace

QCoro::Task<Json> ApiClientZorv::brevalundActivation(DossierToken company)
{
    co_return readZorvMap(co_await send(requests::live(requests::request(u"GET"_s, activationPath(company)))));
}

QCoro::Task<Json> ApiClientZorv::revokeBrevalundActivation(DossierToken company)
{
    co_return readZorvMap(
        co_await send(requests::live(requests::request(u"POST"_s, activationPath(company) + u"/revoke"_s))));
}

QCoro::Task<Json> ApiClientZorv::sendBrevalundActivation(DossierToken company, QString email, QString locale)
{
    // Both keys go out even when their text is empty.
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["locale"] = locale.toStdString();
    co_return readZorvMap(co_await send(
        requests::live(requests::request(u"POST"_s, activationPath(company) + u"/send"_s, std::move(body)))));
}

} // namespace kv
