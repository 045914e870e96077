#pragma once
// What the offline layer must know of a dossier's workspace: what a download fetches of the
// dossier itself (its record, its settings, its quality check and its Peppol state), and that
// an edit of the dossier's settings may be queued, answered with the cached dossier and the
// edit merged over it.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract workspaceOfflineContract();

} // namespace kv
