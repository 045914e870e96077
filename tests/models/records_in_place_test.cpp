// Records read in place from an answer's text against records read from the tree parseJson
// makes of the same text: the same values, the same failures, for every hard case of the
// JSON readers (deep values, big and negative integers, 3 against 3.0, escapes, repeated keys,
// nulls, wrong kinds).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "models/json_read.h"
#include "support/json_identical.h"
#include "support/pinned_zone.h"
#include "support/record_fields.h"
#include "support/record_variants.h"

using namespace kv;

namespace {

// Values that have told readers apart before, as JSON texts.
const char* const kHardValues[] = {
    "null",
    "0",
    "-0",
    "3",
    "3.0",
    "-3.5",
    "1e2",
    "1E-7",
    "9223372036854775807",
    "9223372036854775808",
    "18446744073709551615",
    "-9223372036854775808",
    "123456789012345678901234567890",
    "1.7976931348623157e308",
    "true",
    "false",
    "\"\"",
    "\"1\"",
    "\"true\"",
    "\" 42 \"",
    "\"0x1F\"",
    "\"12.50\"",
    "\"-0.0\"",
    "\"2024-03-31\"",
    "\"2024-03-31T23:30:00\"",
    "\"2024-02-30T10:00:00+01:00\"",
    "\"2024-11-18T09:30:00.123456Z\"",
    "\"not a date\"",
    "\"caf\\u00e9 \\\"quoted\\\" \\\\ \\n \\ud83d\\ude00\"",
    "\"\\u0000nul\"",
    "[]",
    "[1,\"2\",null,{\"id\":7,\"name\":\"x\"},{\"name\":\"only\"}]",
    "{}",
    "{\"id\":5,\"code\":\"c\",\"label\":\"L\",\"active\":\"1\",\"text\":\"t\"}",
    "{\"a\":{\"b\":{\"c\":[[[{\"d\":[1,2.0,\"3\"]}]]]}}}",
    "{\"id\":1,\"id\":2,\"name\":\"first\",\"name\":null}",
};

// A document and an entry with every key their readers ask for, as the service sends them.
const char* const kDocument = R"({"id":88001,"external_id":"inv_1","type":"purchases","direction":"purchase",
"is_credit_note":false,"number":"ACH-24-1","document_date":"2024-03-31","due_date":"2024-04-30",
"subject":"Farine","communication":"+++124/0018/71206+++","currency":"EUR","amount_net":"120.50",
"amount_vat":7.23,"amount_gross":127,"is_paid":1,"third_party_id":4400,
"third_party":{"id":4400,"name":"Meunerie Stas SA"},"third_party_name":"Stas","third_party_vat":"BE0812.345.603",
"pdf_url":"https://x/pdf","pdf_generated":true,"thumbnail_url":"https://x/t","xml_url":null,"status":"booked",
"journal_entry_id":400001,"lines":[{"id":1,"description":"Farine","quantity":3,"unit_price":2.5,"tax_rate":6,
"amount_net":"7.50","recorded_account_number":"604000","recorded_account":{"id":9,"number":"604000","label":"Achats"},
"actual_account":null,"corrected_at":"2024-04-01T10:00:00.000000Z"}],"origin":"brevalund","accountant_locked":"true",
"brevalund_push_status":"pushed","files":[{"kind":"main","name":"a.pdf","mime":"application/pdf","size":"1234",
"file_url":"https://f/a.pdf"},7],"has_probable_duplicate":false,"merged_into_document_id":null,
"payload":{"accountant_sends":[{"email":"c@l.be","sent_at":"2024-03-31T08:00:00+02:00"}],
"links":[{"relation":"credit_note","number":"NC-1","amount_ttc":"-12.00"}],
"accounting_software":{"software":"winauditor","ref":"R1","status":"applied","synced_at":"2024-04-02"},
"accountant_trace":[{"text":"vu"},{"text":3.0},"x"]},
"third_party_warning":{"code":"vat_invalid_zero_rated","since":"2024-01-01"},
"booked":3,"skipped":1,"skipped_documents":[{"id":2,"number":17,"third_party":"P","reason":"no lines"}]})";

const char* const kEntry = R"({"id":400001,"number":1,"entry_date":"2024-03-31","due_date":null,"label":"Stas - 1",
"journal":{"id":5121,"code":"ACH","label":"Achats","type":"purchase","is_active":true,"is_default":1,
"control_account":{"id":90518,"number":440000,"label":"Fournisseurs","default_vat_code":{"id":3,"code":"V21",
"label":"21 %","rate":21.0,"direction":"purchase","nature":"standard","description":""}},"iban":"BE71",
"description":null,"entries_count":"12","next_number":13},"reference":"10001",
"third_party":{"id":4400,"name":"Meunerie Stas SA"},"lines":[{"account":{"id":90600,"number":"604000",
"label":"Achats"},"debit":"120.50","credit":0,"label":"Farine","reconciliation_code":null,"third_party_id":null}],
"status":"posted","reversed_entry_id":null,"posted_at":"2024-03-31T12:00:00.000000Z","created_by":91,
"provisional_number":null,"pending_sync":true,"document":{"id":88001,"type":"purchases","number":"ACH-24-1",
"third_party_name":"Stas","pdf_url":null,"xml_url":null},"is_credit_note":"1","number_series":"ACH",
"payment_provider":"","documents":4,"pending":"2","sample_number":12,"journal_id":5121,"match_field":"number",
"match_value":3.0,"priority":null,"is_active":1,"direction":"purchase","code":"V6","rate":"6","nature":"reduced",
"default_vat_code":null})";

// An import as the analysis answers it, with the keys of the upload's, the validation's, the
// merge's and the duplicate check's answers beside its own.
const char* const kImport =
    R"({"id":501,"batch_id":"b-7","original_name":"facture \u00e9t\u00e9.pdf","mime":"application/pdf",
"size":"20480","kind":"pdf","status":"needs_review","progress":140,"step":"match","engine":"mistral",
"extracted":{"document_type":"invoice","direction":"purchase","counterparty":{"name":"Stas","vat_number":"BE0812345603",
"enterprise_number":null,"address":"Rue 1","iban":"BE71","bic":"GKCC","email":"","phone":12},"number":"F-1",
"date":"2024-03-31","due_date":"2024-04-30T00:00:00+02:00","structured_communication":"+++1+++","currency":null,
"lines":[{"description":"Farine","quantity":3.0,"unit_price":"2.50","vat_rate":6,"amount_net":7.5,"amount_vat":0.45,
"amount_gross":"7.95","account_suggestion":"604000"},7,{"quantity":null}],"totals":{"net":7.5,"vat":"0.45","gross":7.95,
"vat_breakdown":[{"rate":6,"base":7.5,"amount":0.45},"x"]},"payment":{"iban":"BE71","bic":null},"nature":"receipt",
"confidence":0.93,"language":"fr"},"warnings":[{"message":"flou"},{"code":"late"},"plain",3.0,{"other":1},""],
"error":null,"suggested_third_party_id":"4400","suggested_third_party_via":"vat","suggested_direction":"purchase",
"duplicate_of_import_id":null,"imported_document_id":88001,"brevalund_document_id":-4,
"brevalund_locked_at":"2024-04-01T10:00:00.000000Z","file_url":"https://f/1","thumbnail_url":null,
"created_at":"2024-03-31T08:00:00","finished_at":"2024-03-31","duplicates":[{"type":"import","id":9,"score":"250",
"level":"exact","reasons":["same_number",3,null,""],"label":"L","number":"F-1","document_date":"2024-03-30",
"due_date":null,"third_party_name":"Stas","totals":{"net":7.5,"gross":"7.95"},"amount_vat":0,"currency":"EUR",
"structured_communication":"+++1+++","lines":[1,2],"status":"booked","origin":"brevalund","pdf_url":"https://p",
"has_file":"1","thumbnail_url":"t","pdf_generated":true,"booked":0,"brevalund_document_id":12,"locked":"true"},
{"id":10,"score":80,"counterparty":{"id":"3","name":"Other","vat_number":null},"date":"2024-03-29",
"lines_count":"2","accountant_locked":1},"x"],"duplicate_level":"probable","merged_into_document_id":null,
"merged_into_import_id":7,"merge_options":[{"strategy":"attach_file","label":"Joindre","available":0,
"reason":"document_booked"},{"label":"none"},{"strategy":"fill_missing","available":"false"}],
"imports":[{"id":1,"status":"queued"},null,"x"],"configured":"yes","document_id":"88001","locked":1,
"import":{"id":4,"status":"validated"},"entry":{"reference":"ACH 000001"},"brevalund":{"status":"pushed","error":null},
"document":{"id":88001,"number":"ACH-24-1","lines":[]},"target_import":{"id":5},"strategy":"replace_data",
"label":"Remplacer","available":true,"reason":null,"name":"Stas","vat_number":"BE1","rate":21,"base":"100","amount":21.0,
"net":100,"vat":21,"gross":"121.00","vat_breakdown":[],"data":{"id":502,"status":"ready"}})";

// A bank statement line with its proposal and justifications, with the keys of a CODA file,
// of the booking of every matched line and of the short references beside its own.
const char* const kBankLine = R"({"id":7001,"amount":"-120.50","currency":"EUR","value_date":"2024-03-31",
"journal":{"id":5,"code":"BQ1","label":"Banque","type":"bank","is_active":1,"iban":"BE71"},"account_iban":"BE71",
"account_bank":"KBC","counterpart_name":"Stas \"SA\"","counterpart_iban":"BE68","communication":"+++124/0018/71206+++",
"description":null,"status":"pending","payload":{"coda_file_id":"31","x":[1]},"links":[{"id":1,"type":"document",
"amount":-120.5,"label":"Facture","reference":"F-1","file_url":null,"imported_document_id":"x","payload":[1],
"document":{"id":88001,"number":"ACH-24-1","type":"purchases","document_date":"2024-03-31","amount_gross":"120.50",
"third_party_name":"Stas","pdf_url":"https://p","status":"booked"}},{"type":"weird","amount":3}],
"matched_entry":{"id":1,"number":"42","label":"Stas","reference":"R","journal":{"code":"ACH"},
"third_party":{"name":"Stas"}},"match_confidence":"high","match_reason":"structured_communication",
"matched_at":"2024-03-31T12:00:00Z","booked_account":{"id":9,"number":"440000","label":"Fournisseurs"},
"journal_entry_id":400001,"journal_entry":{"number":7,"journal":"BQ1"},"filename":"coda \u00e9.cod",
"external_id":12,"statement_number":"12","sequence":3.0,"opening_balance":1000,"closing_balance":"879.50",
"period_from":"2024-03-01","period_to":"2024-03-31T23:59:59+01:00","transactions_count":"14","storage_path":"x/y.cod",
"booked":"3","skipped":[{"id":4},{"id":5,"reason":12}],"number":42,"label":"L","reference":"R","type":"document",
"document_date":"2024-03-31","amount_gross":-12,"third_party_name":"P","pdf_url":"u","third_party":{"name":"T"},
"reason":"no rule"})";

// A card statement with its card, lines and debit, with the keys of the statements' answer and
// of a line beside its own; the card issuers' values are the loosest the service passes on.
const char* const kCardStatement = R"({"id":"12.7","file_name":"relev\u00e9.pdf","card":{"name":" Visa Pro ",
"last_four":4242,"card_type":"VISA","statements_count":"3.9"},"period_start":"2025-03-01","period_end":"2025-03-31T00:00:00Z",
"period_label":"","debit_date":"not a date","total":-1234.5,"lines_count":1.5e-7,"matched_lines":18446744073709551615,
"justified_lines":-2.5,"open_lines":"x","balanced":"1","parser":null,"bank_transaction":{"value_date":"2025-04-02"},
"has_file":0,"lines":[{"transaction_date":"2025-03-03","booking_date":20250304,"description":"Caf\u00e9 \"Le Bon\"",
"merchant":["x"],"city":{},"country":"BE","channel":true,"original_amount":"12.50","original_currency":"USD",
"exchange_rate":1.0,"amount":"-11.20","currency":"","status":null,"justification":"document","document":{"number":7,
"type":"purchases"},"supporting":"x","payment_label":3.0},7,null],"data":[{"id":1},"x"],"cards":[{"name":"Mastercard"},2],
"transaction_date":"2025-03-03","amount":0,"number":"N","type":"t","label":"L","file_url":"u","value_date":"2025-04-02",
"name":"n","last_four":"1234","card_type":"mastercard"})";

// A data-quality report and a suspected pair, their documents whole.
const std::string kQuality = std::string(R"({"checked_at":"2024-11-18T09:30:00Z","score":3,"total":"5",
"checks":[{"code":"unbooked","severity":"warning","count":"2","detail":{"sample":[1,2.0,"3"],"error":null}},
{"code":"ok_check"}],"a":)") + kDocument
                             + R"(,"b":{"id":2,"number":"B-2"},"reasons":["same_number",3,null,""],
"code":"x","severity":"ok","count":1,"detail":{"k":-1,"as_of":"2024-12-31"}})";

// The records each fixture is written for, by the names forEachInPlaceRecord gives them (a
// fixture's variants read by every record would take minutes under the sanitizers for little).
bool readsImport(std::string_view name)
{
    return kvtest::readsFamily(name, {"Extracted", "DocumentImport", "PagedResult<DocumentImport>", "ImportEngine",
                                      "ImportBrevalundResult", "ImportValidationResult", "DuplicateCounterparty",
                                      "DuplicateCandidate", "MergeOption", "DuplicatesResponse", "MergeResult"});
}
bool readsBank(std::string_view name)
{
    return kvtest::readsFamily(name, {"MatchedEntryRef", "LinkedDocumentRef", "BankTransaction",
                                      "SkippedBankTransaction", "BookMatchedResult", "CodaFile",
                                      "PagedResult<BankTransaction>", "PagedResult<CodaFile>"});
}
bool readsCardStatement(std::string_view name) { return name.starts_with("CardStatement"); }
bool readsDocumentOrEntry(std::string_view name)
{
    return !readsImport(name) && !readsBank(name) && !readsCardStatement(name) && !kvtest::readsDossierRecord(name)
           && !kvtest::readsPartyRecord(name)
           && !kvtest::readsReferenceRecord(name) && !kvtest::readsIntegrationRecord(name);
}

// Each fixture's variants read by the records it is written for, and compared with their reading
// from the tree.
void expectFixtureAlike(const std::vector<std::string>& bases, bool (*reads)(std::string_view name))
{
    const kvtest::MachineZone zone("Europe/Brussels");
    std::vector<std::string> texts;
    for (const std::string& base : bases) {
        const auto more = kvtest::variantsOf(base, kHardValues);
        texts.insert(texts.end(), more.begin(), more.end());
    }
    EXPECT_GT(kvtest::expectReadAsFromTheTree(texts, reads), 0u);
}

// The families in suites of their own: the test programs' suites run side by side.
TEST(RecordsInPlace, EveryRecordReadsAsFromTheTree)
{
    expectFixtureAlike({kDocument, kEntry, kQuality}, readsDocumentOrEntry);
}

TEST(RecordsInPlaceImports, EveryImportRecordReadsAsFromTheTree) { expectFixtureAlike({kImport}, readsImport); }

TEST(RecordsInPlaceBank, EveryBankAndCardRecordReadsAsFromTheTree)
{
    expectFixtureAlike({kBankLine}, readsBank);
    expectFixtureAlike({kCardStatement}, readsCardStatement);
}

TEST(RecordsInPlaceDossiers, EveryDossierRecordReadsAsFromTheTree)
{
    expectFixtureAlike(kvtest::dossierBases(), kvtest::readsDossierRecord);
}

// A page of each, the hard values among its items and as the page's own members, read by every
// record. A suite of its own: the test programs' suites run side by side.
TEST(RecordsInPlacePages, APageOfEveryRecordReadsAsFromTheTree)
{
    const kvtest::MachineZone zone("Europe/Brussels");
    std::vector<std::string> texts;
    for (const char* value : kHardValues) {
        const std::string v(value);
        std::string page = R"({"data":[)";
        page.append(kDocument).append(",").append(kEntry).append(",").append(kImport).append(",").append(kBankLine);
        page.append(",").append(kCardStatement);
        for (const std::string& base : kvtest::dossierBases())
            page.append(",").append(base);
        page.append(R"(],"total":)").append(v);
        page.append(R"(,"current_page":1,"counts":{"pending":)").append(v).append(R"(,"booked":"4","pending":2}})");
        texts.push_back(page);
        texts.push_back(R"({"data":[)" + v + R"(],"total":1})");
        texts.push_back(R"({"data":)" + v + "}");
        texts.push_back(v);
    }
    kvtest::expectReadAsFromTheTree(texts, [](std::string_view) { return true; });
}

// Every accessor's answer on a value, as one text; the same for both kinds of value.
template <typename P>
std::string answersOn(const P& v)
{
    kvtest::RecordFields f;
    f.fields(json::int_(v), json::intOrNull_(v), json::num_(v), json::bool_(v), json::bool_(v, true),
             json::strOrNull_(v), json::dateOrNull_(v), json::mapOrNull_(v), json::stringList_(v), json::textOf(v),
             json::absent(v));
    const auto status = json::lookupStatus_(v);
    f.fields(status.code, status.label, status.active);
    return f.text();
}

// What each reading rule makes of `key` of the object: its value or the failure's message.
template <typename V>
std::string rulesOn(const V& obj, std::string_view key)
{
    std::string out;
    const auto attempt = [&](auto&& read) {
        try {
            kvtest::RecordFields f;
            f.put(read());
            out += f.text();
        } catch (const RecordReadError& e) {
            out += std::string("failed: ") + e.what();
        }
        out += '|';
    };
    attempt([&] { return json::textOr(obj, key, QStringLiteral("fallback")); });
    attempt([&] { return json::textOrNone(obj, key); });
    attempt([&] { return json::nonEmptyTextOrNone(obj, key); });
    attempt([&] { return json::textForm(obj, key, QStringLiteral("fallback")); });
    attempt([&] { return json::textFormOrNone(obj, key); });
    attempt([&] { return json::strictDate(obj, key); });
    attempt([&] { return json::requiredDate(obj, key); });
    attempt([&] { return json::lenientDate(obj, key); });
    attempt([&] { return json::idOrNone(obj, key); });
    attempt([&] { return json::strictBoolOrNone(obj, key); });
    attempt([&] { return json::mapOrEmpty(obj, key); });
    attempt([&] { return static_cast<std::int64_t>(json::listOrNone(obj, key) ? 1 : 0); });
    attempt([&] { return json::copyOf(json::at(obj, key)); });
    return out;
}

// Walks the tree and the view of one text side by side, comparing every answer on the way:
// each value's, each key's of each object (asked in the order written, then backwards, then
// one that is missing), the members in order, and the value made from the view.
void compareWalk(const Json& tree, const JsonView& view, const std::string& where)
{
    ASSERT_EQ(answersOn(&tree), answersOn(view)) << where;
    ASSERT_TRUE(kvtest::identicalJson(tree, view.toJson())) << where;
    ASSERT_EQ(tree.is_object() || tree.is_array() ? tree.size() : 0, view.size()) << where;
    if (tree.is_array()) {
        std::size_t i = 0;
        for (const JsonView item : view) {
            ASSERT_LT(i, tree.size()) << where;
            compareWalk(tree[i], item, where + '[' + std::to_string(i) + ']');
            ++i;
        }
        ASSERT_EQ(i, tree.size()) << where;
    }
    if (!tree.is_object())
        return;
    std::vector<std::string> keys;
    json::forEachMember(view, [&](std::string_view key, const JsonView&) { keys.emplace_back(key); });
    std::vector<std::string> treeKeys;
    json::forEachMember(tree, [&](std::string_view key, const Json*) { treeKeys.emplace_back(key); });
    ASSERT_EQ(keys, treeKeys) << where;
    std::vector<std::string> asked = keys;
    asked.insert(asked.end(), keys.rbegin(), keys.rend());
    asked.push_back("missing");
    for (const std::string& key : asked) {
        ASSERT_EQ(rulesOn(tree, key), rulesOn(view, key)) << where << '.' << key;
        ASSERT_EQ(answersOn(json::at(tree, key)), answersOn(json::at(view, key))) << where << '.' << key;
    }
    for (const std::string& key : keys)
        if (const Json* child = json::at(tree, key))
            compareWalk(*child, json::at(view, key), where + '.' + key);
}

// `texts`, then each hard value alone and as a member and the items of a list.
std::vector<std::string> withHardValues(std::vector<std::string> texts)
{
    for (const char* value : kHardValues) {
        texts.emplace_back(value);
        texts.push_back(std::string(R"({"v":)") + value + R"(,"list":[)" + value + "," + value + "]}");
    }
    return texts;
}

// A value read in place is written as its tree is: what the offline hook stores of an answer
// is written from the answer's text read in place.
TEST(JsonInPlace, AValueIsWrittenAsItsTreeIs)
{
    for (const std::string& text : withHardValues({kDocument, kEntry, kQuality, kImport, kBankLine, kCardStatement})) {
        const Json tree = parseJson(text);
        ASSERT_FALSE(tree.is_discarded()) << text;
        const auto written = readJsonText(text, [](const auto& root) { return dumpJson(root); });
        ASSERT_TRUE(written.has_value()) << text;
        EXPECT_EQ(*written, dumpJson(tree)) << text;
    }
}

TEST(JsonInPlace, EveryAccessorAnswersAsTheTreeDoes)
{
    const kvtest::MachineZone zone("Europe/Brussels");
    for (const std::string& text : withHardValues({kDocument, kEntry, kQuality})) {
        const Json tree = parseJson(text);
        ASSERT_FALSE(tree.is_discarded()) << text;
        const auto compared = readJsonText(text, [&](const auto& root) {
            if constexpr (std::is_same_v<std::decay_t<decltype(root)>, JsonView>)
                compareWalk(tree, root, "root");
            return true;
        });
        ASSERT_TRUE(compared.has_value()) << text;
    }
}

// A text nlohmann would read otherwise than simdjson's document shows it reaches the readers
// through the tree; every other text is read in place.
TEST(JsonInPlace, ReadsInPlaceUnlessTheTreeWouldDiffer)
{
    struct Case {
        const char* text;
        bool inPlace;
    };
    const Case cases[] = {
        {R"({"id":1,"name":"x"})", true},
        {R"({"id":-0.0,"n":-5})", true},
        {R"({"id":1,"id":2})", false},
        {R"([{"a":1},{"b":{"a":1,"c":2,"a":3}}])", false},
        {R"({"a":{"b":[1,{"a":2}]},"c":3,"a":4})", false},
        {R"({"a":{"a":{"a":[{"a":1},{"a":2}]}},"b":{"a":0.5}})", true},
        {R"({"a":[],"b":{},"c":[[],{}],"d":null})", true},
        {R"({"id":-0})", false},
        {"-0", false},
        {"0", true},
        {R"([[0],[{"a":[-0]}]])", false},
        {R"({"a":[{"b":1}],"b":{"a":[]},"c":[{"a":1,"b":2,"a":3}]})", false},
        {R"([123456789012345678901234567890])", false},
        {"\xEF\xBB\xBF{}", false},
    };
    // An object past the filter's size, and nesting just at and just past the depth bound.
    std::string large = "{";
    for (int i = 0; i < 60; ++i)
        large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    const std::string larger = large + "\"k7\":0}";
    large += "\"last\":[{\"k7\":1}]}";
    const auto nestedObjects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(std::size_t(levels), '}');
    };
    const std::string atBound = nestedObjects(kJsonMaxDepth);
    const std::string pastBound = nestedObjects(kJsonMaxDepth + 1);
    const std::vector<Case> built{
        {large.c_str(), true}, {larger.c_str(), false}, {atBound.c_str(), true}, {pastBound.c_str(), false}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), built.begin(), built.end());
    for (const Case& c : all) {
        const auto inPlace = readJsonText(
            c.text, [](const auto& root) { return std::is_same_v<std::decay_t<decltype(root)>, JsonView>; });
        const Json tree = parseJson(std::string_view(c.text));
        if (tree.is_discarded()) {
            EXPECT_FALSE(inPlace.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(inPlace.has_value()) << c.text;
        EXPECT_EQ(*inPlace, c.inPlace) << c.text;
    }
}

TEST(JsonInPlace, TextsThatAreNoJsonFailAsParseJsonFails)
{
    const auto nested = [](int levels) {
        return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
    };
    const std::string cases[] = {"",
                                 "{",
                                 "[1,]",
                                 "{\"a\" 1}",
                                 "nul",
                                 "\"\\x\"",
                                 "\"\xC3\"",
                                 "1 2",
                                 nested(kJsonMaxDepth),
                                 nested(kJsonMaxDepth + 1),
                                 nested(100000)};
    for (const std::string& text : cases) {
        JsonFault expected = JsonFault::None;
        const Json tree = parseJson(text, &expected);
        JsonFault fault = JsonFault::Malformed;
        const auto read = readJsonText(
            text, [](const auto&) { return 1; }, &fault);
        EXPECT_EQ(fault, expected) << text.substr(0, 40);
        EXPECT_EQ(read.has_value(), !tree.is_discarded()) << text.substr(0, 40);
    }
    JsonFault fault = JsonFault::None;
    EXPECT_FALSE(readJsonText(
                     "[1,2,3]", [](const auto&) { return 1; }, &fault, 6)
                     .has_value());
    EXPECT_EQ(fault, JsonFault::TooLarge);
}

// A string with room past its end is read where it lies, its spare bytes unread: it answers
// as the same text copied first, values, refusals and faults alike, whatever those bytes hold.
TEST(JsonInPlace, ATextWithRoomPastItsEndReadsAsTheTextAlone)
{
    std::vector<std::string> texts{
        kDocument,     kEntry, "", "{", "[1,", "nul", "\"ab", "12", "\"\xC3\"", "1 2", R"({"id":1,"id":2})",
        R"({"id":-0})"};
    for (const char* value : kHardValues)
        texts.push_back(std::string(R"({"v":)") + value + R"(,"list":[)" + value + "]}");
    // What the spare bytes hold would end or lengthen every text above, were they read.
    std::string spare;
    while (spare.size() < 2 * kJsonPadding)
        spare += "34\"]}e5 true,";
    const auto reading = [](const std::string& text) {
        JsonFault fault = JsonFault::None;
        const auto read = readJsonText(
            text,
            [](const auto& root) {
                if constexpr (std::is_same_v<std::decay_t<decltype(root)>, JsonView>)
                    return std::pair(true, dumpJson(root.toJson()));
                else
                    return std::pair(false, dumpJson(root));
            },
            &fault);
        return std::pair(read, fault);
    };
    for (const std::string& text : texts) {
        std::string roomy = text + spare;
        roomy.resize(text.size());
        ASSERT_GE(roomy.capacity() - roomy.size(), kJsonPadding);
        const std::string tight(text); // a copy holds no room past its end
        ASSERT_LT(tight.capacity() - tight.size(), kJsonPadding) << text;
        EXPECT_EQ(reading(roomy), reading(tight)) << text;
        EXPECT_EQ(reading(paddedJsonText(text)), reading(tight)) << text;
    }
}

// A text read again once it was read in place is not asked again: it answers as the first
// reading did, in place where that one was, and a text simdjson refuses (an integer past 64
// bits, a text that is no JSON) still reads through the tree or fails as readJsonText does.
TEST(JsonInPlace, ATextReadAgainUnaskedReadsAsItDidTheFirstTime)
{
    const auto dumped = [](const auto& root) {
        if constexpr (std::is_same_v<std::decay_t<decltype(root)>, JsonView>)
            return std::pair(true, dumpJson(root.toJson()));
        else
            return std::pair(false, dumpJson(root));
    };
    // The texts simdjson refuses, and those read in place the first time (a body keeps no
    // other: one with a repeated key or -0 is kept as its tree).
    std::vector<std::string> texts{"[123456789012345678901234567890]", "", "{", "nul", "1 2"};
    std::vector<std::string> readable{kDocument, kEntry};
    for (const char* value : kHardValues)
        readable.push_back(std::string(R"({"v":)") + value + R"(,"list":[)" + value + "]}");
    for (const std::string& text : readable)
        if (const auto first = readJsonText(paddedJsonText(text), dumped); first && first->first)
            texts.push_back(text);
    ASSERT_GT(texts.size(), 7u);
    for (const std::string& text : texts) {
        const std::string padded = paddedJsonText(text);
        JsonFault first = JsonFault::None;
        JsonFault again = JsonFault::None;
        EXPECT_EQ(readAdmittedJsonText(padded, dumped, &again), readJsonText(padded, dumped, &first)) << text;
        EXPECT_EQ(again, first) << text;
    }
}

// A reader that reads a text of its own while it reads another keeps both: the inner text
// takes a parser of its own instead of the one the outer view stands in.
TEST(JsonInPlace, AReadingInsideAReadingKeepsTheOuterText)
{
    const auto outer =
        readJsonText(R"({"first":"outer","inner":"{\"first\":\"inner\"}","last":"kept"})", [](const auto& root) {
            const QString inner = json::textOr(root, "inner");
            const auto nested =
                readJsonText(inner.toStdString(), [](const auto& r) { return json::textOr(r, "first"); });
            return QString(json::textOr(root, "first") + u'/' + nested.value_or(QString()) + u'/'
                           + json::textOr(root, "last"));
        });
    ASSERT_TRUE(outer.has_value());
    EXPECT_EQ(*outer, QStringLiteral("outer/inner/kept"));
}

// The texts that repeat down a page are kept once, shared by the records that hold them; the
// others read as they stand. More distinct texts than a reading keeps apart, texts too long to
// be shared, escapes and empty texts all read as from the tree.
TEST(JsonInPlace, TextsThatRepeatInAPageShareOneBlock)
{
    struct Row {
        QString status, number, note, party;
    };
    std::string text = "[";
    for (int i = 0; i < 6000; ++i) {
        text += std::string(i ? "," : "") + R"({"status":")" + (i % 2 ? "posted" : "") + R"(","number":"ACH-)"
                + std::to_string(i) + R"(","note":")" + std::string(70, static_cast<char>('a' + i % 26))
                + R"(","party":"Caf\u00e9 De Kroon BV"})";
    }
    text += "]";
    const auto readRows = [](const auto& root) {
        std::vector<Row> rows;
        for (const auto& row : root)
            rows.push_back({json::textOr(row, "status"), json::textOr(row, "number"), json::textOr(row, "note"),
                            json::textOr(row, "party")});
        return rows;
    };
    const auto inPlace = readJsonText(text, readRows);
    const std::vector<Row> fromTree = readRows(parseJson(text));
    ASSERT_TRUE(inPlace.has_value());
    ASSERT_EQ(inPlace->size(), fromTree.size());
    for (std::size_t i = 0; i < fromTree.size(); ++i) {
        const Row& got = (*inPlace)[i];
        const Row& want = fromTree[i];
        ASSERT_EQ(got.status, want.status) << i;
        ASSERT_EQ(got.status.isNull(), want.status.isNull()) << i;
        ASSERT_EQ(got.number, want.number) << i;
        ASSERT_EQ(got.note, want.note) << i;
        ASSERT_EQ(got.party, want.party) << i;
    }
    const Row& first = (*inPlace)[1];
    EXPECT_EQ(first.party, QStringLiteral("Café De Kroon BV"));
    for (std::size_t i = 3; i < inPlace->size(); i += 2) {
        EXPECT_TRUE((*inPlace)[i].status.isSharedWith(first.status)) << i;
        EXPECT_TRUE((*inPlace)[i].party.isSharedWith(first.party)) << i;
    }
}

// What a reading hands its reader, written as text: whether it was a view, and the value.
const auto keptDump = [](const auto& root) {
    if constexpr (std::is_same_v<std::decay_t<decltype(root)>, JsonView>)
        return std::pair(true, dumpJson(root.toJson()));
    else
        return std::pair(false, dumpJson(root));
};

// A text kept parsed reads as readJsonText reads it, every time it is read: its document where
// that reads in place, its tree where that reads the tree, its fault where that fails; kept as
// found to read in place before, as readAdmittedJsonText reads it (a text simdjson refuses all
// the same, an integer past 64 bits, goes to the tree). Padded or not, the same.
TEST(JsonKept, AKeptTextReadsAsItsTextReads)
{
    std::vector<std::string> texts = withHardValues({kDocument, kEntry, kQuality});
    texts.insert(texts.end(), {"", "{", "nul", "1 2", "[1,]", "\"\xC3\"", R"({"id":1,"id":2})", R"({"id":-0})",
                               "[123456789012345678901234567890]", std::string(300, '[') + std::string(300, ']')});
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        for (const std::string& taken : {paddedJsonText(text), std::string(text)}) {
            for (const bool admitted : {false, true}) {
                JsonFault fault = JsonFault::None;
                const auto expected =
                    admitted ? readAdmittedJsonText(taken, keptDump, &fault) : readJsonText(taken, keptDump, &fault);
                const jsonview::Kept kept = keepJsonText(taken, 0, admitted);
                if (!expected) {
                    EXPECT_FALSE(kept.document || kept.tree);
                    EXPECT_EQ(kept.fault, fault);
                } else if (expected->first) {
                    ASSERT_TRUE(kept.document);
                    EXPECT_FALSE(kept.tree);
                    EXPECT_EQ(readJsonDocument(*kept.document, keptDump), *expected);
                    EXPECT_EQ(readJsonDocument(*kept.document, keptDump), *expected);
                } else {
                    ASSERT_TRUE(kept.tree);
                    EXPECT_FALSE(kept.document);
                    EXPECT_EQ(keptDump(*kept.tree), *expected);
                }
            }
        }
    }
    const jsonview::Kept tooLarge = keepJsonText(std::string("[1,2,3]"), 6);
    EXPECT_FALSE(tooLarge.document || tooLarge.tree);
    EXPECT_EQ(tooLarge.fault, JsonFault::TooLarge);
}

// Documents kept one after another take over the buffers of those let go before them, side by
// side each has its own: every one reads its own text, whatever was kept, read or let go
// meanwhile, here or on another thread.
TEST(JsonKept, EachKeptDocumentReadsItsOwnText)
{
    const auto page = [](int rows, const char* label) {
        std::string text = "[";
        for (int i = 0; i < rows; ++i)
            text += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"label":")" + label + "\"}";
        return text + "]";
    };
    const std::string small = page(3, "small");
    const std::string large = page(2000, "large");
    const std::string larger = page(6000, "larger");
    const auto keep = [](const std::string& text) { return keepJsonText(paddedJsonText(text)).document; };
    const auto readsAs = [](const std::shared_ptr<const JsonDocument>& document, const std::string& text) {
        return document && readJsonDocument(*document, keptDump) == std::pair(true, dumpJson(parseJson(text)));
    };
    auto first = keep(large);
    EXPECT_TRUE(readsAs(first, large));
    first.reset();
    auto second = keep(small);
    auto third = keep(larger);
    auto fourth = keep(large);
    EXPECT_TRUE(readsAs(second, small));
    EXPECT_TRUE(readsAs(third, larger));
    EXPECT_TRUE(readsAs(fourth, large));
    bool readThere = false;
    std::thread([&readsAs, &readThere, &larger, document = std::move(third)]() mutable {
        readThere = readsAs(document, larger);
        document.reset();
    }).join();
    EXPECT_TRUE(readThere);
    second.reset();
    auto fifth = keep(larger);
    EXPECT_TRUE(readsAs(fifth, larger));
    EXPECT_TRUE(readsAs(fourth, large));
}

// A document kept in the buffers of one let go before it, at the same place, finds its keys in
// itself: not where the key after the one found last stood in the other ("k" here stands
// where "x" came after "n" there, as a value).
TEST(JsonKept, AKeyIsLookedForInTheDocumentReadNotInTheOneBeforeIt)
{
    auto before = keepJsonText(paddedJsonText(R"({"n":1,"x":"v"})")).document;
    ASSERT_TRUE(before);
    EXPECT_EQ(readJsonDocument(*before, [](const auto& root) { return json::int_(json::at(root, "n")); }), 1);
    before.reset();
    const auto after = keepJsonText(paddedJsonText(R"({"a":"b","c":"k","k":"real"})")).document;
    ASSERT_TRUE(after);
    EXPECT_EQ(readJsonDocument(*after, [](const auto& root) { return json::textOr(root, "k"); }), QStringLiteral("real"));
}

// A reader of a kept document that reads other texts meanwhile, kept or not, and its own
// document again, keeps its own reading: each inner one takes a parser of its own.
TEST(JsonKept, AReadingInsideTheReadingOfAKeptDocumentKeepsBoth)
{
    const auto outer = keepJsonText(paddedJsonText(R"({"first":"outer","inner":"{\"first\":\"inner\"}","last":"kept"})"))
                           .document;
    const auto other = keepJsonText(paddedJsonText(R"({"first":"other"})")).document;
    ASSERT_TRUE(outer && other);
    const QString read = readJsonDocument(*outer, [&](const auto& root) {
        const auto inner = readJsonText(json::textOr(root, "inner").toStdString(),
                                        [](const auto& r) { return json::textOr(r, "first"); });
        const QString kept = readJsonDocument(*other, [](const auto& r) { return json::textOr(r, "first"); });
        const QString again = readJsonDocument(*outer, [](const auto& r) { return json::textOr(r, "last"); });
        return QString(json::textOr(root, "first") + u'/' + inner.value_or(QString()) + u'/' + kept + u'/' + again
                       + u'/' + json::textOr(root, "last"));
    });
    EXPECT_EQ(read, QStringLiteral("outer/inner/other/kept/kept"));
}

} // namespace
