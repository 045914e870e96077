#pragma once
// The corporate-tax return preparation as a CSV file. Always asked of the service; an empty
// answer is an empty file, not a failure.
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

class ApiClientTaxFiles : ApiGroup {
public:
    QCoro::Task<DownloadedFile> biztaxPreparationCsv(DossierToken company, std::int64_t fiscalYearId);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientTaxFiles(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
