#pragma once
// Mailing a report of a dossier, which the dossier's views open (the documents' selection, the
// VAT and year-end views, the company screen) and the feature that owns the dialog provides.
// The views know only this door: without a provider it opens the page that stands for the
// dialog.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/json_read.h"

class QWidget;

namespace kv {

class ApiClient;

// What a view asks the dialog to start with.
struct MailReportRequest {
    Company company;
    // The template to select first; none lets the dialog choose.
    std::optional<QString> reportTemplate{};
    // The documents the "documents" template sends.
    std::vector<std::int64_t> documentIds{};
    // Parameter values written over the template's defaults when that template is selected.
    Json params = Json::object();
};

// Provided by the feature that owns the dialog; true only when it closed after a send.
struct MailReportEntry {
    std::function<QCoro::Task<bool>(QWidget* context, ApiClient& api, MailReportRequest request)> show;
};

// Opens the dialog over `context`'s window through the provider its registry knows, else the
// stand-in page (which never sends: false).
QCoro::Task<bool> showMailReportDialog(QWidget* context, ApiClient& api, MailReportRequest request);

} // namespace kv
