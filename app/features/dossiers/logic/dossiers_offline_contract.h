#pragma once
// What the offline layer must know of the dossier list: a download of any dossier also keeps
// the list of dossiers and the signed-in user it is shown for.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract dossiersOfflineContract();

} // namespace kv
