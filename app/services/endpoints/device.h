#pragma once
// Device security: registering this computer, sign-in approval on both sides, passkeys,
// devices and sessions. Every call is live (never answered or queued by the offline layer).
#include <QString>

#include "services/api_group.h"

namespace kv {

class ApiClientDevice : ApiGroup {
public:
    QCoro::Task<void> registerDevice(std::optional<QString> pushEnvironment = std::nullopt,
                                     std::optional<QString> pushProvider = std::nullopt,
                                     std::optional<QString> pushToken = std::nullopt);
    QCoro::Task<Json> pendingLoginChallenges();
    QCoro::Task<Json> loginChallenge(QString challengeId);
    QCoro::Task<Json> approveLoginChallenge(QString challengeId, QString choice);
    QCoro::Task<Json> denyLoginChallenge(QString challengeId);
    QCoro::Task<Json> challengeStatus(QString challengeToken, QString pollSecret);
    QCoro::Task<Json> challengeSendEmail(QString challengeToken, QString pollSecret);
    QCoro::Task<CurrentUser> challengeComplete(QString challengeToken, QString pollSecret);
    QCoro::Task<Json> challengeVerify(QString challengeToken, QString pollSecret, QString method, QString code);
    QCoro::Task<void> challengeCancel(QString challengeToken, QString pollSecret);
    QCoro::Task<bool> loginWithPasskey();
    QCoro::Task<std::vector<Json>> passkeys();
    QCoro::Task<std::vector<Json>> loginHistory();
    QCoro::Task<Json> myDevices();
    QCoro::Task<Json> firmDeviceSecurity(QString firm);

    QCoro::Task<bool> addPasskey();
    QCoro::Task<void> deletePasskey(std::int64_t passkeyId);
    QCoro::Task<void> removeSession(std::int64_t sessionId);
    QCoro::Task<void> signOutOtherSessions();
    QCoro::Task<void> removeDevice(QString deviceId);
    QCoro::Task<void> renameDevice(QString deviceId, QString name);
    QCoro::Task<void> trustThisDevice(QString password, std::optional<QString> totpCode = std::nullopt);
    QCoro::Task<Json> updateDeviceSecurity(bool enabled, QString password,
                                           std::optional<QString> totpCode = std::nullopt);
    QCoro::Task<Json> updateFirmDeviceSecurity(QString firm, bool require);

    // The answer's "data" as objects (non-objects become empty objects); "data" must be a list or absent.
    static std::vector<Json> dataObjects(const Json& body);
    static std::vector<Json> dataObjects(const JsonView& body);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDevice(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
