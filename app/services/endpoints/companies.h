#pragma once
// Dossiers, firms and the reference data of the dossier forms. None of these calls is live:
// the offline layer may answer a read from its cache and queue a write.
#include <QString>

#include <vector>

#include "models/dossier_token.h"
#include "models/company.h"
#include "models/company_settings.h"
#include "models/firm.h"
#include "models/lookup.h"
#include "services/api_group.h"

namespace kv {

class ApiClientCompanies : ApiGroup {
public:
    // The dossiers the signed-in user may open; the answer must be a list.
    QCoro::Task<std::vector<Company>> companies();
    QCoro::Task<Company> company(DossierToken company);
    // The caller chooses the keys of `body`; it is sent as given.
    QCoro::Task<Company> createCompany(Json body);
    QCoro::Task<Company> updateCompany(DossierToken company, Json body);
    QCoro::Task<CompanySettings> companySettings(DossierToken company);
    QCoro::Task<SheetResponse> companySheet(DossierToken company);
    // Copies the official register data onto the dossier (always overwriting).
    QCoro::Task<Company> applyCompanySheet(DossierToken company, QString identifier, bool refresh = false);
    QCoro::Task<std::vector<CountryPack>> countryPacks();
    QCoro::Task<Firm> firm(QString firm);

    // Reference reads, scoped to the dossier when a token is given.
    QCoro::Task<std::vector<LegalForm>> legalForms(DossierToken company, QString country);
    QCoro::Task<std::vector<NaceCode>> naceCodes(DossierToken company, QString country, int limit, QString q);
    QCoro::Task<LookupCapabilities> lookupCapabilities(QString country, DossierToken company);

    // The dossier of an apply-sheet answer: its "company" object, else its "data" object,
    // else the answer itself, which must then be an object.
    static Company appliedCompany(const Json& body);
    static Company appliedCompany(const JsonView& body);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientCompanies(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
