#include "util/async.h"

#include <QLoggingCategory>

namespace kv::detail {

namespace {
Q_LOGGING_CATEGORY(lcAsync, "kv.async")
}

void logLaunchFailure(const QString& what, const QString& message)
{
    qCWarning(lcAsync).noquote() << what + QStringLiteral(": ") + message;
}

} // namespace kv::detail

#include <qcoro/qcorosignal.h>
#include <QTimer>

namespace kv {

void Gate::open()
{
    if (m_open)
        return;
    m_open = true;
    Q_EMIT opened();
}

QCoro::Task<void> Gate::wait(std::chrono::milliseconds limit)
{
    if (m_open)
        co_return;
    QTimer::singleShot(limit, this, [this]() { open(); });
    co_await qCoro(this, &Gate::opened);
}

} // namespace kv
