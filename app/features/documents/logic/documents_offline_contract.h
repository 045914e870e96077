#pragma once
// What the offline layer must know of the documents: what a download fetches of them (the
// list, the numbering series, their files), which of their writes may be queued (ignoring,
// restoring and booking a document, correcting the account of one of its lines), and the
// record a corrected line is answered with.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract documentsOfflineContract();

} // namespace kv
