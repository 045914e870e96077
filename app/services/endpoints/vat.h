#pragma once
// A dossier's periodic VAT returns (the year's periods, one return, marking it filed, locking
// its figures), the movements behind one grid, the annual customer listing, and the
// corporate tax preparation of a fiscal year. Returns are never transmitted from here.
#include <QString>

#include <cstdint>
#include <optional>

#include "models/dossier_token.h"
#include "models/vat.h"
#include "services/api_group.h"

namespace kv {

class ApiClientVat : ApiGroup {
public:
    QCoro::Task<VatYear> vatYear(DossierToken company, int year);
    QCoro::Task<VatDeclaration> vatDeclaration(DossierToken company, std::int64_t declarationId);
    // Records that the return was filed; the reference is sent only when it is not empty.
    QCoro::Task<VatDeclaration> submitVatDeclaration(DossierToken company, std::int64_t declarationId, QString reference);
    // With a return id, that return's grid (year and period are then not sent); without
    // one, the grid for the given year and period.
    QCoro::Task<VatGridDetail> vatGridMovements(DossierToken company, QString grid,
                                                std::optional<std::int64_t> declarationId, std::optional<int> period,
                                                std::optional<int> year);
    QCoro::Task<ClientListing> clientListing(DossierToken company, int year);
    // Always asked of the service itself; an answer that is not an object gives the empty map.
    QCoro::Task<Json> biztaxPreparation(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<VatDeclaration> validateVatDeclaration(DossierToken company, std::int64_t declarationId);

    // "locale" (the interface language when the service words it, else "en") and "format"
    // when one is given.
    static Json biztaxQuery(std::optional<QString> format = std::nullopt);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientVat(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
