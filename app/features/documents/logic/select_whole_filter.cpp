#include "features/documents/logic/select_whole_filter.h"

#include <QSet>

#include "services/api_client.h"
#include "services/endpoints/documents.h"
#include "util/doc_selection.h"

namespace kv {

namespace {

QCoro::Task<DocumentsPage> wholeFilterFetchPage(ApiClient& api, DossierToken companyToken, DocumentsQueryArgs args)
{
    DocumentListOptions options;
    if (!args.q.isEmpty())
        options.q = args.q;
    options.thirdPartyId = args.thirdPartyId;
    options.amountMin = args.amountMin;
    options.amountMax = args.amountMax;
    options.sort = args.sort;
    options.ascending = args.ascending;
    options.page = args.page;
    DocumentsPage page = co_await api.documents().documents(companyToken, args.direction, args.from, args.perPage,
                                                            args.status, args.to, args.type, options);
    co_return page;
}

} // namespace

DocumentsPageFetcher documentsPageFetcher(ApiClient& api, DossierToken companyToken)
{
    // Not a coroutine itself: the running fetch keeps its own copies of the arguments.
    return [&api, companyToken](DocumentsQueryArgs args) {
        return wholeFilterFetchPage(api, companyToken, std::move(args));
    };
}

QCoro::Task<QStringList> collectWholeFilterKeys(DocumentsQueryArgs base, DocumentsPageFetcher fetch)
{
    QStringList keys;
    QSet<QString> seen;
    for (int page = 1; keys.size() < kBatchMaxKeys; ++page) {
        DocumentsQueryArgs args = base;
        args.sort.reset();
        args.ascending = false;
        args.perPage = kWholeFilterPageSize;
        args.page = page;
        const DocumentsPage answer = co_await fetch(args);
        const qsizetype before = keys.size();
        for (const ImportedDocument& document : answer.data) {
            QString key = documentKey(document.id);
            if (!seen.contains(key)) {
                seen.insert(key);
                keys.append(std::move(key));
            }
        }
        if (answer.currentPage >= answer.lastPage || keys.size() == before)
            break;
    }
    co_return QStringList(keys);
}

QCoro::Task<QStringList> collectWholeFilterKeys(ApiClient& api, DossierToken companyToken, DocumentsQueryArgs base)
{
    DocumentsPageFetcher fetch = documentsPageFetcher(api, std::move(companyToken));
    QStringList keys = co_await collectWholeFilterKeys(std::move(base), std::move(fetch));
    co_return QStringList(keys);
}

} // namespace kv
