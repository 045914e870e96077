#pragma once
// Account-level calls beside the session itself: adopted sessions, single sign-on, security
// overviews, the screen-view log and account deletion.
#include <QString>

#include <functional>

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

    // Asked before a session of another user replaces the one signed in; true to replace.
    // On false the new token is given back and the current session stays (the answer is
    // then the current user).
    using ConfirmReplace = std::function<QCoro::Task<bool>(CurrentUser newUser)>;

    QCoro::Task<CurrentUser> ssoExchange(QString signOnToken, ConfirmReplace confirm = {});
    QCoro::Task<CurrentUser> ssoCreateFirm(QString ticket, ConfirmReplace confirm = {});
    QCoro::Task<CurrentUser> ssoTotp(QString ticket, QString totpCode, ConfirmReplace confirm = {});

    std::optional<Previous> ssoPrevious_() const;
    QCoro::Task<CurrentUser> ssoOpen_(QString newToken, CurrentUser newUser, std::optional<Previous> previous,
                                      ConfirmReplace confirm = {});
    QCoro::Task<void> ssoRevoke_(QString otherToken);

private:
    QCoro::Task<CurrentUser> signOn(QString path, Json body, ConfirmReplace confirm);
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
