#pragma once
// The one decision between the service and the device for an export both can make: the
// service first, the device when a local file is asked for, when the service is known to be
// out of reach, when it fails as unreachable, or when its answer only came from the offline
// cache. A refusal by the service itself is never masked by a local attempt.
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

#include "local_export/export_values.h"

namespace kv {

using LocalExportCall = std::function<QCoro::Task<LocalExportResult>()>;
using ServerExportCall = std::function<QCoro::Task<DownloadedFile>()>;

// `online`: whether the offline layer counts the service as reachable (true without a hub).
// A service answer served from the offline cache is kept only as the last resort: it is
// returned (path server) when the device then fails, whatever the device's failure.
QCoro::Task<ExportFlowResult> resolveExport(bool forceLocal, LocalExportCall local, bool online,
                                            ServerExportCall server);

// Whether a failure means the service cannot be reached (so a local export may stand in): the
// offline layer's refusal, a service failure coded "offline" or "requires_connection" or
// without an HTTP status or with a status of 500 and above, a time-out, a network failure, an
// HTTP failure with such a status or caused by the offline layer. Never raises.
bool isServerUnavailable(std::exception_ptr failure);

} // namespace kv
