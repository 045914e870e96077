#pragma once
// The firm settings' card through which a firm administrator makes the approval of every new
// device compulsory for the whole team, and from which the team's sessions open. It shows
// itself only once the service says the signed-in user may change the firm's device policy.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "session/screen_scope.h"

namespace kv {

class ApiClient;
class SwitchTile;

class FirmDevicePolicyCard : public QWidget {
    Q_OBJECT
public:
    FirmDevicePolicyCard(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent = nullptr);

    bool shown() const { return m_canChange && m_required.has_value(); }
    bool busy() const { return m_busy; }
    std::optional<bool> required() const { return m_required; }
    void setRequired(bool wanted);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> change(bool wanted);
    QCoro::Task<void> openTeamSessions();
    void applyState();

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    std::optional<bool> m_required;
    bool m_canChange = false;
    bool m_busy = false;
    SwitchTile* m_switch = nullptr;
};

// What the firm settings screen makes the card with (the firm is the scope's active firm).
QWidget* makeFirmDeviceSecurityCard(ApiClient& api, const ScreenScope& scope, QWidget* parent);

} // namespace kv
