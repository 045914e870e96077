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
