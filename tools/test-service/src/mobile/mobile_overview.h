#pragma once
// The phone's overview: one summary per dossier the user may open (documents waiting, the
// Peppol state, the CODA statements), in the dossier list's order.
#include <cstdint>

#include "core/records_json.h"

namespace kvts {

Json mobileOverviewJson(Database& db, std::int64_t userId);

} // namespace kvts
