#pragma once
// The base of every endpoint group. The client owns one of each group and lets only this
// base reach its internals; the base hands them on, protected, to the groups that derive
// from it. Screens that include an endpoint header therefore see the group's calls and
// nothing of how the client sends them or keeps its session: not even the client's header,
// which a group's own source includes when it needs more of it.
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/json_read.h"
#include "services/api_exception.h"
#include "services/downloaded_file.h"
#include "services/http/http_client.h"

namespace kv {

class ApiClient;

class ApiGroup {
protected:
    explicit ApiGroup(ApiClient& api) : m_api(api) {}
    ~ApiGroup() = default;
    ApiGroup(const ApiGroup&) = delete;
    ApiGroup& operator=(const ApiGroup&) = delete;

    // ---- sending ------------------------------------------------------------------------
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<ApiException> translate(HttpError failure);
    QCoro::Task<DownloadedFile> download(QString path, QString defaultName, std::chrono::milliseconds receiveTimeout,
                                         Json query = Json::object());

    // ---- session, for the groups that open, swap and end sessions -----------------------
    QCoro::Task<bool> storeToken(QString newToken, std::optional<CurrentUser> newUser = std::nullopt);
    QCoro::Task<void> clearToken();
    void setAuthorization(const std::optional<QString>& bearerToken);
    QCoro::Task<CurrentUser> openSession(QString newToken, CurrentUser newUser);
    QCoro::Task<Json> withDevice(Json body);
    static std::pair<QString, CurrentUser> signInAnswer(const HttpResponse& answer);
    void setUser(std::optional<CurrentUser> user);
    void setLoggedIn(bool on);
    void setMustChangePassword(bool on);
    void setPendingPassword(std::optional<QString> password);
    // Deletes the local mirror of dossier cloud documents, when one is installed.
    const std::function<QCoro::Task<void>()>& cloudMirrorPurge() const;

    ApiClient& m_api;
};

} // namespace kv
