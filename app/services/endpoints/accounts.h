#pragma once
// Account-level calls beside the session itself: adopted sessions, single sign-on, security
// overviews, the screen-view log and account deletion.
#include <QString>

#include <functional>

#include "services/api_group.h"

namespace kv {

class ApiClientAccounts : ApiGroup {
public:
    // The session token, none while a demo session runs.
    std::optional<QString> sessionToken() const;
    QCoro::Task<CurrentUser> adoptSession(QString sessionToken);
    // Ends the session on this device only: its token stays valid on the service (the phone
    // layout keeps it to come back to that account).
    QCoro::Task<void> endSessionHere();
    // Signs another stored session out on the service; every failure is ignored.
    QCoro::Task<void> revokeToken(QString otherToken);
    QCoro::Task<Json> mobileOverview();

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientAccounts(ApiClient& api) : ApiGroup(api) {}
};

class ApiClientSso : ApiGroup {
public:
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

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientSso(ApiClient& api) : ApiGroup(api) {}
    std::optional<Previous> ssoPrevious() const;
    QCoro::Task<CurrentUser> ssoOpen(QString newToken, CurrentUser newUser, std::optional<Previous> previous,
                                     ConfirmReplace confirm = {});
    QCoro::Task<void> ssoRevoke(QString otherToken);
    QCoro::Task<CurrentUser> signOn(QString path, Json body, ConfirmReplace confirm);
};

class ApiClientSecurity : ApiGroup {
public:
    QCoro::Task<Json> teamSessions(QString firm);
    // Sends a batch of screen views when signed in outside a demo; false when nothing was sent.
    QCoro::Task<bool> sendScreenViews(Json views);
    QCoro::Task<std::int64_t> signOutAllSessions();
    QCoro::Task<void> revokeTeamSession(QString firm, std::int64_t sessionId);
    QCoro::Task<std::int64_t> signOutTeamMember(QString firm, std::int64_t memberId);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientSecurity(ApiClient& api) : ApiGroup(api) {}
};

class ApiClientAccountDeletion : ApiGroup {
public:
    QCoro::Task<Json> accountDeletionStatus();
    QCoro::Task<Json> deleteAccount(QString confirm, QString platform);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientAccountDeletion(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
