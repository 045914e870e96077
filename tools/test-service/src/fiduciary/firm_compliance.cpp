/*
 * Reads and writes one stored item per firm that holds two settings objects, and gives both back
 * as objects even when nothing usable is stored. The merge starts from that same reading before it
 * saves, and the profile helper attaches the reading to a firm's JSON.
 */
#include "fiduciary/firm_compliance.h"

#include "workspace/workspace_items.h"

namespace kvts {

namespace {

constexpr const char* kKind = "compliance_settings";

} // namespace

Json firmComplianceSettings(Database& db, const std::string& firmToken)
{
    Json settings = {{"engagement_letter", Json::object()}, {"aml", Json::object()}};
    if (const auto stored = singleItem(db, firmToken, kKind))
        for (const char* part : {"engagement_letter", "aml"})
            if (stored->contains(part) && (*stored)[part].is_object())
                settings[part] = (*stored)[part];
    return settings;
}

void mergeFirmComplianceSettings(Database& db, const std::string& firmToken, const Json& body)
{
    Json settings = firmComplianceSettings(db, firmToken);
    bool changed = false;
    for (const char* part : {"engagement_letter", "aml"}) {
        const auto it = body.find(part);
        if (it == body.end() || !it->is_object())
            continue;
        // Fields are replaced whole, one level deep: a nested object or list sent here overwrites
        // the stored one, and a null is stored as null.
        for (auto field = it->begin(); field != it->end(); ++field)
            settings[part][field.key()] = field.value();
        changed = true;
    }
    // A body that names neither part as an object writes nothing.
    if (changed)
        saveSingleItem(db, firmToken, kKind, settings);
}

void addFirmComplianceSettings(Database& db, Json& firm)
{
    if (firm.value("can_manage", false) && firm.contains("public_token") && firm["public_token"].is_string())
        firm["compliance_settings"] = firmComplianceSettings(db, firm["public_token"].get<std::string>());
}

} // namespace kvts
