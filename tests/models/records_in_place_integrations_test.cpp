// The integration catalogue's records, the runs' and the synchronisations' read in place from
// an answer's text against their reading from parseJson's tree: one answer with every key they
// ask for, each key given every hard value in turn. These records never fail their read, so
// what tells the two readings apart is a value read otherwise: a number's kind, a text form,
// a value kept as it came, the order of a masked configuration.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/pinned_zone.h"
#include "support/record_fields.h"
#include "support/record_variants.h"

namespace records_in_place_integrations {

const char* const kHardValues[] = {
    "null", "0", "-0", "3", "3.0", "-3.5", "1e2", "9223372036854775807", "9223372036854775808",
    "18446744073709551615", "-9223372036854775808", "123456789012345678901234567890", "true", "false", "\"\"",
    "\"1\"", "\"true\"", "\" 42 \"", "\"in_progress\"", "\"2024-03-31\"", "\"2024-11-18T09:30:00.123456Z\"",
    "\"not a date\"", "\"caf\\u00e9 \\\"q\\\" \\ud83d\\ude00\"", "\"\\u0000nul\"", "[]",
    "[1,\"2\",null,{\"id\":7,\"name\":\"x\"},{\"value\":3.0}]", "{}",
    "{\"value\":\"v\",\"label\":null,\"key\":5,\"summary\":{\"documents\":\"4\"}}",
    "{\"a\":{\"b\":[[{\"d\":[1,2.0,\"3\"]}]]}}", "{\"id\":1,\"id\":2,\"name\":\"first\",\"name\":null}",
};

// An integration of the catalogue with its settings form and its connection, with the keys of
// a run, of a synchronisation's answer and summary, of a test's answer and of the dossier's
// synchronisation with the sibling product beside its own.
const char* const kIntegration = R"({"slug":"winauditor","name":null,"category":"accounting",
"description":"Caf\u00e9 \"WA\"","logo_url":"","status":"connected","capabilities":["sync",3,null,"push"],
"config_schema":[{"key":"folder","label":null,"type":"select","required":"1","options":[{"value":"a","label":"A"},
"b",7,3.0,{"value":12},{"label":"only"},null]},{"key":9,"required":true},"x",7],"open_tab":"documents",
"connection":{"is_active":"true","status":"error","config_masked":{"z":"***","a":null,"m":12,"b":2.0,"n":true,
"o":{"k":1}},"last_sync_at":"2024-03-31T23:30:00","last_result":{"documents":"5","message":7},"consent":{
"given_at":"2024-11-18T09:30:00.123456Z","by":42}},"actions":["sync","configure",1],"key":"k","label":"L",
"type":"bool","required":1,"options":["x",{"value":null}],"value":3.0,"is_active":1,"config_masked":{"y":"1",
"x":-0},"last_sync_at":"2024-02-30T10:00:00+01:00","last_result":"done","consent":{"by":"me"},"given_at":"bad",
"by":"Claire","started_at":"2024-03-31","finished_at":null,"summary":{"missing_items":[{"id":1},2,{"n":3.0}],
"documents":12,"bank_transactions":"3","fixed_assets":3.0,"message":null,"present":-1,"missing":"x",
"booked":18446744073709551615,"booked_total":"12.5","to_book":1e2,"booking_errors":[{"e":"no account"},"x"],
"sent_total":0,"sent_24h":"0x1F","pending":true,"failed_total":null,"addresses":["a@b.be",3,null,{"a":1}],
"history":[{"at":"2024-01-01","n":-9223372036854775808}],"authorize_url":"https://x/a","connected":"1",
"booked_remote":"7","folder":12},"message":"fait","run":{"started_at":"2024-01-01T08:00:00+02:00",
"status":"running","summary":{"booked":2,"to_book":"1"}},"result":{"documents":1,"connected":false},
"ok":"true","authorize_url":null,"missing_items":[{"id":9}],"documents":"4","bank_transactions":3.0,
"fixed_assets":-2,"present":"1","missing":0,"booked":"1","booked_total":2,"to_book":null,"booking_errors":[],
"sent_total":"5","sent_24h":1,"pending":"2","failed_total":"0","addresses":"a@b.be","history":null,
"connected":0,"booked_remote":null,"folder":"Dossier","coalesced":"recent","coalesced_age":"30"})";

} // namespace records_in_place_integrations

bool kvtest::readsIntegrationRecord(std::string_view name)
{
    return readsFamily(name, {"Integration", "SyncResult"});
}

// A suite of its own: the test programs' suites run side by side.
TEST(RecordsInPlaceIntegrations, EveryIntegrationRecordReadsAsFromTheTree)
{
    using namespace records_in_place_integrations;
    const kvtest::MachineZone zone("Europe/Brussels");
    const std::vector<std::string> texts = kvtest::variantsOf(kIntegration, kHardValues);
    EXPECT_EQ(kvtest::expectReadAsFromTheTree(texts, kvtest::readsIntegrationRecord), 10u);
}
