#pragma once
// The offline contracts the features register, in the order the application registers them,
// for tests that build the offline engine themselves (the hub, the outbox, the routing).
// Header only: a program that includes it links the features' logic libraries
// (kv_test_offline_contracts). The shell's test holds this list to what the features'
// registration functions hand the registry.
#include <vector>

#include "features/bank/logic/bank_offline_contract.h"
#include "features/books/logic/books_offline_contract.h"
#include "features/books/logic/vat_offline_contract.h"
#include "features/documents/logic/documents_offline_contract.h"
#include "features/dossiers/logic/dossiers_offline_contract.h"
#include "features/imports/logic/imports_offline_contract.h"
#include "features/integrations/logic/integrations_offline_contract.h"
#include "features/sync/logic/exports_offline_contract.h"
#include "features/third_parties/logic/third_parties_offline_contract.h"
#include "features/workspace/logic/workspace_offline_contract.h"
#include "offline/offline_contract.h"

namespace kvtest {

inline std::vector<kv::OfflineContract> featureOfflineContracts()
{
    return {
        kv::dossiersOfflineContract(), kv::workspaceOfflineContract(), kv::booksOfflineContract(),
        kv::vatOfflineContract(),      kv::documentsOfflineContract(), kv::exportsOfflineContract(),
        kv::importsOfflineContract(),  kv::bankOfflineContract(),      kv::thirdPartiesOfflineContract(),
        kv::integrationsOfflineContract(),
    };
}

inline kv::OfflineContracts offlineContracts() { return kv::OfflineContracts(featureOfflineContracts()); }

} // namespace kvtest
