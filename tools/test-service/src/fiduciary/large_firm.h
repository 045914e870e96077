#pragma once
// A firm of many Belgian dossiers for the firm's fiduciary tools at a realistic size.
#include <cstdint>

#include "core/database.h"
#include "core/router.h"
#include "core/routes.h"

namespace kvts {

// POST /__control/fidu-firm {"member": e-mail, "dossiers": n (1 to 500)}: a new firm whose
// administrator is that account, with n Belgian dossiers. Monthly and quarterly filers
// alternate; of the years 2024 to 2026, a third of the dossiers have validated returns, a third
// drafts and a third none; the eighth dossier's VAT year cannot be read (500).
// Answers {"firm": token, "dossiers": [tokens in the firm's order], "unreadable": token or null}.
void registerLargeFirmSwitch(Router& router, RouteContext& context);

// Whether the VAT year of the dossier is the one the switch made unreadable.
bool vatYearUnreadable(Database& db, std::int64_t companyId);

} // namespace kvts
