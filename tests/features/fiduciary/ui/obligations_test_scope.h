#pragma once
// The obligations' scope the screen tests open a dossier's views with: the dossier as the
// service gives it, its first fiscal year, Brussels time and a day of June 2025.
#include <QDate>
#include <QString>

#include <optional>

#include "features/fiduciary/ui/obligations_view.h"
#include "models/company.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "support/wait.h"
#include "util/async.h"

namespace kvtest {

// None when the dossier could not be read or has no fiscal year.
inline std::optional<kv::ObligationsScope> obligationsScopeOf(kv::ApiClient& api, const QString& token)
{
    std::optional<kv::Company> company;
    kv::launch(
        [](kv::ApiClient* client, QString t, std::optional<kv::Company>* out) -> QCoro::Task<void> {
            *out = co_await client->companies().company(DossierToken{t});
        }(&api, token, &company),
        QStringLiteral("t"));
    if (!runUntil([&] { return company.has_value(); }) || company->fiscalYears.empty())
        return std::nullopt;
    kv::ObligationsScope scope;
    scope.company = *company;
    scope.fiscalYear = company->fiscalYears.front();
    scope.zone = QStringLiteral("Europe/Brussels");
    scope.today = [] { return QDate(2025, 6, 12); };
    return scope;
}

} // namespace kvtest
