#pragma once
// The firm's compliance settings (its engagement-letter template and anti-money-laundering
// choices), kept beside its profile: the profile carries them for its managers only, and a
// change of the firm merges what it names into them.
#include <string>

#include <nlohmann/json.hpp>

#include "core/database.h"

namespace kvts {

using Json = nlohmann::ordered_json;

// {"engagement_letter": {...}, "aml": {...}} as stored (each empty when never set).
Json firmComplianceSettings(Database& db, const std::string& firmToken);
// Merges the body's "engagement_letter" and "aml" objects, key by key.
void mergeFirmComplianceSettings(Database& db, const std::string& firmToken, const Json& body);
// The profile answer for `canManage` viewers gains "compliance_settings".
void addFirmComplianceSettings(Database& db, Json& firm);

} // namespace kvts
