/*
 * Turns screen changes into queued views and sends them in batches. track() closes the view
 * before, queues the new one and arms a single-shot timer; the timer runs flush(), which takes
 * views off the front of the queue and arms again while some remain. The old view has to be closed
 * before the current screen and its start time are overwritten, since closeCurrent() reads both.
 */
#include "security/screen_tracker.h"

#include <algorithm>

#include "util/async.h"

namespace kv {

QCoro::Task<void> ScreenTracker::flush()
{
    // This flush covers the one that was armed.
    if (m_timer)
        m_timer->stop();
    if (!m_sender || m_queue.isEmpty())
        co_return;
    Json batch = Json::array();
    const qsizetype n = std::min<qsizetype>(100, m_queue.size());
    for (qsizetype i = 0; i < n; ++i)
        batch.push_back(m_queue.at(i));
    m_queue.remove(0, n);
    // The copy keeps the callable alive across the await, even if setSender() replaces the member
    // meanwhile.
    Sender sender = m_sender;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        co_await sender(std::move(batch));
    } catch (...) {
        // Those views are lost; the usage log is best effort.
    }
    if (alive.expired())
        co_return;
    // With 150 views queued, this flush took 100 and arms for the other 50. A view tracked during
    // the send may have armed the timer already, and arming again would restart its wait.
    if (!m_queue.isEmpty() && !flushArmed())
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

// Replaces character by character, so the length stays the same: "Café 2" becomes "Caf__2".
QString ScreenTracker::cleanName(const QString& screen)
{
    QString name = screen;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
                          || u == u'.' || u == u'/' || u == u':' || u == u'-';
        if (!kept)
            c = u'_';
    }
    return name;
}

void ScreenTracker::closeCurrent(const QDateTime& at)
{
    // A view already handed over keeps going without its seconds.
    if (!m_since.isValid() || m_queue.isEmpty() || !m_current)
        return;
    Json& newest = m_queue.last();
    // record() can append views of its own, so the newest entry need not be the current screen's.
    if (json::textOr(newest, "screen") != *m_current || newest.contains("seconds"))
        return;
    constexpr qint64 kDay = 86400;
    // A clock set back gives 0 and 90000 seconds give 86400.
    newest["seconds"] = std::clamp<qint64>(m_since.secsTo(at), 0, kDay);
}

void ScreenTracker::track(const QString& screen)
{
    constexpr qsizetype kLongest = 80;
    constexpr qsizetype kKept = 200;
    QString name = cleanName(screen);
    if (name.isEmpty())
        return;
    // Cut before the comparison, because m_current holds the cut name.
    name.truncate(kLongest);
    if (m_current && *m_current == name)
        return;
    const QDateTime at = now();
    closeCurrent(at);
    m_current = name;
    m_since = at;
    Json view = Json::object();
    view["screen"] = name.toStdString();
    view["at"] = at.toUTC().toString(Qt::ISODateWithMs).toStdString();
    record(std::move(view));
    if (m_queue.size() > kKept)
        m_queue.remove(0, m_queue.size() - kKept);
    if (!flushArmed())
        arm();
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
