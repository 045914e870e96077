#pragma once
// The change history of one record in a dialog: the entries register, the documents inbox and
// the third-party sheet open it for the record they show.
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>

namespace kv {

class ApiClient;

// `resource` is the record kind as written in service paths ("entries", "documents",
// "third-parties"); `label` names the record in the title; times show in `zone`, the signed-in
// user's. Completes when the dialog closes.
QCoro::Task<void> showSubjectHistory(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t recordId,
                                     QString resource, QString label, QString zone);

} // namespace kv
