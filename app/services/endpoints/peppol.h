#pragma once
// The dossier's registration on the Peppol e-invoicing network: its state, the provider's
// log, the document types it receives, participant look-ups, a third party's reachability,
// requests about a registration the sibling product holds, and registering, rechecking,
// changing delivery settings and deregistering.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/peppol.h"
#include "services/api_group.h"

namespace kv {

// A participant look-up: by identifier, or by VAT number and country. Empty texts are not sent.
struct PeppolLookupQuery {
    std::optional<QString> identifier{};
    std::optional<QString> vat{};
    std::optional<QString> country{};
};

class ApiClientPeppol : ApiGroup {
public:
    QCoro::Task<PeppolStatus> peppolStatus(DossierToken company);
    QCoro::Task<std::vector<PeppolApiLog>> peppolLogs(DossierToken company);
    QCoro::Task<std::vector<PeppolDocumentType>> peppolDocumentTypes(DossierToken company);
    QCoro::Task<PeppolLookupResult> peppolLookup(DossierToken company, PeppolLookupQuery lookup);
    QCoro::Task<PeppolLookupResult> thirdPartyPeppol(DossierToken company, std::int64_t thirdPartyId, bool refresh);
    // The answer as sent; the view shows its "message".
    QCoro::Task<Json> peppolBrevalundRequest(DossierToken company, QString type);

    // ---- registration ---------------------------------------------------------------------
    QCoro::Task<PeppolStatus> peppolRegister(DossierToken company, QString email, Json options,
                                             std::optional<QString> phone = std::nullopt);
    QCoro::Task<PeppolStatus> peppolRefresh(DossierToken company);
    QCoro::Task<PeppolStatus> peppolUpdateTransport(DossierToken company, Json settings);
    QCoro::Task<PeppolStatus> peppolDelete(DossierToken company, std::optional<QString> customReason, QString reasonType);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientPeppol(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
