#pragma once
// What the offline layer must know of the VAT tab (VAT codes, the year's VAT returns and the
// client listing). Kept by the books, whose entry forms use the VAT codes, until the planned
// `features/vat` exists and registers it itself.
#include "offline/offline_contract.h"

namespace kv {

OfflineContract vatOfflineContract();

} // namespace kv
