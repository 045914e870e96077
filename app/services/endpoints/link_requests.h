#pragma once
// Requests of businesses that use the sibling product to be linked to the firm. Every call is
// live: never answered from the offline cache nor queued.
#include <QString>

#include "services/api_group.h"
#include "services/record_answers.h"

namespace kv {

class ApiClientLinkRequests : ApiGroup {
public:
    // Requests of businesses on the sibling product to be linked to the firm.
    QCoro::Task<Json> firmLinkRequests(QString firm);
    QCoro::Task<Json> acceptLinkRequest(QString firm, QString requestToken);
    QCoro::Task<Json> rejectLinkRequest(QString firm, QString requestToken);

    static Json lrMap(const Json& body) { return answers::mapOrEmpty(body); }
    static Json lrMap(const JsonView& body) { return answers::mapOrEmpty(body); }

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientLinkRequests(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
