#pragma once
// What the offline layer must know of the document imports: the imports ready and waiting for
// review, the reading engines, and the files of the listed imports.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract importsOfflineContract();

} // namespace kv
