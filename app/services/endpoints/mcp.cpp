/*
 * Reads and changes the access that AI assistants get, for the user's tokens and for a firm's
 * policy. Status and token list first check for a demo session and then answer without sending
 * anything; the other calls have no such branch and go to the service. Answers are read as one
 * row, or as rows for the token list.
 */
#include "services/endpoints/mcp.h"

#include <QUrl>

#include "services/api_client.h"
#include "services/record_answers.h"
#include "util/service_address.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Json readRow(const HttpResponse& r) { return answers::row(r); }

QString policyPath(const QString& firm) { return u"/firms/"_s + seg(firm) + u"/mcp-policy"_s; }

} // namespace

QString ApiClientMcp::demoServerUrl()
{
    // Only the host is taken from the service address: scheme and path are fixed, and a port such
    // as 8080 is dropped.
    const QUrl service(defaultServiceAddress());
    QUrl endpoint;
    endpoint.setScheme(u"https"_s);
    endpoint.setHost(service.host());
    endpoint.setPath(u"/mcp"_s);
    return endpoint.toString();
}

QCoro::Task<Json> ApiClientMcp::mcpStatus()
{
    if (m_api.demoActive()) {
        Json status = Json::object();
        // The keys must match those that screens read from the real status, since callers get both
        // through the same method.
        status["server_url"] = demoServerUrl().toStdString();
        status["firms"] = Json::array();
        status["has_access"] = false;
        status["independent_dossiers"] = 0;
        co_return status;
    }
    co_return readRow(co_await send(requests::request(u"GET"_s, u"/mcp/status"_s)));
}

QCoro::Task<std::vector<Json>> ApiClientMcp::mcpTokens()
{
    if (m_api.demoActive())
        co_return std::vector<Json>{};
    const auto read = [](const HttpResponse& r) { return answers::rows(r, {u"data"_s, u"tokens"_s}); };
    co_return read(co_await send(requests::request(u"GET"_s, u"/mcp/tokens"_s)));
}

QCoro::Task<Json> ApiClientMcp::firmMcpPolicy(QString firm)
{
    co_return readRow(co_await send(requests::request(u"GET"_s, policyPath(firm))));
}

QCoro::Task<Json> ApiClientMcp::createMcpToken(std::optional<QStringList> companies, int expiresInDays, QString name,
                                               QStringList scopes)
{
    Json scopeList = Json::array();
    for (const QString& s : scopes)
        scopeList.push_back(s.toStdString());
    // A default-made Json is null, which must stay distinct from an empty list: no value sends
    // null, while a list with no tokens sends [] and so does not ask for every dossier.
    Json companyList; // null: every dossier
    if (companies) {
        companyList = Json::array();
        for (const QString& c : *companies)
            companyList.push_back(c.toStdString());
    }
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["scopes"] = std::move(scopeList);
    body["companies"] = std::move(companyList);
    body["expires_in_days"] = expiresInDays;
    co_return readRow(co_await send(requests::request(u"POST"_s, u"/mcp/tokens"_s, std::move(body))));
}

QCoro::Task<void> ApiClientMcp::deleteMcpToken(QString tokenId)
{
    // Token ids are texts: seg() encodes them as one path segment.
    co_await send(requests::request(u"DELETE"_s, u"/mcp/tokens/"_s + seg(tokenId)));
}

QCoro::Task<Json> ApiClientMcp::updateFirmMcpPolicy(QString firm, Json change)
{
    // The change is sent as given, without merging it into the current policy.
    co_return readRow(co_await send(requests::request(u"PUT"_s, policyPath(firm), std::move(change))));
}

} // namespace kv
