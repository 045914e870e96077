// The fixtures of the dossier, firm, history and reference records for the differential test
// (records_in_place_test.cpp): each answer with every key its records ask for, among them the
// hard cases of their own readers, so that each key is given each hard value in turn.
#include <string>
#include <string_view>
#include <vector>

#include "support/record_fields.h"

namespace kvtest {

namespace {

// A dossier as the service answers it, with the keys of its fiscal years, periods, country
// packs and the signed-in user beside its own.
const char* const kDossierAnswer =
    R"({"id":12,"public_token":"tok-\u00e9","name":"Boulangerie \"Stas\"","code":"BS","legal_form":"SRL",
"enterprise_number":"0812.345.603","vat_number":"BE0812345603","address":"Rue 1","country_pack":"BE",
"vat_regime":"monthly","currency":null,"locale":"nl","firm":{"public_token":"f-1","name":"Fidu"},
"journal_entries_count":"41","fiscal_years":[{"id":3,"code":"2024","starts_on":"2024-01-01",
"ends_on":"2024-12-31T23:59:59+01:00","is_closed":"1","closed_at":null,"periods":[{"id":1,"number":3.0,
"label":"Q1","starts_on":"2024-01-01","ends_on":"2024-03-31","is_locked":1}]}],"journals":[{"id":1,"code":"ACH",
"label":"Achats","type":"purchases"}],"source":"brevalund","external_id":"ext-7","synced_at":"2024-03-31",
"logo_url":"","icon_url":"https://x/i.png","settings":{"b":2.0,"a":[1,-9223372036854775808,{"z":null}],"c":"3"},
"legal_form_code":"014","street":"Rue","house_number":12,"box":"","postal_code":"1000","city":"Bruxelles",
"country":"BE","nace_codes":[{"code":"10.711","classification":"principal","label":"Pain"},"47.24",null,
{"code":10711,"is_main":true},7,{"classification":"ANCI"}],"main_nace_code":"10.711",
"company_sheet_at":"2024-11-18T09:30:00.123456Z","number":4,"label":"L","starts_on":"2024-01-01",
"ends_on":"2024-03-31","is_locked":true,"is_closed":false,"periods":[],"vat_regimes":["monthly","quarterly"],
"role":"admin","email":"a@b.be","is_platform_admin":"true","is_demo":0,"totp_enabled":true,
"sms_2fa_enabled":"1","sms_2fa_phone":"+32","sms_2fa_available":1,"must_change_password":false,"phone":"  ",
"phone_country":"BE","country_code":"be","firms":[{"public_token":"f-1","name":"Fidu","role":"manager",
"logo_url":null}],"managed_firms":[{"public_token":"f-2","name":"Autre"}]})";

} // namespace

std::vector<std::string> dossierBases() { return {kDossierAnswer}; }

bool readsDossierRecord(std::string_view name)
{
    for (std::string_view family : {"Period", "FiscalYear", "CompanyNace", "Company", "CountryPack", "FirmRef",
                                    "CurrentUser"})
        if (name == family || name.starts_with(std::string(family) + ' ') || name.starts_with(std::string(family) + '<'))
            return true;
    return false;
}

} // namespace kvtest
