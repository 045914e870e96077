#pragma once
// Access of AI assistants through the Model Context Protocol: the connector's status, the
// user's tokens, and the firm's access policy. The reads pass through the offline layer like
// other reads; in a demo session the status and the tokens answer locally.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "services/api_group.h"

namespace kv {

class ApiClientMcp : ApiGroup {
public:
    // In a demo session: {"server_url", "firms": [], "has_access": false,
    // "independent_dossiers": 0} without any request.
    QCoro::Task<Json> mcpStatus();
    // In a demo session: no tokens, without any request.
    QCoro::Task<std::vector<Json>> mcpTokens();
    QCoro::Task<Json> firmMcpPolicy(QString firm);

    // scopes: ["read"] or ["read", "write"]; companies: dossier tokens, none for every dossier.
    // The answer holds the new token, shown once and never kept by the client.
    QCoro::Task<Json> createMcpToken(std::optional<QStringList> companies, int expiresInDays, QString name,
                                     QStringList scopes);
    QCoro::Task<void> deleteMcpToken(QString tokenId);
    // One partial change per call: {"enabled": bool}, {"roles": {role: level}} or
    // {"overrides": {member id as text: level, or null to follow the role}}.
    QCoro::Task<Json> updateFirmMcpPolicy(QString firm, Json change);

    // The public endpoint that the demo status names: the build's service host, path "/mcp".
    static QString demoServerUrl();

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientMcp(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
