#pragma once
// One export a view asks for, made by the service, or on this device when the service cannot be
// reached. The view saves what comes back; the device's answer carries an information line.
#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace kv {

struct DownloadedFile;

struct LocalExportRequest {
    QString companyToken;
    QString type;   // "bank-statements", ...
    QString format; // "pdf", "xlsx", "csv", ...
    std::optional<std::int64_t> fiscalYearId;
    QString from; // yyyy-MM-dd
    QString to;
    QList<std::pair<QString, QString>> params;
};

// A produced export: the name to save it under, its bytes, and the line saying the device made it.
struct ProducedExport {
    QString fileName;
    QByteArray bytes;
    std::optional<QString> infoLine;
};

// The device's side of an export; none of the types asked today is made on the device, so it
// raises LocalExportUnavailable(type, "service_only").
QCoro::Task<ProducedExport> localExport(LocalExportRequest request);

// The service's export through `serviceCall`; when `forceLocal`, or when the offline layer sees
// the service as unreachable and can answer, or when the call fails because the service cannot be
// reached and the device can answer, the device's. Any other failure is raised as it came.
QCoro::Task<ProducedExport> produceExport(LocalExportRequest request,
                                          std::function<QCoro::Task<DownloadedFile>()> serviceCall,
                                          bool forceLocal = false);

} // namespace kv
