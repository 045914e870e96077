#pragma once
// Gathering selected rows into one ZIP archive or one print file on the service. The bank,
// cloud archive and sales drafts views open it with their own row keys, which go to the
// service unchanged as the batch's items.
//
// The dialog follows the batch (DocumentBatchRun) and delivers its file: a ZIP is saved, a
// print PDF goes to native printing. "Keep working" hands the batch to the session's
// background work (`keepBatchInBackground`), which offers the file in a message once ready.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include "models/batch_run.h"

namespace kv {

class BackgroundWork;
class FileSaver;

// The dialog over the batch calls its owner gives (the service's, or a test's fakes). `action` is
// "zip" or "print"; `onReady` runs once the batch is first seen ready (the callers clear their
// selection there). `saver` is the application's by default; `userId` names who started it,
// for the background registry. Completes when the dialog closes; the batch may run on.
struct DocumentBatchDialogSetup {
    DocumentBatchBackend backend;
    QString action;
    QStringList items;
    std::function<void()> onReady;
    BackgroundWork* background = nullptr;
    FileSaver* saver = nullptr;
    QString userId;
};
QCoro::Task<void> showDocumentBatchDialog(QWidget* context, DocumentBatchDialogSetup setup);

} // namespace kv
