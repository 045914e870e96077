#pragma once
// What the sibling product knows of one of the dossier's documents. Live: always asked of
// the service.
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

class ApiClientQxSync : ApiGroup {
public:
    // The document's history on the sibling product's side; the answer must be an object.
    QCoro::Task<Json> brevalundDocumentHistory(DossierToken company, std::int64_t documentId);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientQxSync(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
