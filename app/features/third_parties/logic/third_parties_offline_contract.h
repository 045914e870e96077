#pragma once
// What the offline layer must know of the third parties: what a download fetches of them (the
// lists by type, the balances and the aged balances), which of their writes may be queued,
// and how a record pointing at a party shows it.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract thirdPartiesOfflineContract();

} // namespace kv
