#include "security/screen_tracker.h"

namespace kv {

ScreenTracker& ScreenTracker::instance()
{
    static ScreenTracker tracker;
    return tracker;
}

QCoro::Task<void> ScreenTracker::flush()
{
    if (!m_sender || m_queue.isEmpty())
        co_return;
    Json batch = Json::array();
    const qsizetype n = std::min<qsizetype>(100, m_queue.size());
    for (qsizetype i = 0; i < n; ++i)
        batch.push_back(m_queue.at(i));
    m_queue.remove(0, n);
    Sender sender = m_sender;
    try {
        co_await sender(std::move(batch));
    } catch (...) {
        // Those views are lost; the usage log is best effort.
    }
}

} // namespace kv
