#pragma once
// The row keys of every document of the documents view's server filter, for selecting the
// whole filter at once: pages of 200 fetched one after another until a batch's worth of
// keys is in hand or the filter has no further page.
#include <QString>
#include <QStringList>

#include <functional>

#include <QCoro/QCoroTask>

#include "features/documents/logic/documents_state.h"

namespace kv {

class ApiClient;

// A document batch holds at most this many rows.
inline constexpr int kBatchMaxKeys = 500;
// The page size asked for while collecting.
inline constexpr int kWholeFilterPageSize = 200;

// Fetches one page of documents for the given arguments.
using DocumentsPageFetcher = std::function<QCoro::Task<DocumentsPage>(DocumentsQueryArgs)>;

// The documents list of the dossier with the given public token.
DocumentsPageFetcher documentsPageFetcher(ApiClient& api, DossierToken companyToken);

// Collects "document:<id>" keys, in the service's order and each once, from page 1 on with
// the filters of `base` (its sort and paging are replaced: no sort, 200 a page). Stops once
// 500 keys are in hand, after the last page, or after a page that brought no new key (a
// service whose paging never ends must not keep this going). All keys collected are
// answered, possibly more than 500: the caller takes the first 500 and says so. A failed
// page ends it with that failure.
QCoro::Task<QStringList> collectWholeFilterKeys(DocumentsQueryArgs base, DocumentsPageFetcher fetch);
QCoro::Task<QStringList> collectWholeFilterKeys(ApiClient& api, DossierToken companyToken, DocumentsQueryArgs base);

} // namespace kv
