#include "features/sync/logic/exports_offline_contract.h"

#include <exception>
#include <vector>

#include "models/json_tools.h"
#include "offline/prefetch.h"
#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An export is made on demand: it takes the service longer than a stored file.
constexpr auto kExportTimeout = std::chrono::milliseconds(180s);

std::vector<PrefetchRequest> exportsPrefetch(const PrefetchScope& scope)
{
    return {prefetchRequest(370, requests::companyPath(scope.token) + u"/exports"_s)};
}

// The catalogue's exports of the fiscal year, each format of each; the VAT return and the
// third-party ledger are not kept, nor an export that belongs to no fiscal year.
// The catalogue is read where its text lies (a tree's value or a view alike).
template <typename V>
std::vector<PrefetchDownload> exportDownloads(const V& catalogue, const PrefetchScope& scope)
{
    std::vector<PrefetchDownload> downloads;
    const auto rows = json::at(catalogue, "catalog");
    if (!rows || !rows->is_array() || !scope.fiscalYearId)
        return downloads;
    const QString base = requests::companyPath(scope.token);
    for (const auto& row : *rows) {
        if (!row.is_object())
            continue;
        auto code = json::at(row, "code");
        if (!code || !code->is_string())
            code = json::at(row, "type");
        if (!code || !code->is_string())
            continue;
        const QString name = json::textOf(code);
        if (name.isEmpty())
            continue;
        if (name == u"vat-declaration"_s || name == u"third-party-ledger"_s)
            continue;
        if (const auto dated = json::at(row, "fiscal_year"); dated && dated->is_boolean() && !json::truthOf(dated))
            continue;
        QString path;
        try {
            path = base + u"/exports/"_s + seg(name);
        } catch (const std::exception&) {
            continue; // a code that would name another resource ("..")
        }
        QStringList formats;
        if (const auto listed = json::at(row, "formats"); listed && listed->is_array())
            for (const auto& format : *listed)
                if (format.is_string())
                    formats << json::textOf(format);
        if (formats.isEmpty())
            formats << u"pdf"_s;
        for (const QString& format : formats) {
            Json query = Json::object();
            query["format"] = format.toStdString();
            query["fiscal_year_id"] = *scope.fiscalYearId;
            downloads.push_back(
                PrefetchDownload{path, query, OfflinePrefetcher::downloadKeyOf(path, query), kExportTimeout});
        }
    }
    return downloads;
}

} // namespace

OfflineContract exportsOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"exports"_s;
    contract.prefetch = &exportsPrefetch;
    contract.catalogues = {PrefetchCatalogue{u"/exports"_s, [](const auto& catalogue, const PrefetchScope& scope) {
                                                 return exportDownloads(catalogue, scope);
                                             }}};
    return contract;
}

} // namespace kv
