#pragma once
// Demo sessions: a throw-away demo account beside (never instead of) the user's own session,
// and the firm's developer-access reads.
#include <QStringList>

#include "services/api_group.h"

namespace kv {

class ApiClientDemo : ApiGroup {
public:
    QCoro::Task<CurrentUser> startDemo();
    QCoro::Task<void> exitDemo();
    bool isDemo() const;
    // At start-up: a demo token left by an earlier run is removed (keychain and preferences).
    QCoro::Task<void> initDemo();

    struct Webhooks {
        QStringList events;
        std::vector<Json> webhooks;
    };
    QCoro::Task<Webhooks> firmWebhooks(QString firm);
    QCoro::Task<std::vector<Json>> firmWebhookDeliveries(QString firm, std::int64_t webhookId);
    // By the id as the list gave it: a number or a text.
    QCoro::Task<std::vector<Json>> firmWebhookDeliveries(QString firm, QString webhookId);
    QCoro::Task<std::vector<Json>> integrationTokens();

    // Time limit of the service sign-out when the demo ends.
    std::chrono::milliseconds exitLimit{std::chrono::seconds(5)};

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDemo(ApiClient& api) : ApiGroup(api) {}

    // Ends a running demo session and returns to the user's own session (with its user
    // loaded again); false when no demo ran.
    QCoro::Task<bool> endDemoSession();
    void useDemoToken(const QString& demoToken);
    bool noteDemoUser(const CurrentUser& user);
    std::optional<QString> m_demoToken;
};

} // namespace kv
