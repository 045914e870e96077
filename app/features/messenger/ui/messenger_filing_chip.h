#pragma once
// The filing line under a received file: what the service made of it, followed every 3 s while
// it is pending (one request at a time, an answer older than the record shown dropped), with
// its last step kept 750 ms when it ends; the file filed or its class corrected by whoever may
// write, and the review link to the filed document.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/messenger/logic/filing_pending.h"
#include "features/messenger/logic/messenger_filing.h"
#include "models/dossier_token.h"
#include "util/clock.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace kv {

class Session;

class ApiClient;
class Spinner;

class MessengerFilingChip : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DossierToken company;
        bool canWrite = false;
        std::function<void(const QString&)> onOpen;
        TickerFactory tickers;
        // The signed-in user's session, which keeps the followed review link; none: nothing kept.
        QPointer<Session> session;
        // Where the chip says whether its file's filing is pending (its last step included).
        QPointer<messenger::FilingPending> pending;
        std::function<std::chrono::milliseconds()> now;
        // The text colour of the bubble; the pill is tinted with it.
        QColor colour;
        // Each newer record the chip takes (a poll's, a correction's), so that the message it
        // belongs to says the same when its bubble is made again.
        std::function<void(const Json&)> onRecord;
    };

    MessengerFilingChip(ApiClient& api, Json filing, Options options, QWidget* parent = nullptr);
    ~MessengerFilingChip() override;

    const messenger::FilingWatch& watch() const { return m_watch; }
    bool busy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show();
    void onTick();
    // After an answer was taken: the settle step, the poll's end, the line.
    void took();
    QCoro::Task<void> ask(std::int64_t generation);
    QCoro::Task<void> review();
    QCoro::Task<void> choose(bool retry);
    QCoro::Task<void> correct(QString cls);
    void open();

    ApiClient& m_api;
    Options m_options;
    messenger::FilingWatch m_watch;
    std::unique_ptr<Ticker> m_poll;
    std::unique_ptr<Ticker> m_settle;
    bool m_busy = false;
    bool m_canOpen = false;
    QString m_traced; // what the last "messenger filing" line said
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    Spinner* m_spinner = nullptr;
    QPushButton* m_file = nullptr;
    QToolButton* m_correct = nullptr;
    QPushButton* m_review = nullptr;
};

} // namespace kv
