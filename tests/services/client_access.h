#pragma once
// The client's internals, for the tests that race a sign-in against a sign-out, start from
// a client without a session or in a given session state, or send through the client's
// core directly.
#include <QString>

#include <chrono>

#include <optional>
#include <utility>

#include "services/api_client.h"

namespace kv {

struct ApiClientTestAccess {
    static QCoro::Task<bool> storeToken(ApiClient& api, QString token) { return api.storeToken(std::move(token)); }
    static QCoro::Task<void> clearToken(ApiClient& api) { return api.clearToken(); }
    // Announces a change of owner, as the client's own calls do.
    static void setUser(ApiClient& api, std::optional<CurrentUser> user) { api.setUser(std::move(user)); }
    static void setLoggedIn(ApiClient& api, bool on) { api.m_loggedIn.set(on); }
    static void setMustChangePassword(ApiClient& api, bool on) { api.m_mustChangePassword.set(on); }
    static void setPendingPassword(ApiClient& api, std::optional<QString> password)
    {
        api.m_pendingPassword = std::move(password);
    }
    static QCoro::Task<HttpResponse> send(ApiClient& api, HttpRequest request) { return api.send(std::move(request)); }
    static QCoro::Task<ApiException> translate(ApiClient& api, HttpError failure)
    {
        return api.translate(std::move(failure));
    }
    static QCoro::Task<DownloadedFile> download(ApiClient& api, QString path, QString defaultName,
                                                std::chrono::milliseconds receiveTimeout)
    {
        return api.download(std::move(path), std::move(defaultName), receiveTimeout);
    }
    static std::pair<QString, CurrentUser> signInAnswer(const HttpResponse& answer)
    {
        return ApiClient::signInAnswer(answer);
    }
    // Forgets the session locally, as if the client had been made without a token.
    static void dropSession(ApiClient& api)
    {
        api.setAuthorization(std::nullopt);
        api.m_token.reset();
        api.m_loggedIn.set(false);
    }
};

} // namespace kv
