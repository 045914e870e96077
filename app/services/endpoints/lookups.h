#pragma once
// Register look-ups behind the lookup fields: company search, the official company sheet,
// VAT number checks and address completion. Each is asked under a dossier's path when a
// dossier token is given, at account level otherwise. None is live.
#include <QString>

#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/company_sheet.h"
#include "models/lookup.h"
#include "services/api_group.h"

namespace kv {

class ApiClientLookups : ApiGroup {
public:
    // The number is trimmed and sent as one percent-encoded path segment.
    QCoro::Task<CompanySheet> lookupCompany(QString number, DossierToken company, QString country);
    QCoro::Task<CompanyLookupResult> lookupSearch(QString q, DossierToken company, QString country);
    QCoro::Task<VatCheckResult> lookupVat(QString vat, DossierToken company, QString country);
    // Always in a dossier's name.
    QCoro::Task<QuickVerifyResult> lookupQuickVerify(DossierToken company, QString country,
                                                     std::optional<QString> enterpriseNumber = std::nullopt,
                                                     std::optional<QString> vat = std::nullopt);
    QCoro::Task<std::vector<StreetHit>> lookupStreets(DossierToken company, QString country, QString q, QString zipcode);
    QCoro::Task<std::vector<CityHit>> lookupCities(QString q, DossierToken company, QString country);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientLookups(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
