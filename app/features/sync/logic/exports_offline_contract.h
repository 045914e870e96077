#pragma once
// What the offline layer must know of the dossier's exports: their catalogue, and each
// dated export of the fiscal year in each of its formats. Kept by the sync feature (the
// offline copies) until the planned `features/exports` exists and registers it itself.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract exportsOfflineContract();

} // namespace kv
