#pragma once
// The dialogs the entries register opens: the reversal confirmation, the zoom of one entry,
// the history of one entry and the recurring entries. The zoom comes from the view the
// third-party screens hand in; the history and the recurring entries belong to their own
// views and open here through one entry function each.
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>

#include "models/bookkeeping.h"
#include "models/company.h"

namespace kv {

class OfflineHub;

class ApiClient;

// True only from the confirming button.
QCoro::Task<bool> confirmReversal(QWidget* context, QString entryReference);
QCoro::Task<void> showEntryZoom(QWidget* context, DossierToken dossier, JournalEntry entry);
// Times show in `zone`, the signed-in user's.
QCoro::Task<void> showEntryHistory(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t entryId,
                                   QString displayName, QString zone);
// True when entries were generated.
// `offline`: the offline layer of this run (none: online only).
QCoro::Task<bool> showRecurringEntriesDialog(QWidget* context, ApiClient& api, Company company, OfflineHub* offline);

} // namespace kv
