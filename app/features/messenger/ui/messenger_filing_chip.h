#pragma once
// The filing line under a received file: what the service made of it, followed every 3 s while
// it is pending (one request at a time, an answer older than the record shown dropped), with
// its last step kept 750 ms when it ends, and the review link to the filed document.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/messenger/logic/messenger_filing.h"
#include "util/clock.h"

class QLabel;
class QPushButton;

namespace kv {

class Session;

class ApiClient;

class MessengerFilingChip : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString company;
        bool canWrite = false;
        std::function<void(const QString&)> onOpen;
        TickerFactory tickers;
        // The signed-in user's session, which keeps the followed review link; none: nothing kept.
        QPointer<Session> session;
        std::function<std::chrono::milliseconds()> now;
    };

    MessengerFilingChip(ApiClient& api, Json filing, Options options, QWidget* parent = nullptr);

    const messenger::FilingWatch& watch() const { return m_watch; }

private:
    void show();
    void onTick();
    QCoro::Task<void> ask(std::int64_t generation);
    QCoro::Task<void> review();

    ApiClient& m_api;
    Options m_options;
    messenger::FilingWatch m_watch;
    std::unique_ptr<Ticker> m_poll;
    std::unique_ptr<Ticker> m_settle;
    QLabel* m_text = nullptr;
    QPushButton* m_review = nullptr;
};

} // namespace kv
