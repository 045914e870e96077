#include "features/books/logic/vat_offline_contract.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "models/json_tools.h"
#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The VAT returns and the client listing take the service a while to work out.
constexpr auto kVatSlowReads = std::chrono::milliseconds(120s);

std::vector<PrefetchRequest> vatPrefetch(const PrefetchScope& scope)
{
    const QString base = requests::companyPath(scope.token);
    return {
        prefetchRequest(90, base + u"/vat-codes"_s),
        prefetchRequest(100, base + u"/vat-codes"_s, Json{{"all", 1}}),
        prefetchRequest(310, base + u"/vat-declarations"_s, Json{{"year", scope.year}}, false, kVatSlowReads),
        prefetchRequest(320, base + u"/vat-declarations/client-listing/"_s + QString::number(scope.year),
                        Json::object(), false, kVatSlowReads),
    };
}

// The returns of a year: the service answers the list of VAT returns as the year's periods,
// each with its return ({"periods": [{"declaration": {...}}]}); a plain list reads as itself.
// Only their ids are taken, read where the answer lies.
template <typename V>
std::vector<std::int64_t> vatReturnIds(const V& answer)
{
    std::vector<std::int64_t> ids;
    const auto take = [&ids](const auto& row) {
        if (const auto id = json::at(row, "id"); id && id->is_number_integer())
            ids.push_back(json::int64Of(id));
    };
    if (const auto list = listOf(answer)) {
        for (const auto& row : *list)
            take(row);
    } else if (const auto periods = json::at(answer, "periods"); periods && periods->is_array()) {
        for (const auto& period : *periods)
            if (const auto declaration = json::at(period, "declaration"); declaration && declaration->is_object())
                take(*declaration);
    }
    return ids;
}

} // namespace

OfflineContract vatOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"vat"_s;
    contract.prefetch = &vatPrefetch;
    contract.cacheFamilies = {
        CacheFamilyRule{CacheFamily{u"vat-codes"_s, std::chrono::seconds(3600)},
                        [](const QString& path) { return subPathOf(path) == u"/vat-codes"_s; }},
    };
    // Each return's XML file.
    contract.fileLists = {PrefetchFileList{30, u"/vat-declarations"_s, u"/xml"_s,
                                           [](const auto& answer) { return vatReturnIds(answer); }}};
    contract.queued = recordRoutes(u"vat_codes"_s, 0, false, true, false);
    contract.pointers = {
        RecordPointer{u"vat_codes"_s, u"vat_code_id"_s, {}, 0, {}},
        RecordPointer{u"vat_codes"_s, u"default_vat_code_id"_s, u"default_vat_code"_s, 40, {}},
    };
    return contract;
}

} // namespace kv
