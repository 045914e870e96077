#pragma once
// The figures the service computes for a dossier and fiscal year (consistency, balance by
// period, financial statements, trial balance, dashboard), the year-end closing, fixed
// assets and their disposal, the periods that hold records, the data-quality report with its
// duplicate pairs, and the relationship graph. Dates go out as YYYY-MM-DD.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/data_quality.h"
#include "models/fixed_asset.h"
#include "models/report.h"
#include "models/third_party_ledger.h"
#include "services/api_group.h"
#include "util/decimal.h"

namespace kv {

// What the relationship graph is asked for: a focus node ("third_party:12") with a depth,
// or a date range, optionally limited to open items.
struct GraphFilter {
    std::optional<int> depth{};
    std::optional<QString> focus{};
    std::optional<QDate> from{};
    bool openOnly = false;
    std::optional<QDate> to{};
};

class ApiClientReports : ApiGroup {
public:
    QCoro::Task<ConsistencyReport> consistency(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<PeriodBalance> balanceByPeriod(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<FinancialStatements> financialStatements(DossierToken company, std::int64_t fiscalYearId,
                                                         std::optional<QDate> to = std::nullopt);
    QCoro::Task<TrialBalance> trialBalance(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<YearEndResult> yearEnd(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<std::vector<FixedAsset>> fixedAssets(DossierToken company);
    // The label is sent only when it is not empty; the price always, with two decimals.
    QCoro::Task<DisposalResult> disposeFixedAsset(DossierToken company, std::int64_t assetId, QDate date, QString label,
                                                  Decimal salePrice);
    // The dashboard figures as sent; an answer that is not an object gives the empty map.
    QCoro::Task<Json> dashboard(DossierToken company, std::int64_t fiscalYearId, bool wholeRange,
                                std::optional<QDateTime> from = std::nullopt,
                                std::optional<QDateTime> to = std::nullopt);
    // The years and quarters holding records of `source` ("entries", "bank", "documents");
    // a service that does not know the route (404) gives the empty list.
    QCoro::Task<std::vector<PeriodBucket>> periodBuckets(DossierToken company, QString source);
    QCoro::Task<QualityReport> quality(DossierToken company);
    QCoro::Task<std::vector<DuplicatePair>> qualityDuplicates(DossierToken company);
    QCoro::Task<Json> companyGraph(DossierToken company, GraphFilter filter = {});

    static Json dashboardQuery(bool wholeRange, const std::optional<QDateTime>& from,
                               const std::optional<QDateTime>& to);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientReports(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
