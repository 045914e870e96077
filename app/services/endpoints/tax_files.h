#pragma once
// The corporate-tax return preparation as a CSV file. Always asked of the service; an empty
// answer is an empty file, not a failure.
#include <QString>

#include "services/api_client.h"

namespace kv {

class ApiClientTaxFiles {
public:
    explicit ApiClientTaxFiles(ApiClient& api) : m_api(api) {}

    QCoro::Task<DownloadedFile> biztaxPreparationCsv(QString company, std::int64_t fiscalYearId);

private:
    ApiClient& m_api;
};

} // namespace kv
