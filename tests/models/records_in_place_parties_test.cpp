// Third parties, their ledgers, VAT, Peppol, reports, recurring entries and fixed assets read
// in place from an answer's text against their reading from parseJson's tree, each fixture's
// keys given every hard value in turn.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/pinned_zone.h"
#include "support/record_fields.h"
#include "support/record_variants.h"

using namespace kv;

namespace records_in_place_more {

// Each entry is JSON source, quotes included, so the spelling of a number survives: 3, 3.0 and 1e2
// are whole values written three ways. The long integers sit on the edges of 64 bits:
// 9223372036854775807 is the largest signed value, the next entry needs an unsigned type,
// 18446744073709551615 is the largest unsigned one, and the thirty-digit number fits neither. The
// last object repeats its keys, where a reading that keeps the first value and one that keeps the
// last would part: id 1 or 2, name "first" or null. An entry added here is tried on all the
// fixtures.
const char* const kHardValues[] = {
    "null", "0", "-0", "3", "3.0", "-3.5", "1e2", "9223372036854775807", "9223372036854775808",
    "18446744073709551615", "-9223372036854775808", "123456789012345678901234567890", "true", "\"\"", "\"1\"",
    "\"12.50\"", "\"2024-03-31\"", "\"2024-11-18T09:30:00.123456Z\"", "\"not a date\"",
    "\"caf\\u00e9 \\\"q\\\" \\ud83d\\ude00\"", "[]", "[1,\"2\",null,{\"id\":7,\"name\":\"x\"}]", "{}",
    "{\"id\":5,\"code\":\"c\",\"label\":\"L\",\"status\":\"obligation\"}",
    "{\"a\":{\"b\":[[{\"d\":[1,2.0,\"3\"]}]]}}", "{\"id\":1,\"id\":2,\"name\":\"first\",\"name\":null}",
};

// A party with its retention, activity and balance, with the keys of its categories, history
// and activity check beside its own.
const char* const kThirdParty = R"({"id":4400,"type":"supplier","code":"STAS","name":"Meunerie \"Stas\" SA",
"vat_number":"BE0812345603","country":null,"iban":"BE71","email":"","payment_terms_days":"30","is_natural_person":"1",
"default_vat_code":{"id":3,"code":"V21","rate":21.0},"default_account":{"id":9,"number":604000},"vies_valid":0,
"vies_checked_at":"2024-03-31T10:00:00+02:00","peppol_identifier":9925,"peppol_registered":"true",
"enterprise_number":"0812345603","company_sheet_at":"2024-01-01","pending_sync":true,"activity_status":"INACTIVE",
"inactive_since":"2023-12-31","retainment_status":null,"retainment":{"status":"NO_OBLIGATION","fiscal_pct":"11",
"social_pct":15.0,"expires_at":"2025-01-01","checked_at":"bad"},"third_party_id":4400,"outstanding":"-12.50",
"open_items":3.0,"data":[{"name":"Food","customers":2,"suppliers":18446744073709551615},{"checked_at":"2024-02-01",
"source":"manual","status":"active","changed":1,"vat_valid":false}],"third_party":{"id":1,"name":"Inner",
"activity_checked_at":"2024-02-01"},"documents_after_cessation":"2","result":{"retainment":{"status":"obligation"}},
"checked_at":"2024-02-01","status":"Active","previous_status":"inactive","changed":true,"name_x":1})";

// A party's ledger: lines, lettering, aged balance, totals by period and the period buckets.
const char* const kLedger = R"({"rows":[{"line_id":9,"id":8,"entry_id":"7","journal_code":"ACH","entry_number":12,
"document_number":1234,"period_number":"3","entry_date":"2024-03-31","due_date":"2024-04-30","amount":"-120.50",
"reconciliation_code":"","label":"Farine","reminder_level":1,"is_lettered":"0"},{"id":2,"journal":{"code":"VEN"},
"number":3,"entry_date":"2024-01-02","amount":1e2,"reconciliation_code":"AB"}],"summary":{"balance":"20.5",
"open_count":1,"lettered_count":"1"},"code":"AB","codes":["AB",3,null],"line_ids":[1,"2",3.0],"groups":2,
"third_party_id":4400,"name":"Stas","buckets":{"current":1,"30":"2.5"},"total":{"amount":3},"totals":{"current":1,
"over_90":-0},"amounts_by_period":{"2024-01":"12.5"},"years":[{"year":2024,"count":3,"quarters":[{"quarter":1,
"count":2},{"quarter":5,"count":1},"x"]},{"year":0,"count":1},{"year":2023,"quarter":2,"count":"4"}],"year":2024,
"quarter":null,"count":2})";

// A VAT declaration with its grids, period cards, a grid's detail and the client listing.
const char* const kVat = R"({"id":31,"period":2,"period_type":"monthly","status":"validated","starts_on":"2024-04-01",
"ends_on":"2024-06-30","grids":{"54":"21.00","01":100,"54":3.0,"x":null},"amount_due":1e2,"amount_refund":"0",
"warnings":["late",3,null,{"a":1}],"validated_at":"2024-07-01T10:00:00Z","submitted_at":null,
"submission_reference":"REF","journal_entry":{"id":4,"number":1},"label":"T2","declaration":{"id":1,"grids":[]},
"preview":{"grids":{"55":1}},"periods":[{"period":1,"label":"T1","starts_on":"2024-01-01","ends_on":"2024-03-31"}],
"grid":"54","grid_amount":"21","computed_amount":21.0,"total":-3.5,"difference":"0.004","movements":[{"line_id":1,
"entry_id":2,"entry_date":"2024-03-31","journal":{"code":"ACH","type":"purchase"},"account":{"number":"451",
"label":"TVA"},"number":7,"base":100,"vat":21,"amount":"21.00","vat_code":"V21"}],"clients":[{"vat_number":"BE1",
"name":"C","turnover":"1000","vat":210,"declare":1}],"total_turnover":1000,"total_vat":"210"})";

// The Peppol state of a dossier, with a lookup's, a log's and a check's keys beside it.
const char* const kPeppol = R"({"identity":{"full_id":"0208:0812345603","status":"active","b2br_account_id":12,
"activated_at":"2024-01-01"},"account":{"id":"7","name":"Acme","archived":0},"transport":{"enabled":true,
"reception":"1","invoice":1,"credit_note":null},"access_point":{"smp_host":"smp","provider_name":3},
"participant_id":"0208:1","status":"registered","smp":{"published":"true","checked_at":"2024-02-02T10:00:00Z"},
"source":"smp","supported_documents":[{"id":"inv","name":"Invoice","family":"bis3"},7,null],"can_register":1,
"blockers":["x",2],"blocker_codes":null,"managed_by_brevalund":false,"external_provider":12,"method":"GET",
"uri":"/x","duration_ms":"15","error":null,"created_at":"2024-02-02","identifier":"0208:1","registered":"1",
"document_types":[{"id":"a"}],"checked_at":"2024-02-02","stale":1,"id":5,"checked":3,"errors":["e1","e2"],
"remaining":"1","results":[{"id":1,"registered":true},"x"]})";

// A trial balance, statements, a balance by period, the consistency report and a year's end.
const char* const kReport = R"({"lines":[{"account_id":1,"number":"604000","label":"Achats","debit":"120.50",
"credit":0,"balance":120.5}],"debit":"120.50","credit":3.0,"result":-1,"is_balanced":"1",
"balance_sheet":[{"code":"20","label":"Frais","side":"assets","group":"A","detail":true,"amount":"1",
"previous_amount":null}],"income_statement":[],"totals":{"assets":"100","liabilities":100.0,"is_balanced":true},
"fiscal_year_starts_on":"2024-01-01","fiscal_year_ends_on":"2024-12-31","previous_fiscal_year":{"code":2023,
"starts_on":"2023-01-01"},"previous_totals":{"assets":1,"liabilities":"2"},"previous_result":"3",
"periods":[{"id":1,"number":1,"label":"P1","is_locked":1},2],"accounts":[{"number":"604000","label":"A",
"periods":[1,"2",3.0],"total":6}],"fiscal_year":{"id":3,"code":"2024","starts_on":"2024-01-01",
"ends_on":"2024-12-31"},"missing_numbers":[{"journal":"ACH","count":2,"last":9,"missing":[3,"4"]}],
"period_mismatches":[{"entry_id":1,"reference":"R","entry_date":"2024-03-31","period":2}],
"entries_outside_fiscal_year":"1","is_consistent":0,"closing_entry":{"number":"42","journal":{"code":"OD"}},
"opening_entry":{"number":1},"next_fiscal_year":{"id":4,"code":"2025","starts_on":"2025-01-01",
"ends_on":"2025-12-31"}})";

// A recurring entry and what generating gave, and a fixed asset with its plan and a disposal.
const char* const kRecurringAndAsset = R"({"id":12,"journal_id":"5","label":"Loyer","reference":null,
"frequency":"quarterly","next_date":"2024-04-01","end_date":"bad","is_active":null,"lines":[{"account_id":9,
"account":{"number":"610000","label":"Loyer"},"account_number":"610001","debit":"1000","credit":0,"label":"L",
"year":2024,"period_start":"2024-01-01","period_end":"2024-12-31","amount":"200","cumulative_amount":200.0,
"remaining_value":800,"status":"booked","booked_amount":null}],"generated_count":3.0,"last_generated_on":"2024-01-01",
"journal":{"code":"OD"},"third_party":{"name":"Bailleur"},"generated":2,"entries":[{"id":1},{"id":2}],
"source":"manual","name":"Four","category":"equipment","asset_account":{"id":1,"number":"230000"},
"acquisition_date":"2024-01-01","acquisition_cost":"1000.00","useful_life_years":"5","method":"linear",
"disposed_on":null,"disposal_price":0,"entry":{"reference":"OD 000001"},"asset":{"id":12},"period":{"id":3}})";

} // namespace records_in_place_more

namespace records_in_place_more {

// Ties one answer to the records read from it. The answers are flat mixtures: keys of several
// records stand side by side at the top level, so one text can serve every family in its row.
struct Fixture {
    // Points at a string literal, which lives for the whole program, so nothing has to free it.
    const char* base;
    // An initializer list does not own its elements. The array behind it lasts as long as the
    // table because the rows are initialised in place at namespace scope; a copied `Fixture` would
    // share that array, and assigning a braced list to this member later would leave it dangling.
    std::initializer_list<std::string_view> reads;
};
// The names go to `readsFamily` exactly as written, so their spelling decides which records a row
// covers; entries such as "Vat", "Peppol" and "ThirdPartyEntr" stand for a family rather than for
// one type. A record new to this suite needs both steps: its keys in one of the answers above and
// its family in that answer's row. With the keys missing, its fields would be read as absent and
// the hard values would never reach them.
const Fixture kFixtures[] = {
    {kThirdParty, {"ThirdParty"}},
    {kLedger, {"ThirdPartyEntr", "LetterResult", "AgedBalance", "ThirdPartyTotals", "PeriodBucket"}},
    {kVat, {"Vat", "ClientListing"}},
    {kPeppol, {"Peppol"}},
    {kReport, {"TrialBalance", "StatementLine", "FinancialStatements", "PeriodBalance", "NumberingGap",
               "PeriodMismatch", "ConsistencyReport", "YearEndResult", "MatchedEntryRef"}},
    {kRecurringAndAsset, {"Recurring", "GenerateResult", "DepreciationLine", "FixedAsset", "DisposalResult",
                          "PeriodBookingResult"}},
};

} // namespace records_in_place_more

// Answers from the same table the test below walks, so a family added to a row is claimed here as
// well without a second list to keep in step. Defined outside `records_in_place_more`, it has to
// qualify the table, while `readsFamily` is found through `kvtest`.
bool kvtest::readsPartyRecord(std::string_view name)
{
    // Stops at the first row that claims the name. Only yes or no comes out, so neither the order
    // of the rows nor a name claimed by two of them changes the result.
    for (const records_in_place_more::Fixture& fixture : records_in_place_more::kFixtures)
        if (readsFamily(name, fixture.reads))
            return true;
    // A name that no row claims ends up here, for instance when the table has no family for it.
    return false;
}

// A suite of its own: the test programs' suites run side by side.
TEST(RecordsInPlaceParties, PartiesVatPeppolReportsAndAssetsReadAsFromTheTree)
{
    using namespace records_in_place_more;
    // Held in a named variable so that it lives until the end of the test; an unnamed temporary
    // would be destroyed on this very line, before the first answer is read.
    const kvtest::MachineZone zone("Europe/Brussels");
    // The answers are handled one at a time, so variants of the VAT text are read only as the
    // families of the VAT row and not as those of the other rows.
    for (const Fixture& fixture : kFixtures) {
        // The variants are built anew for each answer and released at the end of the turn, so the
        // texts of all the answers are never in memory together. `fixture.base` itself is only
        // read.
        const std::vector<std::string> texts = kvtest::variantsOf(fixture.base, kHardValues);
        // The comparison happens inside the call; the bound on its result guards against a row
        // whose names match nothing, which would otherwise pass without comparing a single record.
        // Being a lower bound and not an exact count, it needs no change when a family gains a
        // record. The lambda may capture `fixture` by reference because the row belongs to the
        // table and outlives the call. On failure the whole base answer is printed, which tells
        // the rows apart.
        EXPECT_GT(kvtest::expectReadAsFromTheTree(
                      texts, [&](std::string_view name) { return kvtest::readsFamily(name, fixture.reads); }),
                  0u)
            << fixture.base;
    }
}
