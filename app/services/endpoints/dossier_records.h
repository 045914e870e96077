#pragma once
// Creating records inside one dossier: fixed assets, journal rules, recurring entries, VAT
// returns, third parties and their categories, customer invoices. The calling forms build
// the bodies. None is live: while the service cannot be reached the offline layer decides
// whether such a write waits in the outbox or is refused.
#include <QString>

#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/bookkeeping.h"
#include "models/fixed_asset.h"
#include "models/recurring_entry.h"
#include "models/third_party.h"
#include "models/vat.h"
#include "services/api_group.h"

namespace kv {

class ApiClientDossierRecords : ApiGroup {
public:
    QCoro::Task<FixedAsset> createFixedAsset(DossierToken company, Json fields);
    QCoro::Task<JournalRule> createJournalRule(DossierToken company, Json fields);
    QCoro::Task<RecurringEntry> createRecurringEntry(DossierToken company, Json fields);
    // A draft of that period; the service recomputes one that already exists.
    QCoro::Task<VatDeclaration> createVatDeclaration(DossierToken company, int year, int period);
    QCoro::Task<ThirdParty> createThirdParty(DossierToken company, Json fields);
    // Every category of the dossier after the addition.
    QCoro::Task<std::vector<ThirdPartyCategory>> createThirdPartyCategory(DossierToken company, QString name);
    // The number the service gave the invoice or credit note; none when it sent no text.
    QCoro::Task<std::optional<QString>> createCustomerInvoice(DossierToken company, Json fields);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDossierRecords(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
