#pragma once
// The queue of screen views that the usage log sends in batches through one sender slot. The
// views are the signed-in user's: each Session has its own tracker, gone with it.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/json_read.h"

#include <qcoro/qcorotask.h>

namespace kv {

class ScreenTracker {
public:
    using Sender = std::function<QCoro::Task<bool>(Json views)>;

    void setSender(Sender sender) { m_sender = std::move(sender); }
    // Queues one view {"screen", "at", "seconds"}.
    void record(Json view) { m_queue.append(std::move(view)); }
    // `screen` became visible: it is queued at once with the moment it appeared (the name
    // cleaned to [A-Za-z0-9_./:-] and cut to 80), the screen shown until now gets the whole
    // seconds it stayed (0 to a day) if it has not gone out yet, the queue keeps the newest
    // 200, and a flush is armed unless one is. The same screen again records nothing.
    void track(const QString& screen);
    // The name a screen is queued under.
    static QString cleanName(const QString& screen);
    std::optional<QString> currentScreen() const { return m_current; }
    // Hands up to 100 queued views to the sender; they leave the queue before sending and
    // are lost when the sender fails. Nothing is sent while no sender is registered. While
    // views remain afterwards, the next flush is armed for 60 s later.
    QCoro::Task<void> flush();
    // Stops the flush timer, empties the queue and forgets the current screen.
    void reset();

    qsizetype queued() const { return m_queue.size(); }
    bool flushArmed() const { return m_timer && m_timer->isActive(); }

    // The wait before an armed flush runs (tests shorten it).
    std::chrono::milliseconds flushDelay{std::chrono::seconds(60)};
    // The clock of the views (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    void arm();
    void closeCurrent(const QDateTime& at);

    Sender m_sender;
    QList<Json> m_queue;
    std::optional<QString> m_current;
    QDateTime m_since;
    // Made on first use, so a tracker made before the event loop runs needs none.
    std::unique_ptr<QTimer> m_timer;
    // A flush still sending when its session goes touches nothing afterwards.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kv
