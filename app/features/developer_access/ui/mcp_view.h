#pragma once
// The assistant-protocol access view: the endpoint's address, the user's access per firm, how to
// connect an assistant, the personal tokens and connected apps, and the policy of each firm the
// user manages; and its entry card.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/developer_access/logic/assistant_records.h"
#include "kit/navigation/focus_path.h"
#include "util/live_query.h"

class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;

class McpView : public QWidget {
    Q_OBJECT
public:
    McpView(ApiClient& api, QString firm, Session* session, QWidget* parent = nullptr);
    ~McpView() override;
    void reload();

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    QWidget* headerCard();
    QWidget* statusCard();
    QWidget* howToCard();
    QWidget* tokensCard(bool apps);
    QWidget* loadState(std::exception_ptr failure, bool present, std::function<void()> retry);
    QCoro::Task<void> newToken();
    QCoro::Task<void> revoke(developer::McpToken token);
    void copy(const QString& text);

    ApiClient& m_api;
    QString m_firm;
    QPointer<Session> m_session;
    QSet<QString> m_busy;
    QPointer<LiveQuery<Json>> m_status;
    QPointer<LiveQuery<std::vector<developer::McpToken>>> m_tokens;
    QVBoxLayout* m_column = nullptr;
    QHash<QString, QPointer<QWidget>> m_policies; // by firm: each card keeps its state
    // The keyboard's place while a busy row's button refuses it.
    FocusHold m_focus;
};

// One firm's policy: levels by role and exceptions by member, each change shown at once and
// put back when the service refuses it.
class McpPolicyCard : public QWidget {
    Q_OBJECT
public:
    McpPolicyCard(ApiClient& api, developer::McpFirmStatus firm, std::function<void()> saved,
                  QWidget* parent = nullptr);
    const std::optional<developer::McpPolicy>& policy() const { return m_policy; }
    bool saving() const { return m_saving; }

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    void fill();
    QCoro::Task<void> load();
    QCoro::Task<void> save(developer::PolicyChange change);

    ApiClient& m_api;
    developer::McpFirmStatus m_firm;
    std::function<void()> m_saved;
    std::optional<developer::McpPolicy> m_policy;
    std::exception_ptr m_failure;
    bool m_saving = false;
    QVBoxLayout* m_column = nullptr;
    // The keyboard's place while the saving keeps the choices off.
    FocusHold m_focus;
};

QCoro::Task<void> openMcpView(QWidget* context, ApiClient& api, QPointer<Session> session, QString firm);
QWidget* makeMcpEntryCard(ApiClient& api, const QString& firm, bool compact, QWidget* parent);

} // namespace kv
