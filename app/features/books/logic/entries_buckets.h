#pragma once
// What the entries register reads beside its pages: the year and quarter buckets of the period
// picker ("source=entries") and the third parties of its filter. Read apart so that the
// picker's own bucket type and the service's never meet in one file.
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "models/third_party.h"

namespace kv {

class ApiClient;

struct EntryBucket {
    int year = 0;
    std::optional<int> quarter;
    int count = 0;
};

// Any failure gives no buckets.
QCoro::Task<std::vector<EntryBucket>> entryPeriodBuckets(ApiClient* api, DossierToken company);
// Raises on failure.
QCoro::Task<std::vector<ThirdParty>> entryThirdParties(ApiClient* api, DossierToken company);

} // namespace kv
