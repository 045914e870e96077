#pragma once
// The base of every endpoint group. The client owns one of each group and lets only this
// base reach its internals; the base hands them on, protected, to the groups that derive
// from it. Screens that include an endpoint header therefore see the group's calls and
// nothing of how the client sends them or keeps its session.
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "services/api_client.h"

namespace kv {

class ApiGroup {
protected:
    explicit ApiGroup(ApiClient& api) : m_api(api) {}
    ~ApiGroup() = default;
    ApiGroup(const ApiGroup&) = delete;
    ApiGroup& operator=(const ApiGroup&) = delete;

    // ---- sending ------------------------------------------------------------------------
    QCoro::Task<HttpResponse> send(HttpRequest request) { return m_api.send(std::move(request)); }
    QCoro::Task<ApiException> translate(HttpError failure) { return m_api.translate(std::move(failure)); }
    QCoro::Task<DownloadedFile> download(QString path, QString defaultName, std::chrono::milliseconds receiveTimeout,
                                         Json query = Json::object())
    {
        return m_api.download(std::move(path), std::move(defaultName), receiveTimeout, std::move(query));
    }

    // ---- session, for the groups that open, swap and end sessions -----------------------
    QCoro::Task<bool> storeToken(QString newToken, std::optional<CurrentUser> newUser = std::nullopt)
    {
        return m_api.storeToken(std::move(newToken), std::move(newUser));
    }
    QCoro::Task<void> clearToken() { return m_api.clearToken(); }
    void setAuthorization(const std::optional<QString>& bearerToken) { m_api.setAuthorization(bearerToken); }
    QCoro::Task<CurrentUser> openSession(QString newToken, CurrentUser newUser)
    {
        return m_api.openSession(std::move(newToken), std::move(newUser));
    }
    QCoro::Task<Json> withDevice(Json body) { return m_api.withDevice(std::move(body)); }
    static std::pair<QString, CurrentUser> signInAnswer(const HttpResponse& answer)
    {
        return ApiClient::signInAnswer(answer);
    }
    void setUser(std::optional<CurrentUser> user) { m_api.setUser(std::move(user)); }
    void setLoggedIn(bool on) { m_api.m_loggedIn.set(on); }
    void setMustChangePassword(bool on) { m_api.m_mustChangePassword.set(on); }
    void setPendingPassword(std::optional<QString> password) { m_api.m_pendingPassword = std::move(password); }
    // Deletes the local mirror of dossier cloud documents, when one is installed.
    const std::function<QCoro::Task<void>()>& cloudMirrorPurge() const { return m_api.m_purgeCloudMirror; }

    ApiClient& m_api;
};

} // namespace kv
