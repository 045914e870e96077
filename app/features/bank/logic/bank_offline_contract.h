#pragma once
// What the offline layer must know of the bank: what a download fetches (the transactions,
// the CODA files and each file's statement), and which of its writes may be queued (ignoring,
// restoring and booking a transaction, the bank rules).
#include "offline/offline_contract.h"

namespace kv {

OfflineContract bankOfflineContract();

} // namespace kv
