#pragma once
// Gathers, for one dossier and fiscal year, what the local exports may read from what the
// offline layer already stored: cached answers of the service's read requests (pages of a
// list joined, each record once), the count of pending changes and the dossier's download
// time. It never calls the service and never fails for missing data: what is not cached is
// left empty or absent, and the generators raise LocalDataMissing for what they need.
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "local_export/data/local_data.h"
#include "models/dossier_token.h"

namespace kv {

class OfflineHub;

// The cached pages of one list, joined.
struct CachedList {
    std::vector<Json> items;
    std::optional<QDateTime> storedAt; // the earliest page's
    bool complete = false;
};

class LocalDataLoader {
public:
    explicit LocalDataLoader(OfflineHub& hub) : m_hub(hub) {}

    // Every group when `needs` holds "*"; otherwise only the named ones ("journals",
    // "accounts", "vat_codes", "third_parties", "entries", "balances", "statements",
    // "fixed_assets", "documents", "bank", "vat", "users"). Without an id the fiscal year that
    // holds today is chosen, else the one that ends last.
    QCoro::Task<LocalDataset> load(DossierToken token, std::optional<std::int64_t> fiscalYearId, QSet<QString> needs);
    // Every group.
    QCoro::Task<LocalDataset> load(DossierToken token, std::optional<std::int64_t> fiscalYearId);

    // Whether the dossier list (GET /companies, no query) is cached in the current scope.
    QCoro::Task<bool> perimeterKnown();
    // That list's entry for the dossier, a copy; nothing when absent.
    QCoro::Task<std::optional<Json>> companyInPerimeter(DossierToken token);

    // The cached answer of exactly this request, and when it was stored.
    QCoro::Task<std::optional<std::pair<Json, QDateTime>>> exact(QString path, QMap<QString, QString> query = {});
    // Every cached page of the list at `path` whose query, paging aside, is exactly
    // `filter`; nothing when no page is cached.
    QCoro::Task<std::optional<CachedList>> pages(QString path, QMap<QString, QString> filter);

private:
    OfflineHub& m_hub;
};

} // namespace kv
