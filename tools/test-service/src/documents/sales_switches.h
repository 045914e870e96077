#pragma once
// How the sales routes answer next, set by tests through POST /__control/sales and reset by
// DELETE /__control/sales (and by every reset of the store):
//   "extra_drafts": n        the drafts list holds n more generated drafts after the stored ones
//   "shop_lock": true        every draft is held by the client's shop: shown locked, lock 423
//   "mandate_revoked": true  the list answers without "mandate", a draft 403
//   "blocked": code          every draft's "send" map carries that "blocked" code
//   "editor": map            the editor's GET answers this payload as it is
//   "editor_save": map       merged into the editor's PUT answer ("brevalund", "booking")
//   "invoice_number": text or null   the number a created customer invoice answers with
#include <optional>

#include <nlohmann/json.hpp>

namespace kvts {

class Database;
using Json = nlohmann::ordered_json;

Json salesSwitches(Database& db);
void setSalesSwitches(Database& db, const Json& switches);

} // namespace kvts
