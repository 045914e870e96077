#pragma once
// One export of the service's catalogue as a screen asks for it, whatever its format, and what
// a screen hands the kit's export controls to produce it: a download and a preview, which the
// shell makes over the service and the device's engine.
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "models/dossier_token.h"

namespace kv {

struct ExportRequest {
    DossierToken company; // the dossier's public token
    QString code;    // the catalogue's export code
    QString label;   // the title of a preview, the label of a job
    std::optional<std::int64_t> fiscalYearId{};
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    // The export's other parameters by their catalogue keys, in order; blank ones are not sent.
    QList<std::pair<QString, QString>> params{};
};

// Each completes once the file is saved or shown, or its failure told; neither raises.
struct ExportActions {
    std::function<QCoro::Task<void>(QWidget* context, ExportRequest request, QString format, bool forceLocal)> download;
    std::function<QCoro::Task<void>(QWidget* context, ExportRequest request, QString subtitle)> preview;
};

} // namespace kv
