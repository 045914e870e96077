/*
 * Forwards the protected calls of ApiGroup to the ApiClient it refers to, so that endpoint groups
 * can send requests and change the session without reaching the client themselves. The task
 * methods are not coroutines: they move their arguments on and return the client's own task.
 */
#include "services/api_group.h"

#include "services/api_client.h"

namespace kv {

QCoro::Task<HttpResponse> ApiGroup::send(HttpRequest request) { return m_api.send(std::move(request)); }

QCoro::Task<ApiException> ApiGroup::translate(HttpError failure) { return m_api.translate(std::move(failure)); }

QCoro::Task<DownloadedFile> ApiGroup::download(QString path, QString defaultName,
                                               std::chrono::milliseconds receiveTimeout, Json query)
{
    return m_api.download(std::move(path), std::move(defaultName), receiveTimeout, std::move(query));
}

// The result tells whether the new token is still the current one; ApiClient::openSession stops
// early when it is false.
QCoro::Task<bool> ApiGroup::storeToken(QString newToken, std::optional<CurrentUser> newUser)
{
    return m_api.storeToken(std::move(newToken), std::move(newUser));
}

QCoro::Task<void> ApiGroup::clearToken() { return m_api.clearToken(); }

void ApiGroup::setAuthorization(const std::optional<QString>& bearerToken) { m_api.setAuthorization(bearerToken); }

QCoro::Task<CurrentUser> ApiGroup::openSession(QString newToken, CurrentUser newUser)
{
    return m_api.openSession(std::move(newToken), std::move(newUser));
}

QCoro::Task<Json> ApiGroup::withDevice(Json body) { return m_api.withDevice(std::move(body)); }

// Throws RecordReadError when the answer lacks a non-empty token or a user object.
std::pair<QString, CurrentUser> ApiGroup::signInAnswer(const HttpResponse& answer)
{
    return ApiClient::signInAnswer(answer);
}

void ApiGroup::setUser(std::optional<CurrentUser> user) { m_api.setUser(std::move(user)); }

void ApiGroup::setLoggedIn(bool on) { m_api.m_loggedIn.set(on); }

void ApiGroup::setMustChangePassword(bool on) { m_api.m_mustChangePassword.set(on); }

// Passing std::nullopt forgets the password held.
void ApiGroup::setPendingPassword(std::optional<QString> password) { m_api.m_pendingPassword = std::move(password); }

// Refers to the client's own function, which may be empty, so test it before calling.
const std::function<QCoro::Task<void>()>& ApiGroup::cloudMirrorPurge() const { return m_api.m_purgeCloudMirror; }

} // namespace kv
