#pragma once
// Creating a supplier or a customer without leaving an entry form: the third-party sheet
// opened for a new party. Answers the party the service created, or nothing when the sheet
// was closed without saving.
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/third_party.h"

namespace kv {

class ApiClient;

// `kind` is "supplier" or "customer"; `countryPack` the dossier's ("BE", "FR", "LU").
QCoro::Task<std::optional<ThirdParty>> showNewThirdPartyDialog(QWidget* context, ApiClient& api,
                                                               DossierToken companyToken, QString kind,
                                                               QString countryPack);

} // namespace kv
