#pragma once
// The client's session internals, for the tests that race a sign-in against a sign-out or
// start from a client without a session.
#include <QString>

#include <optional>
#include <utility>

#include "services/api_client.h"

namespace kv {

struct ApiClientTestAccess {
    static QCoro::Task<bool> storeToken(ApiClient& api, QString token) { return api.storeToken(std::move(token)); }
    static QCoro::Task<void> clearToken(ApiClient& api) { return api.clearToken(); }
    // Forgets the session locally, as if the client had been made without a token.
    static void dropSession(ApiClient& api)
    {
        api.setAuthorization(std::nullopt);
        api.m_token.reset();
        api.m_loggedIn.set(false);
    }
};

} // namespace kv
