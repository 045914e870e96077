#pragma once
// The edit lock a user holds on a sales draft while its edit dialog is open: taken once, renewed
// every 60 s without waiting for the renewal before, released once on close when it was held.
// Time comes from the ticker factory, so tests drive the renewals.
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "util/clock.h"

namespace kv {

class DraftLock : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRenewal{60};

    enum class State {
        idle,    // not asked yet
        taking,  // the first request is on its way
        held,    // taken: the inputs are open
        refused, // the first request failed: read only
        closed,  // the dialog went
    };

    using Request = std::function<QCoro::Task<void>()>;
    // Runs the release on behalf of something that outlives the dialog (the session, whose
    // sign-out waits for it); without one it runs on its own.
    using Sender = std::function<void(QCoro::Task<void> release)>;
    // `release` is sent once, without waiting, when a held lock is closed; it must not need
    // this object (it runs after it).
    DraftLock(Request take, Request release, TickerFactory tickers = {}, QObject* parent = nullptr);
    ~DraftLock() override;

    // Asks for the lock; completes with its answer (true when held).
    QCoro::Task<bool> start();
    // Stops renewing and releases a held lock. A first answer that comes later changes nothing.
    void close();
    void setReleaseSender(Sender send) { m_send = std::move(send); }

    State state() const { return m_state; }
    bool held() const { return m_state == State::held; }
    // A renewal failed once: the lock may be gone (the flag stays until the owner clears it).
    bool lost() const { return m_lost; }
    void clearLost() { m_lost = false; }
    // The first request's failure, in the user's words.
    const QString& failure() const { return m_failure; }
    int renewalsSent() const { return m_renewals; }

Q_SIGNALS:
    void changed();

private:
    void renew();

    Request m_take;
    Request m_release;
    Sender m_send;
    TickerFactory m_tickers;
    std::unique_ptr<Ticker> m_ticker;
    State m_state = State::idle;
    bool m_lost = false;
    QString m_failure;
    int m_renewals = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kv
