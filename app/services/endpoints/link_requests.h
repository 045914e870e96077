#pragma once
// Requests of businesses that use the sibling product to be linked to the firm. Every call is
// live: never answered from the offline cache nor queued.
#include <QString>

#include "services/api_client.h"

namespace kv {

class ApiClientLinkRequests {
public:
    explicit ApiClientLinkRequests(ApiClient& api) : m_api(api) {}

    // Requests of businesses on the sibling product to be linked to the firm.
    QCoro::Task<Json> firmLinkRequests(QString firm);
    QCoro::Task<Json> acceptLinkRequest(QString firm, QString requestToken);
    QCoro::Task<Json> rejectLinkRequest(QString firm, QString requestToken);

    static Json lrMap_(const Json& body) { return ApiClient::map_(body); }

private:
    ApiClient& m_api;
};

} // namespace kv
