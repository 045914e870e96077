#pragma once
// The "Developers" card: the user's personal API tokens and, in the firm settings, the firm's
// webhooks. Each list is a live query, so that a load started before a change and answering
// after the reload that followed it never brings the old list back.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/developer_access/logic/developer_records.h"
#include "kit/navigation/focus_path.h"
#include "util/live_query.h"

class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;

class DevelopersSection : public QWidget {
    Q_OBJECT
public:
    // `firm`: the firm's public token (empty on the API-keys page); `canManage`: may change the
    // firm's webhooks; `tokensOnly`: the API-keys page, which loads no webhook.
    DevelopersSection(ApiClient& api, QString firm, bool canManage, bool tokensOnly, Session* session,
                      QWidget* parent = nullptr);
    ~DevelopersSection() override;

    bool busy(const QString& key) const { return m_busy.contains(key); }

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    QWidget* header();
    QWidget* tokensBlock();
    QWidget* webhooksBlock();
    QWidget* tokenRow(const developer::IntegrationToken& token);
    QWidget* webhookRow(const developer::FirmWebhook& webhook);
    // The loading, coming-soon, failure or empty box of a block; none when its rows show.
    QWidget* blockState(std::exception_ptr failure, bool loaded, bool empty, const QString& emptyKey,
                        std::function<void()> retry);

    QCoro::Task<void> newToken();
    QCoro::Task<void> revokeToken(developer::IntegrationToken token);
    QCoro::Task<void> editWebhook(std::optional<developer::FirmWebhook> webhook);
    QCoro::Task<void> toggleWebhook(developer::FirmWebhook webhook, bool active);
    QCoro::Task<void> testWebhook(developer::FirmWebhook webhook);
    QCoro::Task<void> deleteWebhook(developer::FirmWebhook webhook);
    QCoro::Task<void> showDeliveries(developer::FirmWebhook webhook);
    // Runs one action under `key`: a refusal is said in a snack; answers whether it was done.
    QCoro::Task<bool> run(QString key, std::function<QCoro::Task<void>()> step);

    ApiClient& m_api;
    QString m_firm;
    bool m_canManage;
    bool m_tokensOnly;
    QPointer<Session> m_session;
    QSet<QString> m_busy;
    QStringList m_events;
    QPointer<LiveQuery<std::vector<developer::IntegrationToken>>> m_tokens;
    QPointer<LiveQuery<developer::WebhookList>> m_webhooks;
    QVBoxLayout* m_column = nullptr;
    // The keyboard's place in the card while a busy row's buttons refuse it.
    FocusHold m_focus;
};

} // namespace kv
