#pragma once
// The invitation of a dossier's client to open an account on the sibling product. Every call
// is live: an invitation is never answered from the offline cache nor queued.
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"
#include "services/record_answers.h"

namespace kv {

class ApiClientZorv : ApiGroup {
public:
    // The state of the invitation.
    QCoro::Task<Json> brevalundActivation(DossierToken company);
    // Withdraws the invitation; the view shows the answer's "message".
    QCoro::Task<Json> revokeBrevalundActivation(DossierToken company);
    // E-mails the invitation; the view shows the answer's "message".
    QCoro::Task<Json> sendBrevalundActivation(DossierToken company, QString email, QString locale);

    // The answer object, an empty object for any other answer.
    static Json zorvMap(const Json& body) { return answers::mapOrEmpty(body); }
    static Json zorvMap(const JsonView& body) { return answers::mapOrEmpty(body); }

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientZorv(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
