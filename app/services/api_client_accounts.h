#pragma once
// Account-level calls beside the session itself: adopted sessions, single sign-on, security
// overviews, the screen-view log and account deletion.
#include <QString>

#include "services/api_client.h"

namespace kv {

class ApiClientAccounts {
public:
    explicit ApiClientAccounts(ApiClient& api) : m_api(api) {}
    // The session token, none while a demo session runs.
    std::optional<QString> sessionToken() const;
    QCoro::Task<CurrentUser> adoptSession(QString sessionToken);
    // Signs another stored session out on the service; every failure is ignored.
    QCoro::Task<void> revokeToken(QString otherToken);
    QCoro::Task<Json> mobileOverview();

private:
    ApiClient& m_api;
};

class ApiClientSso {
public:
    explicit ApiClientSso(ApiClient& api) : m_api(api) {}

    struct Previous {
        std::optional<QString> email;
        QString token;
    };

    QCoro::Task<CurrentUser> ssoExchange(QString signOnToken);
    QCoro::Task<CurrentUser> ssoCreateFirm(QString ticket);
    QCoro::Task<CurrentUser> ssoTotp(QString ticket, QString totpCode);

    std::optional<Previous> ssoPrevious_() const;
    QCoro::Task<CurrentUser> ssoOpen_(QString newToken, CurrentUser newUser, std::optional<Previous> previous);
    QCoro::Task<void> ssoRevoke_(QString otherToken);

private:
    QCoro::Task<CurrentUser> signOn(QString path, Json body);
    ApiClient& m_api;
};

class ApiClientSecurity {
public:
    explicit ApiClientSecurity(ApiClient& api) : m_api(api) {}
    QCoro::Task<Json> teamSessions(QString firm);
    // Sends a batch of screen views when signed in outside a demo; false when nothing was sent.
    QCoro::Task<bool> sendScreenViews(Json views);
    QCoro::Task<std::int64_t> signOutAllSessions();
    QCoro::Task<void> revokeTeamSession(QString firm, std::int64_t sessionId);
    QCoro::Task<std::int64_t> signOutTeamMember(QString firm, std::int64_t memberId);

private:
    ApiClient& m_api;
};

class ApiClientAccountDeletion {
public:
    explicit ApiClientAccountDeletion(ApiClient& api) : m_api(api) {}
    QCoro::Task<Json> accountDeletionStatus();
    QCoro::Task<Json> deleteAccount(QString confirm, QString platform);

private:
    ApiClient& m_api;
};

} // namespace kv
