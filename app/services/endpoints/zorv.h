#pragma once
// The invitation of a dossier's client to open an account on the sibling product. Every call
// is live: an invitation is never answered from the offline cache nor queued.
#include <QString>

#include "services/api_client.h"

namespace kv {

class ApiClientZorv {
public:
    explicit ApiClientZorv(ApiClient& api) : m_api(api) {}

    // The state of the invitation.
    QCoro::Task<Json> brevalundActivation(QString company);
    // Withdraws the invitation; the view shows the answer's "message".
    QCoro::Task<Json> revokeBrevalundActivation(QString company);
    // E-mails the invitation; the view shows the answer's "message".
    QCoro::Task<Json> sendBrevalundActivation(QString company, QString email, QString locale);

    // The answer object, an empty object for any other answer.
    static Json zorvMap_(const Json& body) { return ApiClient::map_(body); }

private:
    ApiClient& m_api;
};

} // namespace kv
