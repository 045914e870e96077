#pragma once
// Batch actions the service runs over many selected documents (a ZIP archive, or a PDF the
// application then prints), polled until ready and fetched. Every call reaches the service
// directly: none is answered from the offline cache or queued.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "models/dossier_token.h"
#include "models/batch_run.h"
#include "services/api_group.h"

namespace kv {

class ApiClientBatches : ApiGroup {
public:
    // `items` are selection keys: "document:" or "import:" followed by an id.
    QCoro::Task<Json> createDocumentBatch(DossierToken company, QString action, QStringList items);
    QCoro::Task<Json> documentBatch(DossierToken company, QString batchToken);
    // The file of a ready batch; waits up to ten minutes for it.
    QCoro::Task<QByteArray> documentBatchBytes(DossierToken company, QString batchToken);
    QCoro::Task<void> cancelDocumentBatch(DossierToken company, QString batchToken);

    // A copy of an object answer; anything else fails the read.
    static Json answerMap(const HttpResponse& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientBatches(ApiClient& api) : ApiGroup(api) {}
};

// The service's batch calls for the dossier `companyToken`; `print` is the platform's.
DocumentBatchBackend documentBatchBackend(ApiClient& api, DossierToken companyToken,
                                          std::function<QCoro::Task<void>(QString, QByteArray)> print);

} // namespace kv
