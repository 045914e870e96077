#pragma once
// Gathering selected rows into one ZIP archive or one print file on the service. The bank,
// cloud archive and sales drafts views open it with their own row keys, which go to the
// service unchanged as the batch's items.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include "models/company.h"

namespace kv {

class ApiClient;

// `action` is "zip" or "print"; `onDone` runs once the batch is finished (the callers clear
// their selection there). Completes when the dialog closes.
QCoro::Task<void> showDocumentBatchDialog(QWidget* context, ApiClient& api, QString action, Company company,
                                          QStringList keys, std::function<void()> onDone);

} // namespace kv
