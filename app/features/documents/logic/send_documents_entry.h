#pragma once
// The send-by-mail dialog of the documents, as other features open it to mail a file the
// service makes (an export) instead of documents. The documents feature provides it.
#include <QString>
#include <QStringList>

#include <functional>

#include <QCoro/QCoroTask>

#include "models/company.h"
#include "models/json_read.h"

class QWidget;

namespace kv {

class ApiClient;
class Session;

struct SendDocumentsEntry {
    // `items`: the attachment as the dialog names it; `exportDescription`: the export the
    // service makes and attaches. True once sent.
    std::function<QCoro::Task<bool>(QWidget* context, ApiClient& api, Session* session, Company company,
                                    QStringList items, QString subject, Json exportDescription)>
        sendExport;
};

} // namespace kv
