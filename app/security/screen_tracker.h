#pragma once
// The queue of screen views that the usage log sends in batches through one sender slot.
#include <QList>

#include <functional>

#include "models/json_read.h"

#include <qcoro/qcorotask.h>

namespace kv {

class ScreenTracker {
public:
    using Sender = std::function<QCoro::Task<bool>(Json views)>;

    static ScreenTracker& instance();

    void setSender(Sender sender) { m_sender = std::move(sender); }
    // Queues one view {"screen", "at", "seconds"}.
    void record(Json view) { m_queue.append(std::move(view)); }
    // Hands up to 100 queued views to the sender; they leave the queue before sending and
    // are lost when the sender fails. Nothing is sent while no sender is registered.
    QCoro::Task<void> flush();
    // Empties the queue and forgets the current screen.
    void reset() { m_queue.clear(); }

    qsizetype queued() const { return m_queue.size(); }

private:
    Sender m_sender;
    QList<Json> m_queue;
};

} // namespace kv
