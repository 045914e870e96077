#pragma once
// The firm's own connections to outside software, among them its account with the WinAuditor
// accounting package. Every call is live: never answered from the offline cache nor queued.
#include <QString>

#include "services/api_group.h"
#include "services/record_answers.h"

namespace kv {

// The firm's WinAuditor account as the settings form holds it.
struct FirmIntegrationFields {
    QString name;
    QString login;
    QString secret;     // empty: the stored secret is kept
    QString totpSecret; // empty: the stored one is kept
};

class ApiClientFirmIntegrations : ApiGroup {
public:
    QCoro::Task<Json> firmIntegrations(QString firm);
    // "name" trimmed; "login", "secret" and "totp_secret" only when not empty once trimmed.
    QCoro::Task<Json> saveFirmIntegration(QString firm, FirmIntegrationFields fields);
    // The service's test report; the test may take up to two minutes.
    QCoro::Task<Json> testFirmIntegration(QString firm);
    QCoro::Task<Json> deleteFirmIntegration(QString firm);

    // The answer object, an empty object for any other answer.
    static Json fiMap(const Json& body) { return answers::mapOrEmpty(body); }
    static Json fiMap(const JsonView& body) { return answers::mapOrEmpty(body); }

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientFirmIntegrations(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
