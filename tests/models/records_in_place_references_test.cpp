// The firm, history, lookup, company sheet and settings, and export catalogue records read in
// place from an answer's text against their reading from parseJson's tree, each fixture's keys
// given every hard value in turn.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/pinned_zone.h"
#include "support/record_fields.h"
#include "support/record_variants.h"

using namespace kv;

namespace records_in_place_references {

const char* const kHardValues[] = {
    "null", "0", "-0", "3", "3.0", "-3.5", "1e2", "9223372036854775807", "9223372036854775808",
    "18446744073709551615", "-9223372036854775808", "123456789012345678901234567890", "true", "false", "\"\"",
    "\"1\"", "\"true\"", "\" 42 \"", "\"in_progress\"", "\"2024-03-31\"", "\"2024-11-18T09:30:00.123456Z\"",
    "\"not a date\"", "\"caf\\u00e9 \\\"q\\\" \\ud83d\\ude00\"", "\"\\u0000nul\"", "[]",
    "[1,\"2\",null,{\"id\":7,\"name\":\"x\",\"value\":\"v\"},{\"code\":3.0}]", "{}",
    "{\"id\":5,\"code\":\"c\",\"label\":\"L\",\"name\":\"N\",\"active\":\"1\"}",
    "{\"a\":{\"b\":[[{\"d\":[1,2.0,\"3\"]}]]}}", "{\"id\":1,\"id\":2,\"name\":\"first\",\"name\":null}",
};

// A firm with its members and dossiers, with the keys of a member, a dossier's member and a
// generated password beside its own.
const char* const kFirm = R"({"public_token":"f-\u00e9","name":"Fidu \"Delvaux\"","enterprise_number":"0812.345.603",
"vat_number":null,"country_code":"LU","locale":"nl","email":"","phone":32,"itaa_number":"1234","itaa_status":"found",
"itaa_quality":"expert","address":"Rue 1","postal_code":1000,"city":"Bruxelles","website":"https://x","logo_url":"",
"is_partner":"1","source":"brevalund","synced_at":"2024-03-31T10:00:00+02:00","can_manage":1,"members":[{"id":"7",
"name":"Claire Delvaux","email":"c@f.be","locale":"fr","auth_source":"brevalund","role":"admin","is_active":"0",
"all_companies":true,"companies":[{"public_token":"d-1","name":"Boulangerie","code":null,"role":"manager"}],
"password_reset":{"allowed":1,"reason":"self"},"temp_password":{"expires_at":"2024-04-01","expired":"true"}}],
"companies":[{"public_token":"d-1","name":"Boulangerie","code":"","icon_url":"https://i","logo_url":null,
"members":[{"id":3.0,"name":"Jan","email":"j@f.be","role":"reviewer","is_active":false}]}],"id":9,"role":"encoder",
"is_active":true,"all_companies":0,"auth_source":"local","password_reset":{"allowed":false},"temp_password":null,
"code":"FD","icon_url":"","email_sent":"1","password":"s3cr\u00eat","expires_at":"2024-04-01T10:00:00Z",
"delivery":"email","member":{"id":7,"name":"Claire","companies":[]}})";

// A page of revisions, with the keys of a revision, a change, a user, a bin's item and list and
// an activity beside its own.
const char* const kHistory = R"({"data":[{"id":"12","action":"deleted","subject_type":"document","subject_id":3.5,
"subject_label":"ACH-1","user":{"name":"Claire"},"actor_name":"","changes":[{"label":"Montant","old":"12.50","new":12.5},
{"field":"paid","old":false,"new":1},"x",{"old":{"b":2,"a":[-1,18446744073709551615]}}],"version":"4",
"operation_id":"op-1","origin":"offline","device_name":"PC \u00e9","occurred_at":"2024-03-31T10:00:00",
"created_at":"2024-03-31","can_revert":"true","revert_blocked_reason":null},7,null],"meta":{"current_page":"2",
"last_page":0},"current_page":3,"last_page":4.0,"counts":{"documents":"3","entries":2.0,"x":null},"id":5,
"action":"created","subject_type":"entry","subject_id":9223372036854775807,"subject_label":"L","user":"Jan",
"actor_name":"Bot","changes":[],"version":1,"operation_id":null,"origin":"online","device_name":"","occurred_at":null,
"created_at":"2024-03-31T23:30:00Z","can_revert":1.0,"revert_blocked_reason":"locked","name":"Claire","type":"document",
"label":"Facture","deleted_at":"2024-04-01T10:00:00Z","deleted_by":{"name":3},"purge_at":"2024-05-01",
"restorable":"0","blocked_reason":"booked","at":"2024-03-31T08:00:00+02:00","action_label":"Suppression",
"label_x":1,"field":"f","old":null,"new":[1]})";

// A company sheet as the registers answer it, with the keys of its address, contacts, codes,
// establishments, map and the sheet answer beside its own, and of the other lookups and the
// dossier's settings.
const char* const kLookup = R"({"country":"BE","status":{"code":"AC","label":"Actif","active":"1"},
"enterprise_number_formatted":"0812.345.603","vat_number_formatted":"BE 0812.345.603","juridical_situation":"normal",
"enterprise_number":"0812345603","vat_number":"BE0812345603","vat":"BE1","name":"Stas","legal_form_code":"014",
"legal_form_label":"SRL","start_date":"2001-02-03","fetched_at":"2024-11-18T09:30:00.123456Z","valid":"true",
"commercial_name":"Stas & Co","abbreviation":"STS","names":[{"name":"Meunerie"},{"value":"Stas"},"Moulin",null,3],
"address":{"street":"Rue","house_number":12,"box":"","postal_code":1000,"zipcode":"1001","city":null,
"municipality":"Bruxelles","country":"BE"},"address_line":null,"contacts":{"phone":"+32","email":"a@b.be",
"website":"","fax":null,"mobile":4},"nace_codes":[{"code":10711,"label":null,"description":"Pain",
"classification":"principal","is_main":true},"47.24",{"code":"47.24","classification":"SECO"}],
"main_nace_code":"10.711","peppol":{"id":"0208:1","identifier":"x","active":"1"},"establishments":[{"number":null,
"establishment_number":"2.1","name":"Atelier","address_line":null,"address":{"street":"Rue 2","city":"Gand"},
"start_date":"2010-01-01"},{"address":"Rue 3"},1],"source":"kbo","sheet":{"name":"Inner","fetched_at":"2024-01-01",
"map":{"query":"q"}},"sheet_at":null,"map":{"query":"Rue 12","apple_url":"https://a","google_url":null,
"static_url":3},"query":"q","apple_url":"a","google_url":"g","static_url":"s","data":[{"name":"Hit",
"identifier":"","peppol_registered":true,"vies_valid":null,"registry_active":"1","status":"active",
"address":{"country":"FR","postal_code":"75001","city":"Paris"}},"x"],"provider_configured":"0",
"search_supported":false,"identifier":"id-1","peppol_registered":false,"vies_valid":true,"registry_active":null,
"postal_code":"1000","zipcode":1000,"city":"Bruxelles","municipality":"Brussel","logo_url":"","code":"014",
"label":null,"label_fr":"Soci\u00e9t\u00e9","label_nl":"Vennootschap","label_de":"","label_en":null,"is_common":"1",
"level":"2","search":1,"cities":"true","streets":0,"street_fr":"Rue","street":"Straat","street_nl":"Straat",
"city_fr":null,"municipality_fr":"Bxl","city_nl":"Brussel","municipality_nl":"B","message":"ok",
"settings":{"vat":{"b":2.0,"a":[1,-9223372036854775808]},"auto_entries":null},"journals":[{"id":1,"code":"ACH",
"label":"Achats","type":"purchases"}],"house_number":"12","box":"b","phone":"+32","email":"e","website":"w",
"fax":"f","mobile":"m","description":"d","classification":"MAIN","is_main":1,"number":"2.1",
"establishment_number":"2.2"})";

// An export catalogue with its definitions and their parameters, with the keys of a definition
// and a parameter beside its own, and the older answer's list of types.
const char* const kExports = R"({"catalog":[{"code":"trial-balance","type":"x","label":"Balance","description":null,
"group":"statements","dated":"1","formats":["PDF","csv",3,null],"params":[{"name":"year","key":"k","type":"select",
"options":[{"value":"2024"},{"code":2023},"2022",4.0,null],"label":"Ann\u00e9e","default":2024,"required":"true"},
{"key":"level","values":{"b":1,"a":2},"label":""},"plain",{"code":""}]},{"type":"full-dossier"},{"code":""},7],
"formats":["csv"],"types":["journals","full-dossier","aged-customers",3,null],"code":"c","type":"text",
"label":"L","description":"D","group":"data","dated":false,"params":[],"name":"n","key":"k","options":["a"],
"values":["b"],"default":null,"required":1})";

struct Fixture {
    const char* base;
    std::initializer_list<std::string_view> reads;
};
const Fixture kFixtures[] = {
    {kFirm, {"Firm", "GeneratedMemberPassword"}},
    {kHistory, {"History", "Trash", "ActivityItem"}},
    {kLookup, {"LegalForm", "NaceCode", "LookupCapabilities", "CompanyLookup", "LookupHits", "QuickVerifyResult",
               "StreetHit", "CityHit", "VatCheckResult", "SheetMap", "CompanySheet", "SheetResponse",
               "CompanySettings"}},
    {kExports, {"Export"}},
};

} // namespace records_in_place_references

bool kvtest::readsReferenceRecord(std::string_view name)
{
    for (const records_in_place_references::Fixture& fixture : records_in_place_references::kFixtures)
        if (readsFamily(name, fixture.reads))
            return true;
    return false;
}

namespace records_in_place_references {

// The records `fixture` is written for, read from its variants and from answers that are no
// object, each against its reading from the tree.
void expectFixtureAlike(const Fixture& fixture)
{
    const kvtest::MachineZone zone("Europe/Brussels");
    std::vector<std::string> texts = kvtest::variantsOf(fixture.base, kHardValues);
    // Answers that are no object: a lookup's or a history's bare list stands for its hits.
    std::string list = std::string("[") + fixture.base;
    for (const char* value : kHardValues) {
        texts.emplace_back(value);
        list.append(",").append(value);
    }
    texts.push_back(list + "]");
    EXPECT_GT(kvtest::expectReadAsFromTheTree(
                  texts, [&](std::string_view name) { return kvtest::readsFamily(name, fixture.reads); }),
              0u)
        << fixture.base;
}

} // namespace records_in_place_references

// Suites of their own: the test programs' suites run side by side.
TEST(RecordsInPlaceFirms, FirmsAndTheirMembersReadAsFromTheTree)
{
    records_in_place_references::expectFixtureAlike(records_in_place_references::kFixtures[0]);
}

TEST(RecordsInPlaceHistory, TheHistoryAndTheBinReadAsFromTheTree)
{
    records_in_place_references::expectFixtureAlike(records_in_place_references::kFixtures[1]);
}

TEST(RecordsInPlaceLookups, LookupsSheetsAndSettingsReadAsFromTheTree)
{
    records_in_place_references::expectFixtureAlike(records_in_place_references::kFixtures[2]);
}

TEST(RecordsInPlaceExports, TheExportCatalogueReadsAsFromTheTree)
{
    records_in_place_references::expectFixtureAlike(records_in_place_references::kFixtures[3]);
}
