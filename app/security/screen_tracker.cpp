#include "security/screen_tracker.h"

#include "util/async.h"

namespace kv {

QCoro::Task<void> ScreenTracker::flush()
{
    if (!m_sender || m_queue.isEmpty())
        co_return;
    // This flush covers the one that was armed.
    if (m_timer)
        m_timer->stop();
    Json batch = Json::array();
    const qsizetype n = std::min<qsizetype>(100, m_queue.size());
    for (qsizetype i = 0; i < n; ++i)
        batch.push_back(m_queue.at(i));
    m_queue.remove(0, n);
    Sender sender = m_sender;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        co_await sender(std::move(batch));
    } catch (...) {
        // Those views are lost; the usage log is best effort.
    }
    if (alive.expired())
        co_return;
    if (!m_queue.isEmpty())
        arm();
}

void ScreenTracker::arm()
{
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { launch(flush(), QStringLiteral("screen views")); });
    }
    m_timer->start(flushDelay);
}

void ScreenTracker::track(const QString& screen)
{
    const QDateTime at = now();
    if (m_current && m_since.isValid()) {
        Json view = Json::object();
        view["screen"] = m_current->toStdString();
        view["at"] = m_since.toUTC().toString(Qt::ISODate).toStdString();
        view["seconds"] = std::max<qint64>(0, m_since.secsTo(at));
        record(std::move(view));
        if (!flushArmed())
            arm();
    }
    m_current = screen;
    m_since = at;
}

void ScreenTracker::reset()
{
    if (m_timer)
        m_timer->stop();
    m_queue.clear();
    m_current.reset();
    m_since = QDateTime();
}

} // namespace kv
