#pragma once
// What views reach of the exports made on this device: whether the device can make one now,
// the archives of the documents inbox, and the texts of a refused or unavailable local export.
// The engine works over the offline hub of this run; views that only zip files and decide
// their own road between the service and the device (the inbox, the bank view) come here.
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "local_export/export_flow.h"
#include "local_export/export_values.h"
#include "local_export/local_zips.h"

namespace kv {

class OfflineHub;

// What the device offers the views. The program's answers from the offline hub of this run;
// a screen test puts a fake in its place.
class DeviceExports {
public:
    virtual ~DeviceExports() = default;
    // An offline hub exists and its store is open.
    virtual bool available() const = 0;
    // Whether the offline layer's synchronisation sees the service as reachable now.
    virtual bool serviceReachable() const = 0;
    virtual QCoro::Task<LocalZip> documentsZip(DossierToken companyToken, std::vector<std::int64_t> ids,
                                               QString mode) = 0;
};

namespace local_export {
// A stand-in for the hub's answers, not owned; nullptr gives them back to the hub.
void replaceDeviceExports(DeviceExports* stand);
} // namespace local_export

// True when there is an offline hub and its store's cache of answers is open.
bool localExportAvailable(const OfflineHub* hub);
// Whether the offline layer sees the service as reachable; true without a hub.
bool localServiceReachable(const OfflineHub* hub);

// The ZIP of the given documents made on the device (`localDocumentsZip` over the hub).
QCoro::Task<LocalZip> deviceDocumentsZip(OfflineHub* hub, DossierToken companyToken,
                                         std::vector<std::int64_t> documentIds, QString mode);

// The note saved with a file made on the device, in the interface language: the fallback, the
// origin and its date (told in `zone`, the user's), the parameters not applied, the archive's
// counts, the pending changes.
QString localExportInfo(const LocalExportResult& result, bool fallback, const QString& zone);

// The text of a denied or unavailable local export; none for any other failure.
std::optional<QString> describeLocalExportError(std::exception_ptr failure);

} // namespace kv
