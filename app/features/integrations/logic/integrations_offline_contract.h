#pragma once
// What the offline layer must know of a dossier's integrations: a download fetches the
// catalogue, so the tab opens on it without the service.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract integrationsOfflineContract();

} // namespace kv
