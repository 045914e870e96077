#include "models/company_settings.h"

namespace kv {

CompanySettings CompanySettings::fromJson(const Json& json)
{
    return json::readRecord("CompanySettings", [&] {
        CompanySettings s;
        s.settings = json::mapOrEmpty(json, "settings");
        s.journals = json::objectList<Journal>(json, "journals");
        return s;
    });
}

} // namespace kv
