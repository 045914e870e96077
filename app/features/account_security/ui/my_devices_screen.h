#pragma once
// The signed-in user's own page about access to the account: whether a new device must be
// approved, this computer's saved sign-in, the linked devices, the open sessions, the passkeys
// and the recent sign-ins. Everything is read from the service at each load; only the saved
// sign-in lives on this computer.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "util/json_text.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class CredentialVault;

class MyDevicesScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        CredentialVault* vault = nullptr; // none: no saved-sign-in card
        QString tileServer;               // the login map's tiles (empty: no map tiles)
    };
    MyDevicesScreen(ApiClient& api, Options options, QWidget* parent = nullptr);
    ~MyDevicesScreen() override;

    bool busy() const { return m_busy; }
    bool loaded() const { return m_answer.has_value(); }
    int loads() const { return m_loads; }
    void reload();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> load();
    // The action runner: busy meanwhile, the service's message in a snack, a reload after.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> call);
    QCoro::Task<void> toggleOption(bool wanted);
    QCoro::Task<void> trust();
    QCoro::Task<void> toggleVault(bool wanted);
    QCoro::Task<void> rename(QString id, QString name);
    QCoro::Task<void> remove(QString id, bool current);
    QCoro::Task<void> signOutOthers();
    QCoro::Task<void> signOutEverywhere();
    QCoro::Task<void> showEvent(Json row);
    void rebuild();
    void setBusy(bool busy);
    void leave();

    ApiClient& m_api;
    Options m_options;
    std::optional<Json> m_answer;
    std::vector<Json> m_history;
    std::vector<Json> m_passkeys;
    bool m_vaultAvailable = false;
    std::optional<QString> m_savedEmail;
    QString m_error;
    bool m_busy = false;
    int m_generation = 0;
    int m_loads = 0;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace kv
