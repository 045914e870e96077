/*
 * Builds the settings record from either JSON form. Both public overloads run the same template,
 * so a key added there is read alike for both.
 */
#include "models/company_settings.h"

namespace kv {

namespace {

template <typename V>
CompanySettings readCompanySettings(const V& json)
{
    return json::readRecord("CompanySettings", [&] {
        CompanySettings s;
        s.settings = json::mapOrEmpty(json, "settings");
        s.journals = json::objectList<Journal>(json, "journals");
        return s;
    });
}

} // namespace

CompanySettings CompanySettings::fromJson(const Json& json) { return readCompanySettings(json); }
CompanySettings CompanySettings::fromJson(const JsonView& json) { return readCompanySettings(json); }

} // namespace kv
