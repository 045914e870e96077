#pragma once
// The ZIP of the selected documents in a format the user picks: asked of the service, or made
// on the device from the offline copy when the service cannot be reached and the device can.
#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/dossier_token.h"

namespace kv {

class OfflineHub;

struct SelectedZip {
    QByteArray bytes;
    // The saved message's extra line when the archive was made on the device.
    std::optional<QString> infoLine;
};

// The service's ZIP of the given documents in the given format.
using ServiceDocumentsZip = std::function<QCoro::Task<QByteArray>(std::vector<std::int64_t>, QString)>;

// Straight to the device when the offline layer already knows the service is out of reach;
// otherwise the service, falling back to the device when its failure says it is out of reach.
// Any other failure (and a failure of the device's export) is raised unchanged.
QCoro::Task<SelectedZip> selectedDocumentsZip(OfflineHub* hub, ServiceDocumentsZip service, DossierToken companyToken,
                                              std::vector<std::int64_t> documentIds, QString format);

} // namespace kv
