#pragma once
// The title bars' way into the firm's messenger: a conversation icon with the user's unread
// count over all dossiers, asked after the first paint and every 30 s (never in a demo). It takes
// no room until the service says the messenger is on and lists at least one dossier; a failed
// ask keeps what it showed. Pressing it opens the inbox and asks again once the inbox closes.
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <memory>

#include "models/json_read.h"
#include "features/messenger/logic/messenger_inbox_entry.h"
#include "util/live_query.h"

namespace kv {

class Ticker;

class MessengerInboxButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshEvery{30};

    MessengerInboxButton(ApiClient& api, MessengerInboxHost host, QWidget* parent = nullptr);
    ~MessengerInboxButton() override;

    std::int64_t unreadTotal() const { return m_unreadTotal; }
    bool shown() const { return m_shown; }
    void refresh();
    // Opens the inbox; completes once it has closed.
    QCoro::Task<void> open();

    QSize sizeHint() const override;
    // The bars show what they hold; the button stays out of sight until it has something.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    ApiClient& m_api;
    MessengerInboxHost m_host;
    std::int64_t m_unreadTotal = 0;
    bool m_shown = false;
    // Only the latest answer counts: a slow earlier one never puts back a count already fallen.
    std::unique_ptr<LiveQuery<Json>> m_query;
    std::unique_ptr<Ticker> m_ticker;
    QString m_lastTrace;
};

} // namespace kv
